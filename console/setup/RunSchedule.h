// CRunSchedule: what the run schedule decides, without a window. The runs of one event, taken
// from all of its groups, in the order of their start times, with a section row before the first
// run and before every change of day or run type; start times moved one at a time or together
// with the rest of their section, kept as working copies until they are written.
//
// Rows: a run row carries the run's id, its working start, and what the list shows of it (type,
// flags, group id) as the mirror had them when the schedule was built; section rows carry their
// date and type texts. The schedule does not follow later changes of the runs: it is built once
// (Prepare) and rebuilt only by its own edits. Writing looks every run up again by id, so a run
// that went from the mirror meanwhile is passed over.
//
// Texts follow the user's locale: section dates in its short date form, start times on its 12- or
// 24-hour clock ("%I:%M %p" or "%H:%M"); record seconds are shown as they are.
//
// Ownership: the client is lent and must outlive the schedule. Threads: the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "platform/Types.h"

class CRMComm;

class CRunSchedule {
public:
    enum Kind { KindRun = 0, KindSection = 1 };
    enum Column { ColumnPicture, ColumnTime, ColumnGroup, ColumnName, ColumnCount };

    struct Row {
        int kind = KindRun;
        DWORD runID = 0;
        DWORD groupID = 0;
        BYTE type = 0;
        WORD flags = 0;
        // The working start (record seconds); none for a section row.
        DWORD start = 0;
        std::string dateText;
        std::string typeText;
    };

    static const char* HeaderKey(int column);
    static int ColumnWidth(int column);
    // The picture of a run row in the row picture strip (4 to 12).
    static int GetImage(WORD flags, BYTE type);
    // The translated type text of a section row.
    static std::string TypeText(BYTE type, WORD flags);
    // The section date of record seconds, in the locale's short date form.
    static std::string DateText(DWORD seconds);
    // The start time of record seconds on the 24-hour clock every list of the console shows.
    static std::string TimeText(DWORD seconds);

    // Lists the event's runs: every run that is not deleted and whose group's parent event is
    // the event, stable-sorted by start, with their section rows.
    void Prepare(CRMComm* client, DWORD eventID);

    const std::vector<Row>& GetRows() const { return m_rows; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    DWORD GetEventID() const { return m_eventID; }
    // The text of a cell as the list shows it; empty for rows and columns out of range.
    std::string CellText(int row, int column) const;
    // The picture of a row's first column; -1 for a section row or a row out of range.
    int CellImage(int row) const;
    // "group - run" for the start-time dialog; empty for a section row.
    std::string InfoText(int row) const;

    // Gives run row `row` a new start; with `following`, every run row after it up to the next
    // section row moves by the same amount. Then the rows are sorted again and their sections
    // rebuilt. False (nothing changed) for a section row or a row out of range.
    bool SetStart(int row, DWORD start, bool following);

    // Writes every working start that differs from its run's start through an editable copy,
    // then synchronises once (also when nothing changed). Returns how many runs were queued.
    int ApplySettings();

    // Every row goes (the dialog closes).
    void Clear() { m_rows.clear(); }

private:
    void RemoveSections();
    void SortRuns();
    void InsertTypeLabels();

    CRMComm* m_client = nullptr;
    DWORD m_eventID = 0;
    std::vector<Row> m_rows;
};

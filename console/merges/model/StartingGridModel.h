// CStartingGridModel: the places of one run's starting grid as the grid editor's list edits them,
// without a window. Place i (from 0) is grid position i + 1; an empty place counts, so the
// competitor below two empty places at the top is written with position 3.
//
// Rows hold competitor ids, not records: another console may remove a competitor while the
// editor is open, so every use looks the record up again in the run and a row whose competitor has
// gone reads as an empty place and is written as nothing.
//
// Loading (Load): the run's visible competitors, ordered by stored start position (none last,
// equal positions by id); between two competitors whose positions leave a gap of up to 10 the gap
// is filled with empty places, a larger gap is closed. Every edit lives here until Synchronize
// writes each competitor's place and comment (additional data item 8) in one synchronisation.
//
// Ownership: the client is lent and must outlive the model. Threads: the user-interface thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseCompetitor;
class CRMComm;

class CStartingGridModel {
public:
    static constexpr DWORD kEmpty = QRV_NO_ID;
    // The widest gap between two stored positions that is kept as empty places.
    static constexpr int kMaxGap = 10;
    static constexpr int kCommentIndex = 8;

    // A competitor's id and stored start position, in the order the run holds them.
    struct Stored {
        DWORD id = 0;
        int startPosition = 0;
    };
    // The rows a load gives for these competitors.
    static std::vector<DWORD> Arrange(std::vector<Stored> competitors);

    void Initialize(CRMComm* client, DWORD runId);
    DWORD GetRunID() const { return m_runId; }
    // Appends the run's grid (see above) to the rows; nothing for a run the client does not find.
    void Load();

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const std::vector<DWORD>& GetRows() const { return m_rows; }
    void SetRows(std::vector<DWORD> rows) { m_rows = std::move(rows); }
    // The row's competitor, or null for an empty place (also one whose competitor has gone).
    const CBaseCompetitor* GetCompetitor(int row) const;
    bool IsEmptyRow(int row) const { return GetCompetitor(row) == nullptr; }

    // The list's columns: 0 comment, 1 place, 2 number, 3 name, 4 class; an empty place shows
    // nothing, its place number included.
    enum Column { kColumnComment = 0, kColumnPlace, kColumnNumber, kColumnName, kColumnClass, kColumnCount };
    std::string GetText(int row, int column) const;
    // "<number> <name>" of the row dragged.
    std::string GetDragLabel(int row) const;

    // The dragged row taken out and put in again at `target`, counted in the shortened rows:
    // row 2 onto 5 ends at 5, 5 onto 2 at 2. False (nothing moved) for an empty row dragged or an
    // index outside the rows.
    bool CanDrag(int row) const;
    bool Move(int from, int target);
    // Reverses the first `count` rows: -1 or more than the rows reverses all, 0 nothing, below -1
    // nothing.
    void Invert(int count);
    // The row moves to the end; false for an index outside the rows.
    bool SendToBack(int row);
    // An empty place before `row`; false for an index outside the rows.
    bool InsertEmptyRow(int row);
    // Removes `row` when it is an empty place.
    bool DeleteEmptyRow(int row);
    // Takes the competitor off the grid (its stored place and comment stay as they are); false for
    // an empty place.
    bool RemoveCompetitor(int row);
    // Stores the comment of the row's competitor; false for an empty place.
    bool SetComment(int row, const std::string& comment);
    std::string GetComment(DWORD competitorId) const;

    // Every competitor row gets its row number as start position and its comment; one
    // synchronisation sends them. Competitors whose copy cannot be had are skipped.
    void Synchronize();

private:
    bool Inside(int row) const { return row >= 0 && row < GetRowCount(); }

    CRMComm* m_client = nullptr;
    DWORD m_runId = QRV_NO_ID;
    std::vector<DWORD> m_rows;
    std::map<DWORD, std::string> m_comments;
};

// Merged results: a merge combines the results of several runs and merges of one event, by best
// lap times (practice), by laps and time (race) or by points. The merge record holds the
// definition; the server's merge computation produces the rows, one per competitor, each with a
// totals cell and one cell per combined source in which that competitor has a result.
//
// CBaseMerge, CBaseMergeRow and CBaseMergeCell are the read-only forms; CModifyMerge,
// CModifyMergeRow and CModifyMergeCell the editable copies the console sends to the server.
//
// Wire forms (little-endian; a text is a DWORD length and its bytes):
//   merge: id DWORD, time stamp DWORD, flags BYTE, event id DWORD, name, merge kind BYTE, DWORD
//          count n, n source ids DWORD, parameter block (settings; the console keeps the
//          definition as XML under "XML"). Rows are not part of it.
//   row:   id DWORD, position WORD, qualification BYTE, difference QRVTIME, gap QRVTIME, totals
//          cell, DWORD count n, n cells.
//   cell:  source id DWORD, position WORD, best time QRVTIME, best lap number int, best-lap
//          speed double, second-best time QRVTIME, second-best lap number int, second-best speed
//          double, laps int, total time QRVTIME, merge points double, car registration, driver
//          registration, number, first name, last name, class, competitor points double,
//          comment, DWORD count t, t transponders DWORD, DWORD count v, v additional texts.
// The merge and row readers start after the id; the cell reader reads its source id itself.
//
// Rows of a merge are kept here for the data root's merge (which creates, updates and removes
// them from the server's row messages): owned by id, with the arrival order and the lists of
// rows changed or removed by the last message, which observers read during a notification.
//
// Ownership: a merge owns its rows, a row its cells. Track, event and the announcement
// container belong to the live merge and the data root. Threads: the data model's thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Parameters.h"
#include "datamodel/AnnouncementContainer.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Subjects.h"
#include "platform/Types.h"

class CKXBuffer;
class CBaseEvent;
class CBaseTrack;

inline constexpr BYTE kMergeFlagDeleted = 0x01;
// Set by the console's merge editor whenever it stores a merge: calculate the merged result.
inline constexpr BYTE kMergeFlagCalculate = 0x02;
// Cleared by the console's merge editor.
inline constexpr BYTE kMergeFlagEditorClears = 0x04;
// Merge kinds.
inline constexpr BYTE kMergeKindNone = 0;
inline constexpr BYTE kMergeKindPractice = 1;
inline constexpr BYTE kMergeKindRace = 2;
inline constexpr BYTE kMergeKindPoints = 3;
// Position of no place.
inline constexpr WORD kNoPosition = 0xFFFF;

class CBaseMergeCell : public CBaseCompetitor {
public:
    static constexpr DWORD kMessageMinimumSize = 110;

    CBaseMergeCell() = default;
    ~CBaseMergeCell() override;
    CBaseMergeCell(const CBaseMergeCell&) = default;
    CBaseMergeCell& operator=(const CBaseMergeCell&) = default;

    CKXBuffer& MergeCellToMessage(CKXBuffer& message) const;
    // Reads all 21 fields, replacing transponders and additional data, then rebuilds the
    // combined name. Competitor fields outside the cell's form keep their values.
    CKXBuffer& MessageToMergeCell(CKXBuffer& message);

    DWORD GetSourceID() const { return m_sourceId; }
    WORD GetPosition() const { return m_position; }
    QRVTIME GetBestTime() const { return m_bestTime; }
    // Also called the best count.
    int GetBestLap() const { return m_bestLap; }
    // Also called the best value.
    double GetBestSpeed() const { return m_bestSpeed; }
    QRVTIME GetSecondBestTime() const { return m_secondBestTime; }
    int GetSecondBestLap() const { return m_secondBestLap; }
    double GetSecondBestSpeed() const { return m_secondBestSpeed; }
    int GetLaps() const { return m_laps; }
    QRVTIME GetTotalTime() const { return m_totalTime; }
    // In the totals cell: the total points.
    double GetMergePoints() const { return m_mergePoints; }

protected:
    DWORD m_sourceId = QRV_NO_ID;  // none in a totals cell
    WORD m_position = kNoPosition;
    QRVTIME m_bestTime = QRVTIME_NONE;
    int m_bestLap = 0;
    double m_bestSpeed = 0;
    QRVTIME m_secondBestTime = QRVTIME_NONE;
    int m_secondBestLap = 0;
    double m_secondBestSpeed = 0;
    int m_laps = 0;
    QRVTIME m_totalTime = QRVTIME_NONE;
    double m_mergePoints = 0;
};

class CModifyMergeCell : public CBaseMergeCell {
public:
    CModifyMergeCell() = default;
    ~CModifyMergeCell() override;
    CModifyMergeCell(const CModifyMergeCell&) = default;
    CModifyMergeCell& operator=(const CModifyMergeCell&) = default;

    // Copies every field of the cell's wire form; not the combined name.
    CModifyMergeCell& operator=(const CBaseMergeCell& cell);
    // Appends empty values until `index` exists, then sets it.
    void SetAddData(int index, const std::string& value);
    // 0 is ignored; otherwise pads with zeros until `index` exists and stores it there.
    void SetTransponder(int index, DWORD transponder);

    void SetSourceID(DWORD id) { m_sourceId = id; }
    void SetPosition(WORD position) { m_position = position; }
    void SetBestTime(QRVTIME time) { m_bestTime = time; }
    void SetBestLap(int lap) { m_bestLap = lap; }
    void SetBestSpeed(double speed) { m_bestSpeed = speed; }
    void SetSecondBestTime(QRVTIME time) { m_secondBestTime = time; }
    void SetSecondBestLap(int lap) { m_secondBestLap = lap; }
    void SetSecondBestSpeed(double speed) { m_secondBestSpeed = speed; }
    void SetLaps(int laps) { m_laps = laps; }
    void SetTotalTime(QRVTIME time) { m_totalTime = time; }
    void SetMergePoints(double points) { m_mergePoints = points; }
    void SetCarRegistration(const std::string& text) { m_carRegistration = text; }
    void SetDriverRegistration(const std::string& text) { m_driverRegistration = text; }
    void SetNumber(const std::string& text) { m_number = text; }
    void SetFirstName(const std::string& text) { m_firstName = text; }
    void SetLastName(const std::string& text) { m_lastName = text; }
    void SetClass(const std::string& text) { m_class = text; }
    void SetPoints(double points) { m_points = points; }
    void SetComment(const std::string& text) { m_comment = text; }
};

class CBaseMergeRow {
public:
    // The smallest row with its id: an empty totals cell and no source cells.
    static constexpr DWORD kMessageMinimumSize = 4 + 2 + 1 + 8 + 8 + CBaseMergeCell::kMessageMinimumSize + 4;

    // Creates its totals cell.
    CBaseMergeRow();
    virtual ~CBaseMergeRow();
    CBaseMergeRow(const CBaseMergeRow&) = delete;
    CBaseMergeRow& operator=(const CBaseMergeRow&) = delete;

    virtual CKXBuffer& MergeRowToMessage(CKXBuffer& message) const;
    // Reads the row after its id: its fields and totals cell in place, then a new set of
    // source cells (the old ones are deleted). A damaged row throws.
    CKXBuffer& MessageToMergeRow(CKXBuffer& message);

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    WORD GetPosition() const { return m_position; }
    BYTE GetQualification() const { return m_qualification; }
    QRVTIME GetDifference() const { return m_difference; }
    QRVTIME GetGap() const { return m_gap; }
    const CBaseMergeCell& GetTotalsCell() const { return *m_totals; }
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    const CBaseMergeCell* GetCell(int index) const;
    // The first source cell of that source id, or null.
    const CBaseMergeCell* CellFind(DWORD sourceId) const;
    // Takes over another row's fields and cells (the other is left without cells); used to
    // update a held row in place so that pointers to it stay valid.
    void TakeOver(CBaseMergeRow& other);

protected:
    // Fields 1 to 5 of the wire form.
    void WriteHead(CKXBuffer& message) const;

    DWORD m_id = QRV_NO_ID;
    WORD m_position = kNoPosition;
    BYTE m_qualification = 1;  // the qualification state the merged-results views pass on
    QRVTIME m_difference = QRVTIME_NONE;
    QRVTIME m_gap = QRVTIME_NONE;
    std::unique_ptr<CBaseMergeCell> m_totals;
    std::vector<std::unique_ptr<CBaseMergeCell>> m_cells;
};

class CModifyMergeRow : public CBaseMergeRow {
public:
    // An empty row with a new editable totals cell.
    CModifyMergeRow();
    ~CModifyMergeRow() override;

    // Copies fields 1 to 5, the totals cell into the editable totals cell, and appends an
    // editable copy of each source cell in order.
    CModifyMergeRow& operator=(const CBaseMergeRow& row);
    // The base layout, with the editable totals cell and cells in place of the base's.
    CKXBuffer& MergeRowToMessage(CKXBuffer& message) const override;

    void SetPosition(WORD position) { m_position = position; }
    void SetQualification(BYTE qualification) { m_qualification = qualification; }
    void SetDifference(QRVTIME difference) { m_difference = difference; }
    void SetGap(QRVTIME gap) { m_gap = gap; }
    CModifyMergeCell& GetModifyTotalsCell() { return *m_modifyTotals; }
    int GetModifyCellCount() const { return static_cast<int>(m_modifyCells.size()); }
    CModifyMergeCell* GetModifyCell(int index);
    // A new source cell at the end of the row, every value at its new-cell value (no source, no
    // position, times unset, numbers and points 0); owned by the row.
    CModifyMergeCell* CellGetNew();
    // The first editable source cell of that source id, or null.
    CModifyMergeCell* CellFind(DWORD sourceId);

private:
    std::unique_ptr<CModifyMergeCell> m_modifyTotals;
    std::vector<std::unique_ptr<CModifyMergeCell>> m_modifyCells;
};

class CBaseMerge : public CMergeSubject,
                   public CAnnouncementsCallback,
                   public CMergeRowsSubject,
                   public CAnnouncementsSubject {
public:
    static constexpr DWORD kMessageMinimumSize = 26;

    CBaseMerge();
    ~CBaseMerge() override;
    CBaseMerge(const CBaseMerge&) = delete;
    CBaseMerge& operator=(const CBaseMerge&) = delete;

    CKXBuffer& MergeToMessage(CKXBuffer& message) const;
    // Reads everything after the id (sources and settings replaced), then MergeNotify. A
    // damaged record throws; the fields read so far keep their values, nobody is notified.
    CKXBuffer& MessageToMerge(CKXBuffer& message);

    // Nothing in the record; the live merge tells its observers.
    void AddAnnouncement() override {}
    void ModifyAnnouncement() override {}
    void RemoveAnnouncement() override {}

    // The walk over the source ids; 0xFFFFFFFF at the end (and on every later IDGetNext).
    DWORD IDGetHead();
    DWORD IDGetNext();

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    DWORD GetTimeStamp() const { return m_timeStamp; }
    BYTE GetFlags() const { return m_flags; }
    bool IsDeleted() const { return (m_flags & kMergeFlagDeleted) != 0; }
    DWORD GetEventID() const { return m_eventId; }
    // Also called the merge option.
    BYTE GetMergeKind() const { return m_mergeKind; }
    const std::vector<DWORD>& GetSources() const { return m_sources; }
    const CParameters& GetSettings() const { return m_settings; }

    // Rows.
    CBaseMergeRow* MergeRowFind(DWORD id) const;
    // Stores the row under its id, appended to the arrival order; a held id takes over the new
    // row's content in place and keeps its place. Returns the stored row.
    CBaseMergeRow* MergeRowAdd(std::unique_ptr<CBaseMergeRow> row);
    // Takes the row out of every list and deletes it. False when not held.
    bool MergeRowRemove(DWORD id);
    void MergeRowsClear();
    int GetMergeRowCount() const { return static_cast<int>(m_rows.size()); }
    const std::vector<CBaseMergeRow*>& GetRowOrder() const { return m_rowOrder; }
    // Filled by the live merge while a row message is announced; valid during that call only.
    const std::vector<CBaseMergeRow*>& GetChangedRows() const { return m_changedRows; }
    const std::vector<CBaseMergeRow*>& GetRemovedRows() const { return m_removedRows; }

    CBaseTrack* GetTrack() const { return m_track; }
    CBaseEvent* GetEvent() const { return m_event; }
    void SetTrackEvent(CBaseTrack* track, CBaseEvent* event) {
        m_track = track;
        m_event = event;
    }
    CAnnouncementContainer* GetAnnouncementContainer() const { return m_announcements; }
    void SetAnnouncementContainer(CAnnouncementContainer* container) { m_announcements = container; }

protected:
    DWORD m_id = QRV_NO_ID;  // merge ids have bit 29 set
    DWORD m_timeStamp = 0;   // creation, local seconds since 1970
    BYTE m_flags = 0;
    DWORD m_eventId = QRV_NO_ID;
    std::string m_name;
    BYTE m_mergeKind = kMergeKindNone;
    std::vector<DWORD> m_sources;  // runs and merges combined, in the order used
    CParameters m_settings;

    std::vector<CBaseMergeRow*> m_changedRows;
    std::vector<CBaseMergeRow*> m_removedRows;

private:
    void Unlist(const CBaseMergeRow* row);

    size_t m_sourceCursor = 0;
    std::map<DWORD, std::unique_ptr<CBaseMergeRow>> m_rows;
    std::vector<CBaseMergeRow*> m_rowOrder;
    CBaseTrack* m_track = nullptr;
    CBaseEvent* m_event = nullptr;
    CAnnouncementContainer* m_announcements = nullptr;
};

class CModifyMerge : public CBaseMerge {
public:
    CModifyMerge() = default;
    ~CModifyMerge() override;

    // Copies id, time stamp, flags, event id, name, kind, settings and sources; not the rows.
    CModifyMerge& operator=(const CBaseMerge& merge);
    CModifyMerge& operator=(const CModifyMerge& merge) {
        return operator=(static_cast<const CBaseMerge&>(merge));
    }

    void SetFlags(BYTE flags) { m_flags = flags; }
    void SetEventID(DWORD id) { m_eventId = id; }
    void SetMergeKind(BYTE kind) { m_mergeKind = kind; }
    void SetSources(const std::vector<DWORD>& sources) { m_sources = sources; }
    CParameters& GetSettings() { return m_settings; }
};

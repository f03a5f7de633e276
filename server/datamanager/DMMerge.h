// CDMMerge: the data manager's stored merge (merged results of several runs and merges of one
// event): the shared merge record, the rows that the result computation sends (CDMMergeRow, one
// per competitor, each with a main cell of merged values and one cell per source, CDMMergeCell)
// and the merge's announcements. It reads and writes its record of the merge file "Merges.data"
// in every version, applies the row and announcement messages addressed to it and broadcasts each
// change through the data manager.
//
// Merge file record (little-endian; a text is a DWORD length and its bytes):
//   merge id 4, created 4, flags 1, event id 4, name, option 1, DWORD count and the source ids,
//   parameters (CParameters block) - the merge's message form so far -, int row count and the
//   rows in ascending row id, then the announcements (container file form; only after 3.0.402).
// Row record (also its message form): row id 4, position 2, included 1, difference 8, gap 8 (the
//   two only from 3.1.459), main cell, DWORD cell count and the cells.
// Cell record (also its message form): source id 4, position 2 (only from 3.1.454), best time 8,
//   best count int, best value 8, second time 8, second count int, second value 8, laps int,
//   total time 8, source points double, car registration, driver registration, number, first
//   name, last name, class, points double, comment, DWORD count and the transponders, DWORD count
//   and the custom field values.
// What an older layout lacks keeps the value of a new record (no announcements, difference and
// gap none, position 0xFFFF). The reader gives the merge id bit 29 and the event id bit 31
// (unless it is 0xFFFFFFFF). Records are always written in the current layout.
// In the data model the created time is the time stamp, the option the merge kind, the included
// byte the qualification, the main cell the totals cell and the best and second count and value
// the best and second-best lap and speed; the order and widths are the same.
//
// Messages (the merge list has read the merge id that follows the code):
//   70-72        the announcements (CDMAnnouncementContainer)
//   83 add:      int n; n x (row id, ignored; the row's message form after its id); the rows get
//                the next row ids
//   84 modify:   int n; n x (row id; the row's message form after its id); each held row is read
//                anew, its cells replaced
//   85 remove:   int n; n x row id
// Each applied request is broadcast with its code: merge id, int count, then the rows' message
// forms (for 85 the row ids). A request is read whole before anything changes: a damaged request
// throws and changes nothing, and a modify or remove that names a row the merge does not hold is
// refused whole with a line in the log, so the server and the mirrors that apply its broadcasts
// stay equal. The row messages leave the changed flag alone.
//
// Row ids: the next row id is one more than the highest id the merge ever held; Clear keeps it.
// Ids stay below 0xFFFFFFFF (which marks a new row); an add when they are used up is refused with
// a line in the log rather than wrapping onto a held row.
//
// Ownership: the merge owns its rows (in the CBaseMerge row map, each a CDMMergeRow), a row its
// cells (each a CDMMergeCell), and the merge its announcement container. The data manager's
// services are borrowed and may be null (no broadcast, no log).
// Threads: the data manager's module thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseMerge.h"
#include "datamodel/DataCodes.h"
#include "platform/Types.h"

class CKXBuffer;
class CMessage;
class CDMAnnouncementContainer;
class CDMServices;

class CDMMergeCell : public CBaseMergeCell {
public:
    // Smallest cell record of a file of `version` (texts and lists empty).
    static DWORD GetDiskMinimumSize(DWORD version);

    CDMMergeCell();
    ~CDMMergeCell() override;
    CDMMergeCell(const CDMMergeCell&) = default;
    CDMMergeCell& operator=(const CDMMergeCell&) = default;

    // One cell record of a file of `version`; the custom field values read are appended.
    void Read(CKXBuffer& buffer, DWORD version);
    void Read_pre31_453(CKXBuffer& buffer, DWORD version);
    void Write(CKXBuffer& buffer) const;

    void AddField(const std::string& value);
    // Removes the value at `index` (the later ones move up); an index past the end does nothing.
    void RemoveField(DWORD index);

private:
    void ReadRecord(CKXBuffer& buffer, bool withPosition);
};

class CDMMergeRow : public CBaseMergeRow {
public:
    static DWORD GetDiskMinimumSize(DWORD version);

    // An empty row with that id; its main cell and every cell it reads are CDMMergeCells.
    explicit CDMMergeRow(DWORD rowId);
    ~CDMMergeRow() override;

    // One row record of a file of `version`, its id included. Throws on a damaged record.
    void Read(CKXBuffer& buffer, DWORD version);
    void Read_pre31_458(CKXBuffer& buffer, DWORD version);
    void Write(CKXBuffer& buffer) const;
    // The row's message form after its id (the current record without the id).
    void MessageToRow(CKXBuffer& message);

    // On the main cell and then on every cell.
    void AddField(const std::string& value);
    void RemoveField(DWORD index);

    CDMMergeCell& GetMainCell() const { return static_cast<CDMMergeCell&>(*m_totals); }
    CDMMergeCell& GetDMCell(int index) const { return static_cast<CDMMergeCell&>(*m_cells.at(index)); }

private:
    // The base reader would fill the row with cells of the base kind.
    using CBaseMergeRow::MessageToMergeRow;

    // Everything after the row id.
    void ReadBody(CKXBuffer& buffer, DWORD version, bool withDifference);
};

class CDMMerge : public CBaseMerge {
public:
    // Row ids from here on are not handed out.
    static constexpr UINT64 kIDsUsedUp = 0xFFFFFFFFu;
    // Smallest merge record of any version (texts and lists empty, no announcements).
    static constexpr DWORD kDiskMinimumSize = 30;

    explicit CDMMerge(CDMServices* dataManager);
    ~CDMMerge() override;

    // One merge record of a file of `version`. Throws on a damaged record; the rows read before
    // the damage stay.
    void Read(CKXBuffer& buffer, DWORD version);
    void Write(CKXBuffer& buffer) const;

    // Removes every row; with `announce` their removal is broadcast first (85). The next row id,
    // the announcements and the changed flag stay.
    void Clear(bool announce);

    // A custom competitor field added or removed: on every cell of every row. Sets changed.
    void AddCompetitorField(const std::string& value);
    void RemoveCompetitorField(DWORD index);

    // Applies a row or announcement message (read position after the merge id); other codes are
    // ignored.
    void ProcessMessage(CMessage& message);
    void OnAddMergeRows(CMessage& message);
    void OnModifyMergeRows(CMessage& message);
    void OnRemoveMergeRows(CMessage& message);

    // int row count and every row's message form, ascending row id.
    void MergeRowsToMessage(CKXBuffer& message) const;
    void AnnouncementsToMessage(CKXBuffer& message) const;

    // Broadcasts `code` with the listed rows (not owned) in list order.
    void BroadcastMergeRows(WORD code, const std::vector<CDMMergeRow*>& rows) const;
    // Stores the row under its id (a held row of that id takes its content) and moves the next
    // row id past it. Returns the stored row.
    CDMMergeRow* AddMergeRowToMap(std::unique_ptr<CDMMergeRow> row);

    CDMMergeRow* FindMergeRow(DWORD id) const;
    std::vector<CDMMergeRow*> GetRowsByID() const;
    CDMAnnouncementContainer& GetAnnouncements() const { return *m_storedAnnouncements; }
    // The id the next added row gets; kIDsUsedUp and above: every id is used.
    UINT64 GetNextRowID() const { return m_nextRowId; }
    DWORD GetChanged() const { return m_changed; }
    void SetChanged(DWORD changed) { m_changed = changed; }
    // For the merges the server makes itself and for deleting the merges of a deleted event.
    void SetFlags(BYTE flags) { m_flags = flags; }
    void SetEventID(DWORD id) { m_eventId = id; }
    void SetTimeStamp(DWORD timeStamp) { m_timeStamp = timeStamp; }
    // The named parameters, for the merges the event-structure XML reader makes.
    using CBaseMerge::GetSettings;
    CParameters& GetSettings() { return m_settings; }

private:
    // Rows are stored only through AddMergeRowToMap, so every one is a CDMMergeRow.
    using CBaseMerge::MergeRowAdd;

    void Log(const std::string& text) const;

    CDMServices* m_dataManager;
    std::unique_ptr<CDMAnnouncementContainer> m_storedAnnouncements;
    DWORD m_changed = 0;
    // Kept wider than the ids so that the last id cannot wrap the next one onto id 0.
    UINT64 m_nextRowId = 0;
};

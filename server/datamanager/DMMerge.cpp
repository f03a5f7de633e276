/*
 * Reads, changes and writes the stored merges, their rows and their cells. File and message data
 * share one record form, so the same body readers serve both, with flags for the fields older
 * files lack. A request passes through ProcessMessage to a handler that parses all of it, checks
 * it, and only then changes rows and broadcasts the result. Rows enter through AddMergeRowToMap,
 * which also keeps the next free row id ahead of those held. The downcasts throughout rely on the
 * rows and cells being created here as the derived kinds.
 */
#include "server/datamanager/DMMerge.h"

#include <algorithm>

#include "datamodel/RecordIDs.h"
#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMAnnouncement.h"
#include "server/datamanager/DMFileVersions.h"
#include "server/datamanager/DMServices.h"

namespace {

// Fixed part of a row before its main cell, with and without difference and gap, and the cell
// count after the main cell.
constexpr DWORD kRowHeadSize = 4 + 2 + 1 + 8 + 8;
// 7 bytes against 23 in the current layout; the 16 missing ones are the difference and the gap.
constexpr DWORD kRowHeadSize_pre31_459 = 4 + 2 + 1;
constexpr DWORD kCellCountSize = 4;

std::string IDText(DWORD id) {
    return std::to_string(id);
}

}  // namespace

// ---- cell ----

DWORD CDMMergeCell::GetDiskMinimumSize(DWORD version) {
    // Older cells lack the two-byte position. The result is the smallest size of one cell, given
    // to the count reader as the least each counted cell takes, so it must never exceed what a
    // valid empty cell occupies.
    return version < kVersion31454 ? CBaseMergeCell::kMessageMinimumSize - 2
                                   : CBaseMergeCell::kMessageMinimumSize;
}

CDMMergeCell::CDMMergeCell() = default;

CDMMergeCell::~CDMMergeCell() = default;

// The version picks the layout at one boundary: below kVersion31454 a cell has no position, from
// there on it has one.
void CDMMergeCell::Read(CKXBuffer& buffer, DWORD version) {
    QRV_TRY {
        if (version < kVersion31454) {
            Read_pre31_453(buffer, version);
            return;
        }
        ReadRecord(buffer, true);
    }
    QRV_CATCH("CDMMergeCell::Read()")
}

void CDMMergeCell::Read_pre31_453(CKXBuffer& buffer, DWORD /*version*/) {
    QRV_TRY {
        ReadRecord(buffer, false);
    }
    QRV_CATCH("CDMMergeCell::Read_pre31_453()")
}

// The order of the extractions is the file format and must match what MergeCellToMessage writes;
// moving one field shifts all that follow. Without a position in the data, the member keeps the
// value it had. Transponders replace those held while custom values are added to them, so a cell
// should be new when it is read; the callers here create one each time.
void CDMMergeCell::ReadRecord(CKXBuffer& buffer, bool withPosition) {
    QRV_TRY {
        buffer >> m_sourceId;
        if (withPosition)
            buffer >> m_position;
        buffer >> m_bestTime >> m_bestLap >> m_bestSpeed >> m_secondBestTime >> m_secondBestLap >>
            m_secondBestSpeed >> m_laps >> m_totalTime >> m_mergePoints >> m_carRegistration >>
            m_driverRegistration >> m_number >> m_firstName >> m_lastName >> m_class >> m_points >> m_comment;
        m_transponders.clear();
        const DWORD transponders = RecordReadCountDword(buffer, 4);
        for (DWORD i = 0; i < transponders; ++i) {
            // Each transponder takes 4 bytes, the minimum given to the count reader; a custom
            // value takes at least the size of an empty text.
            DWORD transponder = 0;
            buffer >> transponder;
            m_transponders.push_back(transponder);
        }
        const DWORD values = RecordReadCountDword(buffer, kTextMinimumSize);
        for (DWORD i = 0; i < values; ++i) {
            std::string value;
            buffer >> value;
            m_additional.push_back(std::move(value));
        }
        RebuildCombinedName();
    }
    QRV_CATCH("CDMMergeCell::ReadRecord()")
}

// Whatever this writes, ReadRecord must read back with the position included, so a change to the
// record has to be made on both sides.
void CDMMergeCell::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        // The file record is the message record.
        MergeCellToMessage(buffer);
    }
    QRV_CATCH("CDMMergeCell::Write()")
}

void CDMMergeCell::AddField(const std::string& value) {
    QRV_TRY {
        m_additional.push_back(value);
    }
    QRV_CATCH("CDMMergeCell::AddField()")
}

// The bound is checked against this cell's own list, so cells with fewer values are left alone.
// With values a, b, c, index 1 leaves a, c and index 3 changes nothing.
void CDMMergeCell::RemoveField(DWORD index) {
    QRV_TRY {
        if (index < m_additional.size())
            m_additional.erase(m_additional.begin() + index);
    }
    QRV_CATCH("CDMMergeCell::RemoveField()")
}

// ---- row ----

DWORD CDMMergeRow::GetDiskMinimumSize(DWORD version) {
    // The row's head and its cells changed layout at different versions, so the two are sized
    // separately. A file between the two boundaries has the short head of 7 bytes but cells with a
    // position.
    const DWORD head = version < kVersion31459 ? kRowHeadSize_pre31_459 : kRowHeadSize;
    return head + CDMMergeCell::GetDiskMinimumSize(version) + kCellCountSize;
}

// The main cell is created here as a CDMMergeCell because GetMainCell casts to that type
// unchecked; a base cell in its place would make every such call undefined.
CDMMergeRow::CDMMergeRow(DWORD rowId) {
    m_id = rowId;
    m_totals = std::make_unique<CDMMergeCell>();
}

CDMMergeRow::~CDMMergeRow() = default;

void CDMMergeRow::Read(CKXBuffer& buffer, DWORD version) {
    QRV_TRY {
        if (version < kVersion31459) {
            Read_pre31_458(buffer, version);
            return;
        }
        buffer >> m_id;
        ReadBody(buffer, version, true);
    }
    QRV_CATCH("CDMMergeRow::Read()")
}

void CDMMergeRow::Read_pre31_458(CKXBuffer& buffer, DWORD version) {
    QRV_TRY {
        buffer >> m_id;
        ReadBody(buffer, version, false);
    }
    QRV_CATCH("CDMMergeRow::Read_pre31_458()")
}

// The caller must have taken the row id off the message already; it decides whether that id
// counts. Messages carry the current layout, hence the fixed version.
void CDMMergeRow::MessageToRow(CKXBuffer& message) {
    QRV_TRY {
        ReadBody(message, kVersion31459, true);
    }
    QRV_CATCH("CDMMergeRow::MessageToRow()")
}

// The version sets the layout of the cells and the flag that of the row head; callers must pass a
// pair that belongs together. Old cells are dropped before the new ones are read, so a failure
// halfway leaves the row partly filled. That is why requests are read into temporary rows.
void CDMMergeRow::ReadBody(CKXBuffer& buffer, DWORD version, bool withDifference) {
    QRV_TRY {
        buffer >> m_position >> m_qualification;
        if (withDifference)
            buffer >> m_difference >> m_gap;
        GetMainCell().Read(buffer, version);
        m_cells.clear();
        const DWORD count = RecordReadCountDword(buffer, CDMMergeCell::GetDiskMinimumSize(version));
        for (DWORD i = 0; i < count; ++i) {
            // Must be the derived kind, since AddField, RemoveField and GetDMCell cast each cell
            // back to it.
            auto cell = std::make_unique<CDMMergeCell>();
            cell->Read(buffer, version);
            m_cells.push_back(std::move(cell));
        }
    }
    QRV_CATCH("CDMMergeRow::ReadBody()")
}

void CDMMergeRow::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        // The file record is the message record.
        MergeRowToMessage(buffer);
    }
    QRV_CATCH("CDMMergeRow::Write()")
}

// Main cell and source cells get the value together, which keeps a given index pointing at the
// same custom field in all of them.
void CDMMergeRow::AddField(const std::string& value) {
    QRV_TRY {
        GetMainCell().AddField(value);
        for (auto& cell : m_cells)
            static_cast<CDMMergeCell&>(*cell).AddField(value);
    }
    QRV_CATCH("CDMMergeRow::AddField()")
}

void CDMMergeRow::RemoveField(DWORD index) {
    QRV_TRY {
        GetMainCell().RemoveField(index);
        for (auto& cell : m_cells)
            static_cast<CDMMergeCell&>(*cell).RemoveField(index);
    }
    QRV_CATCH("CDMMergeRow::RemoveField()")
}

// ---- merge ----

CDMMerge::CDMMerge(CDMServices* dataManager)
    : m_dataManager(dataManager),
      m_storedAnnouncements(std::make_unique<CDMAnnouncementContainer>(dataManager)) {}

// Destruction broadcasts nothing; a caller that wants the removal announced calls Clear with
// announce first.
CDMMerge::~CDMMerge() {
    MergeRowsClear();
}

void CDMMerge::Log(const std::string& text) const {
    if (m_dataManager != nullptr)
        m_dataManager->WriteLog(text);
}

// Reads in the order Write uses. Rows go through AddMergeRowToMap, so after rows 3 and 7 the next
// row id is 8. Files up to kVersion30402 end after the rows, and reading announcements there would
// run into the next record. The marker bits are set last: a stored merge id of 5 becomes
// 0x20000005, and an id that already has its bit is unchanged.
void CDMMerge::Read(CKXBuffer& buffer, DWORD version) {
    QRV_TRY {
        buffer >> m_id >> m_timeStamp >> m_flags >> m_eventId >> m_name >> m_mergeKind;
        const DWORD sources = RecordReadCountDword(buffer, 4);
        for (DWORD i = 0; i < sources; ++i) {
            DWORD source = 0;
            buffer >> source;
            m_sources.push_back(source);
        }
        m_settings.BufferToParameters(buffer);
        const int rows = RecordReadCount(buffer, CDMMergeRow::GetDiskMinimumSize(version));
        for (int i = 0; i < rows; ++i) {
            // The placeholder id is overwritten by the one in the record, before the row is stored
            // under it.
            auto row = std::make_unique<CDMMergeRow>(QRV_NO_ID);
            row->Read(buffer, version);
            AddMergeRowToMap(std::move(row));
        }
        if (version > kVersion30402)
            m_storedAnnouncements->Read(buffer);
        m_id |= kMergeIDBit;
        if (m_eventId != QRV_NO_ID)
            m_eventId |= kEventIDBit;
    }
    QRV_CATCH("CDMMerge::Read()")
}

// Announcements are written even when there are none, because a reader of the current version
// expects their block. Sorting by id makes the row order in the file independent of the order in
// which the merge keeps its rows.
void CDMMerge::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        MergeToMessage(buffer);
        const std::vector<CDMMergeRow*> rows = GetRowsByID();
        buffer << static_cast<int>(rows.size());
        for (const CDMMergeRow* row : rows)
            row->Write(buffer);
        m_storedAnnouncements->Write(buffer);
    }
    QRV_CATCH("CDMMerge::Write()")
}

// The broadcast comes first because it reads the ids from the rows, which the clearing destroys.
// With no rows it still goes out, with a count of 0.
void CDMMerge::Clear(bool announce) {
    QRV_TRY {
        if (announce)
            BroadcastMergeRows(DataMessage::kMergeRowsRemove, GetRowsByID());
        MergeRowsClear();
    }
    QRV_CATCH("CDMMerge::Clear()")
}

// Marks the merge changed even when it has no rows. Nothing is broadcast from here.
void CDMMerge::AddCompetitorField(const std::string& value) {
    QRV_TRY {
        for (CDMMergeRow* row : GetRowsByID())
            row->AddField(value);
        m_changed = 1;
    }
    QRV_CATCH("CDMMerge::AddCompetitorField()")
}

void CDMMerge::RemoveCompetitorField(DWORD index) {
    QRV_TRY {
        for (CDMMergeRow* row : GetRowsByID())
            row->RemoveField(index);
        m_changed = 1;
    }
    QRV_CATCH("CDMMerge::RemoveCompetitorField()")
}

// The merge id must already be read from the message; the handlers start at the row count.
// Announcement messages go on with this merge's id, as the container needs to be told whose they
// are.
void CDMMerge::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kAnnouncementAdd:
            case DataMessage::kAnnouncementModify:
            case DataMessage::kAnnouncementRemove:
                m_storedAnnouncements->ProcessMessage(m_id, message);
                break;
            case DataMessage::kMergeRowsAdd:
                OnAddMergeRows(message);
                break;
            case DataMessage::kMergeRowsModify:
                OnModifyMergeRows(message);
                break;
            case DataMessage::kMergeRowsRemove:
                OnRemoveMergeRows(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CDMMerge::ProcessMessage()")
}

// The new rows stay in a local list until the whole message is read and the ids are known to
// suffice, so neither a throw nor a refusal leaves some of them added.
void CDMMerge::OnAddMergeRows(CMessage& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, CBaseMergeRow::kMessageMinimumSize);
        std::vector<std::unique_ptr<CDMMergeRow>> rows;
        rows.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // The sender cannot choose the id, but it has to be read to reach the row's body.
            DWORD ignored = 0;
            message >> ignored;
            auto row = std::make_unique<CDMMergeRow>(QRV_NO_ID);
            row->MessageToRow(message);
            rows.push_back(std::move(row));
        }
        if (m_nextRowId + rows.size() > kIDsUsedUp) {
            // The sum is 64 bits wide and cannot wrap here. With the next id at 0xFFFFFFFE one row
            // still fits and takes that id; two rows are refused together.
            Log("Merge rows of " + IDText(m_id) + " not added: every row id is in use.");
            return;
        }
        std::vector<CDMMergeRow*> added;
        for (auto& row : rows) {
            // The id must be set before storing, since the row is stored under it. Storing also
            // advances m_nextRowId: from 8, two rows get 8 and 9 and leave 10. The check above
            // keeps the cast from cutting anything off.
            row->SetID(static_cast<DWORD>(m_nextRowId));
            added.push_back(AddMergeRowToMap(std::move(row)));
        }
        BroadcastMergeRows(DataMessage::kMergeRowsAdd, added);
    }
    QRV_CATCH("CDMMerge::OnAddMergeRows()")
}

// Works in three passes: read all rows, check that every id is held, then change. Merging the last
// two would leave earlier rows changed when a later id is unknown.
void CDMMerge::OnModifyMergeRows(CMessage& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, CBaseMergeRow::kMessageMinimumSize);
        std::vector<std::unique_ptr<CDMMergeRow>> rows;
        rows.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            auto row = std::make_unique<CDMMergeRow>(id);
            row->MessageToRow(message);
            rows.push_back(std::move(row));
        }
        for (const auto& row : rows) {
            if (FindMergeRow(row->GetID()) == nullptr) {
                Log("Merge rows of " + IDText(m_id) + " not modified: the request names row " +
                    IDText(row->GetID()) + ", which is not held.");
                return;
            }
        }
        std::vector<CDMMergeRow*> modified;
        for (auto& row : rows) {
            // The held object stays where it is and takes over the content, so the broadcast below
            // sends the new state. An id named twice ends with its later content and is broadcast
            // twice.
            CDMMergeRow* held = FindMergeRow(row->GetID());
            held->TakeOver(*row);
            modified.push_back(held);
        }
        BroadcastMergeRows(DataMessage::kMergeRowsModify, modified);
    }
    QRV_CATCH("CDMMerge::OnModifyMergeRows()")
}

// The order matters: find every row, broadcast while all still exist, copy the ids, then remove.
// The ids are copied first because a row pointer is no longer valid once its row is removed, which
// would matter at once if a request named the same row twice.
void CDMMerge::OnRemoveMergeRows(CMessage& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, 4);
        std::vector<CDMMergeRow*> rows;
        rows.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            CDMMergeRow* row = FindMergeRow(id);
            if (row == nullptr) {
                Log("Merge rows of " + IDText(m_id) + " not removed: the request names row " + IDText(id) +
                    ", which is not held.");
                // Leaving here is harmless to the held rows, as the loop has only collected
                // pointers so far.
                return;
            }
            rows.push_back(row);
        }
        BroadcastMergeRows(DataMessage::kMergeRowsRemove, rows);
        std::vector<DWORD> ids;
        for (const CDMMergeRow* row : rows)
            ids.push_back(row->GetID());
        for (DWORD id : ids)
            MergeRowRemove(id);
    }
    QRV_CATCH("CDMMerge::OnRemoveMergeRows()")
}

// Unlike a broadcast, this leaves out the merge id, which the caller has to supply if the receiver
// needs it.
void CDMMerge::MergeRowsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        const std::vector<CDMMergeRow*> rows = GetRowsByID();
        message << static_cast<int>(rows.size());
        for (const CDMMergeRow* row : rows)
            row->MergeRowToMessage(message);
    }
    QRV_CATCH("CDMMerge::MergeRowsToMessage()")
}

void CDMMerge::AnnouncementsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        m_storedAnnouncements->AnnouncementsToMessage(message);
    }
    QRV_CATCH("CDMMerge::AnnouncementsToMessage()")
}

// Does nothing without a data manager. Removing rows 3 and 7 sends the merge id, the count 2, then
// 3 and 7; the other codes send each row in full. The rows must still exist during the call, and
// their state at this moment is what goes out.
void CDMMerge::BroadcastMergeRows(WORD code, const std::vector<CDMMergeRow*>& rows) const {
    QRV_TRY {
        if (m_dataManager == nullptr)
            return;
        CMessage message(code, 0, 0, 0);
        message << m_id << static_cast<int>(rows.size());
        for (const CDMMergeRow* row : rows) {
            if (code == DataMessage::kMergeRowsRemove)
                message << row->GetID();
            else
                row->MergeRowToMessage(message);
        }
        m_dataManager->BroadcastMessage(message);
    }
    QRV_CATCH("CDMMerge::BroadcastMergeRows()")
}

// The id is taken before the row is moved away, since the pointer is empty afterwards. The next id
// only ever rises: at 4, storing row 9 makes it 10, and storing row 2 then leaves it at 10.
// Widening before the addition matters for 0xFFFFFFFF, which gives 0x100000000 and not 0.
CDMMergeRow* CDMMerge::AddMergeRowToMap(std::unique_ptr<CDMMergeRow> row) {
    QRV_TRY {
        if (row == nullptr)
            return nullptr;
        const DWORD id = row->GetID();
        auto* stored = static_cast<CDMMergeRow*>(CBaseMerge::MergeRowAdd(std::move(row)));
        if (id >= m_nextRowId)
            m_nextRowId = static_cast<UINT64>(id) + 1;
        return stored;
    }
    QRV_CATCH("CDMMerge::AddMergeRowToMap()")
}

// Returns null for an id that is not held, which the modify and remove handlers use as their
// check.
CDMMergeRow* CDMMerge::FindMergeRow(DWORD id) const {
    QRV_TRY {
        return static_cast<CDMMergeRow*>(MergeRowFind(id));
    }
    QRV_CATCH("CDMMerge::FindMergeRow()")
}

// Sorts a copy of the pointers, so the merge's own row order is untouched. The merge still owns
// the rows, and the pointers are good only until those rows are removed.
std::vector<CDMMergeRow*> CDMMerge::GetRowsByID() const {
    QRV_TRY {
        std::vector<CDMMergeRow*> rows;
        rows.reserve(GetRowOrder().size());
        for (CBaseMergeRow* row : GetRowOrder())
            rows.push_back(static_cast<CDMMergeRow*>(row));
        std::sort(rows.begin(), rows.end(),
                  [](const CDMMergeRow* a, const CDMMergeRow* b) { return a->GetID() < b->GetID(); });
        return rows;
    }
    QRV_CATCH("CDMMerge::GetRowsByID()")
}

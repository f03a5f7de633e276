/*
 * Turns each merge's results view into one finished row of cells, then writes the rows of one
 * event into the parent block. A CMergeRow opens its view and waits: the structure notification
 * sets the sorting, and the first data notification copies the view, adds the announcements and
 * sources, and keeps everything in its own block. CUploadMergeTable later takes the rows of its
 * event out of a shared list, declares the columns, and writes and deletes the rows one by one.
 * The order is therefore prepare, notification, PrepareMergeTable, WriteHeader, WriteData; a row
 * written before its data arrived throws.
 */
#include "console/upload/model/MergeRow.h"

#include <stdexcept>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "console/merges/model/MergeInfo.h"
#include "console/upload/model/UploadCells.h"
#include "console/upload/model/UploadResultTable.h"
#include "console/upload/model/Uploadblock.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

// ---- one row of the merged results -------------------------------------------------------------

void CCompetitorMergeResultTable::PrepareCompetitor(CUploadblock& tableBlock, CRMComm* client, CMerge* merge,
                                                    CRMView* mergeResultsView, CRMViewRow* row) {
    QRV_TRY {
        m_client = client;
        m_merge = merge;
        m_mergeResultsView = mergeResultsView;
        m_row = row;
        CreateDataBlock(tableBlock);
    }
    QRV_CATCH("CCompetitorMergeResultTable::PrepareCompetitor()")
}

// Cells are added by column index, so they land in the order in which
// CMergeResultTable::CreateTableBlock declared the columns from the same view. Both loops have to
// cover the same columns, or the cells would shift against their headers.
void CCompetitorMergeResultTable::CreateDataBlock(CUploadblock& tableBlock) {
    QRV_TRY {
        if (m_mergeResultsView == nullptr || m_row == nullptr)
            throw std::invalid_argument("a merged result row needs its view and its row");
        for (int i = 0; i < m_mergeResultsView->ColumnGetCount(); ++i)
            CellToDatablock(m_mergeResultsView->ColumnGetAt(i), m_row->GetCell(i), tableBlock, m_client);
    }
    QRV_CATCH("CCompetitorMergeResultTable::CreateDataBlock()")
}

// ---- the merged results ------------------------------------------------------------------------

CMergeResultTable::CMergeResultTable() = default;

// Defined here because the header only forward-declares CUploadblock, and the unique_ptr to it
// needs the complete type to delete it.
CMergeResultTable::~CMergeResultTable() = default;

// The row helpers write their cells into m_tableBlock while they are prepared, so they can be
// dropped as soon as the block is built. What remains is the buffered block with its two counts,
// which WriteData hands to the parent.
void CMergeResultTable::PrepareMergeResult(CRMComm* client, CMerge* merge, CRMView* mergeResultsView) {
    QRV_TRY {
        m_client = client;
        m_merge = merge;
        m_mergeResultsView = mergeResultsView;
        CreateTableBlock();
        DeleteCompetitors();
    }
    QRV_CATCH("CMergeResultTable::PrepareMergeResult()")
}

void CMergeResultTable::CreateTableBlock() {
    QRV_TRY {
        if (m_mergeResultsView == nullptr)
            throw std::invalid_argument("the merged results have no view");
        m_tableBlock = std::make_unique<CUploadblock>();
        m_columnCount = 0;
        m_rowCount = 0;
        for (const CColumn& column : m_mergeResultsView->GetColumns()) {
            ++m_columnCount;
            // A transponder column is declared as a nested table under a fixed name; other columns
            // keep their type and take their name from the view without its header prefix.
            if (column.GetCellType() == CUploadblock::kTypeTransponders)
                m_tableBlock->AddColumn(CUploadblock::kTypeTable, "TableTransponder");
            else
                m_tableBlock->AddColumn(column.GetCellType(), StripHeaderPrefix(column.GetName()));
        }
        for (CRMViewRow* row : m_mergeResultsView->GetRows()) {
            // Null rows and the view's kOwnRow are left out and not counted, so m_rowCount can be
            // smaller than the number of rows in the view.
            if (row == nullptr || row->GetRowID() == CRMViewRow::kOwnRow)
                continue;
            m_competitors.push_back(std::make_unique<CCompetitorMergeResultTable>());
            m_competitors.back()->PrepareCompetitor(*m_tableBlock, m_client, m_merge, m_mergeResultsView,
                                                    row);
            ++m_rowCount;
        }
    }
    QRV_CATCH("CMergeResultTable::CreateTableBlock()")
}

void CMergeResultTable::DeleteCompetitors() {
    m_competitors.clear();
}

void CMergeResultTable::WriteData(CUploadblock& parent) {
    QRV_TRY {
        parent.WriteBufferedTable(m_tableBlock, m_columnCount, m_rowCount);
    }
    QRV_CATCH("CMergeResultTable::WriteData()")
}

// ---- one merge ---------------------------------------------------------------------------------

CMergeRow::CMergeRow() = default;

CMergeRow::~CMergeRow() = default;

// The members are set before Attach because the notification handlers compare the incoming view
// with m_resultsView and use the client and merge. The owner may be null, in which case nobody is
// told that the row is finished.
void CMergeRow::PrepareMergeRow(CRMComm* client, CMerge* merge, CMergeRowObserver* owner) {
    QRV_TRY {
        if (client == nullptr || merge == nullptr)
            throw std::invalid_argument("a merge row needs the result-manager client and its merge");
        m_client = client;
        m_merge = merge;
        m_owner = owner;
        CParameters parameters;
        parameters.Add("UniqueID", merge->GetID());
        m_resultsView = client->CreateView("lgView_MergeResults", 1, parameters, 0);
        Attach(m_resultsView);
    }
    QRV_CATCH("CMergeRow::PrepareMergeRow()")
}

// Sorting is set once the columns are there and before the snapshot is taken, since the copied
// table keeps the row order the view has at that time.
void CMergeRow::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view != nullptr && view == m_resultsView)
            view->SetSortColumn("lgHeader_Pos", 1);
    }
    QRV_CATCH("CMergeRow::OnNotifyStructure()")
}

// Both tables must exist before CreateDataBlock, which writes them into the row. The owner is
// called after the block is ready but before m_finished is set, so IsFinished() is still false
// inside MergeRowFinished. The owner must not delete the row in that call, because a member is
// written afterwards.
void CMergeRow::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (m_finished != 0 || view == nullptr || view != m_resultsView)
            return;
        CreateMergeResultsColumn();
        CreateAnnouncementsColumn();
        CreateDataBlock();
        if (m_owner != nullptr)
            m_owner->MergeRowFinished(this);
        m_finished = 1;
    }
    QRV_CATCH("CMergeRow::OnNotifyData()")
}

// Forgetting the deleted view keeps DisconnectRow from detaching through a dangling pointer. A
// block that is already built stays usable.
void CMergeRow::OnSubjectRemoved(CRMView* view) {
    if (view == m_resultsView)
        m_resultsView = nullptr;
}

void CMergeRow::CreateMergeResultsColumn() {
    QRV_TRY {
        if (m_mergeResultTable != nullptr)
            return;
        m_mergeResultTable = std::make_unique<CMergeResultTable>();
        m_mergeResultTable->PrepareMergeResult(m_client, m_merge, m_resultsView);
    }
    QRV_CATCH("CMergeRow::CreateMergeResultsColumn()")
}

void CMergeRow::CreateAnnouncementsColumn() {
    QRV_TRY {
        if (m_announcementTable != nullptr)
            return;
        m_announcementTable = std::make_unique<CAnnouncementTable>();
        m_announcementTable->PrepareAnnouncementTable(m_client, m_merge->GetID());
    }
    QRV_CATCH("CMergeRow::CreateAnnouncementsColumn()")
}

void CMergeRow::WriteSources(CUploadblock& block) {
    CMergeInfo definition;
    definition.Initialize(m_client);
    definition.SetEventID(m_merge->GetID(), QRV_NO_ID);
    const int count = definition.MergeItemGetCount();
    // The row count is stated when the table is opened, so each definition item has to yield
    // exactly one row, including those whose run or merge is not found.
    const DWORD number = block.OpenTable(3, static_cast<DWORD>(count));
    block.AddColumn(0, "ID");
    block.AddColumn(0, "IsMerge");
    block.AddColumn(3, "Name");
    for (int i = 0; i < count; ++i) {
        const DWORD id = definition.MergeItemGetAt(i)->m_id;
        block << id;
        // The id alone tells the kind: 0x20000005 has the bit and is looked up as a merge,
        // 0x00000005 lacks it and is looked up as a run. The flag is written as a DWORD to go with
        // this table's type 0 column, unlike the int used for the merge table's own "IsMerge".
        if ((id & kMergeIdBit) != 0) {
            const CMerge* source = m_client->MergeFind(id);
            block << static_cast<DWORD>(1) << (source != nullptr ? source->GetName() : std::string());
        } else {
            const CRun* source = m_client->RunFind(id);
            block << static_cast<DWORD>(0) << (source != nullptr ? source->GetName() : std::string());
        }
    }
    block.CloseTable(number);
}

// Writes five plain cells and three nested tables, the eight columns
// CUploadMergeTable::WriteHeader declares. The date is computed in unsigned arithmetic that wraps,
// so a negative correction works too: 1000 with a correction of -60 gives 1060. The result table
// passes only its WriteData because its columns are already in its buffer. The block is stored
// last, so an exception on the way leaves no half-built row behind.
void CMergeRow::CreateDataBlock() {
    QRV_TRY {
        auto block = std::make_unique<CUploadblock>();
        *block << m_merge->GetID() << m_merge->GetName() << static_cast<DWORD>(m_merge->GetMergeKind())
               << static_cast<DWORD>(m_merge->GetTimeStamp() - static_cast<DWORD>(GetTimezoneCorrection()))
               << 1;
        WriteSources(*block);
        WriteSubTable(*block, m_mergeResultTable, &CMergeResultTable::WriteData);
        WriteSubTable(*block, m_announcementTable);
        m_dataBlock = std::move(block);
    }
    QRV_CATCH("CMergeRow::CreateDataBlock()")
}

void CMergeRow::WriteData(CUploadblock& parent) {
    QRV_TRY {
        if (m_dataBlock == nullptr)
            throw std::logic_error("a merge row was written before its view had data, or twice");
        parent << *m_dataBlock;
        m_dataBlock.reset();
    }
    QRV_CATCH("CMergeRow::WriteData()")
}

// The pointer is cleared before Detach, so a repeated or nested call finds nothing left to detach.
void CMergeRow::DisconnectRow() {
    QRV_TRY {
        if (m_resultsView == nullptr)
            return;
        CRMView* detached = m_resultsView;
        m_resultsView = nullptr;
        Detach(detached, 1);
    }
    QRV_CATCH("CMergeRow::DisconnectRow()")
}

// ---- the merges of one event -------------------------------------------------------------------

CUploadMergeTable::CUploadMergeTable() = default;

// Deletes the rows that WriteData did not get to, for example when writing stopped at an
// exception.
CUploadMergeTable::~CUploadMergeTable() {
    for (CMergeRow* row : m_mergeRows) {
        try {
            row->DisconnectRow();
        } catch (...) {
            // A destructor lets the row go whatever its view does.
        }
        delete row;
    }
    m_mergeRows.clear();
}

void CUploadMergeTable::PrepareMergeTable(CRMComm* client, CBaseEvent* event,
                                          std::list<CMergeRow*>& mergeRows) {
    QRV_TRY {
        m_client = client;
        m_event = event;
        PrepareMerges(mergeRows);
    }
    QRV_CATCH("CUploadMergeTable::PrepareMergeTable()")
}

void CUploadMergeTable::PrepareMerges(std::list<CMergeRow*>& mergeRows) {
    QRV_TRY {
        if (m_event == nullptr)
            throw std::invalid_argument("a merge table needs its event");
        for (auto it = mergeRows.begin(); it != mergeRows.end();) {
            CMergeRow* row = *it;
            if (row != nullptr && row->GetMerge() != nullptr &&
                row->GetMerge()->GetEventID() == m_event->GetID()) {
                // The row is added here before it leaves the caller's list, so if push_back
                // throws, the caller still has it. With rows of events 7, 9 and 7 and a table for
                // event 7, the first and third move and the second stays.
                m_mergeRows.push_back(row);
                it = mergeRows.erase(it);
            } else {
                ++it;
            }
        }
    }
    QRV_CATCH("CUploadMergeTable::PrepareMerges()")
}

// The row count is fixed here from the rows held now, so no row may be added or removed before
// WriteData.
void CUploadMergeTable::WriteHeader(CUploadblock& parent) {
    QRV_TRY {
        m_tableNumber = parent.OpenTable(kColumnCount, static_cast<DWORD>(m_mergeRows.size()));
        parent.AddColumn(0, "RunID");
        parent.AddColumn(3, "RunName");
        parent.AddColumn(0, "RunType");
        parent.AddColumn(6, "RunDate");
        parent.AddColumn(1, "IsMerge");
        parent.AddColumn(CUploadblock::kTypeTable, "TableMergeRuns");
        parent.AddColumn(CUploadblock::kTypeTable, "TableCompetitorResult");
        parent.AddColumn(CUploadblock::kTypeTable, "TableAnnouncements");
    }
    QRV_CATCH("CUploadMergeTable::WriteHeader()")
}

void CUploadMergeTable::WriteData(CUploadblock& parent) {
    QRV_TRY {
        while (!m_mergeRows.empty()) {
            CMergeRow* row = m_mergeRows.front();
            // The row leaves the list before the unique_ptr takes it, so it has one owner at a
            // time and the destructor cannot delete it again if writing throws.
            m_mergeRows.pop_front();
            std::unique_ptr<CMergeRow> owned(row);
            owned->WriteData(parent);
            owned->DisconnectRow();
        }
        parent.CloseTable(m_tableNumber);
    }
    QRV_CATCH("CUploadMergeTable::WriteData()")
}

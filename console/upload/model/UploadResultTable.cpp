/*
 * Copies views into package tables and writes them into a parent block. CUploadResultTable creates
 * a CCompetitorResultTable per data row, which prepares a CLapsTable and writes one row of the
 * result table with the laps as its last cell. The buffered tables count their columns and rows
 * while filling a block, and the write call passes these counts on with it, so preparing has to
 * come first. CAnnouncementTable has no buffer: it announces its row count in the header and must
 * then deliver exactly that many rows. Throughout, columns are declared in one place and cells
 * written in another, and the two must stay in step.
 */
#include "console/upload/model/UploadResultTable.h"

#include <stdexcept>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "console/upload/model/UploadCells.h"
#include "console/upload/model/Uploadblock.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// Compared with the full view name, prefix included. CLapsTable tests it once when declaring
// columns and once when writing cells; the tests must agree or cells land under the wrong column.
constexpr const char* kResultIdColumn = "lgHeader_ResultID";

// Group header rows are the view's own; they carry no data.
bool IsDataRow(const CRMViewRow* row) {
    // Null counts as no data row, so callers may dereference the row once this returns true.
    return row != nullptr && row->GetRowID() != CRMViewRow::kOwnRow;
}

}  // namespace

// ---- laps --------------------------------------------------------------------------------------

CLapsTable::CLapsTable() = default;
// Defined here because the header only declares CUploadblock, and unique_ptr needs the complete
// type to delete it. The same holds for the other tables that own a block.
CLapsTable::~CLapsTable() = default;

// Stores the pointers and builds the block at once; WriteTable later uses just the block and its
// counts, not the views.
void CLapsTable::PrepareLaps(CRMComm* client, CRun* run, const CBaseCompetitor* competitor,
                             CRMView* lapTimesView) {
    QRV_TRY {
        m_client = client;
        m_run = run;
        m_competitor = competitor;
        m_lapTimesView = lapTimesView;
        CreateTableBlock();
    }
    QRV_CATCH("CLapsTable::PrepareLaps()")
}

// Starts from a new block and zero counts on each call. Without a view the table has neither
// columns nor rows; without a competitor it stops after the declarations and keeps its columns.
void CLapsTable::CreateTableBlock() {
    QRV_TRY {
        m_tableBlock = std::make_unique<CUploadblock>();
        m_columnCount = 0;
        m_rowCount = 0;
        if (m_lapTimesView == nullptr)
            return;
        const std::vector<CColumn>& columns = m_lapTimesView->GetColumns();
        for (const CColumn& column : columns)
            if (column.GetName() != kResultIdColumn) {
                // Counted per declared column, since the view's own count would include the
                // skipped one.
                ++m_columnCount;
                m_tableBlock->AddColumn(column.GetCellType(), StripHeaderPrefix(column.GetName()));
            }
        if (m_competitor == nullptr)
            return;
        for (const CRMViewRow* row : m_lapTimesView->GetRows()) {
            // The result id is taken from the first cell by position, not by column name, so the
            // lap-times view must keep it there. A row without that cell is passed over.
            const CRMCell* first = IsDataRow(row) ? row->GetCell(0) : nullptr;
            if (first == nullptr || first->GetDWord() != m_competitor->GetID())
                continue;
            ++m_rowCount;
            // The index runs over all view columns, including the skipped one, because GetCell
            // takes the position in the view. With the id first among 4 columns, cells 1, 2 and 3
            // are written for the 3 declared columns.
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i].GetName() != kResultIdColumn)
                    CellToDatablock(&columns[i], row->GetCell(static_cast<int>(i)), *m_tableBlock, m_client);
        }
    }
    QRV_CATCH("CLapsTable::CreateTableBlock()")
}

void CLapsTable::WriteTable(CUploadblock& parent) {
    QRV_TRY {
        parent.WriteBufferedTable(m_tableBlock, m_columnCount, m_rowCount);
    }
    QRV_CATCH("CLapsTable::WriteTable()")
}

// ---- one competitor's result row ---------------------------------------------------------------

CCompetitorResultTable::CCompetitorResultTable() = default;
CCompetitorResultTable::~CCompetitorResultTable() = default;

// Several states share a value: 1 and 3 both give 3, 2 and 5 both give 4, and a state outside 0 to
// 5, such as 9, gives 5.
DWORD CCompetitorResultTable::GetExtraStatus(BYTE state) {
    switch (state) {
        case 0:
            return 1;
        case 4:
            return 2;
        case 1:
        case 3:
            return 3;
        case 2:
        case 5:
            return 4;
        default:
            return 5;
    }
}

// The order matters: the competitor is looked up first because the laps are filtered by its id,
// and the laps are prepared before CreateDataBlock, which writes them as the row's last cell. The
// row id serves as the competitor's id. `row` must not be null; a null run or an unknown id leaves
// the competitor null, which the later steps handle.
void CCompetitorResultTable::PrepareCompetitor(CUploadblock& tableBlock, CRMComm* client, CRun* run,
                                               CRMView* resultsView, CRMView* classResultsView,
                                               CRMViewRow* row, CRMView* lapTimesView) {
    QRV_TRY {
        m_client = client;
        m_run = run;
        m_resultsView = resultsView;
        m_classResultsView = classResultsView;
        m_row = row;
        m_lapTimesView = lapTimesView;
        const CBaseCompetitorContainer* competitors =
            run != nullptr ? run->GetCompetitorContainer() : nullptr;
        m_competitor = competitors != nullptr ? competitors->CompetitorFind(row->GetRowID()) : nullptr;
        m_lapsTable = std::make_unique<CLapsTable>();
        m_lapsTable->PrepareLaps(client, run, m_competitor, lapTimesView);
        CreateDataBlock(tableBlock);
    }
    QRV_CATCH("CCompetitorResultTable::PrepareCompetitor()")
}

// Writes exactly one time cell whatever happens: a missing row, a missing column or a column of
// another type gives time 0. The class view is touched only when classRow is set, and
// CreateDataBlock can find a row only in a view that exists, so a null view is covered as well.
void CCompetitorResultTable::WriteClassTime(CUploadblock& tableBlock, const CRMViewRow* classRow,
                                            const char* name) {
    QRV_TRY {
        const int index = classRow != nullptr ? m_classResultsView->ColumnFind(name) : -1;
        const CColumn* column =
            index >= 0 ? m_classResultsView->ColumnGetAt(static_cast<DWORD>(index)) : nullptr;
        // The table declares a time here: anything but a time column would shift every later cell.
        if (column == nullptr || (column->GetCellType() != 4 && column->GetCellType() != 5))
            tableBlock << QRVTIME{0};
        else
            CellToDatablock(column, classRow->GetCell(index), tableBlock, m_client);
    }
    QRV_CATCH("CCompetitorResultTable::WriteClassTime()")
}

// Writes one row in the order CUploadResultTable::CreateTableBlock declares it: group id, the
// view's columns, two class times, four competitor values, the laps table. A view of 10 columns
// gives 1 + 10 + 2 + 4 + 1 = 18 cells. A change to either method needs the same change in the
// other.
void CCompetitorResultTable::CreateDataBlock(CUploadblock& tableBlock) {
    QRV_TRY {
        tableBlock << m_row->GetGroupID();
        const int columns = m_resultsView->ColumnGetCount();
        for (int i = 0; i < columns; ++i)
            CellToDatablock(m_resultsView->ColumnGetAt(static_cast<DWORD>(i)), m_row->GetCell(i), tableBlock,
                            m_client);

        const CRMViewRow* classRow =
            m_classResultsView != nullptr ? m_classResultsView->RowFind(m_row->GetRowID()) : nullptr;
        WriteClassTime(tableBlock, classRow, "lgHeader_Diff");
        WriteClassTime(tableBlock, classRow, "lgHeader_Gap");

        if (m_competitor != nullptr) {
            // Both branches write four cells with the same types, status, two times and a lap
            // count, so the row has one shape with or without a competitor.
            tableBlock << GetExtraStatus(m_competitor->GetStatus());
            tableBlock << static_cast<QRVTIME>(m_competitor->GetBestLapTimeCorrection());
            tableBlock << static_cast<QRVTIME>(m_competitor->GetTotalTimeCorrection());
            tableBlock << m_competitor->GetLapsCorrection();
        } else {
            // GetExtraStatus(0) is 1. The zeros are typed on purpose: QRVTIME{0} goes in as a
            // time, the plain 0 as an integer for "PenaltyLaps".
            tableBlock << GetExtraStatus(0) << QRVTIME{0} << QRVTIME{0} << 0;
        }
        m_lapsTable->WriteTable(tableBlock);
        m_lapsTable.reset();
    }
    QRV_CATCH("CCompetitorResultTable::CreateDataBlock()")
}

// ---- the result table --------------------------------------------------------------------------

CUploadResultTable::CUploadResultTable() = default;
CUploadResultTable::~CUploadResultTable() = default;

// The competitor objects can go as soon as the block is built: their rows are already in it, and
// they hold nothing else but borrowed pointers.
void CUploadResultTable::ConnectResult(CRMComm* client, CRun* run, CRMView* resultsView,
                                       CRMView* classResultsView, CRMView* lapTimesView) {
    QRV_TRY {
        m_client = client;
        m_run = run;
        m_resultsView = resultsView;
        m_classResultsView = classResultsView;
        m_lapTimesView = lapTimesView;
        CreateTableBlock();
        DeleteCompetitors();
    }
    QRV_CATCH("CUploadResultTable::ConnectResult()")
}

// A missing results view is an error here, whereas the laps and lap-chart tables turn a missing
// view into an empty table. The class results view may be null; its two columns are declared all
// the same and filled with time 0.
void CUploadResultTable::CreateTableBlock() {
    QRV_TRY {
        if (m_resultsView == nullptr)
            throw std::invalid_argument("the result table has no results view");
        m_tableBlock = std::make_unique<CUploadblock>();
        m_columnCount = 0;
        m_rowCount = 0;
        m_tableBlock->AddColumn(0, "Qualified");
        ++m_columnCount;
        for (const CColumn& column : m_resultsView->GetColumns()) {
            // The count is 1 for "Qualified", one per view column here and 7 for the fixed columns
            // below: a view of 10 columns gives 18, the number of cells CreateDataBlock writes per
            // row.
            ++m_columnCount;
            // CellToDatablock writes a transponder list as a nested table, so the column is
            // declared with the table type, under a fixed name in place of the view's.
            if (column.GetCellType() == CUploadblock::kTypeTransponders)
                m_tableBlock->AddColumn(CUploadblock::kTypeTable, "TableTransponder");
            else
                m_tableBlock->AddColumn(column.GetCellType(), StripHeaderPrefix(column.GetName()));
        }
        m_tableBlock->AddColumn(5, "DiffClass");
        m_tableBlock->AddColumn(5, "GapClass");
        m_tableBlock->AddColumn(0, "ExtraStatus");
        m_tableBlock->AddColumn(4, "PenaltyBestTm");
        m_tableBlock->AddColumn(4, "PenaltyTotalTm");
        m_tableBlock->AddColumn(1, "PenaltyLaps");
        m_tableBlock->AddColumn(CUploadblock::kTypeTable, "LapsTable");
        m_columnCount += 7;

        for (CRMViewRow* row : m_resultsView->GetRows()) {
            // Skipped before anything is written or counted, so group headers leave no trace in
            // the block or in the row count.
            if (!IsDataRow(row))
                continue;
            m_competitors.push_back(std::make_unique<CCompetitorResultTable>());
            // Appends the row straight to this table's block, so the rows keep the order of the
            // view.
            m_competitors.back()->PrepareCompetitor(*m_tableBlock, m_client, m_run, m_resultsView,
                                                    m_classResultsView, row, m_lapTimesView);
            ++m_rowCount;
        }
    }
    QRV_CATCH("CUploadResultTable::CreateTableBlock()")
}

void CUploadResultTable::DeleteCompetitors() {
    m_competitors.clear();
}

void CUploadResultTable::WriteData(CUploadblock& parent) {
    QRV_TRY {
        parent.WriteBufferedTable(m_tableBlock, m_columnCount, m_rowCount);
    }
    QRV_CATCH("CUploadResultTable::WriteData()")
}

// ---- the lap chart -----------------------------------------------------------------------------

CLapchartTable::CLapchartTable() = default;

CLapchartTable::~CLapchartTable() {
    m_resultMap.clear();
}

// The map is filled first because CreateTableBlock looks up positions in it while writing the
// cells.
void CLapchartTable::PrepareLapchartTable(CRun* run, CRMView* lapchartView, CRMView* resultsView,
                                          CRMComm* client) {
    QRV_TRY {
        m_run = run;
        m_lapchartView = lapchartView;
        m_resultsView = resultsView;
        m_client = client;
        FillResultMap();
        CreateTableBlock();
    }
    QRV_CATCH("CLapchartTable::PrepareLapchartTable()")
}

// Maps the row id of each data row in the results view to the number in its first cell. Clearing
// first keeps ids of an earlier call out. If an id occurs twice, the later row wins; without a
// results view the map stays empty and each result id in the chart becomes kUnknownPosition.
void CLapchartTable::FillResultMap() {
    QRV_TRY {
        m_resultMap.clear();
        if (m_resultsView == nullptr)
            return;
        for (const CRMViewRow* row : m_resultsView->GetRows()) {
            const CRMCell* position = IsDataRow(row) ? row->GetCell(0) : nullptr;
            if (position != nullptr)
                m_resultMap[row->GetRowID()] = position->GetDWord();
        }
    }
    QRV_CATCH("CLapchartTable::FillResultMap()")
}

// Declares each view column with its own type and then writes one cell per column and data row.
// Without a lap-chart view the table stays empty, with both counts 0.
void CLapchartTable::CreateTableBlock() {
    QRV_TRY {
        m_tableBlock = std::make_unique<CUploadblock>();
        m_columnCount = 0;
        m_rowCount = 0;
        if (m_lapchartView == nullptr)
            return;
        const std::vector<CColumn>& columns = m_lapchartView->GetColumns();
        for (const CColumn& column : columns) {
            ++m_columnCount;
            m_tableBlock->AddColumn(column.GetCellType(), StripHeaderPrefix(column.GetName()));
        }
        for (const CRMViewRow* row : m_lapchartView->GetRows()) {
            if (!IsDataRow(row))
                continue;
            ++m_rowCount;
            for (size_t i = 0; i < columns.size(); ++i) {
                const CRMCell* cell = row->GetCell(static_cast<int>(i));
                // The search is case-sensitive and matches anywhere in the unstripped name:
                // "lgHeader_Res3" is translated to a position, "lgHeader_Lap" is copied. The
                // prefix itself does not contain "Res", so it causes no match.
                if (columns[i].GetName().find("Res") == std::string::npos) {
                    CellToDatablock(&columns[i], cell, *m_tableBlock, m_client);
                    continue;
                }
                // CellToDatablock makes this check for copied cells; this branch reads the cell
                // itself and needs its own.
                if (cell == nullptr)
                    throw std::invalid_argument("a lap chart row has no cell for a column of its table");
                // If the results view has row id 12 with 3 in its first cell, a chart cell holding
                // 12 is written as 3; an id 99 that is not in the map is written as 65535.
                const auto found = m_resultMap.find(cell->GetDWord());
                *m_tableBlock << (found != m_resultMap.end() ? found->second : kUnknownPosition);
            }
        }
    }
    QRV_CATCH("CLapchartTable::CreateTableBlock()")
}

void CLapchartTable::WriteTable(CUploadblock& parent) {
    QRV_TRY {
        parent.WriteBufferedTable(m_tableBlock, m_columnCount, m_rowCount);
    }
    QRV_CATCH("CLapchartTable::WriteTable()")
}

// ---- announcements -----------------------------------------------------------------------------

CAnnouncementTable::CAnnouncementTable() = default;
CAnnouncementTable::~CAnnouncementTable() = default;

// Keeps the client and the id only; the announcements are counted in WriteHeader and read in
// WriteData.
void CAnnouncementTable::PrepareAnnouncementTable(CRMComm* client, DWORD id) {
    QRV_TRY {
        m_client = client;
        m_id = id;
    }
    QRV_CATCH("CAnnouncementTable::PrepareAnnouncementTable()")
}

// OpenTable needs the row count before the first row exists, so the client is asked for it here.
// The count and the table number are kept for WriteData, which checks its rows against the one and
// closes the table with the other.
void CAnnouncementTable::WriteHeader(CUploadblock& parent) {
    QRV_TRY {
        if (m_client == nullptr)
            throw std::logic_error("the announcement table was written before it was prepared");
        m_rowCount = static_cast<DWORD>(m_client->AnnouncementGetCount(m_id));
        m_tableNumber = parent.OpenTable(4, m_rowCount);
        parent.AddColumn(0, "AnnouncementID");
        parent.AddColumn(3, "Text");
        parent.AddColumn(0, "Priority");
        parent.AddColumn(6, "Timestamp");
    }
    QRV_CATCH("CAnnouncementTable::WriteHeader()")
}

// Needs WriteHeader to have run on the same parent. With 3 rows announced, a fourth announcement
// throws before it is written, and a list ending after 2 throws after the loop, before the table
// is closed.
void CAnnouncementTable::WriteData(CUploadblock& parent) {
    QRV_TRY {
        const DWORD correction = static_cast<DWORD>(GetTimezoneCorrection());
        DWORD written = 0;
        for (const CBaseAnnouncement* announcement = m_client->AnnouncementGetHead(m_id);
             announcement != nullptr; announcement = m_client->AnnouncementGetNext(m_id)) {
            // More rows than the header counted would be read by the service as the next cells.
            if (++written > m_rowCount)
                throw std::logic_error("the announcements changed while their table was written");
            // The four values follow the column order of WriteHeader. The subtraction works modulo
            // 2^32, so a negative correction comes out right: -3600 is held as 4294963696, and
            // subtracting it adds 3600.
            parent << announcement->GetID() << announcement->GetText()
                   << static_cast<DWORD>(announcement->GetPriority())
                   << static_cast<DWORD>(announcement->GetTimestamp() - correction);
        }
        if (written != m_rowCount)
            throw std::logic_error("the announcements changed while their table was written");
        parent.CloseTable(m_tableNumber);
    }
    QRV_CATCH("CAnnouncementTable::WriteData()")
}

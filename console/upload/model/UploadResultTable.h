// The tables a run row of the results package holds under its run (console/upload/model/RunRow.h): the
// competitors' results with their laps, the lap chart and the announcements. Each reads
// client views that its owner has opened and waited for, and takes a snapshot of them when it
// is prepared; later changes of the views do not reach the package.
//
// CUploadResultTable, one row per row of the results view, in the view's order (the run row sorts
// it by position), n + 8 columns for a view of n columns:
//   "Qualified" (0)            the row's qualification marker (its row group: 1 classified)
//   the view's columns         copied (console/upload/model/UploadCells.h); a transponder-list column
//                              is declared "TableTransponder" (100)
//   "DiffClass", "GapClass" (5) the competitor's "lgHeader_Diff" and "lgHeader_Gap" in the
//                              class-order results view; time 0 without a row there
//   "ExtraStatus" (0)          the competitor's state: 0 -> 1 active, 4 -> 2 did not start,
//                              1 or 3 -> 3 did not finish, 2 or 5 -> 4 disqualified, else 5
//   "PenaltyBestTm", "PenaltyTotalTm" (4), "PenaltyLaps" (1)   the competitor's corrections
//   "LapsTable" (100)          the competitor's laps (CLapsTable)
// A row whose competitor the run does not hold (it may have gone since the view was sent) is
// written as an active competitor without penalties and with a laps table of no rows, so that the
// table keeps its shape.
//
// CLapsTable: the lap-times view's columns but "lgHeader_ResultID", and the rows whose first cell
// (the result id) is the competitor's id, in view order.
//
// CLapchartTable: the lap-chart view copied, except that a cell of a column whose full name
// contains "Res" (the result ids "Res<n>" of the chart) is written as the position of that result
// in the results view (its first cell), 65535 for an id the results view lacks.
//
// CAnnouncementTable: "AnnouncementID" (0), "Text" (3), "Priority" (0), "Timestamp" (6: the
// announcement's time minus the computer's time-zone correction), one row per announcement of the
// run or merge in the client's order; written straight into the parent's block.
//
// The result, laps and lap-chart tables are buffered: prepared into a block of their own, then
// written into the parent with OpenTable, AddTable and CloseTable. Every table is written once.
//
// Ownership: the tables own their blocks; client, run, views and competitor are borrowed and must
// outlive the call that reads them. Threads: the views' thread (the user-interface thread).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/Types.h"

class CBaseCompetitor;
class CRMComm;
class CRMView;
class CRMViewRow;
class CRun;
class CUploadblock;

class CLapsTable {
public:
    CLapsTable();
    ~CLapsTable();
    CLapsTable(const CLapsTable&) = delete;
    CLapsTable& operator=(const CLapsTable&) = delete;

    // `competitor` may be null: the table then has its columns and no rows.
    void PrepareLaps(CRMComm* client, CRun* run, const CBaseCompetitor* competitor, CRMView* lapTimesView);
    void WriteTable(CUploadblock& parent);

    DWORD GetColumnCount() const { return m_columnCount; }
    DWORD GetRowCount() const { return m_rowCount; }

private:
    void CreateTableBlock();

    CRMComm* m_client = nullptr;
    CRun* m_run = nullptr;
    const CBaseCompetitor* m_competitor = nullptr;
    CRMView* m_lapTimesView = nullptr;
    DWORD m_columnCount = 0;
    DWORD m_rowCount = 0;
    std::unique_ptr<CUploadblock> m_tableBlock;
};

class CCompetitorResultTable {
public:
    CCompetitorResultTable();
    ~CCompetitorResultTable();
    CCompetitorResultTable(const CCompetitorResultTable&) = delete;
    CCompetitorResultTable& operator=(const CCompetitorResultTable&) = delete;

    // Writes the competitor's row of the result table into `tableBlock`.
    void PrepareCompetitor(CUploadblock& tableBlock, CRMComm* client, CRun* run, CRMView* resultsView,
                           CRMView* classResultsView, CRMViewRow* row, CRMView* lapTimesView);
    void CreateDataBlock(CUploadblock& tableBlock);

    // "ExtraStatus" of a competitor's state byte.
    static DWORD GetExtraStatus(BYTE state);

private:
    // The row's "lgHeader_Diff" or "lgHeader_Gap" in the class-order view; time 0 without one.
    void WriteClassTime(CUploadblock& tableBlock, const CRMViewRow* classRow, const char* name);

    CRun* m_run = nullptr;
    CRMComm* m_client = nullptr;
    const CBaseCompetitor* m_competitor = nullptr;
    CRMViewRow* m_row = nullptr;
    CRMView* m_resultsView = nullptr;
    CRMView* m_classResultsView = nullptr;
    CRMView* m_lapTimesView = nullptr;
    std::unique_ptr<CLapsTable> m_lapsTable;
};

class CUploadResultTable {
public:
    CUploadResultTable();
    ~CUploadResultTable();
    CUploadResultTable(const CUploadResultTable&) = delete;
    CUploadResultTable& operator=(const CUploadResultTable&) = delete;

    // Prepares the whole table body from the views.
    void ConnectResult(CRMComm* client, CRun* run, CRMView* resultsView, CRMView* classResultsView,
                       CRMView* lapTimesView);
    // The table as one cell of the parent's current row; once.
    void WriteData(CUploadblock& parent);

    DWORD GetColumnCount() const { return m_columnCount; }
    DWORD GetRowCount() const { return m_rowCount; }

private:
    void CreateTableBlock();
    void DeleteCompetitors();

    CRMComm* m_client = nullptr;
    CRun* m_run = nullptr;
    CRMView* m_resultsView = nullptr;
    CRMView* m_classResultsView = nullptr;
    CRMView* m_lapTimesView = nullptr;
    std::vector<std::unique_ptr<CCompetitorResultTable>> m_competitors;
    DWORD m_columnCount = 0;
    DWORD m_rowCount = 0;
    std::unique_ptr<CUploadblock> m_tableBlock;
};

class CLapchartTable {
public:
    static constexpr DWORD kUnknownPosition = 65535;

    CLapchartTable();
    ~CLapchartTable();
    CLapchartTable(const CLapchartTable&) = delete;
    CLapchartTable& operator=(const CLapchartTable&) = delete;

    // `client` gives the transponder translations of a transponder-list cell (null: none).
    void PrepareLapchartTable(CRun* run, CRMView* lapchartView, CRMView* resultsView,
                              CRMComm* client = nullptr);
    void WriteTable(CUploadblock& parent);

    DWORD GetColumnCount() const { return m_columnCount; }
    DWORD GetRowCount() const { return m_rowCount; }

private:
    void FillResultMap();
    void CreateTableBlock();

    CRun* m_run = nullptr;
    CRMView* m_resultsView = nullptr;
    CRMView* m_lapchartView = nullptr;
    CRMComm* m_client = nullptr;
    DWORD m_columnCount = 0;
    DWORD m_rowCount = 0;
    std::unique_ptr<CUploadblock> m_tableBlock;
    std::map<DWORD, DWORD> m_resultMap;
};

class CAnnouncementTable {
public:
    CAnnouncementTable();
    ~CAnnouncementTable();
    CAnnouncementTable(const CAnnouncementTable&) = delete;
    CAnnouncementTable& operator=(const CAnnouncementTable&) = delete;

    // The run's or merge's id; nothing is read yet.
    void PrepareAnnouncementTable(CRMComm* client, DWORD id);
    // Opens the table in the parent's block and declares its columns; WriteData follows at once.
    void WriteHeader(CUploadblock& parent);
    // The rows, then the table closed.
    void WriteData(CUploadblock& parent);

private:
    CRMComm* m_client = nullptr;
    DWORD m_id = QRV_NO_ID;
    DWORD m_tableNumber = 0;
    DWORD m_rowCount = 0;
};

/*
 * Turns one run into a finished row of cells. PrepareRunRow opens the views, and from then on the
 * client's notifications drive the row: each marks its view as delivered until all four are, and
 * OnNotifyData then builds the three tables and the data block in one pass. CreateDataBlock has to
 * come last of these steps because it writes out what the other three made. The block waits in
 * m_dataBlock until WriteData hands it on, and DisconnectRow ends the link to the views.
 */
#include "console/upload/model/RunRow.h"

#include <stdexcept>

#include "client/RMComm.h"
#include "common/Parameters.h"
#include "console/upload/model/UploadResultTable.h"
#include "console/upload/model/Uploadblock.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

CRunRow::CRunRow() = default;

// Defined here and not in the header, because the unique_ptr members need the complete types of
// the tables and the block, which the header only declares. The body does not call DisconnectRow;
// CUpload's destructor does that before it deletes a row.
CRunRow::~CRunRow() = default;

// A race opens its two results views with SortType 0 and 2, any other run with 1 and 3. The
// parameter set is reused, so it is cleared before each view; otherwise SortType would travel on
// into the lap requests.
void CRunRow::PrepareRunRow(CRMComm* client, CRun* run, CRunRowObserver* owner) {
    QRV_TRY {
        if (client == nullptr || run == nullptr)
            throw std::invalid_argument("a run row needs the result-manager client and its run");
        m_client = client;
        m_run = run;
        m_owner = owner;
        const DWORD id = run->GetID();
        const int sortType = run->GetRunType() == kRunTypeRace ? 0 : 1;

        CParameters parameters;
        parameters.Add("UniqueID", id);
        parameters.Add("SortType", sortType);
        m_resultsView = client->CreateView("lgView_Results", 1, parameters, 0);
        Attach(m_resultsView);

        parameters.Clear();
        parameters.Add("UniqueID", id);
        parameters.Add("SortType", sortType + 2);
        m_classResultsView = client->CreateView("lgView_Results", 1, parameters, 0);
        Attach(m_classResultsView);

        parameters.Clear();
        parameters.Add("UniqueID", id);
        m_lapTimesView = client->CreateView("lgView_LapTimes", 0, parameters, 0);
        Attach(m_lapTimesView);

        parameters.Clear();
        parameters.Add("UniqueID", id);
        parameters.Add("SpecialLapchart", 1);
        m_lapchartView = client->CreateView("lgView_Lapchart", 0, parameters, 0);
        Attach(m_lapchartView);
    }
    QRV_CATCH("CRunRow::PrepareRunRow()")
}

// Only the view by position is sorted here; the one by class is left as it comes. The null test
// matters because a member without a view is null too and would match.
void CRunRow::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view != nullptr && view == m_resultsView)
            view->SetSortColumn("lgHeader_Pos", 1);
    }
    QRV_CATCH("CRunRow::OnNotifyStructure()")
}

// The flags are only ever set, so a view that delivers twice counts once. If both lap members hold
// the same view, one notification sets both flags and three deliveries complete the row.
void CRunRow::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (view == nullptr)
            return;
        // The lap views may be one shared view; each member is its own flag.
        if (view == m_resultsView)
            m_resultsData = 1;
        if (view == m_classResultsView)
            m_classResultsData = 1;
        if (view == m_lapTimesView)
            m_lapTimesData = 1;
        if (view == m_lapchartView)
            m_lapchartData = 1;
        if (m_finished != 0 || m_resultsData == 0 || m_classResultsData == 0 || m_lapTimesData == 0 ||
            m_lapchartData == 0)
            return;
        CreateResultsColumn();
        CreateLapchartColumn();
        CreateAnnouncementsColumn();
        CreateDataBlock();
        if (m_owner != nullptr)
            m_owner->RunRowFinished(this);
        m_finished = 1;
    }
    QRV_CATCH("CRunRow::OnNotifyData()")
}

// The tests are separate because one view may stand in two members, and both must be cleared. The
// data flags stay set, so a row can still finish after losing a view that had delivered.
void CRunRow::OnSubjectRemoved(CRMView* view) {
    if (view == m_resultsView)
        m_resultsView = nullptr;
    if (view == m_classResultsView)
        m_classResultsView = nullptr;
    if (view == m_lapTimesView)
        m_lapTimesView = nullptr;
    if (view == m_lapchartView)
        m_lapchartView = nullptr;
}

void CRunRow::CreateResultsColumn() {
    QRV_TRY {
        if (m_resultTable != nullptr)
            return;
        m_resultTable = std::make_unique<CUploadResultTable>();
        m_resultTable->ConnectResult(m_client, m_run, m_resultsView, m_classResultsView, m_lapTimesView);
    }
    QRV_CATCH("CRunRow::CreateResultsColumn()")
}

// Needs the results view besides its own. Like the other two builders it does nothing when its
// table already exists.
void CRunRow::CreateLapchartColumn() {
    QRV_TRY {
        if (m_lapchartTable != nullptr)
            return;
        m_lapchartTable = std::make_unique<CLapchartTable>();
        m_lapchartTable->PrepareLapchartTable(m_run, m_lapchartView, m_resultsView, m_client);
    }
    QRV_CATCH("CRunRow::CreateLapchartColumn()")
}

// Reads by run ID through the client instead of a view, so OnNotifyData has no fifth flag to wait
// for.
void CRunRow::CreateAnnouncementsColumn() {
    QRV_TRY {
        if (m_announcementTable != nullptr)
            return;
        m_announcementTable = std::make_unique<CAnnouncementTable>();
        m_announcementTable->PrepareAnnouncementTable(m_client, m_run->GetID());
    }
    QRV_CATCH("CRunRow::CreateAnnouncementsColumn()")
}

// The cells must follow the column order of the run table, since nothing here names a column. A
// negative time correction works through unsigned wrap-around: -3600 becomes 4294963696, and a
// date of 100000 minus that gives 103600. The block is filled as a local and stored at the end, so
// an exception midway leaves m_dataBlock null.
void CRunRow::CreateDataBlock() {
    QRV_TRY {
        auto block = std::make_unique<CUploadblock>();
        const WORD flags = m_run->GetFlags();
        *block << m_run->GetID() << m_run->GetName()
               << static_cast<DWORD>(m_run->GetDate() - static_cast<DWORD>(GetTimezoneCorrection()))
               << static_cast<DWORD>(m_run->GetRunType())
               << static_cast<DWORD>((flags & kRunFlagCountFirstPassing) != 0)
               << static_cast<DWORD>((flags & kRunFlagCountDuringYellow) != 0)
               << static_cast<DWORD>(m_run->GetRaceLaps()) << static_cast<QRVTIME>(m_run->GetRaceTime())
               << (m_resultsView != nullptr ? m_resultsView->GroupFind(0) : std::string())
               << m_run->GetParameterString("StartingGridHeader")
               << m_run->GetParameterString("StartingGridFooter");

        WriteSubTable(*block, m_resultTable, &CUploadResultTable::WriteData);
        WriteSubTable(*block, m_lapchartTable, &CLapchartTable::WriteTable);
        WriteSubTable(*block, m_announcementTable);
        m_dataBlock = std::move(block);
    }
    QRV_CATCH("CRunRow::CreateDataBlock()")
}

void CRunRow::WriteData(CUploadblock& block) {
    QRV_TRY {
        if (m_dataBlock == nullptr)
            throw std::logic_error("a run row was written before its views had data, or twice");
        block << *m_dataBlock;
        m_dataBlock.reset();
    }
    QRV_CATCH("CRunRow::WriteData()")
}

void CRunRow::DisconnectRow() {
    QRV_TRY {
        for (CRMView** view : {&m_resultsView, &m_classResultsView, &m_lapTimesView, &m_lapchartView}) {
            if (*view == nullptr)
                continue;
            // The member is cleared before Detach, so a call that comes back into the row during
            // it no longer finds the view.
            CRMView* detached = *view;
            *view = nullptr;
            Detach(detached, 1);
        }
    }
    QRV_CATCH("CRunRow::DisconnectRow()")
}

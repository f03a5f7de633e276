#include "feed/FeedhostInfo.h"

#include "client/RMComm.h"
#include "client/RMViewRow.h"
#include "datamodel/Run.h"
#include "feed/FeedhostSite.h"
#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

namespace {

constexpr DWORD kRecordGrowthStep = 4096;
constexpr DWORD kSettingsEverySeconds = 5;

}  // namespace

std::string FlagToString(int colour, int kind) {
    switch (DWORD(kind)) {
        case 0:
            break;
        case 1:
            return "white";
        case 2:
            return "finish";
        case 3:
            return "cold";
        default:
            return "none";
    }
    switch (colour) {
        case 0:
            return "warmup";
        case 1:
            return "green";
        case 2:
            return "yellow";
        case 3:
            return "yellownc";
        case 4:
            return "red";
        default:
            return "none";
    }
}

CFeedhostInfo::CFeedhostInfo(CRMComm* client, CFeedhostSite* site)
    : COutputPage(site->GetSiteNumber(), 0, 0, 1, "", ""),
      m_client(client),
      m_site(site),
      m_lastExportTime(GetTimeOfDay()) {}

CFeedhostInfo::~CFeedhostInfo() {
    // The view belongs to the client; only this observer leaves it.
    if (m_view != nullptr)
        CRMViewObserver::Detach(m_view, 1);
}

void CFeedhostInfo::RunConnect(CRun* run) {
    QRV_TRY {
        if (run == m_currentRun)
            return;
        m_currentRun = run;
        if (m_view != nullptr) {
            CRMView* view = m_view;
            m_view = nullptr;
            CRMViewObserver::Detach(view, 1);
        }
        m_timeOfDayColumn = m_raceTimeColumn = m_timeToGoColumn = m_flagColumn = m_flagKindColumn = -1;
        if (run != nullptr) {
            CParameters parameters;
            parameters.Add("UniqueID", run->GetID());
            m_view = m_client->CreateView(kRunInfoView, 0, parameters, 0);
            CRMViewObserver::Attach(m_view);
        }
    }
    QRV_CATCH("CFeedhostInfo::RunConnect()")
}

void CFeedhostInfo::OnNotifyStructure(CRMView* view) {
    QRV_TRY {
        if (view == nullptr || view != m_view)
            return;
        m_timeOfDayColumn = view->ColumnFind("lgHeader_TimeOfDay");
        m_raceTimeColumn = view->ColumnFind("lgHeader_ElapsedTime");
        m_timeToGoColumn = view->ColumnFind("lgHeader_TimeToGo");
        m_flagColumn = view->ColumnFind("lgHeader_Flag");
        m_flagKindColumn = view->ColumnFind("lgHeader_FlagSpecial");
    }
    QRV_CATCH("CFeedhostInfo::OnNotifyStructure()")
}

void CFeedhostInfo::OnNotifyData(ENotifyKind /*kind*/, CRMView* view) {
    QRV_TRY {
        if (view == nullptr || view != m_view)
            return;
        RDSExport();
        NotifyPageUpdated();
    }
    QRV_CATCH("CFeedhostInfo::OnNotifyData()")
}

void CFeedhostInfo::OnSubjectRemoved(CRMView* view) {
    // The client dropped its views (a lost link): the page goes on without one until the next run.
    if (view == m_view) {
        m_view = nullptr;
        m_currentRun = nullptr;
    }
}

const CRMViewRow* CFeedhostInfo::FirstRow() const {
    if (m_view == nullptr || m_view->GetRows().empty())
        return nullptr;
    return m_view->GetRows().front();
}

QRVTIME CFeedhostInfo::CellTime(const CRMViewRow* row, int column) const {
    const CRMCell* cell = row != nullptr ? row->GetCell(column) : nullptr;
    return cell != nullptr ? cell->GetTime() : QRVTIME_NONE;
}

int CFeedhostInfo::CellNumber(const CRMViewRow* row, int column) const {
    const CRMCell* cell = row != nullptr ? row->GetCell(column) : nullptr;
    return cell != nullptr ? cell->GetInteger() : 0;
}

std::string CFeedhostInfo::GetFlagName() const {
    QRV_TRY {
        const CRMViewRow* row = FirstRow();
        if (row == nullptr)
            return "none";
        return FlagToString(CellNumber(row, m_flagColumn), CellNumber(row, m_flagKindColumn));
    }
    QRV_CATCH("CFeedhostInfo::GetFlagName()")
}

void CFeedhostInfo::RDSExport() {
    RDSExportAt(GetQRVTimeOfDay(), GetTimeOfDay());
}

void CFeedhostInfo::RDSExportAt(QRVTIME now, DWORD nowSeconds) {
    QRV_TRY {
        QRVTIME timeOfDay = now;
        QRVTIME raceTime = QRVTIME_NONE;
        QRVTIME timeToGo = QRVTIME_NONE;
        if (m_view != nullptr) {
            const CRMViewRow* row = FirstRow();
            timeOfDay = CellTime(row, m_timeOfDayColumn);
            raceTime = CellTime(row, m_raceTimeColumn);
            timeToGo = CellTime(row, m_timeToGoColumn);
        }
        m_clockParameters.Add("timeofday", TimeToString(timeOfDay, false, 0));
        m_clockParameters.Add("racetime", TimeToString(raceTime, false, 0));
        m_clockParameters.Add("timetogo", TimeToString(timeToGo, false, 0));
        m_clockParameters.Add("flag", GetFlagName());

        CKXGrowBuffer record(kRecordGrowthStep);
        record << m_site->GetBuildTime();
        m_clockParameters.ParametersToBuffer(record);
        if (m_lastExportTime % kSettingsEverySeconds == 0)
            m_site->GetParameters().ParametersToBuffer(record);
        else
            record << DWORD(0);
        m_lastExportTime = nowSeconds;

        const BYTE* bytes = record.GetData();
        SetData(std::vector<BYTE>(bytes, bytes + record.GetOffset()));
        BuildPackets();
    }
    QRV_CATCH("CFeedhostInfo::RDSExportAt()")
}

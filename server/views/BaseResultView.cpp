#include "server/views/BaseResultView.h"

#include "datamodel/BaseRun.h"
#include "datamodel/Data.h"
#include "kernel/BaseModule.h"
#include "kernel/QRVException.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"

CBaseResultView::CBaseResultView(CBaseModule* module, CData* data) : CBaseView(module, data) {}

CBaseResultView::~CBaseResultView() {
    // The observer core would leave the table's list silently; the table must hear it, since
    // the last listener leaving is what stops its computing.
    if (m_runSubject != nullptr)
        Detach(m_runSubject);
}

int CBaseResultView::IsSet(const CParameters& parameters, const char* name) {
    const INT64 value = parameters.GetValue(name);
    return value != QRVTIME_NONE && value != 0 ? 1 : 0;
}

int CBaseResultView::OnInitialize() {
    QRV_TRY {
        const CParameters& parameters = GetParameters();
        m_showHidden = IsSet(parameters, "ShowHidden");
        const DWORD runId = static_cast<DWORD>(parameters.GetValue("UniqueID"));
        CData* data = GetData();
        if (data == nullptr)
            return 0;
        m_run = dynamic_cast<CResultTable*>(data->GetRuns().Find(runId));
        if (m_run == nullptr)
            return 0;
        m_runSubject = m_run;
        Attach(m_runSubject);

        const INT64 sortType = parameters.GetValue("SortType");
        if (sortType == QRVTIME_NONE) {
            const BYTE type = m_run->GetRunType();
            m_sortType = type == kRunTypePractice || type == kRunTypeQualifying ? kSortBestLap : kSortRace;
        } else {
            const auto low = static_cast<int>(static_cast<DWORD>(sortType));
            m_sortType = low >= kSortRace && low <= kSortClassBestLap ? low : kSortRace;
        }
        return 1;
    }
    QRV_CATCH("CBaseResultView::Initialize()")
}

void CBaseResultView::SendViewData(const CViewConnection& connection) {
    QRV_TRY {
        if (m_run == nullptr || m_run->GetLoadingFlag() != 0)
            return;
        if (CBaseModule* module = GetModule())
            module->Send(CreateMessage(ENotifyKind::All, GetOrderedRows(), &connection));
    }
    QRV_CATCH("CBaseResultView::SendViewData()")
}

std::vector<CBaseViewRow*> CBaseResultView::GetOrderedRows() const {
    std::vector<CBaseViewRow*> rows;
    rows.reserve(GetRows().size());
    for (const auto& row : GetRows())
        rows.push_back(row.get());
    return rows;
}

void CBaseResultView::ForgetRows() {
    ClearRows();
}

void CBaseResultView::OnSubjectRemoved(CResultsSubject* subject) {
    QRV_TRY {
        if (subject != m_runSubject)
            return;
        // The result rows went with the table: no row may be refilled from them again.
        m_run = nullptr;
        m_runSubject = nullptr;
        ForgetRows();
        BroadcastMessage(CreateMessage(ENotifyKind::All, {}, nullptr));
    }
    QRV_CATCH("CBaseResultView::OnSubjectRemoved()")
}

void CBaseResultView::BestLapTimesToColumns() {
    QRV_TRY {
        AddColumn(kColumnTime, "lgHeader_BestTm", 85, kAlignRight);
        AddColumn(kColumnDouble, "lgHeader_BestSpd", 80, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_In_Lap", 50, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_2nd_Best", 85, kAlignRight);
        AddColumn(kColumnDouble, "lgHeader_2nd_Spd", 80, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_2nd_Lap", 60, kAlignRight);
    }
    QRV_CATCH("CBaseResultView::BestLapTimesToColumns()")
}

void CBaseResultView::PitInfoToColumns() {
    QRV_TRY {
        AddColumn(kColumnDWord, "lgHeader_NoPitsStops", 60, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_LastPitLap", 60, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_SincePit", 60, kAlignLeft);
    }
    QRV_CATCH("CBaseResultView::PitInfoToColumns()")
}

CBaseResultViewRow::CBaseResultViewRow(CResultTable* run, CResultRow* result)
    : CBaseViewRow(result != nullptr ? static_cast<DWORD>(result->GetCompetitorID()) : 0),
      m_run(run),
      m_result(result) {}

void CBaseResultViewRow::AddBestLaptimes() {
    QRV_TRY {
        const CResultRow& result = *m_result;
        AddData(static_cast<INT64>(result.GetCorrectedBestLap()));
        AddData(result.GetBestLapSpeed());
        AddData(result.GetBestLapNumber());
        AddData(static_cast<INT64>(result.GetSecondBestLap()));
        AddData(result.GetSecondBestSpeed());
        AddData(result.GetSecondBestLapNumber());
    }
    QRV_CATCH("CBaseResultViewRow::AddBestLaptimes()")
}

void CBaseResultViewRow::AddPitInfo() {
    QRV_TRY {
        const CResultRow& result = *m_result;
        AddData(static_cast<DWORD>(result.GetPitStops()));
        AddData(result.GetLastPitLap());
        AddData(result.GetLaps() - result.GetLastPitLap());
    }
    QRV_CATCH("CBaseResultViewRow::AddPitInfo()")
}

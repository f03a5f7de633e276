#include "server/views/DriverView.h"

#include <algorithm>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/Data.h"
#include "kernel/QRVException.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/Qualification.h"
#include "server/views/ResultsInView.h"

namespace {

// Decision bits of a lap row.
constexpr DWORD kDecisionBestLap = 0x02;
constexpr DWORD kDecisionClock = 0x04;

// The same rule as every lap list of a competitor: a lap that was driven and counted.
bool IsCountedLap(const CLapRow& lap) {
    return !lap.IsDeleted() && static_cast<DWORD>(lap.GetPassingID()) != QRV_NO_ID &&
           (lap.GetDecision() & kDecisionLap) != 0 && lap.GetLap(1) != 0;
}

}  // namespace

// ---- base ----

CBaseDriverView::CBaseDriverView(CBaseModule* module, CData* data) : CBaseResultView(module, data) {}

bool CBaseDriverView::IsResultInView(const CResultRow& result) const {
    return (result.IsHidden() ? 1 : 0) == GetShowHidden();
}

CBaseDriverViewRow* CBaseDriverView::FindDriverRow(DWORD transponder) const {
    for (CBaseDriverViewRow* row : m_order)
        if (row->GetTransponder() == transponder)
            return row;
    return nullptr;
}

CBaseDriverViewRow* CBaseDriverView::Append(CResultRow* result, DWORD transponder, DWORD& nextRowId) {
    auto* row = static_cast<CBaseDriverViewRow*>(AppendRow(CreateRow(nextRowId++, result, transponder)));
    m_order.push_back(row);
    m_competitorPlace.try_emplace(result->GetCompetitorID(), static_cast<int>(m_competitorPlace.size()));
    return row;
}

void CBaseDriverView::UpdateResultVector() {
    QRV_TRY {
        CResultTable* run = GetRun();
        if (run == nullptr)
            return;
        const auto results = GetResultsInView(*run, GetSortType(), GetShowHidden());
        if (!results.has_value() || results->empty())
            return;
        ForgetRows();
        DWORD nextRowId = 1;
        for (CResultRow* result : *results) {
            const CBaseCompetitor* competitor = result->GetCompetitor();
            if (competitor == nullptr || !IsResultInView(*result))
                continue;
            for (int i = 0; i < competitor->GetTransponderCount(); ++i) {
                const DWORD transponder = competitor->GetTransponder(i, true);
                if (!competitor->GetDriverName(transponder).empty())
                    Append(result, transponder, nextRowId);
            }
        }
        for (CResultRow* result : *results) {
            if (result->GetCompetitor() == nullptr || !IsResultInView(*result))
                continue;
            for (const auto& lap : result->GetLapRows()) {
                if (!IsCountedLap(*lap))
                    continue;
                CBaseDriverViewRow* row = FindDriverRow(lap->GetTransponder());
                if (row == nullptr)
                    row = Append(result, lap->GetTransponder(), nextRowId);
                row->AddLap(lap.get());
            }
        }
        for (CBaseDriverViewRow* row : m_order)
            row->CalculateRow();
    }
    QRV_CATCH("CBaseDriverView::UpdateResultVector()")
}

std::vector<CBaseViewRow*> CBaseDriverView::GetOrderedRows() const {
    return {m_order.begin(), m_order.end()};
}

void CBaseDriverView::ForgetRows() {
    m_order.clear();
    m_competitorPlace.clear();
    ClearGroups();
    ClearRows();
}

void CBaseDriverView::BroadcastRows() {
    BroadcastMessage(CreateMessage(ENotifyKind::All, GetOrderedRows(), nullptr));
}

void CBaseDriverView::OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) {
    QRV_TRY {
        if (kind != ENotifyKind::All)
            return;
        UpdateResultVector();
        BroadcastRows();
    }
    QRV_CATCH("CBaseDriverView::OnNotify()")
}

void CBaseDriverView::AddDriverColumns() {
    QRV_TRY {
        m_customFields = CompetitorToColumns(1);
        BestLapTimesToColumns();
        AddColumn(kColumnInteger, "lgHeader_Laps", 40, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_TotalTm", 75, kAlignRight);
        if (GetRun()->GetLoadingFlag() == 0)
            UpdateResultVector();
    }
    QRV_CATCH("CBaseDriverView::AddDriverColumns()")
}

CBaseDriverViewRow::CBaseDriverViewRow(DWORD rowId, CResultRow* result, DWORD transponder)
    : CBaseViewRow(rowId), m_result(result), m_transponder(transponder) {}

void CBaseDriverViewRow::UpdateRow(CData* /*data*/) {}

const CBaseCompetitor* CBaseDriverViewRow::GetCompetitor() const {
    return m_result != nullptr ? m_result->GetCompetitor() : nullptr;
}

void CBaseDriverViewRow::CalculateRow() {
    QRV_TRY {
        m_best = nullptr;
        m_secondBest = nullptr;
        m_timedLaps = 0;
        m_totalTime = 0;
        for (const CLapRow* lap : m_laps) {
            if ((lap->GetDecision() & kDecisionBestLap) != 0) {
                if (m_best == nullptr || lap->GetLapTime() < m_best->GetLapTime()) {
                    m_secondBest = m_best;
                    m_best = lap;
                } else if (m_secondBest == nullptr || lap->GetLapTime() < m_secondBest->GetLapTime()) {
                    m_secondBest = lap;
                }
            }
            if ((lap->GetDecision() & kDecisionClock) != 0) {
                ++m_timedLaps;
                m_totalTime += lap->GetLapTime();
            }
        }
    }
    QRV_CATCH("CBaseDriverViewRow::CalculateRow()")
}

INT64 CBaseDriverViewRow::GetBestLaptime() const {
    return m_best != nullptr ? m_best->GetLapTime() : QRVTIME_NONE;
}
int CBaseDriverViewRow::GetBestLap() const {
    return m_best != nullptr ? m_best->GetLap(1) : 0;
}
double CBaseDriverViewRow::GetBestSpeed() const {
    return m_best != nullptr ? m_best->GetSpeed() : 0.0;
}
INT64 CBaseDriverViewRow::Get2ndBestLaptime() const {
    return m_secondBest != nullptr ? m_secondBest->GetLapTime() : QRVTIME_NONE;
}
int CBaseDriverViewRow::Get2ndBestLap() const {
    return m_secondBest != nullptr ? m_secondBest->GetLap(1) : 0;
}
double CBaseDriverViewRow::Get2ndBestSpeed() const {
    return m_secondBest != nullptr ? m_secondBest->GetSpeed() : 0.0;
}

void CBaseDriverViewRow::AddBestLaptimes() {
    QRV_TRY {
        AddData(GetBestLaptime());
        AddData(GetBestSpeed());
        AddData(GetBestLap());
        AddData(Get2ndBestLaptime());
        AddData(Get2ndBestSpeed());
        AddData(Get2ndBestLap());
    }
    QRV_CATCH("CBaseDriverViewRow::AddBestLaptimes()")
}

// ---- drivers of each competitor ----

CDriverView::CDriverView(CBaseModule* module, CData* data) : CBaseDriverView(module, data) {}

int CDriverView::OnInitialize() {
    QRV_TRY {
        if (CBaseDriverView::OnInitialize() == 0)
            return 0;
        AddDriverColumns();
        return 1;
    }
    QRV_CATCH("CDriverView::OnInitialize()")
}

std::unique_ptr<CBaseDriverViewRow> CDriverView::CreateRow(DWORD rowId, CResultRow* result,
                                                           DWORD transponder) {
    return std::make_unique<CDriverViewRow>(rowId, result, transponder, GetCustomFields());
}

void CDriverView::UpdateResultVector() {
    QRV_TRY {
        CBaseDriverView::UpdateResultVector();
        auto place = [this](const CBaseDriverViewRow* row) {
            return m_competitorPlace[row->GetResult()->GetCompetitorID()];
        };
        std::sort(m_order.begin(), m_order.end(),
                  [&](const CBaseDriverViewRow* a, const CBaseDriverViewRow* b) {
                      if (place(a) != place(b))
                          return place(a) < place(b);
                      if (a->GetBestLaptime() != b->GetBestLaptime())
                          return a->GetBestLaptime() < b->GetBestLaptime();
                      if (a->GetBestLap() != b->GetBestLap())
                          return a->GetBestLap() < b->GetBestLap();
                      if (a->Get2ndBestLaptime() != b->Get2ndBestLaptime())
                          return a->Get2ndBestLaptime() < b->Get2ndBestLaptime();
                      if (a->Get2ndBestLap() != b->Get2ndBestLap())
                          return a->Get2ndBestLap() < b->Get2ndBestLap();
                      return a->GetRowID() < b->GetRowID();
                  });
        ClearGroups();
        DWORD group = 0;
        DWORD counter = 1;
        const CResultRow* previous = nullptr;
        for (CBaseDriverViewRow* row : m_order) {
            row->UpdateRow(GetData());
            if (row->GetResult() != previous) {
                group = 2 * counter + 1;
                ++counter;
                SetGroup(group, row->GetCompetitor()->GetCombinedName(0));
                previous = row->GetResult();
            }
            row->SetGroupID(group);
        }
    }
    QRV_CATCH("CDriverView::UpdateResultVector()")
}

CDriverViewRow::CDriverViewRow(DWORD rowId, CResultRow* result, DWORD transponder, int customFields)
    : CBaseDriverViewRow(rowId, result, transponder), m_customFields(customFields) {}

void CDriverViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        AddCompetitor(*GetCompetitor(), 1, GetTransponder(), m_customFields);
        AddBestLaptimes();
        AddData(GetLaps());
        AddData(GetElapsedTime());
    }
    QRV_CATCH("CDriverViewRow::UpdateRow()")
}

// ---- drivers ranked by best lap ----

CDriverResultView::CDriverResultView(CBaseModule* module, CData* data) : CBaseDriverView(module, data) {}

int CDriverResultView::OnInitialize() {
    QRV_TRY {
        if (CBaseDriverView::OnInitialize() == 0)
            return 0;
        AddColumn(kColumnDWord, "lgHeader_Pos", 35, kAlignRight);
        AddDriverColumns();
        return 1;
    }
    QRV_CATCH("CDriverResultView::OnInitialize()")
}

std::unique_ptr<CBaseDriverViewRow> CDriverResultView::CreateRow(DWORD rowId, CResultRow* result,
                                                                 DWORD transponder) {
    return std::make_unique<CDriverResultViewRow>(rowId, result, transponder, GetCustomFields());
}

bool CDriverResultView::RanksBefore(const CBaseDriverViewRow& a, const CBaseDriverViewRow& b) {
    const int statusA = a.GetResult()->GetStatus();
    const int statusB = b.GetResult()->GetStatus();
    if (IsBottomStatus(statusA) != IsBottomStatus(statusB))
        return !IsBottomStatus(statusA);
    if (IsBottomStatus(statusA) && statusA != statusB)
        return statusA < statusB;
    if (a.GetBestLaptime() != b.GetBestLaptime())
        return a.GetBestLaptime() < b.GetBestLaptime();
    if (a.GetBestLap() != b.GetBestLap())
        return a.GetBestLap() < b.GetBestLap();
    if (a.Get2ndBestLaptime() != b.Get2ndBestLaptime())
        return a.Get2ndBestLaptime() < b.Get2ndBestLaptime();
    if (a.Get2ndBestLap() != b.Get2ndBestLap())
        return a.Get2ndBestLap() < b.Get2ndBestLap();
    if (a.GetElapsedTime() != b.GetElapsedTime())
        return a.GetElapsedTime() < b.GetElapsedTime();
    const WORD startA = a.GetCompetitor()->GetStartPosition();
    const WORD startB = b.GetCompetitor()->GetStartPosition();
    if (startA != startB)
        return startA < startB;
    return a.GetRowID() < b.GetRowID();
}

void CDriverResultView::UpdateResultVector() {
    QRV_TRY {
        CBaseDriverView::UpdateResultVector();
        std::sort(
            m_order.begin(), m_order.end(),
            [](const CBaseDriverViewRow* a, const CBaseDriverViewRow* b) { return RanksBefore(*a, *b); });
        DWORD rank = 1;
        for (CBaseDriverViewRow* row : m_order)
            static_cast<CDriverResultViewRow*>(row)->UpdateRow(GetData(), rank++);
        CheckQualification();
    }
    QRV_CATCH("CDriverResultView::UpdateResultVector()")
}

void CDriverResultView::CheckQualification() {
    QRV_TRY {
        if (m_order.empty())
            return;
        std::vector<SQualificationEntry> entries;
        entries.reserve(m_order.size());
        WORD rank = 1;
        for (const CBaseDriverViewRow* row : m_order)
            entries.push_back({row->GetBestLaptime(), row->GetLaps(), rank++, row->GetResult()->GetStatus(),
                               row->GetGroupID()});
        SQualificationOptions options;
        options.minimumRules = false;
        options.lapsDownRoundsDown = false;
        m_notClassifiedText = Qualify(*GetRun(), NotClassifiedBaseText(GetData()), entries, options);
        for (size_t i = 0; i < m_order.size(); ++i)
            m_order[i]->SetGroupID(entries[i].group);
        ClearGroups();
        if (!m_notClassifiedText.empty())
            SetGroup(0, m_notClassifiedText);
    }
    QRV_CATCH("CDriverResultView::CheckQualification()")
}

CDriverResultViewRow::CDriverResultViewRow(DWORD rowId, CResultRow* result, DWORD transponder,
                                           int customFields)
    : CBaseDriverViewRow(rowId, result, transponder), m_customFields(customFields) {}

void CDriverResultViewRow::UpdateRow(CData* /*data*/, DWORD rank) {
    QRV_TRY {
        ResetRow();
        SetGroupID(1);
        AddData(rank);
        AddCompetitor(*GetCompetitor(), 1, GetTransponder(), m_customFields);
        AddBestLaptimes();
        AddData(GetLaps());
        AddData(GetElapsedTime());
    }
    QRV_CATCH("CDriverResultViewRow::UpdateRow()")
}

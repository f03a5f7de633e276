/*
 * Builds two views from the result table: the standings at a chosen lap of the leader, and a flat
 * list of laps with their times and signal readings. The standings view makes one row per result,
 * sorts pointers to the rows, numbers them and keeps that order in m_order, which GetOrderedRows
 * hands out for the message. The lap list walks the competitors in result order and appends its
 * rows directly. Both react to notifications of kind All only, and then drop their rows, build
 * them anew and send the whole set.
 */
#include "server/views/LaptimesView.h"

#include <algorithm>

#include "datamodel/BaseCompetitor.h"
#include "kernel/QRVException.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/ResultsInView.h"

namespace {

// Bit in a lap row's decision; CLaptimesView leaves out laps that do not carry it.
constexpr DWORD kDecisionBestLap = 0x02;
// Cell flags of a lap as fast as the competitor's best lap.

int BottomRank(int status) {
    // A higher rank sorts further down: every status not named here gets 0 and stays above DNF,
    // DNS and DQ, in that order.
    switch (status) {
        case kCompetitorDnfYes:
            return 1;
        case kCompetitorDns:
            return 2;
        case kCompetitorDqYes:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

// ---- standings after a lap of the leader ----

CResultOfLapView::CResultOfLapView(CBaseModule* module, CData* data) : CBaseResultView(module, data) {}

// The lead lap must be read before UpdateResultVector, whose rows look up their lap row with it.
// The columns have to follow the cell order of CResultOfLapViewRow::UpdateRow, with the
// competitor's columns right after the position. The first build sends no message, unlike the one
// in CLaptimesView.
int CResultOfLapView::OnInitialize() {
    QRV_TRY {
        if (CBaseResultView::OnInitialize() == 0)
            return 0;
        m_leadLap = ReadLeadLap(GetParameters());
        AddColumn(kColumnDWord, "lgHeader_Pos", 35, kAlignRight);
        m_customFields = CompetitorToColumns(1);
        AddColumn(kColumnTime, "lgHeader_LastTm", 85, kAlignRight);
        AddColumn(kColumnDouble, "lgHeader_LastSpd", 80, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_Laps", 50, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_TotalTm", 95, kAlignRight);
        if (GetRun()->GetLoadingFlag() == 0)
            UpdateResultVector();
        return 1;
    }
    QRV_CATCH("CResultOfLapView::OnInitialize()")
}

// Rows are appended in table order and only the pointers are sorted, so the order lives in m_order
// and not in the row store. If there is no run, the view is left empty.
void CResultOfLapView::UpdateResultVector() {
    QRV_TRY {
        ForgetRows();
        CResultTable* run = GetRun();
        if (run == nullptr)
            return;
        std::vector<CResultOfLapViewRow*> rows;
        for (const auto& [id, result] : run->GetResultRows()) {
            // The hidden state must equal the setting: 0 shows only results that are not hidden, 1
            // only the hidden ones. Results without a competitor are dropped because sorting and
            // filling dereference it.
            if (result->GetCompetitor() == nullptr || (result->IsHidden() ? 1 : 0) != GetShowHidden())
                continue;
            auto row = std::make_unique<CResultOfLapViewRow>(m_leadLap, run, result.get(), m_customFields);
            // A result row always holds its open lap row; one without any cannot be shown.
            if (row->GetLapRow() == nullptr)
                continue;
            rows.push_back(static_cast<CResultOfLapViewRow*>(AppendRow(std::move(row))));
        }
        std::sort(rows.begin(), rows.end(), [](const CResultOfLapViewRow* a, const CResultOfLapViewRow* b) {
            return CResultOfLapViewRow::ComesBefore(*a, *b);
        });
        WORD position = 1;
        for (CResultOfLapViewRow* row : rows) {
            // The mark has to be set before UpdateRow, which writes it into the position cell.
            // Positions run 1, 2, 3 without sharing, even for equal laps and times.
            row->SetMark(position++);
            row->UpdateRow(GetData());
            m_order.push_back(row);
        }
    }
    QRV_CATCH("CResultOfLapView::UpdateResultVector()")
}

void CResultOfLapView::OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) {
    QRV_TRY {
        if (kind != ENotifyKind::All)
            return;
        UpdateResultVector();
        BroadcastMessage(CreateMessage(ENotifyKind::All, GetOrderedRows(), nullptr));
    }
    QRV_CATCH("CResultOfLapView::OnNotify()")
}

std::vector<CBaseViewRow*> CResultOfLapView::GetOrderedRows() const {
    return m_order;
}

// m_order holds plain pointers to rows the view owns, so it is emptied together with them;
// otherwise GetOrderedRows would hand out dangling pointers.
void CResultOfLapView::ForgetRows() {
    m_order.clear();
    ClearRows();
}

// The lookup may give null, and the row is then unusable: UpdateResultVector checks GetLapRow
// before it keeps the row, as ComesBefore and UpdateRow dereference it unchecked.
CResultOfLapViewRow::CResultOfLapViewRow(WORD leadLap, CResultTable* run, CResultRow* result,
                                         int customFields)
    : CBaseResultViewRow(run, result),
      m_lapRow(result->GetAtLeadLap(leadLap)),
      m_customFields(customFields) {}

// Status comes first, then more laps, less elapsed time and the lower start position. So 10 laps
// in 600 s beat 10 laps in 605 s, both beat 9 laps in 590 s, and a DNF with 12 laps still stands
// below all three.
bool CResultOfLapViewRow::ComesBefore(const CResultOfLapViewRow& a, const CResultOfLapViewRow& b) {
    const int bottomA = BottomRank(a.GetResult()->GetStatus());
    const int bottomB = BottomRank(b.GetResult()->GetStatus());
    if (bottomA != bottomB)
        return bottomA < bottomB;
    if (a.m_lapRow->GetLap(1) != b.m_lapRow->GetLap(1))
        return a.m_lapRow->GetLap(1) > b.m_lapRow->GetLap(1);
    if (a.m_lapRow->GetElapsedTime(1) != b.m_lapRow->GetElapsedTime(1))
        return a.m_lapRow->GetElapsedTime(1) < b.m_lapRow->GetElapsedTime(1);
    const WORD startA = a.GetResult()->GetCompetitor()->GetStartPosition();
    const WORD startB = b.GetResult()->GetCompetitor()->GetStartPosition();
    if (startA != startB)
        return startA < startB;
    // Settles full ties, so the order does not depend on std::sort, which is not stable.
    return a.GetRowID() < b.GetRowID();
}

void CResultOfLapViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        SetGroupID(1);
        AddData(static_cast<DWORD>(GetMark()));
        AddCompetitor(*GetResult()->GetCompetitor(), 1, 0, m_customFields);
        AddData(static_cast<INT64>(m_lapRow->GetLapTime()));
        AddData(m_lapRow->GetSpeed());
        AddData(m_lapRow->GetLap(1));
        AddData(static_cast<INT64>(m_lapRow->GetElapsedTime(1)));
    }
    QRV_CATCH("CResultOfLapViewRow::UpdateRow()")
}

// ---- lap times ----

CLaptimesView::CLaptimesView(CBaseModule* module, CData* data) : CBaseResultView(module, data) {}

// The competitor's columns are optional and therefore come last, so the lap cells keep their
// places with or without them. Only the value 1 of "AddCompetitorInfo" turns them on. Filter,
// columns and m_customFields must be ready before the OnNotify call, which uses them.
int CLaptimesView::OnInitialize() {
    QRV_TRY {
        if (CBaseResultView::OnInitialize() == 0)
            return 0;
        m_filter = std::make_unique<CCompetitorFilter>(GetParameters());
        AddColumn(kColumnDWord, "lgHeader_ResultID", 40, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_TimeOfDay", 80, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_PhTime", 80, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_LeadLap", 40, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_Lap", 40, kAlignRight);
        AddColumn(kColumnTime, "lgHeader_Laptime", 85, kAlignRight);
        AddColumn(kColumnDouble, "lgHeader_Speed", 70, kAlignRight);
        AddColumn(kColumnDifference, "lgHeader_Gap", 70, kAlignRight);
        AddColumn(kColumnDifference, "lgHeader_Diff", 70, kAlignRight);
        AddColumn(kColumnInteger, "lgHeader_RMFlags", 40, kAlignLeft);
        AddColumn(kColumnInteger, "lgHeader_Hits", 40, kAlignLeft);
        AddColumn(kColumnInteger, "lgHeader_Strength", 40, kAlignLeft);
        AddColumn(kColumnInteger, "lgHeader_Noise", 40, kAlignLeft);
        m_addCompetitorInfo = GetParameters().GetValue("AddCompetitorInfo") == 1;
        if (m_addCompetitorInfo)
            m_customFields = CompetitorToColumns(0);
        if (GetRun()->GetLoadingFlag() == 0)
            OnNotify(ENotifyKind::All, nullptr);
        return 1;
    }
    QRV_CATCH("CLaptimesView::OnInitialize()")
}

// Rows are cleared before the result list is fetched, so without a run or a list an empty set is
// sent and clients lose the old rows.
void CLaptimesView::OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) {
    QRV_TRY {
        if (kind != ENotifyKind::All)
            return;
        ClearRows();
        CResultTable* run = GetRun();
        const auto results = run != nullptr ? GetResultsInView(*run, GetSortType(), GetShowHidden())
                                            : std::optional<std::vector<CResultRow*>>();
        if (results.has_value())
            for (CResultRow* result : *results) {
                if (IsFilterOn() && !m_filter->Contains(result->GetCompetitorID()))
                    continue;
                const INT64 best = result->GetBestLap();
                const CLapRow* previous = nullptr;
                for (const auto& lap : result->GetLapRows()) {
                    // A lap without a time must not get through, since Fill subtracts from it
                    // unchecked. Skipped laps do not become `previous` either: laps of 62.000, a
                    // skipped one and 61.200 give a gap of -0.800.
                    if (lap->GetLapTime() == QRVTIME_NONE || (lap->GetDecision() & kDecisionBestLap) == 0)
                        continue;
                    auto row = std::make_unique<CLaptimesViewRow>(lap.get());
                    row->Fill(previous, best);
                    // Has to follow Fill, which resets the row and writes the lap cells that come
                    // first.
                    if (m_addCompetitorInfo && result->GetCompetitor() != nullptr)
                        row->AddCompetitor(*result->GetCompetitor(), 0, 0, m_customFields);
                    AppendRow(std::move(row));
                    previous = lap.get();
                }
            }
        BroadcastMessage(CreateMessage(ENotifyKind::All, GetOrderedRows(), nullptr));
    }
    QRV_CATCH("CLaptimesView::OnNotify()")
}

CLaptimesViewRow::CLaptimesViewRow(const CLapRow* lapRow)
    : CBaseViewRow(static_cast<DWORD>(lapRow->GetPassingID())), m_lapRow(lapRow) {}

// Does nothing; Fill does the work because it needs the previous lap and the best lap.
void CLaptimesViewRow::UpdateRow(CData* /*data*/) {}

void CLaptimesViewRow::Fill(const CLapRow* previous, INT64 bestLapTime) {
    QRV_TRY {
        const CLapRow& lap = *m_lapRow;
        const INT64 lapTime = lap.GetLapTime();
        ResetRow();
        AddData(static_cast<DWORD>(lap.GetCompetitorID()));
        AddData(static_cast<INT64>(lap.GetPassingTime()));
        AddData(static_cast<INT64>(lap.GetPhotocellTime()));
        AddData(lap.GetLeadLap());
        AddData(lap.GetLap(1));
        AddData(lapTime, lapTime == bestLapTime ? kBestLapCell : BYTE{0});
        AddData(lap.GetSpeed());
        AddData(previous != nullptr ? lapTime - previous->GetLapTime() : INT64{0});
        AddData(bestLapTime != QRVTIME_NONE ? lapTime - bestLapTime : INT64{0});
        AddData(static_cast<DWORD>(lap.GetFlags()));
        AddData(static_cast<int>(lap.GetHits()));
        AddData(static_cast<int>(lap.GetStrength()));
        AddData(static_cast<int>(lap.GetNoise()));
    }
    QRV_CATCH("CLaptimesViewRow::Fill()")
}

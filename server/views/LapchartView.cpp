/*
 * Builds two tables from the result table's lap rows: a plain list of the lap rows of the results
 * in view, and a chart with one row per lap number whose cells hold the competitors in the order
 * in which they completed it. For the chart, OnInitialize counts the visible competitors into
 * m_columnCount, and this must precede OnNotify, since each chart row is cut or padded to that
 * count. OnNotify collects the laps, sorts them, and closes a group whenever the lap number rises.
 * m_special chooses between one text cell and three number cells per position.
 */
#include "server/views/LapchartView.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseRun.h"
#include "kernel/BaseModule.h"
#include "kernel/QRVException.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/ResultsInView.h"

namespace {

// Header texts of the lap chart are cut to this many bytes.
constexpr size_t kHeaderTextLimit = 127;

// A lap row may have no result row. The null is passed on, and the callers show an empty text or a
// dash for it.
const CBaseCompetitor* CompetitorOf(const CLapRow& lap) {
    return lap.GetResultRow() != nullptr ? lap.GetResultRow()->GetCompetitor() : nullptr;
}

}  // namespace

// ---- debug lap ----

CDebugLapView::CDebugLapView(CBaseModule* module, CData* data) : CBaseResultView(module, data) {}

int CDebugLapView::OnInitialize() {
    QRV_TRY {
        if (CBaseResultView::OnInitialize() == 0)
            return 0;
        AddColumn(kColumnDWord, "PassingID", 60, kAlignRight);
        AddColumn(kColumnText, "No.", 40, kAlignRight);
        AddColumn(kColumnInteger, "Lap", 40, kAlignRight);
        AddColumn(kColumnInteger, "Lead", 40, kAlignRight);
        AddColumn(kColumnTime, "Tx TOD", 80, kAlignRight);
        AddColumn(kColumnTime, "Elap. Time", 80, kAlignRight);
        AddColumn(kColumnTime, "Ph Time", 80, kAlignRight);
        AddColumn(kColumnTime, "Laptime", 70, kAlignRight);
        AddColumn(kColumnText, "ID", 60, kAlignRight);
        if (GetRun()->GetLoadingFlag() == 0)
            OnNotify(ENotifyKind::All, nullptr);
        return 1;
    }
    QRV_CATCH("CDebugLapView::OnInitialize()")
}

// The result list and the track are checked before ClearRows, so when either is lacking the
// earlier rows stay and nothing is sent.
void CDebugLapView::OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) {
    QRV_TRY {
        if (kind != ENotifyKind::All)
            return;
        CResultTable* run = GetRun();
        if (run == nullptr)
            return;
        const auto results = GetResultsInView(*run, GetSortType(), GetShowHidden());
        if (!results.has_value() || results->empty() || run->GetTrack() == nullptr)
            return;
        ClearRows();
        for (const CResultRow* result : *results)
            for (const auto& lap : result->GetLapRows()) {
                // No lap is filtered out here, whether it counts or not. The row is filled through
                // the overload that takes the best lap time, because that value belongs to the
                // result and not to the lap.
                auto row = std::make_unique<CDebugLapViewRow>(lap.get());
                row->UpdateRow(static_cast<INT64>(result->GetBestLap()));
                AppendRow(std::move(row));
            }
        BroadcastMessage(CreateMessage(ENotifyKind::All, GetOrderedRows(), nullptr));
    }
    QRV_CATCH("CDebugLapView::OnNotify()")
}

// The passing id serves as row id, so a lap keeps its id from one rebuild to the next wherever it
// stands in the list.
CDebugLapViewRow::CDebugLapViewRow(const CLapRow* lapRow)
    : CBaseViewRow(static_cast<DWORD>(lapRow->GetPassingID())), m_lapRow(lapRow) {}

// Leaves the cells as the other overload filled them: the best lap time needed for the mark cannot
// come through this signature.
void CDebugLapViewRow::UpdateRow(CData* /*data*/) {}

// The mark goes to each lap whose time equals the best one, so two laps of exactly the same best
// time are both marked.
void CDebugLapViewRow::UpdateRow(INT64 bestLapTime) {
    QRV_TRY {
        const CLapRow& lap = *m_lapRow;
        const CBaseCompetitor* competitor = CompetitorOf(lap);
        ResetRow();
        AddData(static_cast<DWORD>(lap.GetPassingID()));
        AddData(competitor != nullptr ? competitor->GetNumber() : std::string());
        AddData(lap.GetLap(1));
        AddData(lap.GetLeadLap());
        AddData(static_cast<INT64>(lap.GetPassingTime()));
        AddData(static_cast<INT64>(lap.GetElapsedTime(1)));
        AddData(static_cast<INT64>(lap.GetPhotocellTime()));
        AddData(static_cast<INT64>(lap.GetLapTime()),
                lap.GetLapTime() == bestLapTime ? kBestLapCell : BYTE{0});
        AddData(fmt::sprintf("0x%08X", static_cast<DWORD>(lap.GetCompetitorID())));
    }
    QRV_CATCH("CDebugLapViewRow::UpdateRow()")
}

// ---- lap chart ----

CLapchartView::CLapchartView(CBaseModule* module, CData* data) : CBaseResultView(module, data) {}

// Fixes the layout for the life of the view. With three visible competitors the normal chart has 2
// + 3 = 5 columns and the special one 1 + 3 * 3 = 10, because it lacks the leading text column.
// The rows must add exactly as many cells.
int CLapchartView::OnInitialize() {
    QRV_TRY {
        if (CBaseResultView::OnInitialize() == 0)
            return 0;
        m_columnCount = 0;
        m_special = IsSet(GetParameters(), "SpecialLapchart");
        if (m_special == 0)
            AddTitledColumn(kColumnText, CProgramContext::Translate("lgHeader_Competitors"), "", 35,
                            kAlignLeft);
        AddColumn(kColumnDWord, "lgHeader_Lap", 35, kAlignRight);
        if (CCompetitorContainer* competitors = GetRun()->GetCompetitorContainer())
            for (const CBaseCompetitor* competitor = competitors->CompetitorGetHead(); competitor != nullptr;
                 competitor = competitors->CompetitorGetNext()) {
                // Hidden competitors get no position, just as OnNotify passes over hidden results.
                if ((competitor->GetFlags() & kCompetitorHidden) != 0)
                    continue;
                if (m_special == 0) {
                    // Normal positions are numbered from 0, so three competitors give the keys 0,
                    // 1 and 2.
                    const std::string key = std::to_string(m_columnCount);
                    AddTitledColumn(kColumnText, key, key, 30, kAlignRight);
                } else {
                    // Special positions are numbered from 1 and take three columns each: Res1,
                    // KS1, LBL1, then Res2 and so on. UpdateSpecialRow fills them in this order.
                    const std::string n = std::to_string(m_columnCount + 1);
                    for (const char* prefix : {"Res", "KS", "LBL"})
                        AddTitledColumn(kColumnDWord, prefix + n, prefix + n, 30, kAlignRight);
                }
                ++m_columnCount;
            }
        if (GetRun()->GetLoadingFlag() == 0)
            OnNotify(ENotifyKind::All, nullptr);
        return 1;
    }
    QRV_CATCH("CLapchartView::OnInitialize()")
}

// The lap number is the first key, so all rows of one lap lie together, which the grouping in
// OnNotify relies on. Within a lap the shorter elapsed time gets the lower position, and the
// passing id, compared as unsigned, settles equal times.
bool CLapchartView::LapchartViewSort(const CLapRow* a, const CLapRow* b) {
    if (a->GetLap(1) != b->GetLap(1))
        return a->GetLap(1) < b->GetLap(1);
    if (a->GetElapsedTime(1) != b->GetElapsedTime(1))
        return a->GetElapsedTime(1) < b->GetElapsedTime(1);
    return static_cast<DWORD>(a->GetPassingID()) < static_cast<DWORD>(b->GetPassingID());
}

void CLapchartView::OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) {
    QRV_TRY {
        if (kind != ENotifyKind::All)
            return;
        CResultTable* run = GetRun();
        if (run == nullptr)
            return;
        std::vector<const CLapRow*> kept;
        for (const auto& [id, result] : run->GetResultRows()) {
            if (result->IsHidden())
                continue;
            bool anyKept = false;
            int lastLap = 0;
            for (const auto& lap : result->GetLapRows()) {
                // Drops warm-up rows, rows without a passing, rows that complete no lap, and a row
                // that repeats the lap number kept just before it: 0, 1, 1, 2 keeps 0, the first
                // 1, and 2. anyKept guards the last test, or a first row of lap 0 would look like
                // a repeat of the initial lastLap.
                if (lap->GetFlagColour() == CLapRow::kWarmup ||
                    static_cast<DWORD>(lap->GetPassingID()) == QRV_NO_ID ||
                    (lap->GetDecision() & kDecisionLap) == 0 || (anyKept && lap->GetLap(1) == lastLap))
                    continue;
                kept.push_back(lap.get());
                anyKept = true;
                lastLap = lap->GetLap(1);
            }
        }
        std::sort(kept.begin(), kept.end(), &LapchartViewSort);

        ClearRows();
        m_leftOut = 0;
        DWORD nextRowId = 0;
        bool headerPending = true;
        std::vector<const CLapRow*> group;
        for (const CLapRow* lap : kept) {
            // The list is sorted, so a higher lap number means that the group is complete. Laps 1,
            // 1, 2, 2 in the normal chart give the header with id 0, lap 1 with id 1 and, after
            // the loop, lap 2 with id 2.
            if (!group.empty() && group.front()->GetLap(1) < lap->GetLap(1)) {
                // The header takes its names from the first group, so it can only be made once
                // that group is complete, and it must come before that group's lap row to get the
                // lower id.
                if (headerPending) {
                    if (m_special == 0)
                        AppendHeaderRow(nextRowId, group);
                    headerPending = false;
                }
                // A group is written only when a higher lap follows it, which is why the last one
                // is appended after the loop.
                AppendLapRow(nextRowId, group);
                group.clear();
            }
            group.push_back(lap);
        }
        if (!group.empty())
            AppendLapRow(nextRowId, group);
        if (m_leftOut > 0 && GetModule() != nullptr)
            GetModule()->WriteLog(fmt::format("Lap chart of run {}: {} lap rows left out, more competitors "
                                              "completed a lap than the chart has {} positions",
                                              run->GetID(), m_leftOut, m_columnCount),
                                  1);
        BroadcastMessage(CreateMessage(ENotifyKind::All, GetOrderedRows(), nullptr));
    }
    QRV_CATCH("CLapchartView::OnNotify()")
}

// The cells are added by hand and UpdateRow is not called, since it would put numbers and blanks
// in place of the names. The row id is taken by reference, so the lap rows carry on counting from
// here.
void CLapchartView::AppendHeaderRow(DWORD& nextRowId, const std::vector<const CLapRow*>& group) {
    auto row =
        std::make_unique<CLapchartViewRow>(nextRowId++, 0, m_columnCount, std::vector<const CLapRow*>());
    row->AddData(CProgramContext::Translate("lgHeader_Competitors"));
    row->AddData(DWORD{0});
    for (int position = 0; position < m_columnCount; ++position) {
        const CBaseCompetitor* competitor = static_cast<size_t>(position) < group.size()
                                                ? CompetitorOf(*group[static_cast<size_t>(position)])
                                                : nullptr;
        // The dash stands both for a position beyond the end of the group and for a lap without a
        // competitor, so each position gets its cell.
        if (competitor == nullptr) {
            row->AddData("-");
            continue;
        }
        std::string text = competitor->GetCombinedName(0) + " (" + competitor->GetNumber() + ")";
        // The limit applies to the joined text, so a long name pushes out the number: with a name
        // of 130 bytes only its first 127 remain.
        if (text.size() > kHeaderTextLimit)
            text.resize(kHeaderTextLimit);
        row->AddData(text);
    }
    AppendRow(std::move(row));
}

// The group must not be empty, since its first entry supplies the lap number.
void CLapchartView::AppendLapRow(DWORD& nextRowId, const std::vector<const CLapRow*>& group) {
    // Twelve laps in a chart of ten positions add 2 to the count that OnNotify logs at the end.
    if (group.size() > static_cast<size_t>(m_columnCount))
        m_leftOut += static_cast<int>(group.size()) - m_columnCount;
    auto row = std::make_unique<CLapchartViewRow>(nextRowId++, static_cast<WORD>(group.front()->GetLap(1)),
                                                  m_columnCount, group);
    if (m_special != 0)
        row->UpdateSpecialRow();
    else
        row->UpdateRow(GetData());
    AppendRow(std::move(row));
}

// Keeps at most columnCount lap rows, from the front, so the earliest at the line stay. A negative
// count is raised to 0 first, because as size_t it would become huge and cut nothing.
CLapchartViewRow::CLapchartViewRow(DWORD rowId, WORD lap, int columnCount,
                                   const std::vector<const CLapRow*>& lapRows)
    : CBaseViewRow(rowId),
      m_lap(lap),
      m_columnCount(columnCount),
      m_lapRows(lapRows.begin(),
                lapRows.begin() + static_cast<std::ptrdiff_t>(std::min(
                                      lapRows.size(), static_cast<size_t>(std::max(columnCount, 0))))) {}

// The first cell is blank because only the header row has a text there. Seven laps in a chart of
// ten positions give seven numbers and three blanks.
void CLapchartViewRow::UpdateRow(CData* /*data*/) {
    QRV_TRY {
        ResetRow();
        AddData(std::string());
        AddData(static_cast<DWORD>(m_lap));
        for (const CLapRow* lap : m_lapRows) {
            const CBaseCompetitor* competitor = CompetitorOf(*lap);
            AddData(competitor != nullptr ? competitor->GetNumber() : std::string());
        }
        for (size_t i = m_lapRows.size(); i < static_cast<size_t>(m_columnCount); ++i)
            AddData(std::string());
    }
    QRV_CATCH("CLapchartViewRow::UpdateRow()")
}

// The third cell of a position is the leader's lap less the competitor's own: lead lap 20 and own
// lap 18 give 2.
void CLapchartViewRow::UpdateSpecialRow() {
    QRV_TRY {
        ResetRow();
        AddData(static_cast<DWORD>(m_lap));
        for (const CLapRow* lap : m_lapRows) {
            AddData(static_cast<DWORD>(lap->GetCompetitorID()));
            AddData(static_cast<DWORD>(lap->GetFlags()));
            AddData(static_cast<DWORD>(lap->GetLeadLap() - lap->GetLap(1)));
        }
        for (size_t i = m_lapRows.size(); i < static_cast<size_t>(m_columnCount); ++i) {
            // An unused position still takes three cells, so that the row keeps its full width;
            // the id marker in the first one tells it from a competitor.
            AddData(QRV_NO_ID);
            AddData(QRV_NO_ID);
            AddData(0);
        }
    }
    QRV_CATCH("CLapchartViewRow::UpdateSpecialRow()")
}

/*
 * Turns the lap rows of a run into text cells grouped by competitor, through one shared walk that
 * serves two layouts. OnInitialize sets up the filter, lets the derived class define its columns
 * and then runs the first rebuild; later notifications of kind All go through the same OnNotify.
 * That walk picks the competitors and hands each one to AddCompetitorRows, which appends the rows
 * and fills lap rows through AddLapCells. Cells are matched to columns by position, so the number
 * and order written per row must agree with AddColumns: five in the plain layout, six in the block
 * layout.
 */
#include "server/views/LapsOfCompetitorView.h"

#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "server/results/LapRow.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTable.h"
#include "server/views/ResultsInView.h"

namespace {

// The driver name and best-time cells of the blocks stand out.
constexpr BYTE kBlockCell = 12;

}  // namespace

CBaseLapsOfCompetitorView::CBaseLapsOfCompetitorView(CBaseModule* module, CData* data)
    : CBaseResultView(module, data) {}

// Both layouts use this one test, so they list the same laps. The decision is tested by mask, so
// other bits set on it do not matter.
bool CBaseLapsOfCompetitorView::IsCountedLap(const CLapRow& lap) {
    return !lap.IsDeleted() && static_cast<DWORD>(lap.GetPassingID()) != QRV_NO_ID &&
           (lap.GetDecision() & kDecisionLap) != 0 && lap.GetLap(1) != 0;
}

std::string CBaseLapsOfCompetitorView::LapText(const CLapRow& lap) {
    return ((lap.GetFlags() & CLapRow::kInPit) != 0 ? "p" : "") + std::to_string(lap.GetLap(1));
}

std::string CBaseLapsOfCompetitorView::TimeText(INT64 time) {
    return TimeToString(time, true, 3);
}

// QRVTIME_NONE is a marker and not a duration, so it must not reach the subtraction. A time of
// 61.500 against a reference of 60.000 gives the text for +1.500; swapped, the sign turns
// negative.
std::string CBaseLapsOfCompetitorView::DifferenceText(INT64 time, INT64 reference) {
    if (time == QRVTIME_NONE || reference == QRVTIME_NONE)
        return {};
    return GapToString(time - reference, true, true, 3);
}

// The best lap is recognised by an equal time and not by identity, so two laps that tie for the
// best are both marked.
void CBaseLapsOfCompetitorView::AddLapCells(CBaseViewRow& row, const CLapRow& lap, const CLapRow* previous,
                                            INT64 bestLapTime, bool spacer) {
    const INT64 lapTime = lap.GetLapTime();
    row.AddData(LapText(lap));
    if (spacer)
        row.AddData(std::string());
    row.AddData(TimeText(lapTime), lapTime == bestLapTime ? kBestLapCell : BYTE{0});
    row.AddData(DifferenceText(lapTime, bestLapTime));
    row.AddData(previous != nullptr ? DifferenceText(lapTime, previous->GetLapTime()) : std::string());
    row.AddData(TimeText(lap.GetPassingTime()));
}

// The filter and the columns must exist before the OnNotify call below, which already filters
// competitors and fills rows. While the loading flag is set no rows are built here; they come with
// the next notification of kind All.
int CBaseLapsOfCompetitorView::OnInitialize() {
    QRV_TRY {
        if (CBaseResultView::OnInitialize() == 0)
            return 0;
        m_filter = std::make_unique<CCompetitorFilter>(GetParameters());
        AddColumns();
        if (GetRun()->GetLoadingFlag() == 0)
            OnNotify(ENotifyKind::All, nullptr);
        return 1;
    }
    QRV_CATCH("CBaseLapsOfCompetitorView::OnInitialize()")
}

// A run that yields no result list keeps its rows and sends them again, while an empty list ends
// without a message. Only a list with entries leads to a rebuild.
void CBaseLapsOfCompetitorView::OnNotify(ENotifyKind kind, CResultsSubject* /*subject*/) {
    QRV_TRY {
        if (kind != ENotifyKind::All)
            return;
        CResultTable* run = GetRun();
        const auto results = run != nullptr ? GetResultsInView(*run, GetSortType(), GetShowHidden())
                                            : std::optional<std::vector<CResultRow*>>();
        if (results.has_value()) {
            // Leaving before ClearRows keeps the rows and groups of the last rebuild in place.
            if (results->empty())
                return;
            ClearRows();
            ClearGroups();
            // Must come after the old rows are gone and before the first new one, because the
            // block layout restarts its row ids here.
            StartRebuild();
            DWORD counter = 1;
            for (const CResultRow* result : *results) {
                const CBaseCompetitor* competitor = result->GetCompetitor();
                // The title below and the block layout dereference the competitor, so a result
                // without one has to stop here.
                if (competitor == nullptr || (IsFilterOn() && !m_filter->Contains(result->GetCompetitorID())))
                    continue;
                // The counter advances for shown competitors only, so the ids have no holes: with
                // the second of three filtered out, the others get 3 and 5, not 3 and 7.
                const DWORD group = 2 * counter + 1;
                SetGroup(group, "(" + competitor->GetNumber() + ") " + competitor->GetCombinedName(0));
                AddCompetitorRows(*result, group);
                ++counter;
            }
        }
        BroadcastMessage(CreateMessage(ENotifyKind::All, GetOrderedRows(), nullptr));
    }
    QRV_CATCH("CBaseLapsOfCompetitorView::OnNotify()")
}

// ---- one row per lap ----

CLapsOfCompetitorView::CLapsOfCompetitorView(CBaseModule* module, CData* data)
    : CBaseLapsOfCompetitorView(module, data) {}

void CLapsOfCompetitorView::AddColumns() {
    AddColumn(kColumnText, "lgHeader_Lap", 40, kAlignRight);
    AddColumn(kColumnText, "lgHeader_Laptime", 60, kAlignRight);
    AddColumn(kColumnText, "lgHeader_Diff", 60, kAlignRight);
    AddColumn(kColumnText, "lgHeader_Gap", 60, kAlignRight);
    AddColumn(kColumnText, "lgHeader_TimeOfDay", 80, kAlignRight);
}

// Skipped laps do not become `previous`, so the gap bridges them: laps of 61.000, a deleted one
// and 60.400 give the last row a gap of -0.600.
void CLapsOfCompetitorView::AddCompetitorRows(const CResultRow& result, DWORD group) {
    const INT64 best = result.GetBestLap();
    const CLapRow* previous = nullptr;
    for (const auto& lap : result.GetLapRows()) {
        if (!IsCountedLap(*lap))
            continue;
        auto row =
            std::make_unique<CLapsOfCompetitorViewRow>(static_cast<DWORD>(lap->GetPassingID()), lap.get());
        row->UpdateRow(previous, best);
        row->SetGroupID(group);
        AppendRow(std::move(row));
        previous = lap.get();
    }
}

CLapsOfCompetitorViewRow::CLapsOfCompetitorViewRow(DWORD rowId, const CLapRow* lapRow)
    : CBaseViewRow(rowId), m_lapRow(lapRow) {}

// Does nothing, since the cells need the previous lap and the best lap, which this signature does
// not carry.
void CLapsOfCompetitorViewRow::UpdateRow(CData* /*data*/) {}

void CLapsOfCompetitorViewRow::UpdateRow(const CLapRow* previous, INT64 bestLapTime) {
    QRV_TRY {
        ResetRow();
        CBaseLapsOfCompetitorView::AddLapCells(*this, *m_lapRow, previous, bestLapTime, false);
    }
    QRV_CATCH("CLapsOfCompetitorViewRow::UpdateRow()")
}

// ---- blocks per driver ----

CLapsOfCompetitorViewEx::CLapsOfCompetitorViewEx(CBaseModule* module, CData* data)
    : CBaseLapsOfCompetitorView(module, data) {}

void CLapsOfCompetitorViewEx::AddColumns() {
    AddColumn(kColumnText, "lgHeader_Lap", 40, kAlignRight);
    AddTitledColumn(kColumnText, std::string(), "lgHeader_Space", 10, kAlignLeft);
    AddColumn(kColumnText, "lgHeader_Laptime", 60, kAlignRight);
    AddColumn(kColumnText, "lgHeader_Diff", 60, kAlignRight);
    AddColumn(kColumnText, "lgHeader_Gap", 60, kAlignRight);
    AddColumn(kColumnText, "lgHeader_TimeOfDay", 80, kAlignRight);
}

// The view owns the row; the returned pointer serves to fill it and ends with the next ClearRows.
// Without `lapRow` the row must not get the lap overload of UpdateRow, which dereferences it.
CLapsOfCompetitorViewExRow* CLapsOfCompetitorViewEx::Append(DWORD group, const CLapRow* lapRow) {
    auto* row = static_cast<CLapsOfCompetitorViewExRow*>(
        AppendRow(std::make_unique<CLapsOfCompetitorViewExRow>(m_nextRowId++, lapRow)));
    row->SetGroupID(group);
    return row;
}

// QRV_NO_ID in blockTransponder stands for no block opened yet. Laps with transponders A, A, B
// give header, lap, lap, summary, empty, header, lap, summary, empty: nine rows.
void CLapsOfCompetitorViewEx::AddCompetitorRows(const CResultRow& result, DWORD group) {
    const CBaseCompetitor& competitor = *result.GetCompetitor();
    const INT64 best = result.GetBestLap();
    const CLapRow* previous = nullptr;
    DWORD blockTransponder = QRV_NO_ID;
    const CLapRow* blockBest = nullptr;
    for (const auto& lap : result.GetLapRows()) {
        if (!IsCountedLap(*lap))
            continue;
        if (lap->GetTransponder() != blockTransponder) {
            if (blockTransponder != QRV_NO_ID) {
                Append(group)->UpdateRow(competitor, blockTransponder, blockBest);
                Append(group)->UpdateRow();
                // Only the block's best starts over; `previous` and `best` belong to the whole
                // competitor.
                blockBest = nullptr;
            }
            blockTransponder = lap->GetTransponder();
            Append(group)->UpdateRow(competitor, blockTransponder);
        }
        // The first lap of a block is taken whatever its time; after that only a faster one
        // replaces it, so the earlier lap wins a tie.
        if (blockBest == nullptr || lap->GetLapTime() < blockBest->GetLapTime())
            blockBest = lap.get();
        Append(group, lap.get())->UpdateRow(previous, best);
        previous = lap.get();
    }
    // No transponder change follows the last block, so it is closed here. Without counted laps
    // blockBest is still null and the summary shows the text for no time.
    Append(group)->UpdateRow(competitor, blockTransponder, blockBest);
    Append(group)->UpdateRow();
}

CLapsOfCompetitorViewExRow::CLapsOfCompetitorViewExRow(DWORD rowId, const CLapRow* lapRow)
    : CBaseViewRow(rowId), m_lapRow(lapRow) {}

void CLapsOfCompetitorViewExRow::UpdateRow(CData* /*data*/) {}

void CLapsOfCompetitorViewExRow::UpdateRow(const CLapRow* previous, INT64 bestLapTime) {
    QRV_TRY {
        ResetRow();
        CBaseLapsOfCompetitorView::AddLapCells(*this, *m_lapRow, previous, bestLapTime, true);
    }
    QRV_CATCH("CLapsOfCompetitorViewExRow::UpdateRow(lap)")
}

// The name goes into the second cell, under the narrow spacer column, and four empty cells bring
// the row to the six columns.
void CLapsOfCompetitorViewExRow::UpdateRow(const CBaseCompetitor& competitor, DWORD transponder) {
    QRV_TRY {
        ResetRow();
        AddData(std::string());
        AddData(competitor.GetDriverName(transponder), kBlockCell);
        for (int i = 0; i < 4; ++i)
            AddData(std::string());
    }
    QRV_CATCH("CLapsOfCompetitorViewExRow::UpdateRow(driver)")
}

// Only blockBest decides the text; the competitor and transponder are not read.
void CLapsOfCompetitorViewExRow::UpdateRow(const CBaseCompetitor& /*competitor*/, DWORD /*transponder*/,
                                           const CLapRow* blockBest) {
    QRV_TRY {
        ResetRow();
        AddData(std::string());
        AddData(CProgramContext::Translate("lgHeader_BestTm") + ": " +
                    CBaseLapsOfCompetitorView::TimeText(blockBest != nullptr ? blockBest->GetLapTime()
                                                                             : QRVTIME_NONE),
                kBlockCell);
        for (int i = 0; i < 4; ++i)
            AddData(std::string());
    }
    QRV_CATCH("CLapsOfCompetitorViewExRow::UpdateRow(summary)")
}

void CLapsOfCompetitorViewExRow::UpdateRow() {
    QRV_TRY {
        ResetRow();
        for (int i = 0; i < 6; ++i)
            AddData(std::string());
    }
    QRV_CATCH("CLapsOfCompetitorViewExRow::UpdateRow(empty)")
}

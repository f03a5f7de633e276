/*
 * Decides how a result row looks and how the start order may be rearranged, without drawing
 * anything. Find looks up the column indexes, and Read and Of copy what matters from a row and its
 * competitor into plain facts. CellColour, RowPicture and CellCorrection then work on those facts
 * alone, so the facts must be read again when the row, competitor or view changes.
 */
#include "console/timing/ResultColouring.h"

#include <algorithm>
#include <cstdlib>

#include "client/RMView.h"
#include "console/lists/ResultBands.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/RunFlags.h"

// The functions below take a negative index to mean that the view lacks the column.
SResultColumns SResultColumns::Find(const CRMView* view) {
    SResultColumns columns;
    if (view == nullptr)
        return columns;
    columns.marker = view->ColumnFind("lgHeader_Marker");
    columns.laps = view->ColumnFind("lgHeader_Laps");
    columns.totalTime = view->ColumnFind("lgHeader_TotalTm");
    columns.posInClass = view->ColumnFind("lgHeader_PosInClass");
    columns.classColumn = view->ColumnFind("lgHeader_Class");
    columns.bestTime = view->ColumnFind("lgHeader_BestTm");
    columns.lastTime = view->ColumnFind("lgHeader_LastTm");
    return columns;
}

namespace {

// The row must not be null. A missing column gives null, and callers test the cell in either case.
const CRMCell* CellAt(const CRMViewRow* row, int column) {
    return column >= 0 ? row->GetCell(column) : nullptr;
}

}  // namespace

// A null row gives the default facts. The place in class is parsed from the cell's text with atoi,
// so an empty or non-numeric text becomes 0, which CellColour leaves uncoloured.
SResultRowFacts SResultRowFacts::Read(const CRMViewRow* row, const SResultColumns& columns) {
    SResultRowFacts facts;
    if (row == nullptr)
        return facts;
    facts.qualification = row->GetGroupID();
    facts.laps = CResultBands::LapsOf(row, columns.laps);
    if (row->GetCellCount() > 0) {
        const CRMCell* marker = CellAt(row, columns.marker);
        facts.marker = marker != nullptr ? marker->GetInteger() : 0;
    }
    if (const CRMCell* cell = CellAt(row, columns.posInClass))
        facts.posInClass = std::atoi(cell->GetText().c_str());
    if (const CRMCell* cell = CellAt(row, columns.bestTime))
        facts.best = cell->GetTime();
    if (const CRMCell* cell = CellAt(row, columns.lastTime))
        facts.last = cell->GetTime();
    return facts;
}

// found tells a competitor whose corrections are all 0 from one that does not exist; the users of
// these facts check it first.
SCompetitorFacts SCompetitorFacts::Of(const CBaseCompetitor* competitor) {
    SCompetitorFacts facts;
    if (competitor == nullptr)
        return facts;
    facts.found = true;
    facts.noRegistration = competitor->GetCarRegistration().empty();
    facts.minimumLap = competitor->GetMinimumLapTime();
    facts.lapCorrection = competitor->GetLapsCorrection();
    facts.bestCorrection = competitor->GetBestLapTimeCorrection();
    facts.totalCorrection = competitor->GetTotalTimeCorrection();
    facts.positionCorrection = competitor->GetPositionCorrection();
    return facts;
}

// Works in layers, where a later rule overrides an earlier one: row colours, missing registration,
// place in class, best time, single-car match. The order of the blocks is therefore the order of
// precedence. A cell with a negative view column keeps just the first two layers.
void CResultColouring::CellColour(const SCell& cell, const SRun& run, const SResultColumns& columns,
                                  const std::vector<COLORREF>& bands, COLORREF listBackground,
                                  COLORREF listText, COLORREF& background, COLORREF& text) {
    text = listText;
    if (cell.row.qualification != 0) {
        background = run.notRace ? listBackground : CResultBands::At(bands, cell.rowIndex, listBackground);
        if (background == kMidGrey)
            text = kWhite;
    } else {
        text = kOutsideText;
        background = kOutsideBackground;
    }
    if (cell.competitor.found && cell.competitor.noRegistration)
        text = kRed;
    const int v = cell.viewColumn;
    if (v < 0)
        return;
    if (columns.posInClass >= 0 && (v == columns.classColumn || v == columns.posInClass)) {
        switch (cell.row.posInClass) {
            case 1:
                text = kRed;
                break;
            case 2:
                text = kBlue;
                break;
            case 3:
                text = kGreen;
                break;
            default:
                break;
        }
    }
    // With a minimum of 600 and a best of 590, the cell turns red even if the last lap was also
    // 590, because the purple mark for a best set on the last lap comes second. QRVTIME_NONE is
    // excluded there, since two missing times would compare equal.
    if (v == columns.bestTime) {
        const QRVTIME best = cell.row.best;
        if (cell.competitor.found && cell.competitor.minimumLap != 0 && best < cell.competitor.minimumLap) {
            background = kRed;
            text = kWhite;
        } else if (columns.lastTime >= 0 && best == cell.row.last && best != QRVTIME_NONE) {
            background = kPurple;
            text = kWhite;
        }
    }
    // Not tied to the best-time column: the cells of the whole row turn red when its best time
    // equals that of the row above or below.
    if (run.singleCar && columns.bestTime >= 0) {
        const QRVTIME best = cell.row.best;
        if (best != QRVTIME_NONE && (best == cell.bestAbove || best == cell.bestBelow)) {
            background = kRed;
            text = kWhite;
        }
    }
}

// Markers count from 1 and pictures from 0: marker 3 gives picture 2, while marker 0 or a null row
// gives -1, no picture. A position correction replaces the row's own marker, but without a marker
// column it shows nothing either.
int CResultColouring::RowPicture(const SResultColumns& columns, const SResultRowFacts* row,
                                 const SCompetitorFacts& competitor) {
    if (columns.marker < 0)
        return -1;
    int marker = row != nullptr ? row->marker : -1;
    if (competitor.found && competitor.positionCorrection != 0)
        marker = kCorrectionPicture + 1;
    return marker - 1 >= 0 ? marker - 1 : -1;
}

// The test for a negative viewColumn is needed because it could equal the negative index of a
// column the view lacks.
bool CResultColouring::CellCorrection(int viewColumn, const SResultColumns& columns,
                                      const SCompetitorFacts& competitor) {
    if (!competitor.found || viewColumn < 0)
        return false;
    return (viewColumn == columns.laps && competitor.lapCorrection != 0) ||
           (viewColumn == columns.bestTime && competitor.bestCorrection != 0) ||
           (viewColumn == columns.totalTime && competitor.totalCorrection != 0);
}

// Compares the column's language key, not its translated heading, so the answer is the same in
// every language.
bool CResultColouring::MaySort(const std::string& columnName) {
    return columnName == "lgHeader_Pos" || columnName == "lgHeader_PIC" || columnName == "lgHeader_Class";
}

bool CStartOrder::MayDrag(bool hasRun, WORD runFlags, bool rowExists, bool competitorFound) {
    return hasRun && (runFlags & kRunFlagSingleCarQualifying) != 0 && rowExists && competitorFound;
}

// An empty result means that nothing moves: unknown id, target out of range, or a drop on itself.
// Otherwise the dragged id ends at targetIndex in either direction: from 5, 6, 7, 8, dropping 5 on
// index 2 gives 6, 7, 5, 8, and dropping 8 on index 1 gives 5, 8, 6, 7.
std::vector<DWORD> CStartOrder::Drop(const std::vector<DWORD>& ids, DWORD draggedId, int targetIndex) {
    const auto dragged = std::find(ids.begin(), ids.end(), draggedId);
    if (dragged == ids.end() || targetIndex < 0 || static_cast<std::size_t>(targetIndex) >= ids.size() ||
        ids[static_cast<std::size_t>(targetIndex)] == draggedId)
        return {};
    std::vector<DWORD> order;
    order.reserve(ids.size());
    for (DWORD id : ids)
        if (id != draggedId)
            order.push_back(id);
    // order is one shorter than ids, so the highest target index is its end, still a valid place
    // to insert. This relies on draggedId occurring once in ids.
    order.insert(order.begin() + targetIndex, draggedId);
    return order;
}

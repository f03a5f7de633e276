/*
 * Works out the colours, separator positions and pictures of result rows from plain values,
 * without drawing anything. For a race, LapsOf reads the lap counts of a view, Build turns them
 * into one background per row, and RowColours looks a row up there before applying its overrides.
 * Separators works on the visible rows alone, so its result has to be computed again after
 * scrolling.
 */
#include "console/lists/ResultBands.h"

#include "client/RMView.h"
#include "datamodel/BaseCompetitor.h"

// Laps 12, 12, 11, 10 give background, grey, background, background colour changing only where a
// count differs from its neighbour's, so 10 is grey again.
std::vector<COLORREF> CResultBands::Build(const std::vector<int>& laps, COLORREF background) {
    std::vector<COLORREF> bands;
    bands.reserve(laps.size());
    COLORREF current = background;
    for (std::size_t i = 0; i < laps.size(); ++i) {
        if (i > 0 && laps[i] != laps[i - 1])
            current = current == background ? kBandColour : background;
        bands.push_back(current);
    }
    return bands;
}

// The negative test comes first, since the cast would turn -1 into a huge index.
COLORREF CResultBands::At(const std::vector<COLORREF>& bands, int row, COLORREF background) {
    if (row < 0 || static_cast<std::size_t>(row) >= bands.size())
        return background;
    return bands[static_cast<std::size_t>(row)];
}

// Visible laps 5, 5, 4, 0, 3 give lines at 2 and 3; none at 4, as the row above it has 0 laps.
std::vector<int> CResultBands::Separators(const std::vector<int>& visibleLaps) {
    std::vector<int> lines;
    // The row above the top one is not on screen: counting it as 0 laps keeps its line away.
    int previous = 0;
    for (std::size_t j = 0; j < visibleLaps.size(); ++j) {
        if (visibleLaps[j] != previous && previous != 0)
            lines.push_back(static_cast<int>(j));
        previous = visibleLaps[j];
    }
    return lines;
}

int CResultBands::LapsOf(const CRMViewRow* row, int lapsColumn) {
    if (row == nullptr || lapsColumn < 0)
        return 0;
    const CRMCell* cell = row->GetCell(lapsColumn);
    return cell != nullptr ? cell->GetInteger() : 0;
}

// Rows without a laps cell still add a 0, which keeps list indexes and band indexes in step.
std::vector<int> CResultBands::LapsOf(const CRMView& view, int lapsColumn) {
    std::vector<int> laps;
    if (lapsColumn < 0)
        return laps;
    laps.reserve(view.GetRows().size());
    for (const CRMViewRow* row : view.GetRows())
        laps.push_back(LapsOf(row, lapsColumn));
    return laps;
}

// An unregistered competitor outside the qualification ends up red on very light grey, because the
// last rule changes only the text.
void CResultBands::RowColours(const std::vector<COLORREF>& bands, int rowIndex, unsigned qualification,
                              bool noRegistration, COLORREF listBackground, COLORREF listText,
                              COLORREF& background, COLORREF& text) {
    text = listText;
    background = At(bands, rowIndex, listBackground);
    if (qualification == 0) {
        text = kOutsideText;
        background = kOutsideBackground;
    }
    if (noRegistration)
        text = kUnregisteredText;
}

// The correction test precedes the marker, so it hides marker 3, which would otherwise give
// picture 2.
int CResultBands::RowPicture(bool markerColumn, int marker, bool penaltyMark, bool positionCorrected) {
    if (!markerColumn)
        return -1;
    if (penaltyMark || positionCorrected)
        return kCorrectionPicture;
    // A marker past the picture list shows none.
    return marker >= 1 && marker <= kCorrectionPicture + 1 ? marker - 1 : -1;
}

// Negative corrections count too. Position corrections are left to RowPicture.
bool CResultBands::CellCorrected(const std::string& columnName, const CBaseCompetitor& competitor) {
    if (columnName == "lgHeader_Laps")
        return competitor.GetLapsCorrection() != 0;
    if (columnName == "lgHeader_TotalTm")
        return competitor.GetTotalTimeCorrection() != 0;
    if (columnName == "lgHeader_BestTm")
        return competitor.GetBestLapTimeCorrection() != 0;
    if (columnName == "lgHeader_Points")
        return competitor.GetPointsCorrection() != 0.0;
    return false;
}

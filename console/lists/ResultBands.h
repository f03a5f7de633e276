// ResultBands: the lap-group bands of a race result list, shared by the result lists that show a
// race (the live one of the timing window and the run result lists). Rows with the same number of
// laps share a band; the bands alternate the list background and light grey down the list, a new
// band starting wherever the lap count changes. A separator line sits on top of every visible row
// whose lap count differs from the row above it on screen, unless that row above has 0 laps;
// the top visible row never gets one.
//
// Display-free: lap counts in, colours and row positions out. The lap count of a row is the
// integer value of its "lgHeader_Laps" cell (LapsOf).
//
// Threads: any; no state.
#pragma once

#include <vector>

#include "controls/QRVColor.h"

class CRMView;
class CRMViewRow;

class CResultBands {
public:
    static constexpr COLORREF kBandColour = RGB(220, 220, 220);
    static constexpr COLORREF kLineColour = RGB(0, 0, 0);

    // One background per row, in the order of `laps`.
    static std::vector<COLORREF> Build(const std::vector<int>& laps, COLORREF background);
    // The band colour of row `row`; `background` beyond the table.
    static COLORREF At(const std::vector<COLORREF>& bands, int row, COLORREF background);
    // Given the lap counts of the rows on screen, top first: the screen positions (0 = top) that
    // get a separator line on their top edge.
    static std::vector<int> Separators(const std::vector<int>& visibleLaps);

    // The integer value of the row's cell at `lapsColumn`; 0 for a row without that cell.
    static int LapsOf(const CRMViewRow* row, int lapsColumn);
    // The lap counts of the view's shown rows in display order; empty without a laps column.
    static std::vector<int> LapsOf(const CRMView& view, int lapsColumn);
};

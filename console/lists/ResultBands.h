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
// Beside the bands, the other marks of the run and merge result lists:
//   - colours of a row, each rule overriding the one before: the list's text colour on its
//     background (in a race the row's band); a row outside the qualification (group id 0) grey
//     on very light grey; a competitor without a car registration red;
//   - the row picture: marker 1 to 10 give pictures 0 to 9, marker 0 none; a row with a penalty
//     mark or a position correction gets the correction picture (10) whatever its marker;
//   - the correction picture in a laps, total time, best time or points cell whose correction is
//     not zero.
//
// Threads: any; no state.
#pragma once

#include <string>
#include <vector>

#include "controls/QRVColor.h"

class CBaseCompetitor;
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

    // ---- colours and pictures of the result lists ----
    static constexpr COLORREF kOutsideText = RGB(128, 128, 128);
    static constexpr COLORREF kOutsideBackground = RGB(240, 240, 242);
    static constexpr COLORREF kUnregisteredText = RGB(255, 0, 0);
    // The notepad with the pencil: a corrected result.
    static constexpr int kCorrectionPicture = 10;

    // The colours of a row. `bands` are empty outside a race; `qualification` is the row's group
    // id; `noRegistration` is true only for a competitor the run holds without a car registration.
    static void RowColours(const std::vector<COLORREF>& bands, int rowIndex, unsigned qualification,
                           bool noRegistration, COLORREF listBackground, COLORREF listText,
                           COLORREF& background, COLORREF& text);
    // The row picture; -1 for none. `marker` is the marker cell's value (0 for a row without one);
    // without a marker column no row has a picture.
    static int RowPicture(bool markerColumn, int marker, bool penaltyMark, bool positionCorrected);
    // Whether the cell of view column `columnName` carries the correction picture.
    static bool CellCorrected(const std::string& columnName, const CBaseCompetitor& competitor);
};

// What the live result list of the timing window decides without a window: the colour of each
// cell, the row and cell pictures, which header clicks sort, and the start order that a drag sets
// in single-car qualifying.
//
// The rules read a few cells of the view row and a few fields of the row's competitor; both are
// first taken into small plain records (SResultRowFacts, SCompetitorFacts), so that the rules
// themselves are tables of values. Colour rules, each later one overriding the earlier ones:
//   1. text in the list text colour;
//   2. a classified row (qualification value not 0) on the list background, in a race on its
//      lap-group band (CResultBands; white text on a mid-grey band); a row outside the
//      qualification grey on RGB(240, 240, 242);
//   3. a competitor without a car registration number (a transponder the run does not know):
//      red text;
//   4. (only for a cell of a shown column)
//   5. the Class and PosInClass cells of the class podium: red, blue, green text for 1, 2, 3;
//   6. the best time: white on red when under the competitor's minimum lap time, else white on
//      purple when the last lap was the best one;
//   7. single-car qualifying: a whole row white on red when its best time equals the best time of
//      the row above or below (a tie the operator has to settle).
//
// Threads: any; no state.
#pragma once

#include <string>
#include <vector>

#include "controls/QRVColor.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CRMView;
class CRMViewRow;

// The view's columns the rules read, -1 where the view has none.
struct SResultColumns {
    int marker = -1;
    int laps = -1;
    int totalTime = -1;
    int posInClass = -1;
    int classColumn = -1;
    int bestTime = -1;
    int lastTime = -1;

    static SResultColumns Find(const CRMView* view);
};

// What the rules read of one view row.
struct SResultRowFacts {
    // The row's group: 0 for a competitor outside the qualification.
    DWORD qualification = 1;
    int laps = 0;
    // The marker cell's value; -1 when the row has no cells.
    int marker = -1;
    // The number the PosInClass cell's text starts with; 0 for none.
    int posInClass = 0;
    QRVTIME best = QRVTIME_NONE;
    QRVTIME last = QRVTIME_NONE;

    static SResultRowFacts Read(const CRMViewRow* row, const SResultColumns& columns);
};

// What the rules read of the row's competitor; `found` false when the run has no such competitor.
struct SCompetitorFacts {
    bool found = false;
    bool noRegistration = false;
    QRVTIME minimumLap = 0;
    int lapCorrection = 0;
    QRVTIME bestCorrection = 0;
    QRVTIME totalCorrection = 0;
    int positionCorrection = 0;

    static SCompetitorFacts Of(const CBaseCompetitor* competitor);
};

class CResultColouring {
public:
    static constexpr COLORREF kOutsideText = RGB(128, 128, 128);
    static constexpr COLORREF kOutsideBackground = RGB(240, 240, 242);
    static constexpr COLORREF kMidGrey = RGB(128, 128, 128);
    static constexpr COLORREF kWhite = RGB(255, 255, 255);
    static constexpr COLORREF kRed = RGB(255, 0, 0);
    static constexpr COLORREF kBlue = RGB(0, 0, 255);
    static constexpr COLORREF kGreen = RGB(0, 170, 0);
    static constexpr COLORREF kPurple = RGB(128, 0, 128);
    // The first-column and cell picture of a correction (the note with the pencil).
    static constexpr int kCorrectionPicture = 10;

    struct SRun {
        bool notRace = true;
        bool singleCar = false;
    };
    struct SCell {
        int rowIndex = 0;
        // The view column of the cell; -1 when the list column is not a shown view column.
        int viewColumn = -1;
        SResultRowFacts row;
        SCompetitorFacts competitor;
        // The best times of the rows above and below; no time at the ends of the list.
        QRVTIME bestAbove = QRVTIME_NONE;
        QRVTIME bestBelow = QRVTIME_NONE;
    };

    static void CellColour(const SCell& cell, const SRun& run, const SResultColumns& columns,
                           const std::vector<COLORREF>& bands, COLORREF listBackground, COLORREF listText,
                           COLORREF& background, COLORREF& text);
    // The picture of a row's first column, -1 for none: the marker value less one, the correction
    // picture for a competitor whose position was corrected. `row` null: a row without cells.
    static int RowPicture(const SResultColumns& columns, const SResultRowFacts* row,
                          const SCompetitorFacts& competitor);
    // Whether the cell of view column `viewColumn` shows the correction picture (laps, best time
    // or total time corrected).
    static bool CellCorrection(int viewColumn, const SResultColumns& columns,
                               const SCompetitorFacts& competitor);
    // Only the position, the position in class and the class are sorted by a header click; the
    // live order of the other columns would confuse the operator during a race.
    static bool MaySort(const std::string& columnName);
};

// The start order of single-car qualifying, set by dragging a row onto another.
class CStartOrder {
public:
    // Only rows of a single-car qualifying run whose competitor the run holds are dragged.
    static bool MayDrag(bool hasRun, WORD runFlags, bool rowExists, bool competitorFound);
    // The list's row ids with the dragged one taken out and put in at the target's position;
    // empty when nothing changes (dropped on itself, an unknown row or target).
    static std::vector<DWORD> Drop(const std::vector<DWORD>& ids, DWORD draggedId, int targetIndex);
};

// What the timing window's views decide without a window, as tables: the result list's cell
// colours and pictures, which columns sort, the start order a drag sets, the run information
// bar's texts and the result view's request per kind of run.
#include <gtest/gtest.h>

#include "common/ProgramContext.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultColouring.h"
#include "console/timing/ResultViewRequest.h"
#include "console/timing/RunInfoTexts.h"
#include "datamodel/BaseRun.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"

namespace timing_view_rules_test {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBand = RGB(220, 220, 220);
constexpr QRVTIME kSecond = 1000000;

// A results view with every column the rules read: Pos 0, Marker 1, Laps 2, Class 3, PosInClass
// 4, BestTm 5, LastTm 6, TotalTm 7, Name 8.
SResultColumns AllColumns() {
    SResultColumns columns;
    columns.marker = 1;
    columns.laps = 2;
    columns.classColumn = 3;
    columns.posInClass = 4;
    columns.bestTime = 5;
    columns.lastTime = 6;
    columns.totalTime = 7;
    return columns;
}
constexpr int kName = 8;

struct Colour {
    COLORREF background;
    COLORREF text;
    bool operator==(const Colour&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Colour& c) {
    return out << "background " << std::hex << c.background << " text " << c.text;
}

Colour ColourOf(const CResultColouring::SCell& cell, const CResultColouring::SRun& run,
                const std::vector<COLORREF>& bands, const SResultColumns& columns = AllColumns()) {
    Colour colour{};
    CResultColouring::CellColour(cell, run, columns, bands, kWhite, kBlack, colour.background, colour.text);
    return colour;
}

TEST(ResultColouringTest, CellColoursFollowTheRulesInTheirOrder) {
    const CResultColouring::SRun race{false, false};
    const CResultColouring::SRun qualifying{true, false};
    const CResultColouring::SRun singleCar{true, true};
    // The bands of a race whose rows have 12, 12 and 11 laps.
    const std::vector<COLORREF> bands = {kWhite, kWhite, kBand};
    auto cell = [](int rowIndex, int viewColumn) {
        CResultColouring::SCell c;
        c.rowIndex = rowIndex;
        c.viewColumn = viewColumn;
        return c;
    };
    struct Case {
        const char* name;
        CResultColouring::SCell cell;
        CResultColouring::SRun run;
        Colour expected;
    };
    std::vector<Case> cases;
    cases.push_back({"12 laps, first row of a race: white", cell(0, kName), race, {kWhite, kBlack}});
    cases.push_back({"12 laps, second row: still white", cell(1, kName), race, {kWhite, kBlack}});
    cases.push_back({"11 laps, third row: the grey band", cell(2, kName), race, {kBand, kBlack}});
    cases.push_back({"qualifying: no bands", cell(2, kName), qualifying, {kWhite, kBlack}});
    cases.push_back({"beyond the band table: the background", cell(7, kName), race, {kWhite, kBlack}});
    {
        Case c{"outside the qualification, also in a race",
               cell(2, kName),
               race,
               {RGB(240, 240, 242), RGB(128, 128, 128)}};
        c.cell.row.qualification = 0;
        cases.push_back(c);
    }
    {
        Case c{
            "a transponder the run does not know: red text", cell(0, kName), race, {kWhite, RGB(255, 0, 0)}};
        c.cell.competitor.found = true;
        c.cell.competitor.noRegistration = true;
        cases.push_back(c);
    }
    {
        Case c{"a band of mid grey gets white text", cell(0, kName), race, {RGB(128, 128, 128), kWhite}};
        cases.push_back(c);
    }
    for (auto [column, name] :
         {std::pair{3, "PosInClass 2: blue in the Class cell"}, {4, "and in the PosInClass cell"}}) {
        Case c{name, cell(0, column), race, {kWhite, RGB(0, 0, 255)}};
        c.cell.row.posInClass = 2;
        cases.push_back(c);
    }
    {
        Case c{"PosInClass 2 leaves the other cells alone", cell(0, kName), race, {kWhite, kBlack}};
        c.cell.row.posInClass = 2;
        cases.push_back(c);
    }
    for (auto [place, colour] : {std::pair{1, RGB(255, 0, 0)}, {3, RGB(0, 170, 0)}, {4, kBlack}}) {
        Case c{"class podium", cell(0, 4), race, {kWhite, colour}};
        c.cell.row.posInClass = place;
        cases.push_back(c);
    }
    {
        Case c{"best equal last: purple in the best-time cell", cell(0, 5), race, {RGB(128, 0, 128), kWhite}};
        c.cell.row.best = c.cell.row.last = 61 * kSecond;
        cases.push_back(c);
        c.name = "and nowhere else";
        c.cell.viewColumn = 6;
        c.expected = {kWhite, kBlack};
        cases.push_back(c);
    }
    {
        Case c{"no best time is never purple", cell(0, 5), race, {kWhite, kBlack}};
        cases.push_back(c);
    }
    {
        Case c{"best under the minimum lap time: white on red", cell(0, 5), race, {RGB(255, 0, 0), kWhite}};
        c.cell.competitor.found = true;
        c.cell.competitor.minimumLap = 60 * kSecond;
        c.cell.row.best = c.cell.row.last = 59 * kSecond;
        cases.push_back(c);
    }
    {
        Case c{"single-car tie with the row above: the whole row",
               cell(1, kName),
               singleCar,
               {RGB(255, 0, 0), kWhite}};
        c.cell.row.best = 58 * kSecond;
        c.cell.bestAbove = 58 * kSecond;
        cases.push_back(c);
        c.name = "a tie with the row below";
        c.cell.bestAbove = QRVTIME_NONE;
        c.cell.bestBelow = 58 * kSecond;
        cases.push_back(c);
        c.name = "a tie in a run that is not single-car";
        c.run = qualifying;
        c.expected = {kWhite, kBlack};
        cases.push_back(c);
    }
    {
        Case c{"two rows without a time are no tie", cell(1, kName), singleCar, {kWhite, kBlack}};
        cases.push_back(c);
    }
    {
        Case c{"a list column beyond the shown ones: only the row rules",
               cell(2, -1),
               race,
               {kBand, RGB(255, 0, 0)}};
        c.cell.row.posInClass = 1;
        c.cell.competitor.found = true;
        c.cell.competitor.noRegistration = true;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<COLORREF> table = std::string(c.name) == "a band of mid grey gets white text"
                                                ? std::vector<COLORREF>{RGB(128, 128, 128)}
                                                : bands;
        EXPECT_EQ(ColourOf(c.cell, c.run, table), c.expected);
    }
    // Without a PosInClass column the class cell keeps its colour.
    SResultColumns noPosInClass = AllColumns();
    noPosInClass.posInClass = -1;
    CResultColouring::SCell podium = cell(0, 3);
    podium.row.posInClass = 1;
    EXPECT_EQ(ColourOf(podium, race, bands, noPosInClass), (Colour{kWhite, kBlack}));
}

TEST(ResultColouringTest, PicturesAndSorting) {
    SCompetitorFacts none;
    SCompetitorFacts corrected;
    corrected.found = true;
    corrected.positionCorrection = -1;
    corrected.lapCorrection = 1;
    SResultRowFacts marker1;
    marker1.marker = 1;
    SResultRowFacts marker0;
    marker0.marker = 0;
    EXPECT_EQ(CResultColouring::RowPicture(AllColumns(), &marker1, none), 0) << "marker 1: the green dot";
    EXPECT_EQ(CResultColouring::RowPicture(AllColumns(), &marker0, none), -1);
    EXPECT_EQ(CResultColouring::RowPicture(AllColumns(), nullptr, none), -1) << "a row without cells";
    EXPECT_EQ(CResultColouring::RowPicture(AllColumns(), &marker1, corrected), 10) << "a position correction";
    SResultColumns noMarker = AllColumns();
    noMarker.marker = -1;
    EXPECT_EQ(CResultColouring::RowPicture(noMarker, &marker1, corrected), -1);

    EXPECT_TRUE(CResultColouring::CellCorrection(2, AllColumns(), corrected)) << "laps corrected";
    EXPECT_FALSE(CResultColouring::CellCorrection(5, AllColumns(), corrected)) << "best time not corrected";
    EXPECT_FALSE(CResultColouring::CellCorrection(2, AllColumns(), none));

    for (const char* name : {"lgHeader_Pos", "lgHeader_PIC", "lgHeader_Class"})
        EXPECT_TRUE(CResultColouring::MaySort(name)) << name;
    for (const char* name : {"lgHeader_Name", "lgHeader_BestTm", "lgHeader_No", ""})
        EXPECT_FALSE(CResultColouring::MaySort(name)) << name;
}

TEST(StartOrderTest, ADropMovesTheDraggedRowToTheTargetsPlace) {
    const std::vector<DWORD> rows = {11, 22, 33, 44};
    struct Case {
        const char* name;
        DWORD dragged;
        int target;
        std::vector<DWORD> order;
    };
    const Case cases[] = {
        {"fourth onto second", 44, 1, {11, 44, 22, 33}},
        {"first onto third", 11, 2, {22, 33, 11, 44}},
        {"onto itself: nothing", 33, 2, {}},
        {"onto no row: nothing", 33, 4, {}},
        {"a row the list does not show: nothing", 55, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CStartOrder::Drop(rows, c.dragged, c.target), c.order);
    }
    EXPECT_TRUE(CStartOrder::MayDrag(true, kRunFlagSingleCarQualifying, true, true));
    EXPECT_FALSE(CStartOrder::MayDrag(true, 0, true, true)) << "a race";
    EXPECT_FALSE(CStartOrder::MayDrag(false, kRunFlagSingleCarQualifying, true, true)) << "no run";
    EXPECT_FALSE(CStartOrder::MayDrag(true, kRunFlagSingleCarQualifying, true, false)) << "no competitor";
}

TEST(RunInfoTextsTest, TheBarsTextsFromTheRunInformation) {
    struct Case {
        const char* name;
        SRunInfoValues values;
        WORD flags;
        SRunInfoTexts texts;
    };
    SRunInfoValues full;
    full.best = 62345 * 1000;
    full.bestBy = "Smith";
    full.elapsed = (3600 + 125) * kSecond;
    full.timeToGo = 270 * kSecond;
    full.lapsToGo = 3;
    SRunInfoValues lapsOnly = full;
    lapsOnly.timeToGo = 0;
    SRunInfoValues noneToGo = lapsOnly;
    noneToGo.lapsToGo = 0;
    SRunInfoValues minusOne = lapsOnly;
    minusOne.lapsToGo = -1;
    const Case cases[] = {
        {"everything; time to go wins",
         full,
         0,
         {"Best: 1:02.345 by Smith", "1:02:05", "Time to Go: 4:30", ""}},
        {"time to go 0: laps to go",
         lapsOnly,
         0,
         {"Best: 1:02.345 by Smith", "1:02:05", "Laps to Go: 3", ""}},
        {"laps to go 0: empty", noneToGo, 0, {"Best: 1:02.345 by Smith", "1:02:05", "", ""}},
        {"laps to go -1: empty", minusOne, 0, {"Best: 1:02.345 by Smith", "1:02:05", "", ""}},
        {"no best lap, no elapsed time, active", SRunInfoValues(), kRunFlagRunning, {"", "0:00:00", "", ""}},
        {"no elapsed time, not active", SRunInfoValues(), 0, {"", "", "", ""}},
        {"staggered start", SRunInfoValues(), kRunFlagStaggeredStart, {"", "", "", "Staggered Start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRunInfoTexts texts = CRunInfoTexts::Make(c.values, c.flags);
        EXPECT_EQ(texts.best, c.texts.best);
        EXPECT_EQ(texts.display, c.texts.display);
        EXPECT_EQ(texts.toGo, c.texts.toGo);
        EXPECT_EQ(texts.notice, c.texts.notice);
    }
    // A name is text, never a format.
    SRunInfoValues percent = full;
    percent.bestBy = "%s%n";
    EXPECT_EQ(CRunInfoTexts::Make(percent, 0).best, "Best: 1:02.345 by %s%n");
    EXPECT_EQ(CRunInfoTexts::GroupCaption("Not qualified (107%)"), "Not qualified (107%)");
    EXPECT_EQ(CRunInfoTexts::GroupCaption("Not qualified"), "");
    EXPECT_EQ(CRunInfoTexts::NoTime(), "-.---");
}

TEST(ResultViewRequestTest, ParametersLayoutsAndReconnectsPerKindOfRun) {
    struct Case {
        const char* name;
        BYTE type;
        bool hidden;
        bool driverIds;
        std::string parameters;
        const char* layout;
        const char* sort;
    };
    auto text = [](const CParameters& p) {
        std::string all;
        for (const char* name : {"UniqueID", "ShowHidden", "SortType", "ExtraColumns", "DriverIDColumns"})
            if (!p.GetString(name).empty())
                all += std::string(name) + "=" + p.GetString(name) + " ";
        return all;
    };
    const Case cases[] = {
        {"race", kRunTypeRace, false, false, "UniqueID=77 SortType=0 ExtraColumns=1 ", "ResultListRace",
         "lgHeader_Pos"},
        {"practice", 0, false, false, "UniqueID=77 SortType=1 ExtraColumns=1 ", "ResultListQualify",
         "lgHeader_Pos"},
        {"qualifying with driver identification", 1, false, true,
         "UniqueID=77 SortType=1 ExtraColumns=1 DriverIDColumns=1 ", "ResultListQualify", "lgHeader_Pos"},
        {"hidden results of a race", kRunTypeRace, true, true, "UniqueID=77 ShowHidden=1 ", "ResultListRace",
         "lgHeader_No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(CResultViewRequest::Parameters(77, c.type, c.hidden, c.driverIds)), c.parameters);
        EXPECT_STREQ(CResultViewRequest::LayoutName(CResultViewRequest::IsNotRace(c.type)), c.layout);
        EXPECT_STREQ(CResultViewRequest::SortColumn(c.hidden), c.sort);
    }
    EXPECT_EQ(CResultViewRequest::HiddenColumns(),
              (std::vector<std::string>{"lgHeader_No", "lgHeader_Name", "lgHeader_Class",
                                        "lgHeader_Car_Transponders", "lgHeader_Laps", "lgHeader_TotalTm"}));

    // Shown as qualifying (not a race, not single-car).
    EXPECT_FALSE(CResultViewRequest::NeedsReconnect(true, false, 1, 0)) << "a rename changes nothing";
    EXPECT_FALSE(CResultViewRequest::NeedsReconnect(true, false, 0, 0)) << "practice shares the layout";
    EXPECT_TRUE(CResultViewRequest::NeedsReconnect(true, false, kRunTypeRace, 0)) << "became a race";
    EXPECT_TRUE(CResultViewRequest::NeedsReconnect(true, false, 1, kRunFlagSingleCarQualifying));
    EXPECT_TRUE(CResultViewRequest::NeedsReconnect(false, false, 1, 0)) << "stopped being a race";

    EXPECT_EQ(CResultViewRequest::HiddenButtonText(0), "Show Hidden Results (--)");
    EXPECT_EQ(CResultViewRequest::HiddenButtonText(1), "Show Hidden Results (1)");
}

TEST(PassingFilterTitleTest, NumbersInTheGivenOrderWhateverTheirLength) {
    EXPECT_EQ(CPassingView::MakeFilterTitle("Passings of", {"12", "7", "31"}), " Passings of 12, 7, 31");
    EXPECT_EQ(CPassingView::MakeFilterTitle("Passings of", {"12", "", "31"}), " Passings of 12, , 31")
        << "an id the run does not hold";
    EXPECT_EQ(CPassingView::MakeFilterTitle("Passings of", {}), " Passings of ");
    // Far more than a fixed title would hold: the title grows.
    const std::vector<std::string> many(300, "1234567890123456789");
    const std::string title = CPassingView::MakeFilterTitle("Passings of", many);
    EXPECT_EQ(title.size(), std::string(" Passings of ").size() + 300 * 19 + 299 * 2);
}

// Each step: passings that arrive, whether a run was timed then, the count the notice shows.
TEST(UntimedPassingsTest, TheNoticeCountsTheLatestStretchWithoutATimedRun) {
    struct Step {
        int passings;
        bool timed;
        int shown;
    };
    const std::vector<Step> steps = {
        {3, true, 0},    // a timed run: nothing to tell
        {4, false, 4},   // the field crosses before the flag
        {6, false, 10},  // one stretch: the count grows
        {5, true, 10},   // the flag: still shown, the car is a lap short now
        {2, false, 2},   // after the stop a new stretch starts
        {1, true, 2},
    };
    CUntimedPassings untimed;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        untimed.Add(steps[i].passings, steps[i].timed);
        EXPECT_EQ(untimed.GetCount(), steps[i].shown) << "step " << i;
    }
}

// What a run's page tells of the passings of no run, from the runs' ranges: those right before
// each of the run's ranges, bounded by the nearest id any run holds; a run not timed yet takes the
// live count while no run is timed.
TEST(UntimedPassingsTest, ARunIsToldOfThePassingsOfNoRunRightBeforeItsRanges) {
    using Range = CUntimedPassings::Range;
    constexpr DWORD kOpen = 0xFFFFFFFF;
    struct Case {
        const char* name;
        std::vector<Range> own;
        std::vector<Range> others;
        bool anyTimed;
        int shown;
    };
    const std::vector<Case> cases = {
        {"the field crossed before the first run's green flag", {{10, kOpen}}, {}, true, 10},
        {"a take-over leaves no gap", {{19, kOpen}}, {{0, 18}}, true, 0},
        {"the stretch after the run stopped is the next run's", {{0, 18}}, {{25, kOpen}}, false, 0},
        {"the next run is told of it", {{25, kOpen}}, {{0, 18}}, true, 6},
        {"the nearest range below bounds it", {{40, 50}}, {{0, 18}, {25, 30}}, false, 9},
        {"a restart of the run's timing after a stretch", {{0, 9}, {15, kOpen}}, {}, true, 5},
        {"ranges that overlap leave nothing", {{10, 20}}, {{5, 12}}, false, 0},
        {"a range that holds nothing is no timing", {{10, 9}}, {{0, 4}}, false, 0},
        {"not timed yet, no run timed: the live count", {}, {{0, 18}}, false, 3},
        {"not timed yet while another run is timed: nothing", {}, {{0, kOpen}}, true, 0},
    };
    CUntimedPassings untimed;
    untimed.Add(3, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Range> all = c.others;
        all.insert(all.end(), c.own.begin(), c.own.end());
        EXPECT_EQ(untimed.GetCountFor(c.own, all, c.anyTimed), c.shown);
    }
}

}  // namespace timing_view_rules_test

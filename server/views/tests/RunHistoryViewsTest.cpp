// The lap chart, debug lap, flag and leader views on a real result table: a race under changing
// flags with the lead changing hands, decoded by a test client and compared with what the script
// of passings and flags says, worked out here without the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "datamodel/BasePassing.h"
#include "server/results/LapRow.h"
#include "server/views/FlagInfoView.h"
#include "server/views/LapchartView.h"
#include "server/views/tests/ViewedRace.h"

namespace run_history_views_test {

using resultviewtest::At;
using resultviewtest::Named;
using resultviewtest::Race;
using resultviewtest::ViewCopy;
using LapchartRace = resultviewtest::TViewedRace<CLapchartView>;
using DebugLapRace = resultviewtest::TViewedRace<CDebugLapView>;
using FlagRace = resultviewtest::TViewedRace<CFlagInfoView>;
using LeaderRace = resultviewtest::TViewedRace<CLeaderView>;

// Seconds count from the green flag at 0. A list of crossings has to be in ascending time, because
// Laps numbers laps and tracks the lead in list order without sorting.
struct Crossing {
    int car;
    double second;
};

// The defaults let a plain colour flag be written with two values. A white or finish flag still
// needs a colour, and kFlags gives green there, so the colour in force doesn't change when the
// kind does.
struct FlagGiven {
    double second;
    int colour;
    int kind = CLapRow::kColourFlag;
    bool deleted = false;
};

// Car 2 takes the lead on lap 1, car 1 on lap 2, car 2 again on lap 3 and car 1 for good on
// lap 4; car 3 is lapped on its second lap. Yellow from 100 to 150, white at 230, finish at 240.
const std::vector<Crossing> kCrossings = {
    {1, 1},   {2, 2},   {3, 3},   {2, 60},  {1, 61},  {3, 65},  {1, 121},
    {2, 122}, {2, 179}, {1, 181}, {3, 182}, {1, 241}, {2, 245},
};
// Ascending time matters here too: Laps keeps the last flag that is not later than the crossing.
const std::vector<FlagGiven> kFlags = {
    {0, CLapRow::kGreen},
    {100, CLapRow::kYellow},
    {150, CLapRow::kGreen},
    {230, CLapRow::kGreen, CLapRow::kWhite},
    {240, CLapRow::kGreen, CLapRow::kFinish},
};

// The list position is the car number minus one; the test with a hidden car relies on this when it
// changes index 1 to hide car 2.
std::vector<CModifyCompetitor> Cars() {
    return {Named(1, "A", "One"), Named(2, "A", "Two"), Named(3, "A", "Three")};
}

std::vector<CModifyPassing> Passings(const std::vector<Crossing>& crossings = kCrossings,
                                     const std::vector<FlagGiven>& flags = kFlags) {
    // Flags take ids from 1 and crossings from 10, so a script may hold at most nine flags before
    // ids collide. With kCrossings the passings get ids 10 to 22.
    std::vector<CModifyPassing> passings;
    DWORD id = 1;
    for (const FlagGiven& flag : flags)
        passings.push_back(racetest::Flag(id++, At(flag.second), flag.colour, flag.kind,
                                          flag.deleted ? kPassingDeleted : BYTE{0}));
    // Laps starts its own counter at 10 as well. Both have to change together, or the expected
    // passing ids no longer match those fed to the table.
    id = 10;
    for (const Crossing& crossing : crossings)
        passings.push_back(racetest::Passing(id++, crossing.car, At(crossing.second)));
    return passings;
}

// One crossing as the script makes it: lap (0 for a car's first crossing), race time from the
// green flag, the most laps of any car once it was made, the colour of the flag in force.
struct Lap {
    int car;
    // The id Passings hands out for the same position in the crossing list, which is how the debug
    // view's rows are matched to the script.
    DWORD passingId;
    int lap;
    QRVTIME elapsed;
    QRVTIME timeOfDay;
    // The crossing itself counts: car 2 at second 60 completes lap 1 and gets leadLap 1. Car 3 at
    // second 182 completes lap 2 while car 2 already has 3, so leadLap minus lap is 1.
    int leadLap;
    int colour;
};

// Replays the crossings in one pass, keeping a lap count per car and the highest lap so far. The
// flags are taken from kFlags whatever flags a test passes to Passings, so the colours hold only
// for tests that load the default flags.
std::vector<Lap> Laps(const std::vector<Crossing>& crossings = kCrossings) {
    std::vector<Lap> laps;
    std::map<int, int> lapOf;
    int leadLap = 0;
    DWORD id = 10;
    for (const Crossing& crossing : crossings) {
        // The count test separates a car not yet seen from one that stands on lap 0; both would
        // read as 0 through the index operator. Car 1 therefore gets laps 0, 1, 2, 3 and 4 at
        // seconds 1, 61, 121, 181 and 241.
        const int lap = lapOf.count(crossing.car) == 0 ? 0 : lapOf[crossing.car] + 1;
        lapOf[crossing.car] = lap;
        leadLap = std::max(leadLap, lap);
        // Warmup holds until a flag's time is reached. The loop doesn't stop at the first match,
        // so the latest flag wins: at second 121 green is replaced by yellow, at 181 yellow by
        // green again.
        int colour = CLapRow::kWarmup;
        for (const FlagGiven& flag : kFlags)
            if (flag.second <= crossing.second)
                colour = flag.colour;
        laps.push_back(
            {crossing.car, id++, lap, At(crossing.second) - At(0), At(crossing.second), leadLap, colour});
    }
    return laps;
}

// The laps of the chart, each lap's crossings in the order they were made; lap 0 is the order
// in which the cars first crossed the line after the green flag.
std::map<int, std::vector<Lap>> ChartLaps(const std::vector<Crossing>& crossings = kCrossings) {
    // The map iterates in ascending lap order, which the tests use as the row order. Lap 1 holds
    // cars 2, 1, 3, while laps 3 and 4 hold two cars each, because car 3 stops at lap 2.
    std::map<int, std::vector<Lap>> chart;
    for (const Lap& lap : Laps(crossings))
        chart[lap.lap].push_back(lap);
    return chart;
}

std::string Number(int car) {
    return std::to_string(car);
}

TEST(RunHistoryViewsTest, TheCatalogueCreatesTheLapChartDebugFlagAndLeaderViews) {
    resultviewtest::ExpectCatalogued(
        {"lgView_DebugLap", "lgView_Lapchart", "lgView_FlagInfo", "lgView_LeaderInfo"}, Race(Cars()));
}

TEST(RunHistoryViewsTest, TheLapChartListsEachLapsCrossingsInOrder) {
    LapchartRace race(Race(Cars()));
    CLapchartView& view = race.Open();
    EXPECT_EQ(view.GetColumnCount(), 3);
    // A reference, so the rows checked after Load are those the client has decoded by then. The
    // five columns are an untitled one, the lap and one per position, numbered from 0.
    const ViewCopy& copy = race.Copy();
    EXPECT_EQ(copy.Keys(), (std::vector<std::string>{"", "lgHeader_Lap", "0", "1", "2"}));
    EXPECT_EQ(copy.columns[0].GetTitle(), CProgramContext::Translate("lgHeader_Competitors"));
    race.Load(Passings());

    const std::map<int, std::vector<Lap>> chart = ChartLaps();
    // The header names the cars of the first lap in crossing order.
    ASSERT_EQ(copy.rows.size(), chart.size() + 1);
    // The header takes row id 0 and pushes lap n to row id n + 1; five laps give six rows.
    const CViewRowRecord& header = copy.rows[0];
    EXPECT_EQ(header.rowId, 0u);
    EXPECT_EQ(header.cells[0].text, CProgramContext::Translate("lgHeader_Competitors"));
    EXPECT_EQ(header.cells[1].number, 0u);
    // Index 0 is a filler so that the car number can be used as the index.
    const std::vector<std::string> names = {"", "F1 One", "F2 Two", "F3 Three"};
    for (size_t position = 0; position < 3; ++position) {
        const int car = chart.begin()->second[position].car;
        EXPECT_EQ(header.cells[2 + position].text, names[car] + " (" + Number(car) + ")");
    }
    DWORD rowId = 1;
    for (const auto& [lap, crossings] : chart) {
        SCOPED_TRACE("lap " + std::to_string(lap));
        const CViewRowRecord* row = copy.Row(rowId++);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->cells[0].text, "");
        EXPECT_EQ(row->cells[1].number, static_cast<DWORD>(lap));
        // Positions beyond the lap's crossings are expected as empty text, as in the third
        // position on laps 3 and 4.
        for (size_t position = 0; position < 3; ++position)
            EXPECT_EQ(row->cells[2 + position].text,
                      position < crossings.size() ? Number(crossings[position].car) : "");
    }
}

TEST(RunHistoryViewsTest, TheSpecialLapChartCarriesIdsFlagsAndLapsBehind) {
    LapchartRace race(Race(Cars()));
    race.Open(CParameters("SpecialLapchart", 1));
    const ViewCopy& copy = race.Copy();
    // One lap column followed by three columns per position, ten for three cars.
    EXPECT_EQ(copy.Keys(), (std::vector<std::string>{"lgHeader_Lap", "Res1", "KS1", "LBL1", "Res2", "KS2",
                                                     "LBL2", "Res3", "KS3", "LBL3"}));
    race.Load(Passings());

    const std::map<int, std::vector<Lap>> chart = ChartLaps();
    ASSERT_EQ(copy.rows.size(), chart.size());
    // This form has no header row, so lap n is row id n, one less than in the plain chart.
    DWORD rowId = 0;
    bool lapped = false;
    for (const auto& [lap, crossings] : chart) {
        SCOPED_TRACE("lap " + std::to_string(lap));
        const CViewRowRecord* row = copy.Row(rowId++);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->cells[0].number, static_cast<DWORD>(lap));
        for (size_t position = 0; position < 3; ++position) {
            // Skips the lap cell and then three cells per position: position 2 starts at cell 7.
            const CViewCell* cells = &row->cells[1 + 3 * position];
            // An unused position is marked with all bits set in its first two cells, but with 0 in
            // the third, the same value a car on the lead lap has there. The first cell has to be
            // read to tell them apart.
            if (position >= crossings.size()) {
                EXPECT_EQ(cells[0].number, 0xFFFFFFFFu);
                EXPECT_EQ(cells[1].number, 0xFFFFFFFFu);
                EXPECT_EQ(cells[2].number, 0u);
                continue;
            }
            const Lap& crossing = crossings[position];
            EXPECT_EQ(cells[0].number, static_cast<DWORD>(crossing.car));
            EXPECT_EQ(CLapRow::FlagColour(cells[1].number), crossing.colour);
            EXPECT_EQ(cells[2].number, static_cast<DWORD>(crossing.leadLap - crossing.lap));
            // Guards the test itself: without a lapped car the third cell would be compared with 0
            // throughout and prove little. Car 3's crossing at second 182 supplies the 1.
            lapped = lapped || crossing.leadLap > crossing.lap;
        }
    }
    EXPECT_TRUE(lapped) << "the script laps a car";
}

TEST(RunHistoryViewsTest, ACarAddedLaterNeverMakesALapChartRowLongerThanItsColumns) {
    LapchartRace race(Race(Cars()));
    race.Open();
    race.Load(Passings());
    // The car is added after Open, when the columns for three positions have already been sent to
    // the client.
    race.ChangeCompetitors(DataMessage::kCompetitorsAdd, {Named(4, "A", "Four")});
    // Car 4 crosses fourth on lap 0 at second 4. On lap 1 its time of 64 falls between car 1 at 61
    // and car 3 at 65, so it takes the third position and pushes car 3 out.
    race.Live({racetest::Passing(50, 4, At(4)), racetest::Passing(51, 4, At(64))});
    race.Recompute();

    // The client decoded every row with the three positions it was given; the fourth car across
    // the line on laps 0 and 1 (the new car, then car 3) was left out and logged.
    const ViewCopy& copy = race.Copy();
    EXPECT_EQ(race.View().GetLeftOut(), 2);
    EXPECT_EQ(copy.columns.size(), 5u);
    // Row id 2 is lap 1, since the header is 0 and lap 0 is 1. Cell 4 is the third position.
    const CViewRowRecord* lap1 = copy.Row(2);
    ASSERT_NE(lap1, nullptr);
    EXPECT_EQ(lap1->cells[1].number, 1u);
    ASSERT_EQ(lap1->cells.size(), 5u);
    EXPECT_EQ(lap1->cells[4].text, "4");
    EXPECT_EQ(race.Copy().codes.back(), ViewMessage::kRowsAll);
    for (const CViewRowRecord& row : copy.rows)
        EXPECT_EQ(row.cells.size(), copy.columns.size());
}

TEST(RunHistoryViewsTest, OneLapOnlyGivesOneRowAndNoHeaderAndHiddenCarsStayOut) {
    std::vector<CModifyCompetitor> cars = Cars();
    cars[1].SetFlags(kCompetitorHidden);
    LapchartRace race(Race(cars));
    race.Open();
    // The hidden car is not counted as a position, leaving two.
    EXPECT_EQ(race.View().GetColumnCount(), 2);
    // Car 2 crosses between the others, so the expected 3 and 1 in neighbouring cells show that
    // its place is closed up and not left blank.
    race.Load(Passings({{3, 1}, {2, 2}, {1, 3}}));
    const ViewCopy& copy = race.Copy();
    ASSERT_EQ(copy.rows.size(), 1u);
    EXPECT_EQ(copy.rows[0].rowId, 0u);
    EXPECT_EQ(copy.rows[0].cells[1].number, 0u);
    EXPECT_EQ(copy.rows[0].cells[2].text, "3");
    EXPECT_EQ(copy.rows[0].cells[3].text, "1");

    // A passing after the build changes nothing until the next full computation.
    race.Copy().codes.clear();
    // This would be lap 1 for car 1. The recorded codes were cleared first, so an empty list means
    // that no message went out for it.
    race.Live({racetest::Passing(99, 1, At(61))});
    EXPECT_TRUE(race.Copy().codes.empty());
}

TEST(RunHistoryViewsTest, TheDebugViewListsEveryLapRowWithItsRawValues) {
    DebugLapRace race(Race(Cars()));
    // The open rows of the three cars share one row id, so the check needs the rows as they were
    // sent, in order and with repeats.
    race.KeepRaw();
    race.Open();
    EXPECT_EQ(race.View().GetColumns().size(), 9u);
    race.Load(Passings());
    ASSERT_EQ(race.rawRows.size(), 1u);
    const std::vector<CViewRowRecord>& rows = race.rawRows[0].rows;

    // Cars in race order, each with its crossings and then its open row without passing.
    const std::vector<Lap> laps = Laps();
    std::vector<DWORD> expected;
    // Race order is 1, 2, 3: cars 1 and 2 both have four laps, car 1 finishing at 241 and car 2 at
    // 245, and car 3 has two. Car 1's ids are 10, 14, 16, 19, 21 and then the open row.
    for (int car : {1, 2, 3}) {
        for (const Lap& lap : laps)
            if (lap.car == car)
                expected.push_back(lap.passingId);
        expected.push_back(0xFFFFFFFF);
    }
    std::vector<DWORD> ids;
    for (const CViewRowRecord& row : rows)
        ids.push_back(row.rowId);
    EXPECT_EQ(ids, expected);
    for (const Lap& lap : laps) {
        SCOPED_TRACE("passing " + std::to_string(lap.passingId));
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const CViewRowRecord& r) { return r.rowId == lap.passingId; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->cells[0].number, lap.passingId);
        EXPECT_EQ(row->cells[1].text, Number(lap.car));
        EXPECT_EQ(row->cells[2].GetInteger(), lap.lap);
        EXPECT_EQ(row->cells[3].GetInteger(), lap.leadLap);
        EXPECT_EQ(row->cells[4].time, lap.timeOfDay);
        EXPECT_EQ(row->cells[5].time, lap.elapsed);
        // The fixed prefix leaves room for one digit, so this holds only for car numbers below 10.
        EXPECT_EQ(row->cells[8].text, "0x0000000" + Number(lap.car));
    }
    // The fastest lap of each car carries flags 3, no other lap does.
    for (int car : {1, 2, 3}) {
        // Taking the minimum from this start works only while QRVTIME_NONE compares greater than a
        // real lap time. Lap 0 is skipped, as it is no full lap.
        QRVTIME best = QRVTIME_NONE;
        for (const CViewRowRecord& row : rows)
            if (row.cells[1].text == Number(car) && row.cells[2].GetInteger() > 0)
                best = std::min(best, static_cast<QRVTIME>(row.cells[7].time));
        for (const CViewRowRecord& row : rows) {
            if (row.cells[1].text == Number(car) && row.cells[2].GetInteger() > 0) {
                // Laps that tie with the best are all expected to carry 3. Car 1 crosses every 60
                // seconds, so this applies to its four full laps, while car 2 has a single best of
                // 57 seconds, from 122 to 179.
                EXPECT_EQ(row.cells[7].flags, row.cells[7].time == best ? 3 : 0) << row.rowId;
            }
        }
    }

    // The class orders have no list of the whole field: nothing is built.
    DebugLapRace byClass(Race(Cars()));
    byClass.KeepRaw();
    byClass.Open(CParameters("SortType", 2));
    byClass.Load(Passings());
    EXPECT_TRUE(byClass.rawRows.empty());
}

TEST(RunHistoryViewsTest, FlagPeriodsRunFromEachFlagToTheNext) {
    const std::string green = CProgramContext::Translate("lgLabel_Green_Flag");
    const std::string yellow = CProgramContext::Translate("lgLabel_Yellow_Flag");
    const std::string white = CProgramContext::Translate("lgLabel_White_Flag");
    struct Period {
        double from;
        double to;
        std::string name;
        int leadLap;
        int laps;
    };
    // The expected periods are written out by hand for kCrossings; a change to those crossings
    // means working out leadLap and laps again.
    struct Case {
        const char* name;
        std::vector<FlagGiven> flags;
        std::vector<Period> periods;
    };
    const std::vector<Case> cases = {
        // The leader's laps when each flag came: 0, 1, 2, 3, 3.
        {"the race",
         kFlags,
         {{0, 100, green, 0, 1}, {100, 150, yellow, 1, 1}, {150, 230, green, 2, 1}, {230, 240, white, 3, 0}}},
        {"a deleted yellow still ends the green before it",
         {{0, CLapRow::kGreen}, {100, CLapRow::kYellow, CLapRow::kColourFlag, true}, {150, CLapRow::kGreen}},
         {{0, 100, green, 0, 1}}},
        {"one flag: no period", {{0, CLapRow::kGreen}}, {}},
    };
    // Laps in a period are the leader's laps at its end minus those at its start. Yellow from 100
    // to 150 goes from 1 to 2 and counts 1; white from 230 to 240 stays at 3 and counts 0, as lap
    // 4 is only completed at 241. The last flag opens no period, having no later flag to end it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlagRace race(Race(Cars()));
        race.Open();
        race.Load(Passings(kCrossings, c.flags));
        const ViewCopy& copy = race.Copy();
        // Checked even where no period is expected: an empty flag table is still sent, unlike the
        // leader view of a run without passings.
        EXPECT_EQ(copy.codes.back(), ViewMessage::kRowsAll);
        ASSERT_EQ(copy.rows.size(), c.periods.size());
        for (size_t i = 0; i < c.periods.size(); ++i) {
            const Period& period = c.periods[i];
            const CViewRowRecord& row = copy.rows[i];
            EXPECT_EQ(row.rowId, i);
            EXPECT_EQ(copy.Cell(i, "lgHeader_Begin").time, At(period.from));
            EXPECT_EQ(copy.Cell(i, "lgHeader_End").time, At(period.to));
            EXPECT_EQ(copy.Cell(i, "lgHeader_TotalTm").time, At(period.to) - At(period.from));
            EXPECT_EQ(copy.Cell(i, "lgHeader_Flag").text, period.name);
            EXPECT_EQ(copy.Cell(i, "lgHeader_LeadLap").number, static_cast<DWORD>(period.leadLap));
            EXPECT_EQ(copy.Cell(i, "lgHeader_TotalLaps").number, static_cast<DWORD>(period.laps));
        }
    }
}

TEST(RunHistoryViewsTest, FlagsAreNamedByKindThenByColour) {
    // Packs colour and kind into one flag word with the shifts of CLapRow, so a case can combine
    // them freely.
    auto word = [](int colour, int kind) {
        return static_cast<DWORD>((colour << CLapRow::kColourShift) | (kind << CLapRow::kKindShift));
    };
    struct Case {
        DWORD flags;
        const char* key;
    };
    const std::vector<Case> cases = {
        {word(CLapRow::kGreen, CLapRow::kColourFlag), "lgLabel_Green_Flag"},
        {word(CLapRow::kRed, CLapRow::kColourFlag), "lgLabel_Red_Flag"},
        {word(CLapRow::kYellowNotCounting, 0), "lgLabel_YellowNC_Flag"},
        {word(CLapRow::kWarmup, 0), "lgLabel_Warmup_Flag"},
        {word(5, 0), "lgText_Unknown"},
        {word(CLapRow::kGreen, CLapRow::kWhite), "lgLabel_White_Flag"},
        {word(CLapRow::kYellow, CLapRow::kFinish), "lgLabel_Finish_Flag"},
        {word(CLapRow::kGreen, CLapRow::kExtra), "lgLabel_Extra_Flag"},
        {word(CLapRow::kYellow, 4), "lgLabel_Yellow_Flag"},
    };
    // White, finish and extra override the colour, so yellow with finish is named finish. Kind 4
    // has no name of its own and falls back to the colour, and colour 5 without a special kind
    // comes out as unknown.
    for (const Case& c : cases)
        EXPECT_EQ(CFlagInfoViewRow::FlagName(c.flags), CProgramContext::Translate(c.key)) << c.key;
}

// The changes of leader the script makes: after every crossing the car with the most laps and
// the least race time leads.
struct Leadership {
    int car;
    int laps;
    QRVTIME elapsed;
    QRVTIME timeOfDay;
};

// Keeps the latest crossing per car and picks the leader afresh after each one, recording only a
// change of car. The script gives five entries: car 1 at second 1, car 2 at 60, car 1 at 121, car
// 2 at 179 and car 1 at 241.
std::vector<Leadership> LeaderChanges() {
    std::map<int, Lap> latest;
    std::vector<Leadership> changes;
    for (const Lap& lap : Laps()) {
        latest[lap.car] = lap;
        const Lap* leader = nullptr;
        // On equal laps the smaller race time wins: at second 61 car 1 draws level on lap 1, but
        // car 2 got there at 60 and keeps the lead.
        for (const auto& [car, held] : latest)
            if (leader == nullptr || held.lap > leader->lap ||
                (held.lap == leader->lap && held.elapsed < leader->elapsed))
                leader = &held;
        if (changes.empty() || changes.back().car != leader->car)
            changes.push_back({leader->car, leader->lap, leader->elapsed, leader->timeOfDay});
    }
    return changes;
}

TEST(RunHistoryViewsTest, EachPeriodOfLeadershipIsARowUpToTheNextChange) {
    LeaderRace race(Race(Cars()));
    race.Open();
    race.Load(Passings());
    const std::vector<Leadership> changes = LeaderChanges();
    ASSERT_GE(changes.size(), 4u) << "the script changes the lead";
    const std::vector<Lap> laps = Laps();
    const ViewCopy& copy = race.Copy();
    ASSERT_EQ(copy.rows.size(), changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE("period " + std::to_string(i));
        const Leadership& from = changes[i];
        Leadership to = {};
        // A period ends with the values of the next leader at the moment of taking over. Row 0
        // runs from car 1's lap 0 at second 1 to car 2's lap 1 at second 60: 1 lap and 59 seconds.
        if (i + 1 < changes.size()) {
            to = changes[i + 1];
        } else {
            // The last leader has no successor, so its own latest crossing closes the period; the
            // loop runs on to the final match. Here that is car 1 at 241, the very crossing that
            // gave it the lead, so the row has 0 laps and no duration.
            for (const Lap& lap : laps)
                if (lap.car == from.car)
                    to = {from.car, lap.lap, lap.elapsed, lap.timeOfDay};
        }
        EXPECT_EQ(copy.rows[i].rowId, i);
        EXPECT_EQ(copy.Cell(i, "lgHeader_No").text, Number(from.car));
        EXPECT_EQ(copy.Cell(i, "lgHeader_FromLap").GetInteger(), from.laps);
        EXPECT_EQ(copy.Cell(i, "lgHeader_FromTime").time, from.elapsed);
        EXPECT_EQ(copy.Cell(i, "lgHeader_Begin").time, from.timeOfDay);
        EXPECT_EQ(copy.Cell(i, "lgHeader_ToLap").GetInteger(), to.laps);
        // In this view TotalTm is the race time at the end of the period, and the duration is in
        // TotalTime. In the flag view TotalTm is the duration.
        EXPECT_EQ(copy.Cell(i, "lgHeader_TotalTm").time, to.elapsed);
        EXPECT_EQ(copy.Cell(i, "lgHeader_End").time, to.timeOfDay);
        EXPECT_EQ(copy.Cell(i, "lgHeader_TotalLaps").GetInteger(), to.laps - from.laps);
        EXPECT_EQ(copy.Cell(i, "lgHeader_TotalTime").time, to.timeOfDay - from.timeOfDay);
    }

    // A run without passings has had no leader: its view sends nothing at all.
    LeaderRace empty(Race(Cars()));
    empty.Open();
    // Neither flags nor crossings are loaded, so the attach message from opening the view has to
    // remain the only one.
    empty.Load({});
    EXPECT_EQ(empty.Copy().codes, (std::vector<WORD>{ViewMessage::kViewAttach}));
}

}  // namespace run_history_views_test

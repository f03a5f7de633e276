// The result view on a real result table: a client decodes the structure and the rows the way
// every client must, follows a race live and ends with the rows a fresh view of a replay of the
// same passings shows; hidden competitors, markers, classes and the classification's groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "datamodel/ViewWire.h"
#include "server/results/ResultRow.h"
#include "server/results/ViewGenerator.h"
#include "server/results/tests/RaceHarness.h"
#include "server/results/tests/ViewTestSupport.h"
#include "server/views/ResultView.h"
#include "server/views/ResultViews.h"
#include "server/views/tests/ViewedRace.h"

namespace result_view_test {

using racetest::Flag;
using resultviewtest::AddLaps;
using resultviewtest::At;
using resultviewtest::Describe;
using resultviewtest::kClientComputer;
using resultviewtest::kClientProcess;
using resultviewtest::kConsole;
using resultviewtest::kRunID;
using resultviewtest::Named;
using resultviewtest::Race;
using resultviewtest::RaceHarness;
using resultviewtest::ViewClients;
using resultviewtest::ViewCopy;
using ViewedRace = resultviewtest::TViewedRace<CResultView>;

DWORD Number(const ViewCopy& copy, DWORD row, const char* key) {
    return copy.Cell(row, key).number;
}

// Three competitors in two classes, four laps of about a minute each after the green flag.
std::vector<CModifyPassing> ThreeCarRace() {
    std::vector<CModifyPassing> passings{Flag(1, At(0), CLapRow::kGreen)};
    DWORD id = 10;
    AddLaps(passings, id, 1, {1, 61, 121, 181, 240});
    AddLaps(passings, id, 2, {1.5, 60.5, 119, 178.5, 241});
    AddLaps(passings, id, 3, {2, 65, 130});
    return passings;
}

std::vector<CModifyCompetitor> ThreeCars() {
    return {Named(1, "A", "One"), Named(2, "B", "Two"), Named(3, "A", "Three")};
}

const std::vector<std::string> kBaseKeys = {
    "lgHeader_Pos",        "lgHeader_PosInClass",       "lgHeader_Marker",        "lgHeader_No",
    "lgHeader_First_Name", "lgHeader_Last_Name",        "lgHeader_Name",          "lgHeader_Class",
    "lgHeader_Points",     "lgHeader_Comment",          "lgHeader_Start_Pos",     "lgHeader_IsHidden",
    "lgHeader_Status",     "lgHeader_MinimumLaptime",   "lgHeader_Car_RegNumber", "lgHeader_Driver_RegNumber",
    "lgHeader_Frequency",  "lgHeader_Car_Transponders", "lgHeader_BestTm",        "lgHeader_BestSpd",
    "lgHeader_In_Lap",     "lgHeader_2nd_Best",         "lgHeader_2nd_Spd",       "lgHeader_2nd_Lap",
    "lgHeader_AvgTm",      "lgHeader_LastTm",           "lgHeader_LastSpd",       "lgHeader_Laps",
    "lgHeader_TotalTm",    "lgHeader_AvgSpeed",         "lgHeader_Diff",          "lgHeader_Gap",
    "lgHeader_TimeOfDay",  "lgHeader_RMFlags",          "lgHeader_NoPitsStops",   "lgHeader_LastPitLap",
    "lgHeader_SincePit"};

TEST(ResultViewTest, TheCatalogueCreatesTheResultViewsOnceRegistered) {
    EXPECT_FALSE(CViewGenerator::RegisterCreator("lgView_NoSuchView", nullptr));
    resultviewtest::ExpectCatalogued({"lgView_Results", "lgView_RunInfo"}, Race(ThreeCars()));
}

TEST(ResultViewTest, ColumnsFollowTheParametersAndEveryRowCarriesOneCellPerColumn) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> parameters;
        std::vector<std::string> extra;
    };
    const std::vector<Case> cases = {
        {"plain", {}, {}},
        {"switched off", {{"ExtraColumns", 0}, {"DriverIDColumns", 0}}, {}},
        {"extra",
         {{"ExtraColumns", 1}},
         {"lgHeader_HasPassings", "lgHeader_HasManuals", "lgHeader_HasPenalties"}},
        {"drivers", {{"DriverIDColumns", 1}}, {"lgHeader_Team", "lgHeader_Drivers"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewedRace race(Race(ThreeCars()));
        CParameters parameters;
        for (const auto& [name, value] : c.parameters)
            parameters.Add(name, value);
        race.Open(parameters);
        std::vector<std::string> keys = kBaseKeys;
        keys.insert(keys.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(race.Copy().Keys(), keys);
        // The decoder checks that no byte is left over after the last cell of the last row.
        race.Load(ThreeCarRace());
        EXPECT_EQ(race.Copy().rows.size(), 3u);
    }
}

TEST(ResultViewTest, AClientFollowsTheRaceLiveAndEndsWhereAReplayBegins) {
    ViewedRace live(Race(ThreeCars()));
    live.Open();
    // The run is loading: the structure came, no rows yet; a second client of the same view
    // waits the same way.
    EXPECT_EQ(live.Copy().codes, (std::vector<WORD>{ViewMessage::kViewAttach}));
    live.Connect(2);
    EXPECT_EQ(live.Copy(2).codes, (std::vector<WORD>{ViewMessage::kViewAttach}));
    live.Load({});
    ASSERT_EQ(live.Copy().rows.size(), 3u);
    EXPECT_EQ(live.Copy(2).rows.size(), 3u);
    // Once loaded, a third client gets every row at once.
    live.Connect(3);
    EXPECT_EQ(live.Copy(3).codes, (std::vector<WORD>{ViewMessage::kViewAttach, ViewMessage::kRowsAll}));
    EXPECT_EQ(live.Copy(3).rows.size(), 3u);
    live.Live(ThreeCarRace());
    // Only changes went out after the first all-rows message.
    const std::vector<WORD>& codes = live.Copy().codes;
    EXPECT_EQ(std::count(codes.begin(), codes.end(), ViewMessage::kRowsAll), 1);
    EXPECT_GT(std::count(codes.begin(), codes.end(), ViewMessage::kRowsModify), 5);

    ViewedRace replay(Race(ThreeCars()));
    replay.Open();
    replay.Load(ThreeCarRace());
    // The markers tell what changed lately, which a replay forgets.
    EXPECT_EQ(Describe(live.Copy(), {"lgHeader_Marker"}), Describe(replay.Copy(), {"lgHeader_Marker"}));

    const ViewCopy& copy = replay.Copy();
    EXPECT_EQ(Number(copy, 1, "lgHeader_Pos"), 1u);
    EXPECT_EQ(Number(copy, 2, "lgHeader_Pos"), 2u);
    EXPECT_EQ(Number(copy, 3, "lgHeader_Pos"), 3u);
    EXPECT_EQ(Number(copy, 3, "lgHeader_PosInClass"), 2u);
    EXPECT_EQ(copy.Cell(1, "lgHeader_Laps").GetInteger(), 4);
    EXPECT_EQ(copy.Cell(1, "lgHeader_Last_Name").text, "One");
    EXPECT_EQ(copy.Cell(1, "lgHeader_Class").text, "A");
    // Four laps of 1000 m in 240 s from the green flag.
    EXPECT_NEAR(copy.Cell(1, "lgHeader_AvgSpeed").real, 4 * 1000.0 / (240.0 / 3600.0), 1e-6);
    EXPECT_EQ(copy.Cell(1, "lgHeader_TimeOfDay").time, At(240));
    EXPECT_EQ(copy.Cell(3, "lgHeader_SincePit").GetInteger(), 2);
    // The second one's gap to the first, a time.
    EXPECT_EQ(copy.Cell(2, "lgHeader_Diff").time, copy.Cell(2, "lgHeader_Gap").time);
    // Everybody is classified when the run has no rule.
    for (const CViewRowRecord& row : copy.rows)
        EXPECT_EQ(row.groupId, 1u);
    EXPECT_EQ(Describe(live.Copy(2)), Describe(live.Copy()));
    EXPECT_EQ(Describe(live.Copy(3)), Describe(live.Copy()));
}

TEST(ResultViewTest, CompetitorsHiddenShownAddedAndRemovedComeAndGoAsRows) {
    ViewedRace race(Race(ThreeCars()));
    race.Open();
    race.Load(ThreeCarRace());
    auto codes = [&race] {
        std::vector<WORD> codes = race.Copy().codes;
        race.Copy().codes.clear();
        return codes;
    };
    codes();

    // Hidden: the row leaves with a removed-rows message.
    race.ChangeCompetitors(DataMessage::kCompetitorsModify, {Named(2, "B", "Two", 0, kCompetitorHidden)});
    const std::vector<WORD> hidden = codes();
    EXPECT_NE(std::find(hidden.begin(), hidden.end(), ViewMessage::kRowsRemove), hidden.end());
    EXPECT_EQ(std::find(hidden.begin(), hidden.end(), ViewMessage::kRowsAdd), hidden.end());
    EXPECT_EQ(race.Copy().Row(2), nullptr);
    EXPECT_EQ(race.Copy().rows.size(), 2u);

    // Shown again: it comes back as an added row, in its place.
    race.ChangeCompetitors(DataMessage::kCompetitorsModify, {Named(2, "B", "Two")});
    const std::vector<WORD> shown = codes();
    EXPECT_NE(std::find(shown.begin(), shown.end(), ViewMessage::kRowsAdd), shown.end());
    ASSERT_NE(race.Copy().Row(2), nullptr);
    EXPECT_EQ(Number(race.Copy(), 2, "lgHeader_Pos"), 2u);

    // A new competitor is an added row; a removed one a removed row; the others move up.
    race.ChangeCompetitors(DataMessage::kCompetitorsAdd, {Named(4, "B", "Four")});
    ASSERT_NE(race.Copy().Row(4), nullptr);
    EXPECT_EQ(Number(race.Copy(), 4, "lgHeader_Pos"), 4u);
    race.ChangeCompetitors(DataMessage::kCompetitorsRemove, {Named(1, "A", "One")});
    EXPECT_EQ(race.Copy().Row(1), nullptr);
    EXPECT_EQ(Number(race.Copy(), 2, "lgHeader_Pos"), 1u);
    EXPECT_EQ(Number(race.Copy(), 3, "lgHeader_Pos"), 2u);

    // After all that, the client holds what a fresh client of the same view gets.
    race.Connect(2);
    EXPECT_EQ(Describe(race.Copy(2)), Describe(race.Copy()));
}

TEST(ResultViewTest, ARemovedAndAnAddedCompetitorLeaveNoGapInThePositionsBeforeTheReplay) {
    std::vector<CModifyCompetitor> cars = ThreeCars();
    cars.push_back(Named(4, "B", "Four"));
    ViewedRace race(Race(cars));
    race.Open();
    std::vector<CModifyPassing> passings = ThreeCarRace();
    DWORD id = 100;
    AddLaps(passings, id, 4, {3, 70});
    race.Load(passings);
    auto positions = [&race](const char* key) {
        std::vector<std::pair<DWORD, DWORD>> byCar;
        for (DWORD car : race.Copy().RowIds())
            byCar.emplace_back(car, Number(race.Copy(), car, key));
        std::sort(byCar.begin(), byCar.end());
        return byCar;
    };
    using Positions = std::vector<std::pair<DWORD, DWORD>>;
    ASSERT_EQ(positions("lgHeader_Pos"), (Positions{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));

    // No timer tick: the clients must not wait for the replay to see the field close up.
    race.ChangeCompetitors(DataMessage::kCompetitorsRemove, {Named(2, "B", "Two")}, 0);
    EXPECT_EQ(positions("lgHeader_Pos"), (Positions{{1, 1}, {3, 2}, {4, 3}}));
    EXPECT_EQ(positions("lgHeader_PosInClass"), (Positions{{1, 1}, {3, 2}, {4, 1}}));
    race.ChangeCompetitors(DataMessage::kCompetitorsAdd, {Named(5, "A", "Five")}, 0);
    const Positions before = positions("lgHeader_Pos");
    EXPECT_EQ(before, (Positions{{1, 1}, {3, 2}, {4, 3}, {5, 4}}));
    EXPECT_EQ(positions("lgHeader_PosInClass"), (Positions{{1, 1}, {3, 2}, {4, 1}, {5, 3}}));

    // The replay changes no position, and the client ends where a fresh one begins.
    for (int tick = 0; tick < CResultTable::kRecalculateTicks; ++tick)
        race.Harness().Table().OnTimer();
    race.Deliver();
    EXPECT_EQ(positions("lgHeader_Pos"), before);
    race.Connect(2);
    EXPECT_EQ(Describe(race.Copy(2)), Describe(race.Copy()));
}

// The lines of `live` that `fresh` does not have and the other way round.
std::string Differences(const std::vector<std::string>& live, const std::vector<std::string>& fresh) {
    std::string text;
    for (const std::string& line : live)
        if (std::find(fresh.begin(), fresh.end(), line) == fresh.end())
            text += "live:  " + line + "\n";
    for (const std::string& line : fresh)
        if (std::find(live.begin(), live.end(), line) == live.end())
            text += "fresh: " + line + "\n";
    // Rows of equal positions (a class order) are in no defined order: only what they hold counts.
    if (text.empty() && live.size() != fresh.size())
        text = "a row twice";
    return text;
}

// Every row's id, position (its sort position and its position cell) and group.
std::vector<std::string> Positions(const ViewCopy& copy) {
    std::vector<std::string> lines;
    for (const CViewRowRecord& row : copy.rows)
        lines.push_back(std::to_string(row.rowId) + " m" + std::to_string(row.mark) + " pos" +
                        std::to_string(Number(copy, row.rowId, "lgHeader_Pos")) + " g" +
                        std::to_string(row.groupId));
    return lines;
}

// A field large enough to pass each other all the time, live with and without a timer tick after
// each passing, with competitors added and removed: after every tick the client of the live view
// holds exactly what a view opened afresh on the table shows, for every order and every rule. A
// live view refills only the rows a passing changed or moved; a row it forgets, a group it leaves
// stale or a class group gone wrong shows here; positions and groups are compared after every
// passing.
TEST(ResultViewTest, ALiveClientHoldsWhatAFreshViewShowsAfterEveryTickOfARandomRace) {
    struct Case {
        const char* name;
        BYTE runType;
        int sortType;
        std::vector<std::pair<std::string, std::string>> rule;
    };
    const std::vector<Case> cases = {
        {"race, no rule", kRunTypeRace, 0, {}},
        {"race, laps", kRunTypeRace, 0, {{"type", "laps"}, {"percentage", "75"}}},
        {"race, position", kRunTypeRace, 0, {{"type", "position"}, {"maxpos", "12"}}},
        {"race by class", kRunTypeRace, 2, {}},
        {"qualifying, best lap", kRunTypeQualifying, 1, {{"type", "bestlaptime"}, {"percentage", "101"}}},
        {"qualifying, top 3",
         kRunTypeQualifying,
         1,
         {{"type", "bestlaptime_topx"}, {"percentage", "101"}, {"topx", "3"}}},
        {"qualifying by class", kRunTypeQualifying, 3, {}},
    };
    constexpr int kCars = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(11);
        std::vector<CModifyCompetitor> cars;
        for (int car = 1; car <= kCars; ++car) {
            // A few do not start and a few are placed at the bottom; the grid is out of number order.
            const BYTE status = car % 11 == 0 ? kCompetitorDns : (car % 13 == 0 ? kCompetitorDnfYes : 0);
            CModifyCompetitor competitor =
                Named(static_cast<DWORD>(car), std::string(1, static_cast<char>('A' + car % 3)),
                      "Car" + std::to_string(car), status);
            competitor.SetStartPosition(static_cast<WORD>((car * 7) % kCars + 1));
            cars.push_back(competitor);
        }
        ViewedRace race(Race(cars, c.runType));
        race.SetRunParameters(c.rule);
        CParameters parameters;
        parameters.Add("SortType", c.sortType);
        race.Open(parameters);
        race.Load({Flag(1, At(0), CLapRow::kGreen)});

        std::vector<CModifyPassing> passings;
        std::uniform_real_distribution<double> lap(55.0, 65.0);
        DWORD id = 10;
        for (int car = 1; car <= kCars; ++car) {
            if (car % 11 == 0)
                continue;
            // Some are slower and some stop early: the leader laps them (their markers move).
            const double pace = car % 5 == 0 ? 1.5 : 1.0;
            const int laps = car % 7 == 0 ? 2 : 7;
            double at = 0.5 + 0.1 * car;
            for (int lapsDone = 0; lapsDone < laps; ++lapsDone, at += pace * lap(random))
                passings.push_back(racetest::Passing(id++, car, At(at)));
        }
        passings = racetest::InIntakeOrder(passings);
        std::bernoulli_distribution tick(0.3);
        for (size_t i = 0; i < passings.size(); ++i) {
            race.Harness().DeliverPassings({passings[i]}, DataMessage::kPassingsAdd);
            if (tick(random))
                race.Harness().Table().OnTimer();
            race.Deliver();
            // Gaps may wait for the timer; positions and the classification never do.
            ASSERT_EQ(Differences(Positions(race.Copy()), Positions(race.FreshCopy(parameters))), "")
                << "positions after passing " << i;
            if (i == passings.size() / 3)
                race.ChangeCompetitors(DataMessage::kCompetitorsAdd, {Named(kCars + 1, "B", "Late")});
            if (i == passings.size() / 2)
                race.ChangeCompetitors(DataMessage::kCompetitorsRemove, {cars[4]});
            if (i % 20 != 0 && i + 1 != passings.size())
                continue;
            race.Harness().Table().OnTimer();
            race.Deliver();
            SCOPED_TRACE("after passing " + std::to_string(i));
            const ViewCopy fresh = race.FreshCopy(parameters);
            ASSERT_EQ(Differences(Describe(race.Copy()), Describe(fresh)), "");
            ASSERT_EQ(race.Copy().groups, fresh.groups);
        }
    }
}

// A field larger than one rows message holds: its second lap crosses the line in the reverse of
// the first lap's order, so each crossing and each tick changes hundreds of rows. The client gets
// them in messages of at most CBaseView::kRowsPerMessage rows (so its window thread turns between
// them), and after every part has arrived it holds what a fresh view shows.
TEST(ResultViewTest, ALargeFieldsChangesReachTheClientInBoundedMessagesAndWhole) {
    constexpr int kCars = static_cast<int>(CBaseView::kRowsPerMessage) + 50;
    std::vector<CModifyCompetitor> cars;
    for (int car = 1; car <= kCars; ++car)
        cars.push_back(Named(static_cast<DWORD>(car), "A", "Car" + std::to_string(car)));
    ViewedRace race(Race(cars));
    race.Open();
    race.Load({Flag(1, At(0), CLapRow::kGreen)});
    std::vector<CModifyPassing> passings;
    DWORD id = 10;
    for (int car = 1; car <= kCars; ++car)
        AddLaps(passings, id, car, {0.01 * car, 60.0 + 0.01 * (kCars - car)});
    race.Copy().rowCounts.clear();
    race.Copy().codes.clear();
    race.Live(passings);
    const ViewCopy& copy = race.Copy();
    size_t full = 0;
    for (size_t i = 0; i < copy.rowCounts.size(); ++i) {
        ASSERT_NE(copy.codes[i], ViewMessage::kRowsAll);
        ASSERT_LE(copy.rowCounts[i], CBaseView::kRowsPerMessage) << "message " << i;
        full += copy.rowCounts[i] == CBaseView::kRowsPerMessage ? 1 : 0;
    }
    EXPECT_GT(full, 0u) << "no change was large enough to be parted";
    const ViewCopy fresh = race.FreshCopy();
    EXPECT_EQ(Differences(Describe(copy), Describe(fresh)), "");
    EXPECT_EQ(Differences(Positions(copy), Positions(fresh)), "");
}

TEST(ResultViewTest, SortTypeDefaultsByRunTypeAndUnknownValuesGiveTheRaceOrder) {
    struct Case {
        const char* name;
        BYTE runType;
        INT64 sortType;  // QRVTIME_NONE: absent
        int expected;
    };
    const std::vector<Case> cases = {
        {"practice", kRunTypePractice, QRVTIME_NONE, 1},
        {"qualifying", kRunTypeQualifying, QRVTIME_NONE, 1},
        {"race", kRunTypeRace, QRVTIME_NONE, 0},
        {"type 3", 3, QRVTIME_NONE, 0},
        {"asked", kRunTypeRace, 3, 3},
        {"out of range", kRunTypeRace, 7, 0},
        {"negative", kRunTypePractice, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewedRace race(Race(ThreeCars(), c.runType));
        CParameters parameters;
        if (c.sortType != QRVTIME_NONE)
            parameters.Add("SortType", c.sortType);
        race.Open(parameters);
        EXPECT_EQ(race.View().GetSortType(), c.expected);
        EXPECT_EQ(race.View().GetSortOnClass(), c.expected >= 2 ? 1 : 0);
    }
}

TEST(ResultViewTest, ShowHiddenChoosesWhichCompetitorsTheViewLists) {
    const auto cars = std::vector<CModifyCompetitor>{
        Named(1, "A", "One"), Named(2, "A", "Two", 0, kCompetitorHidden), Named(3, "A", "Three")};
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> parameters;
        std::vector<DWORD> rows;
    };
    const std::vector<Case> cases = {
        {"absent", {}, {1, 3}},
        {"zero", {{"ShowHidden", "0"}}, {1, 3}},
        {"set", {{"ShowHidden", "1"}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewedRace race(Race(cars));
        CParameters parameters;
        for (const auto& [name, value] : c.parameters)
            parameters.Add(name, std::string(value));
        race.Open(parameters);
        race.Load(ThreeCarRace());
        std::vector<DWORD> ids = race.Copy().RowIds();
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.rows);
    }
}

TEST(ResultViewTest, MarkersShowTheStatusAndTheTrailingBottomRowsAreNotClassified) {
    ViewedRace race(Race({Named(1, "A", "One"), Named(2, "A", "Two", kCompetitorDns),
                          Named(3, "A", "Three", kCompetitorDqNo), Named(4, "A", "Four", kCompetitorDnfNo)}));
    race.Open();
    race.Load(ThreeCarRace());
    const ViewCopy& copy = race.Copy();
    EXPECT_EQ(Number(copy, 2, "lgHeader_Marker"), 8u);
    EXPECT_EQ(Number(copy, 3, "lgHeader_Marker"), 10u);
    EXPECT_EQ(Number(copy, 4, "lgHeader_Marker"), 9u);
    // Did not start goes to the bottom and is the last row: not classified.
    EXPECT_EQ(copy.Row(2)->groupId, 0u);
    EXPECT_EQ(copy.Row(1)->groupId, 1u);
    EXPECT_EQ(copy.groups,
              (std::map<DWORD, std::string>{{0, CProgramContext::Translate("lgLabel_NotClassified")}}));
    // Without passings there is no total time, and so no average speed.
    EXPECT_EQ(copy.Cell(4, "lgHeader_AvgSpeed").real, 0.0);
}

TEST(ResultViewTest, TheRunsRuleSplitsTheRowsAndNamesGroupZero) {
    ViewedRace race(Race(ThreeCars()));
    race.SetRunParameters({{"type", "laps"}, {"percentage", "75"}});
    race.Open();
    race.Load(ThreeCarRace());
    // The leader has 4 laps; at least 75 % of them rounded up is 3: the third car has 2.
    const ViewCopy& copy = race.Copy();
    EXPECT_EQ(copy.Row(1)->groupId, 1u);
    EXPECT_EQ(copy.Row(2)->groupId, 1u);
    EXPECT_EQ(copy.Row(3)->groupId, 0u);
    EXPECT_EQ(
        copy.groups,
        (std::map<DWORD, std::string>{{0, CProgramContext::Translate("lgLabel_NotClassified") + " (75% = 3 " +
                                              CProgramContext::Translate("lgHeader_Laps") + ")"}}));
}

TEST(ResultViewTest, SortedByClassEveryRowLandsInItsClassesGroup) {
    ViewedRace race(Race(ThreeCars()));
    CParameters parameters;
    parameters.Add("SortType", 2);
    race.Open(parameters);
    race.Load(ThreeCarRace());
    const ViewCopy& copy = race.Copy();
    EXPECT_EQ(copy.Row(1)->groupId, 3u);
    EXPECT_EQ(copy.Row(3)->groupId, 3u);
    EXPECT_EQ(copy.Row(2)->groupId, 5u);
    EXPECT_EQ(copy.groups, (std::map<DWORD, std::string>{{2, ""}, {3, "A"}, {4, ""}, {5, "B"}}));
    // Positions within the class.
    EXPECT_EQ(copy.Row(3)->mark, 2u);
    EXPECT_EQ(copy.Row(2)->mark, 1u);
}

TEST(ResultViewTest, AViewOfNoRunStaysEmptyAndTheLastViewLeavingStopsTheTable) {
    ViewedRace race(Race(ThreeCars()));
    race.Harness().watcher.DetachAll();
    race.Open({}, 1, 0x40000099);
    EXPECT_TRUE(race.Copy().columns.empty());
    EXPECT_TRUE(race.Copy().rows.empty());
    EXPECT_EQ(race.Harness().Table().GetResultRows().size(), 0u);

    race.Open();
    EXPECT_EQ(race.Harness().Table().GetLoadingFlag(), 1);
    race.CloseView();
    EXPECT_EQ(race.Harness().Table().GetLoadingFlag(), 0);
    EXPECT_EQ(static_cast<CResultsSubject&>(race.Harness().Table()).GetObserverCount(), 0);
}

TEST(ResultViewTest, ATableGoneBeforeTheViewLeavesItEmptyForItsClients) {
    ViewedRace race(Race(ThreeCars()));
    race.Open();
    race.Load(ThreeCarRace());
    race.Copy().codes.clear();
    race.DropHarness();
    race.Deliver();
    EXPECT_EQ(race.View().GetRun(), nullptr);
    EXPECT_EQ(race.View().GetRowCount(), 0);
    EXPECT_EQ(race.Copy().codes, (std::vector<WORD>{ViewMessage::kRowsAll}));
    EXPECT_TRUE(race.Copy().rows.empty());
}

}  // namespace result_view_test

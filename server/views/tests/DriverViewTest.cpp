// The driver views on a real result table: cars shared by drivers race, a client decodes the
// views, and every driver's figures are compared with those worked out from the script alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "server/results/ViewGenerator.h"
#include "server/views/DriverView.h"
#include "server/views/ResultViews.h"
#include "server/views/tests/DriverRace.h"

namespace driver_view_test {

using driverrace::FiguresOf;
using driverrace::kSlot1;
using driverrace::kSlot2;
using driverrace::SpeedOf;
using driverrace::Tx;
using resultviewtest::Race;
using resultviewtest::ViewCopy;
using DriverRace = resultviewtest::TViewedRace<CDriverView>;
using DriverResultRace = resultviewtest::TViewedRace<CDriverResultView>;

const std::vector<std::string> kCompetitorKeys = {"lgHeader_No",
                                                  "lgHeader_First_Name",
                                                  "lgHeader_Last_Name",
                                                  "lgHeader_Name",
                                                  "lgHeader_Class",
                                                  "lgHeader_Points",
                                                  "lgHeader_Comment",
                                                  "lgHeader_Start_Pos",
                                                  "lgHeader_IsHidden",
                                                  "lgHeader_Status",
                                                  "lgHeader_MinimumLaptime",
                                                  "lgHeader_Car_RegNumber",
                                                  "lgHeader_Driver_RegNumber",
                                                  "lgHeader_Frequency",
                                                  "lgHeader_Car_Transponders"};
const std::vector<std::string> kDriverKeys = {"lgHeader_BestTm",   "lgHeader_BestSpd", "lgHeader_In_Lap",
                                              "lgHeader_2nd_Best", "lgHeader_2nd_Spd", "lgHeader_2nd_Lap",
                                              "lgHeader_Laps",     "lgHeader_TotalTm"};

struct Driver {
    DWORD rowId;
    DWORD transponder;
    std::string name;
};

// The rows in the order the view made them: named drivers first (car by car in race order),
// then the transponders that drove without a name.
const std::vector<Driver> kDrivers = {
    {1, Tx(1), "Anna"},         {2, Tx(1, kSlot1), "Ben"},      {3, Tx(2), "Carl"},
    {4, Tx(2, kSlot2), "Dora"}, {5, Tx(2, kSlot1), "F2 Bravo"}, {6, Tx(3), "F3 Charlie"},
};

// The driver's cells against his figures from the script.
void ExpectFigures(const ViewCopy& copy, const Driver& driver) {
    SCOPED_TRACE(driver.name);
    const driverrace::DriverFigures figures = FiguresOf(driver.transponder);
    EXPECT_EQ(copy.Cell(driver.rowId, "lgHeader_Name").text, driver.name);
    EXPECT_EQ(copy.Cell(driver.rowId, "lgHeader_BestTm").time, figures.best);
    EXPECT_DOUBLE_EQ(copy.Cell(driver.rowId, "lgHeader_BestSpd").real, SpeedOf(figures.best));
    EXPECT_EQ(copy.Cell(driver.rowId, "lgHeader_In_Lap").GetInteger(), figures.bestLap);
    EXPECT_EQ(copy.Cell(driver.rowId, "lgHeader_2nd_Best").time, figures.second);
    EXPECT_DOUBLE_EQ(copy.Cell(driver.rowId, "lgHeader_2nd_Spd").real, SpeedOf(figures.second));
    EXPECT_EQ(copy.Cell(driver.rowId, "lgHeader_2nd_Lap").GetInteger(), figures.secondLap);
    EXPECT_EQ(copy.Cell(driver.rowId, "lgHeader_Laps").GetInteger(), figures.laps);
    EXPECT_EQ(copy.Cell(driver.rowId, "lgHeader_TotalTm").time, figures.total);
}

TEST(DriverViewTest, TheCatalogueCreatesTheDriverAndLapViews) {
    resultviewtest::ExpectCatalogued(
        {"lgView_DriverCompetitors", "lgView_DriverResults", "lgView_ResultsOfLap", "lgView_LapTimes",
         "lgView_LapsOfComp", "lgView_LapsOfCompEx"},
        Race(driverrace::Cars()));
}

TEST(DriverViewTest, EachCarsDriversStandTogetherUnderTheCarWithTheirOwnLaps) {
    DriverRace race(Race(driverrace::Cars()));
    race.Open();
    std::vector<std::string> keys = kCompetitorKeys;
    keys.insert(keys.end(), kDriverKeys.begin(), kDriverKeys.end());
    EXPECT_EQ(race.Copy().Keys(), keys);
    race.Load(driverrace::Passings());

    const ViewCopy& copy = race.Copy();
    for (const Driver& driver : kDrivers)
        ExpectFigures(copy, driver);
    // The cars in the order their first row was made; within a car the fastest driver first, a
    // driver who never drove last. The unnamed transponder's car keeps its place among the cars
    // with a named driver; the car without any follows them.
    EXPECT_EQ(copy.RowIds(), (std::vector<DWORD>{1, 2, 5, 3, 4, 6}));
    const std::vector<DWORD> groups = {3, 3, 5, 5, 5, 7};
    for (size_t i = 0; i < copy.rows.size(); ++i)
        EXPECT_EQ(copy.rows[i].groupId, groups[i]) << "row " << copy.rows[i].rowId;
    EXPECT_EQ(copy.groups,
              (std::map<DWORD, std::string>{{3, "F1 Alpha"}, {5, "F2 Bravo"}, {7, "F3 Charlie"}}));
}

TEST(DriverViewTest, OnlyAFreshComputationRebuildsAndItGivesTheSameRows) {
    DriverRace race(Race(driverrace::Cars()));
    race.Open();
    race.Load(driverrace::Passings());
    const std::vector<std::string> before = resultviewtest::Describe(race.Copy());
    race.Copy().codes.clear();

    // A live passing: the table tells its views of changed results, which these ignore.
    const CModifyPassing late = racetest::Passing(99, 3, resultviewtest::At(250));
    race.Live({late});
    EXPECT_TRUE(race.Copy().codes.empty());
    EXPECT_EQ(resultviewtest::Describe(race.Copy()), before);

    // Computed afresh: everything is rebuilt and sent, once, with the same row ids, and equal
    // to a view of a run whose passings all came at once.
    race.Recompute();
    EXPECT_EQ(race.Copy().codes, (std::vector<WORD>{ViewMessage::kRowsAll}));
    std::vector<CModifyPassing> all = driverrace::Passings();
    all.push_back(late);
    DriverRace fresh(Race(driverrace::Cars()));
    fresh.Open();
    fresh.Load(all);
    EXPECT_EQ(resultviewtest::Describe(race.Copy()), resultviewtest::Describe(fresh.Copy()));
    EXPECT_NE(resultviewtest::Describe(race.Copy()), before);

    // A second client of the loaded view gets the same rows.
    race.Connect(2);
    EXPECT_EQ(resultviewtest::Describe(race.Copy(2)), resultviewtest::Describe(race.Copy()));
}

TEST(DriverViewTest, DriversAreRankedByBestLapWithTheBottomStatusesLast) {
    struct Case {
        const char* name;
        BYTE charlieStatus;
        std::vector<DWORD> order;
    };
    // Charlie's 57 s is the fastest lap; the unnamed driver's 58 s came on an earlier lap than
    // Anna's; Dora never drove. Charlie's car not started: after everybody else.
    const std::vector<Case> cases = {
        {"all running", 0, {6, 5, 1, 3, 2, 4}},
        {"not finished, still in order", kCompetitorDnfNo, {6, 5, 1, 3, 2, 4}},
        {"did not start", kCompetitorDns, {5, 1, 3, 2, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CModifyCompetitor> cars = driverrace::Cars();
        cars[2].SetStatus(c.charlieStatus);
        DriverResultRace race(Race(cars));
        race.Open();
        std::vector<std::string> keys = {"lgHeader_Pos"};
        keys.insert(keys.end(), kCompetitorKeys.begin(), kCompetitorKeys.end());
        keys.insert(keys.end(), kDriverKeys.begin(), kDriverKeys.end());
        EXPECT_EQ(race.Copy().Keys(), keys);
        race.Load(driverrace::Passings());
        const ViewCopy& copy = race.Copy();
        EXPECT_EQ(copy.RowIds(), c.order);
        for (size_t i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(copy.Cell(c.order[i], "lgHeader_Pos").number, i + 1);
        for (const Driver& driver : kDrivers)
            ExpectFigures(copy, driver);
    }
}

TEST(DriverViewTest, TheDriverRankingIsClassifiedByTheRunsRule) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> parameters;
        std::vector<DWORD> notClassified;
        std::string text;
    };
    const std::string base = CProgramContext::Translate("lgLabel_NotClassified");
    const std::string laps = CProgramContext::Translate("lgHeader_Laps");
    const std::vector<Case> cases = {
        {"no rule", {}, {}, base},
        {"position",
         {{"type", "position"}, {"maxpos", "3"}},
         {1, 3, 2, 4},
         base + " (" + CProgramContext::Translate("lgLabel_From_Pos") + " 3)"},
        // The leader (Charlie) drove 2 laps: 60 % is 1.2, rounded up 2 also for "lapsdown".
        {"lapsdown rounds up",
         {{"type", "lapsdown"}, {"percentage", "60"}},
         {2, 4},
         base + " (60% = 2 " + laps + ")"},
        {"no minimum-lap rule here", {{"type", "minlaps"}, {"minlaps", "5"}}, {}, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverResultRace race(Race(driverrace::Cars()));
        race.SetRunParameters(c.parameters);
        race.Open();
        race.Load(driverrace::Passings());
        const ViewCopy& copy = race.Copy();
        for (const CViewRowRecord& row : copy.rows) {
            const bool out =
                std::find(c.notClassified.begin(), c.notClassified.end(), row.rowId) != c.notClassified.end();
            EXPECT_EQ(row.groupId, out ? 0u : 1u) << "row " << row.rowId;
        }
        EXPECT_EQ(copy.groups, (std::map<DWORD, std::string>{{0, c.text}}));
        EXPECT_EQ(race.View().GetNotClassifiedText(), c.text);
    }
}

TEST(DriverViewTest, HiddenCarsClassOrdersAndUnknownRunsGiveNoRows) {
    std::vector<CModifyCompetitor> cars = driverrace::Cars();
    cars[0].SetFlags(kCompetitorHidden);
    {
        DriverRace race(Race(cars));
        race.Open();
        race.Load(driverrace::Passings());
        EXPECT_EQ(race.Copy().RowIds(), (std::vector<DWORD>{3, 1, 2, 4}));
    }
    {
        DriverRace race(Race(cars));
        CParameters parameters("ShowHidden", 1);
        race.Open(parameters);
        race.Load(driverrace::Passings());
        EXPECT_EQ(race.Copy().RowIds(), (std::vector<DWORD>{1, 2}));
    }
    {
        // The class orders have no list of the whole field to take the cars from.
        DriverResultRace race(Race(cars));
        CParameters parameters("SortType", 2);
        race.Open(parameters);
        race.Load(driverrace::Passings());
        EXPECT_TRUE(race.Copy().rows.empty());
    }
    {
        DriverResultRace race(Race(cars));
        race.Harness().watcher.DetachAll();
        race.Open({}, 1, 0x40000099);
        EXPECT_TRUE(race.Copy().columns.empty());
        EXPECT_EQ(race.Harness().Table().GetLoadingFlag(), 0);
    }
}

}  // namespace driver_view_test

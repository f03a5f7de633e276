// The result-of-lap, lap-time and laps-of-competitor views on a real result table: shared cars
// race, a client decodes each view, and every row is compared with what the script of passings
// says (DriverRace.h), worked out here without the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/ProgramContext.h"
#include "kernel/Format.h"
#include "server/views/CompetitorFilter.h"
#include "server/views/LapsOfCompetitorView.h"
#include "server/views/LaptimesView.h"
#include "server/views/tests/DriverRace.h"

namespace lap_views_test {

using driverrace::Lap;
using driverrace::SpeedOf;
using resultviewtest::At;
using resultviewtest::Race;
using resultviewtest::RunSetup;
using resultviewtest::ViewCopy;
using ResultOfLapRace = resultviewtest::TViewedRace<CResultOfLapView>;
using LaptimesRace = resultviewtest::TViewedRace<CLaptimesView>;
using LapsOfCompetitorRace = resultviewtest::TViewedRace<CLapsOfCompetitorView>;
using LapsOfCompetitorExRace = resultviewtest::TViewedRace<CLapsOfCompetitorViewEx>;

// The cars in race order at the end of the script.
const std::vector<int> kRaceOrder = {1, 2, 3};

// Builds a parameter set holding just one entry, so a case can open a view with exactly the
// setting it is about.
CParameters With(const char* name, const std::string& value) {
    CParameters parameters;
    parameters.Add(name, value);
    return parameters;
}

// Each car's lap when the leader had completed `leadLap` (its last one when it never got
// there), in standings order.
std::vector<Lap> StandingsAt(int leadLap) {
    const std::vector<Lap> laps = driverrace::Laps();
    std::vector<Lap> standings;
    for (int car : kRaceOrder) {
        const std::vector<Lap> of = driverrace::LapsOf(car, laps);
        // The test is >= and not ==, because a car that is not on track for every lap of the
        // leader may have no crossing with exactly that number; its next later crossing then
        // counts. It takes the first match, so it relies on LapsOf returning laps in crossing
        // order.
        auto at = std::find_if(of.begin(), of.end(), [&](const Lap& lap) { return lap.leadLap >= leadLap; });
        // For 0xFFFF no lap matches and the last lap is taken, which is how the latest state is
        // obtained. back() needs at least one lap, so each car in kRaceOrder has to cross the line
        // in the script.
        standings.push_back(at != of.end() ? *at : of.back());
    }
    // More laps come first, then the shorter elapsed time. The car number as last key leaves no
    // ties between different cars, so the expected order is fully determined and can be compared
    // row by row.
    std::stable_sort(standings.begin(), standings.end(), [](const Lap& a, const Lap& b) {
        if (a.lap != b.lap)
            return a.lap > b.lap;
        if (a.elapsed != b.elapsed)
            return a.elapsed < b.elapsed;
        return a.car < b.car;
    });
    return standings;
}

TEST(LapViewsTest, TheStandingsAfterALapOfTheLeaderAreThoseTheCrossingsGave) {
    struct Case {
        const char* name;
        const char* leadLap;  // null: absent
        int lap;
    };
    // The parameter is expected to be clamped to 16 bits: 70000 is above 65535 and becomes 0xFFFF,
    // the same value as an absent parameter, while -5 becomes 0.
    const std::vector<Case> cases = {
        {"absent: the latest state", nullptr, 0xFFFF},
        {"lap 1", "1", 1},
        {"lap 2", "2", 2},
        {"lap 3", "3", 3},
        {"beyond the race", "70000", 0xFFFF},
        {"negative: the start", "-5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultOfLapRace race(Race(driverrace::Cars()));
        // The null case has to bypass With: its value is a std::string, and constructing one from
        // a null pointer is undefined behaviour.
        CResultOfLapView& view = race.Open(c.leadLap != nullptr ? With("LeadLap", c.leadLap) : CParameters());
        // Checked before the passings are loaded, so the value can only come from the parameter.
        EXPECT_EQ(view.GetLeadLap(), c.lap);
        race.Load(driverrace::Passings());
        if (c.lap == 0)
            continue;  // only its parsing is of interest here
        const ViewCopy& copy = race.Copy();
        const std::vector<Lap> standings = StandingsAt(c.lap);
        std::vector<DWORD> ids;
        for (const Lap& lap : standings)
            ids.push_back(static_cast<DWORD>(lap.car));
        // This has to stop the test on a mismatch, because the loop below looks rows up by these
        // ids and dereferences the result of Row.
        ASSERT_EQ(copy.RowIds(), ids);
        for (size_t i = 0; i < standings.size(); ++i) {
            const Lap& lap = standings[i];
            const DWORD id = ids[i];
            SCOPED_TRACE("car " + std::to_string(id));
            // Positions count from 1 while i counts from 0; the row's mark carries the same number
            // as the position cell.
            EXPECT_EQ(copy.Cell(id, "lgHeader_Pos").number, i + 1);
            EXPECT_EQ(copy.Row(id)->mark, i + 1);
            EXPECT_EQ(copy.Row(id)->groupId, 1u);
            EXPECT_EQ(copy.Cell(id, "lgHeader_LastTm").time, lap.lapTime);
            EXPECT_DOUBLE_EQ(copy.Cell(id, "lgHeader_LastSpd").real, SpeedOf(lap.lapTime));
            EXPECT_EQ(copy.Cell(id, "lgHeader_Laps").GetInteger(), lap.lap);
            EXPECT_EQ(copy.Cell(id, "lgHeader_TotalTm").time, lap.elapsed);
            // Indexed directly by car id. Ids start at 1, so the empty string only fills slot 0.
            const std::vector<std::string> names = {"", "F1 Alpha", "F2 Bravo", "F3 Charlie"};
            EXPECT_EQ(copy.Cell(id, "lgHeader_Name").text, names[id]);
        }
    }
}

TEST(LapViewsTest, TheStatusOrderComesBeforeTheLaps) {
    // Charlie, with the fewest laps, is placed ahead as a past champion; Alpha did not start,
    // Bravo is disqualified and at the bottom: 3 before 4 before 5 whatever the laps.
    std::vector<CModifyCompetitor> cars = driverrace::Cars();
    cars[0].SetStatus(kCompetitorDns);
    cars[1].SetStatus(kCompetitorDqYes);
    cars[2].SetStatus(16);
    ResultOfLapRace race(Race(cars));
    race.Open();
    race.Load(driverrace::Passings());
    // By laps alone the script ends 1, 2, 3, so this order can only come out if the status is
    // compared first.
    EXPECT_EQ(race.Copy().RowIds(), (std::vector<DWORD>{3, 1, 2}));
}

// One lap-time row as the script gives it.
struct LapTimeRow {
    DWORD passingId;
    int car;
    int lap;
    QRVTIME lapTime;
    // Lap time minus that of the car's previous timed lap; negative when the car got faster, 0 for
    // its first timed lap.
    INT64 gap;
    // Lap time minus the car's own best, so never negative.
    INT64 diff;
    bool best;
};

// Goes through each car's laps twice, since the difference to the best lap can only be given once
// the best of the whole race is known. Rows follow the order of `cars`, then the order of the
// laps, and callers compare ids in that order.
std::vector<LapTimeRow> LapTimeRows(const std::vector<int>& cars) {
    const std::vector<Lap> laps = driverrace::Laps();
    std::vector<LapTimeRow> rows;
    for (int car : cars) {
        // Starting the minimum from QRVTIME_NONE works only because it compares greater than a
        // real lap time.
        QRVTIME best = QRVTIME_NONE;
        for (const Lap& lap : driverrace::LapsOf(car, laps))
            if (lap.lap > 0)
                best = std::min(best, lap.lapTime);
        QRVTIME previous = QRVTIME_NONE;
        for (const Lap& lap : driverrace::LapsOf(car, laps)) {
            // Lap 0 is a crossing that completes no timed lap: it gets no row and must not become
            // the `previous` of lap 1.
            if (lap.lap == 0)
                continue;
            // With lap times of 60, 58 and 59 seconds the gaps are 0, -2 and +1, the differences
            // 2, 0 and 1, and the second row is marked best. Two laps equal to the best would both
            // be marked.
            rows.push_back({lap.passingId, car, lap.lap, lap.lapTime,
                            previous == QRVTIME_NONE ? 0 : lap.lapTime - previous, lap.lapTime - best,
                            lap.lapTime == best});
            previous = lap.lapTime;
        }
    }
    return rows;
}

TEST(LapViewsTest, EveryTimedLapIsARowWithItsGapsAndTheBestLapMarked) {
    LaptimesRace race(Race(driverrace::Cars()));
    race.Open();
    const std::vector<std::string> keys = {
        "lgHeader_ResultID", "lgHeader_TimeOfDay", "lgHeader_PhTime", "lgHeader_LeadLap", "lgHeader_Lap",
        "lgHeader_Laptime",  "lgHeader_Speed",     "lgHeader_Gap",    "lgHeader_Diff",    "lgHeader_RMFlags",
        "lgHeader_Hits",     "lgHeader_Strength",  "lgHeader_Noise"};
    // Compared before any passing is loaded: the columns come with opening the view, not with the
    // first rows.
    EXPECT_EQ(race.Copy().Keys(), keys);
    race.Load(driverrace::Passings());

    const std::vector<Lap> laps = driverrace::Laps();
    const std::vector<LapTimeRow> expected = LapTimeRows(kRaceOrder);
    const ViewCopy& copy = race.Copy();
    std::vector<DWORD> ids;
    for (const LapTimeRow& row : expected)
        ids.push_back(row.passingId);
    ASSERT_EQ(copy.RowIds(), ids);
    for (const LapTimeRow& row : expected) {
        SCOPED_TRACE("passing " + std::to_string(row.passingId));
        // Dereferenced without a check, which holds because `expected` is worked out from the same
        // script and its passing ids therefore occur in `laps`.
        const Lap& lap = *std::find_if(laps.begin(), laps.end(),
                                       [&](const Lap& l) { return l.passingId == row.passingId; });
        // The row id is the passing, whereas this cell names the competitor, so several rows share
        // one value.
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_ResultID").number, static_cast<DWORD>(row.car));
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_TimeOfDay").time, lap.timeOfDay);
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_PhTime").time, QRVTIME_NONE);
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_LeadLap").GetInteger(), lap.leadLap);
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_Lap").GetInteger(), row.lap);
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_Laptime").time, row.lapTime);
        // Flag value 3 marks the best lap of each car, not just the fastest of the race, so every
        // car with a timed lap has at least one such cell.
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_Laptime").flags, row.best ? 3 : 0);
        EXPECT_DOUBLE_EQ(copy.Cell(row.passingId, "lgHeader_Speed").real, SpeedOf(row.lapTime));
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_Gap").time, row.gap);
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_Diff").time, row.diff);
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_Hits").GetInteger(), 5);
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_Strength").GetInteger(), 120);
        EXPECT_EQ(copy.Cell(row.passingId, "lgHeader_Noise").GetInteger(), 20);
    }

    // A second computation gives the same rows, not twice as many.
    race.Copy().codes.clear();
    // The codes were cleared just before, so what is recorded afterwards belongs to this
    // recomputation alone: one message replacing all rows.
    race.Recompute();
    EXPECT_EQ(race.Copy().codes, (std::vector<WORD>{ViewMessage::kRowsAll}));
    EXPECT_EQ(race.Copy().RowIds(), ids);
}

TEST(LapViewsTest, ClearedResultsEmptyTheLapViewsAtOnceAndAViewOpenedBeforeTheReplayLoadsNothing) {
    RunSetup setup = Race(driverrace::Cars());
    // The run starts with its data flag set, so that dropping the flag further down is a real
    // change for the table to react to.
    setup.flags = static_cast<WORD>(setup.flags | kRunFlagHasData);
    LaptimesRace race(setup);
    race.Open();
    race.Load(driverrace::Passings());
    // Without rows at this point the checks for emptiness below would prove nothing.
    ASSERT_FALSE(race.Copy().rows.empty());

    // Cleared, as the console's clear-results command does, with no timer tick yet.
    race.SetRunFlags(static_cast<WORD>(setup.flags & ~kRunFlagHasData));
    // Delivered without a call to OnTimer in between, so the emptying cannot depend on the delayed
    // recalculation.
    race.Deliver();
    EXPECT_TRUE(race.Copy().rows.empty());
    EXPECT_TRUE(race.Harness().Table().GetLapRowList().empty());
    // A second client, number 2, opens its view on the already cleared table; it has its own copy,
    // read with Copy(2).
    race.Open({}, 2);
    EXPECT_TRUE(race.Copy(2).rows.empty());

    // The bound is inclusive and gives one tick more than kRecalculateTicks, so a recalculation
    // waiting for that many ticks has had its turn before the rows are checked again.
    for (int tick = 0; tick <= CResultTable::kRecalculateTicks; ++tick)
        race.Harness().Table().OnTimer();
    race.Deliver();
    EXPECT_TRUE(race.Copy(2).rows.empty());
}

TEST(LapViewsTest, TheLapTimeFilterKeepsTheNamedCarsInResultOrder) {
    struct Case {
        const char* name;
        std::string filter;
        std::vector<int> cars;
    };
    // 4294967298 is 2^32 + 2: cut to 32 bits it would be 2 and wrongly select Bravo. The piece \"
    // x\" reads as 0, and no car has that number, so the filter is on but matches nobody.
    const std::vector<Case> cases = {
        {"none", "", {1, 2, 3}},
        {"two, in filter order 3, 1", "3, 1", {1, 3}},
        {"a piece without digits is competitor 0", " x", {}},
        {"trailing text after the digits", "2abc", {2}},
        {"out of the 32-bit range matches nobody", "4294967298", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaptimesRace race(Race(driverrace::Cars()));
        race.Open(With("FilterCompetitors", c.filter));
        // Only an empty text leaves the filter off; a text that matches no car still counts as a
        // filter and yields no rows.
        EXPECT_EQ(race.View().IsFilterOn(), !c.filter.empty());
        race.Load(driverrace::Passings());
        std::vector<DWORD> ids;
        for (const LapTimeRow& row : LapTimeRows(c.cars))
            ids.push_back(row.passingId);
        EXPECT_EQ(race.Copy().RowIds(), ids);
        // Holds for the cases without rows too: the client is still told the full, empty set.
        EXPECT_EQ(race.Copy().codes.back(), ViewMessage::kRowsAll);
    }
}

TEST(LapViewsTest, CompetitorInformationComesOnlyWhenAskedForWithOne) {
    for (const auto& [value, extra] :
         std::vector<std::pair<std::string, size_t>>{{"1", 9}, {"2", 0}, {"0", 0}}) {
        SCOPED_TRACE(value);
        LaptimesRace race(Race(driverrace::Cars()));
        race.Open(With("AddCompetitorInfo", value));
        // 13 is the number of columns of the plain lap-time view, as listed in the keys of the
        // test above; only the value 1 adds the nine of the competitor.
        EXPECT_EQ(race.Copy().columns.size(), 13 + extra);
        race.Load(driverrace::Passings());
        // The decoder read every row to its last byte with the columns it was given.
        ASSERT_FALSE(race.Copy().rows.empty());
        if (extra != 0) {
            // 14 is a passing id, not a car number: the row has to be one of Alpha's timed laps in
            // the script.
            EXPECT_EQ(race.Copy().Cell(14, "lgHeader_Last_Name").text, "Alpha");
        }
    }
}

TEST(LapViewsTest, FilterPiecesReadLikeDecimalNumbersWithinRange) {
    struct Case {
        const char* piece;
        INT64 value;
    };
    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, and no digits at all give 0. A number too long to hold ends at 2^40, which lies
    // outside the 32-bit ids and so can match none of them.
    const std::vector<Case> cases = {
        {"12", 12},
        {"  7", 7},
        {"+3", 3},
        {"-4", -4},
        {"", 0},
        {"x1", 0},
        {"9z", 9},
        {"2147483647", 2147483647},
        {"99999999999999999999999", INT64{1} << 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCompetitorFilter::ReadNumber(c.piece), c.value) << c.piece;
    // The empty piece between the two commas is kept as 0 rather than dropped.
    EXPECT_EQ(CCompetitorFilter("12,,7").GetIds(), (std::vector<INT64>{12, 0, 7}));
    // 4294967303 is 2^32 + 7, so a comparison cut to 32 bits would wrongly find 7.
    EXPECT_FALSE(CCompetitorFilter("4294967303").Contains(7));
}

// The laps-of-competitor texts of one car's laps, as the script gives them: lap, lap time,
// difference to the best lap, gap to the previous lap, time of day.
std::vector<std::string> LapTexts(const Lap& lap, QRVTIME best, const Lap* previous) {
    // `best` is the best of the whole car, while `previous` is null for its first timed lap. That
    // gap is then an empty text, unlike the lap-time view, which has 0 there.
    return {(lap.inPit ? "p" : "") + std::to_string(lap.lap), TimeToString(lap.lapTime, true, 3),
            GapToString(lap.lapTime - best, true, true, 3),
            previous != nullptr ? GapToString(lap.lapTime - previous->lapTime, true, true, 3) : "",
            TimeToString(lap.timeOfDay, true, 3)};
}

std::vector<std::string> RowTexts(const CViewRowRecord& row) {
    std::vector<std::string> texts;
    for (const CViewCell& cell : row.cells)
        texts.push_back(cell.text);
    return texts;
}

// Returns QRVTIME_NONE for a car with no timed lap, including one with no laps at all.
QRVTIME BestOf(const std::vector<Lap>& laps) {
    QRVTIME best = QRVTIME_NONE;
    for (const Lap& lap : laps)
        if (lap.lap > 0)
            best = std::min(best, lap.lapTime);
    return best;
}

TEST(LapViewsTest, EachCarsLapHistoryIsTextUnderItsGroup) {
    // Charlie's second lap through the pit lane.
    std::vector<driverrace::Crossing> crossings = driverrace::Crossings();
    for (driverrace::Crossing& crossing : crossings)
        if (crossing.car == 3 && crossing.second == 125)
            crossing.timeline = racetest::kPitLane;
    LapsOfCompetitorRace race(Race(driverrace::Cars()));
    race.Open();
    EXPECT_EQ(race.Copy().Keys(),
              (std::vector<std::string>{"lgHeader_Lap", "lgHeader_Laptime", "lgHeader_Diff", "lgHeader_Gap",
                                        "lgHeader_TimeOfDay"}));
    // The changed crossings have to go both into the passings loaded here and into Laps below;
    // otherwise table and expectation would describe different races.
    race.Load(driverrace::Passings(crossings));

    const std::vector<Lap> laps = driverrace::Laps(crossings);
    const ViewCopy& copy = race.Copy();
    std::vector<DWORD> ids;
    // Group ids start at 3 and go up by 2 per car shown, giving 3, 5 and 7 for the three cars.
    DWORD group = 3;
    for (int car : kRaceOrder) {
        const std::vector<Lap> of = driverrace::LapsOf(car, laps);
        const QRVTIME best = BestOf(of);
        const Lap* previous = nullptr;
        for (const Lap& lap : of) {
            if (lap.lap == 0)
                continue;
            SCOPED_TRACE("passing " + std::to_string(lap.passingId));
            ids.push_back(lap.passingId);
            const CViewRowRecord* row = copy.Row(lap.passingId);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->groupId, group);
            EXPECT_EQ(RowTexts(*row), LapTexts(lap, best, previous));
            EXPECT_EQ(row->cells[1].flags, lap.lapTime == best ? 3 : 0);
            // Points into `of`, which outlives the inner loop; `previous` is declared anew for
            // each car, so a gap never reaches across cars.
            previous = &lap;
        }
        group += 2;
    }
    EXPECT_EQ(copy.RowIds(), ids);
    // Charlie is last in race order, so the last id is that of his second lap, the one moved to
    // the pit lane above.
    EXPECT_EQ(copy.Cell(ids.back(), "lgHeader_Lap").text, "p2");
    EXPECT_EQ(copy.groups, (std::map<DWORD, std::string>{
                               {3, "(1) F1 Alpha"}, {5, "(2) F2 Bravo"}, {7, "(3) F3 Charlie"}}));

    // The filter keeps its cars in result order; their groups are counted without the others.
    LapsOfCompetitorRace filtered(Race(driverrace::Cars()));
    filtered.Open(With("FilterCompetitors", "3,1"));
    filtered.Load(driverrace::Passings(crossings));
    // With Bravo left out, Charlie's group id moves up from 7 to 5, but the number in the title
    // stays 3, his position in the full result.
    EXPECT_EQ(filtered.Copy().groups,
              (std::map<DWORD, std::string>{{3, "(1) F1 Alpha"}, {5, "(3) F3 Charlie"}}));
    LapsOfCompetitorRace nobody(Race(driverrace::Cars()));
    nobody.Open(With("FilterCompetitors", "8"));
    nobody.Load(driverrace::Passings(crossings));
    EXPECT_TRUE(nobody.Copy().rows.empty());
    EXPECT_TRUE(nobody.Copy().groups.empty());
}

TEST(LapViewsTest, TheExtendedHistoryShowsABlockPerDriverStint) {
    std::vector<CModifyCompetitor> cars = driverrace::Cars();
    cars.push_back(resultviewtest::Named(4, "A", "Delta"));  // never crosses the line
    LapsOfCompetitorExRace race(Race(cars));
    race.Open();
    const ViewCopy& structure = race.Copy();
    // The five columns of the plain history plus an untitled one at index 1, which holds driver
    // names and best times in the rows that are not laps.
    ASSERT_EQ(structure.columns.size(), 6u);
    EXPECT_EQ(structure.columns[1].GetKey(), "lgHeader_Space");
    EXPECT_EQ(structure.columns[1].GetTitle(), "");
    race.Load(driverrace::Passings());

    // The rows as the script gives them: per car in race order, a block per run of laps with
    // one transponder.
    const std::string bestText = CProgramContext::Translate("lgHeader_BestTm") + ": ";
    const std::vector<Lap> laps = driverrace::Laps();
    std::vector<std::vector<std::string>> expected;
    std::vector<DWORD> groups;
    DWORD group = 3;
    // Race order again, with Delta last for having no laps.
    for (const CModifyCompetitor& car : {cars[0], cars[1], cars[2], cars[3]}) {
        const std::vector<Lap> of = driverrace::LapsOf(static_cast<int>(car.GetID()), laps);
        const QRVTIME best = BestOf(of);
        const Lap* previous = nullptr;
        const Lap* blockBest = nullptr;
        // Ends a block with its summary and an empty row. It captures by reference and reads
        // `blockBest` and `group` when called, so it has to run before either is changed for the
        // next block or car.
        auto close = [&] {
            expected.push_back(
                {"",
                 bestText + TimeToString(blockBest != nullptr ? blockBest->lapTime : QRVTIME_NONE, true, 3),
                 "", "", "", ""});
            expected.push_back({"", "", "", "", "", ""});
            groups.insert(groups.end(), 2, group);
        };
        for (const Lap& lap : of) {
            if (lap.lap == 0)
                continue;
            // A change of transponder starts a new block, even back to one used before, so a
            // driver with two separate stints gets two blocks.
            if (previous == nullptr || previous->transponder != lap.transponder) {
                if (previous != nullptr)
                    close();
                blockBest = nullptr;
                expected.push_back({"", car.GetDriverName(lap.transponder), "", "", "", ""});
                groups.push_back(group);
            }
            if (blockBest == nullptr || lap.lapTime < blockBest->lapTime)
                blockBest = &lap;
            // `best` and `previous` are not reset with the block: the difference refers to the
            // car's best lap over all drivers, and the first gap of a stint to the last lap of the
            // stint before.
            std::vector<std::string> texts = LapTexts(lap, best, previous);
            // Lap rows leave the extra column empty, which shifts the lap time and the texts after
            // it one place to the right.
            texts.insert(texts.begin() + 1, "");
            expected.push_back(texts);
            groups.push_back(group);
            previous = &lap;
        }
        // Runs even for a car without laps, which is why Delta gets two rows and no driver row.
        close();
        group += 2;
    }

    const ViewCopy& copy = race.Copy();
    ASSERT_EQ(copy.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        // Unlike in the plain history, the row id is the running index and not the passing, since
        // driver, summary and empty rows have no passing of their own.
        EXPECT_EQ(copy.rows[i].rowId, i);
        EXPECT_EQ(copy.rows[i].groupId, groups[i]);
        EXPECT_EQ(RowTexts(copy.rows[i]), expected[i]);
    }
    // Alpha's blocks: Anna twice, Ben once between; Ben's lap is timed from Anna's second.
    EXPECT_EQ(copy.rows[0].cells[1].text, "Anna");
    EXPECT_EQ(copy.rows[0].cells[1].flags, 12);
    // Anna's first block takes rows 0 to 4: her name, two laps, the summary at 3 and the empty
    // row, so Ben's name is at 5.
    EXPECT_EQ(copy.rows[5].cells[1].text, "Ben");
    EXPECT_EQ(copy.rows[3].cells[1].flags, 12);
    // Delta: only a summary without time and an empty row.
    EXPECT_EQ(copy.rows[expected.size() - 2].cells[1].text, bestText + "-.---");

    // Rebuilt from the same passings: the same rows with the same ids.
    const std::vector<std::string> before = resultviewtest::Describe(copy);
    race.Copy().codes.clear();
    race.Recompute();
    EXPECT_EQ(race.Copy().codes, (std::vector<WORD>{ViewMessage::kRowsAll}));
    EXPECT_EQ(resultviewtest::Describe(race.Copy()), before);
}

}  // namespace lap_views_test

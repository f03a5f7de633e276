// The result table of a run: lap rows judged by the run's rules and the decision table, result
// rows, the race and best-lap orders with gaps and markers, corrected positions, and the replay
// that must give the live result.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <random>

#include "datamodel/CompetitorContainer.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "platform/Memory.h"
#include "server/clientlist/ClientList.h"
#include "server/results/ResultList.h"
#include "server/results/ResultRow.h"
#include "server/results/ResultTime.h"
#include "server/results/tests/RaceHarness.h"

namespace result_table_test {

using namespace racetest;

// These short names stand for the colour codes that the expected texts print after "c": 0 is
// Warmup, 1 Green, 3 Yellow not counting, 4 Red. The BYTE constants below are passing kinds and
// the deleted mark, handed to Passing() and Flag().
constexpr int kGreen = CLapRow::kGreen;
constexpr int kYellow = CLapRow::kYellow;
constexpr int kYellowNotCounting = CLapRow::kYellowNotCounting;
constexpr int kRed = CLapRow::kRed;
constexpr int kWarmup = CLapRow::kWarmup;
constexpr BYTE kManual = kPassingKindManual;
constexpr BYTE kPhotocell = kPassingKindPhotocell1;
constexpr BYTE kDeleted = kPassingDeleted;

// Turns seconds after kT0 into microseconds. The cast cuts toward zero, so half a microsecond is
// added away from zero first: 12.9 * 1e6 may come out a hair below 12900000 and would otherwise
// lose one. The 3.0 s double-detection limit is tested to the exact value, so a lost microsecond
// would change a verdict. Negative seconds give times before the start.
QRVTIME At(double seconds) {
    return kT0 + static_cast<QRVTIME>(seconds * 1e6 + (seconds < 0 ? -0.5 : 0.5));
}

// QRVTIME_NONE must be caught before the division, or the marker value would print as a huge
// number. Other times print with three decimals, so differences below half a millisecond do not
// show in the golden texts. Negative times keep their sign, as in "t-10.000" for a passing that
// came ten seconds too early.
std::string Secs(QRVTIME time) {
    if (time == QRVTIME_NONE)
        return "-";
    return fmt::format("{:.3f}", static_cast<double>(time) / 1e6);
}

// A gap packs whole laps into the bits from 48 up and microseconds into the lower 48. So 1 << 48
// prints "1L", (1 << 48) + 2000000 prints "1L+2.000" and a plain 2000000 prints "2.000". Zero is
// tested first because it has neither part and stands for a leader or a tie.
std::string Gap(INT64 gap) {
    if (gap == 0)
        return "0";
    if ((gap >> 48) != 0) {
        // The mask takes the twelve low hex digits, 48 bits, which must match the shift above. A
        // time of zero is left out, so a car exactly one lap down reads "1L" and not "1L+0.000".
        const INT64 time = gap & 0xFFFFFFFFFFFFLL;
        return time == 0 ? fmt::format("{}L", gap >> 48) : fmt::format("{}L+{}", gap >> 48, Secs(time));
    }
    return Secs(gap);
}

// One line of the race order, read from ranking 0. The gap is to the row ahead and the diff adds
// the gaps up from the leader: with "gap 1L" followed by "gap 2.000" the second row shows "diff
// 1L+2.000". The number after "m" is the raw marker code.
std::string Standing(const CResultRow* row) {
    return fmt::format("#{} {}L {} gap {} diff {} m{}", row->GetCompetitorID(), row->GetLaps(),
                       Secs(row->GetTotalTime()), Gap(row->GetGap(0)), Gap(row->GetDiff(0)),
                       row->GetQualifyMarker());
}

// The counterpart for ranking 1. It prints the corrected best lap, which is the value that ranks
// the row, and the number of the lap on which the best was driven.
std::string BestStanding(const CResultRow* row) {
    return fmt::format("#{} best {} n{} gap {} diff {} m{}", row->GetCompetitorID(),
                       Secs(row->GetCorrectedBestLap()), row->GetBestLapNumber(), Gap(row->GetGap(1)),
                       Gap(row->GetDiff(1)), row->GetQualifyMarker());
}

// Judgement of one lap row as text. The lap count includes the competitor's start laps (index 1)
// while the elapsed time leaves out the start offset (index 0), so the two must not be read as one
// basis. "d" is the decision code; the deleted and invalid words appear from the flag bits.
std::string LapLine(const CLapRow* lap) {
    const DWORD flags = lap->GetFlags();
    return fmt::format("L{} k{} c{} d{}{}{} e{} t{}", lap->GetLap(1), lap->GetFlagKind(),
                       lap->GetFlagColour(), lap->GetDecision(),
                       (flags & CLapRow::kDeleted) != 0 ? " deleted" : "",
                       (flags & CLapRow::kInvalid) != 0 ? " invalid" : "", Secs(lap->GetElapsedTime(0)),
                       Secs(lap->GetLapTime()));
}

// `which` picks both the list and the text form: 0 is the race order, 1 the best-lap order. Rows
// come out in list order, so comparing the result checks ranking and values together.
std::vector<std::string> Order(CResultTable& table, int which) {
    std::vector<std::string> lines;
    for (const CResultRow* row : table.GetSortedResultVector(which)->GetRows())
        lines.push_back(which == 0 ? Standing(row) : BestStanding(row));
    return lines;
}

// The filled lap rows of one competitor (the open row left out).
std::vector<std::string> Laps(CResultTable& table, DWORD competitor) {
    // The competitor must have a result row, since the lookup is dereferenced at once. The loop
    // tests i + 1 < size() and not i < size() - 1, because the unsigned subtraction would wrap on
    // an empty vector.
    std::vector<std::string> lines;
    const auto& rows = table.FindResultRow(competitor)->GetLapRows();
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        lines.push_back(LapLine(rows[i].get()));
    return lines;
}

// Every list's positions are its indices.
void ExpectPositionsFollowLists(CResultTable& table) {
    // Rankings 0 and 1 cover the whole table and have one list each. Positions count from 1, hence
    // i + 1. A row moved in a list without its stored position, or the other way round, shows up
    // here.
    for (int ranking : {0, 1}) {
        const CResultList& list = *table.GetSortedResultVector(ranking);
        for (int i = 0; i < list.GetSize(); ++i)
            EXPECT_EQ(list.GetAt(i)->GetPos(ranking), i + 1) << "ranking " << ranking << " index " << i;
    }
    // Rankings 2 and 3 are the race and best-lap orders inside each class, with one list per class
    // name, so positions start from 1 again in every class.
    for (int ranking : {2, 3})
        for (const auto& [name, list] : *table.GetClassResultMap(ranking))
            for (int i = 0; i < list->GetSize(); ++i)
                EXPECT_EQ(list->GetAt(i)->GetPos(ranking), i + 1)
                    << "class " << name << " ranking " << ranking;
}

// The flags passed in can only add to the two set here. A test that wants another kind of start
// must clear kRunFlagStartOnGreen from the returned setup, as the staggered cases do. The cast is
// needed because the bitwise or of WORDs yields an int.
RunSetup Race(std::initializer_list<CModifyCompetitor> competitors, WORD flags = 0) {
    RunSetup setup;
    setup.flags = static_cast<WORD>(kRunFlagCountDuringYellow | kRunFlagStartOnGreen | flags);
    setup.competitors = competitors;
    return setup;
}

// ---- lap rows ----

struct LapCase {
    const char* name;
    RunSetup setup;
    // The order in this vector matters only when `live` is set; a replay puts the passings into
    // its own order.
    std::vector<CModifyPassing> passings;
    std::vector<std::string> laps;  // of competitor 1
    bool live = false;              // fed in the order given, else replayed
};

TEST(ResultTableLapRows, PassingsAreJudgedByTheRunsRulesAndTheDecisionTable) {
    RunSetup minimumLap = Race({Driver(1)});
    // With 50 s as the minimum, the 30 s lap from 10 to 40 is still counted as lap 1 but gets
    // decision 5 and the invalid flag, and the 60 s lap after it is normal.
    minimumLap.minimumLapTime = 50 * kSecond;
    RunSetup redRunsOn = Race({Driver(1)}, kRunFlagNoRaceTimeDuringRed);
    RunSetup countFirst = Race({Driver(1)}, kRunFlagCountFirstPassing);
    RunSetup staggeredLaps = Race({Driver(1)}, kRunFlagStaggeredStart);
    // With the green-flag start taken away, each car's clock starts at its own first counted
    // passing. That is why the staggered cases show e0.000 for a car first seen at 10 s and also
    // for one first seen at 500 s.
    staggeredLaps.flags &= static_cast<WORD>(~kRunFlagStartOnGreen);
    // Two laps finish the car by itself, without a Finish flag: passings at 10, 70 and 130 give
    // laps 0, 1 and 2, the last with flag kind 2. The one at 190 gets kind 3 and leaves lap and
    // elapsed time where they were.
    staggeredLaps.raceLaps = 2;
    RunSetup staggeredTime = staggeredLaps;
    // The lap limit is removed here so that the time limit alone can end the race for this car.
    staggeredTime.raceLaps = kNoRaceLaps;
    // The 100 s are measured on the car's own clock. First seen at 500, it has 0 s there, then 60
    // s at 560 and 120 s at 620, which is past the limit and finishes it. Judged by the time since
    // Green, the passing at 500 would already have finished it.
    staggeredTime.raceTime = 100 * kSecond;

    // The warm-up case shows how stopped clocks add up. The car has 10 s when last seen, Warmup at
    // 30 stops the clock at 30 s, and Green at 100 runs it on, so the passing at 130 has 30 + 30 =
    // 60 s. That passing counts no lap though its lap time is 60 s; the one at 190 is lap 1 with
    // 120 s.
    const LapCase cases[] = {
        {"a passing 2.9 s after the previous one is a double detection; 3.0 s is a lap",
         Race({Driver(1)}),
         {Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Passing(3, 1, At(12.9)), Passing(4, 1, At(13))},
         {"L0 k0 c1 d7 e10.000 t-", "L0 k0 c1 d0 deleted e10.000 t2.900", "L1 k0 c1 d7 e13.000 t3.000"}},
        {"a manual passing is never a double detection; a lap time of 0 gives no speed",
         Race({Driver(1)}),
         {Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Passing(3, 1, At(10), kFinishLine, kManual)},
         {"L0 k0 c1 d7 e10.000 t-", "L1 k0 c1 d7 e10.000 t0.000"}},
        {"a passing earlier than the previous one is deleted",
         Race({Driver(1)}),
         {Flag(1, At(0), kGreen), Passing(3, 1, At(20)), Passing(2, 1, At(10))},
         {"L0 k0 c1 d7 e20.000 t-", "L0 k0 c1 d0 deleted e20.000 t-10.000"},
         true},
        {"a lap under the minimum lap time counts but is invalid",
         minimumLap,
         {Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Passing(3, 1, At(40)), Passing(4, 1, At(100))},
         {"L0 k0 c1 d7 e10.000 t-", "L1 k0 c1 d5 invalid e40.000 t30.000", "L2 k0 c1 d7 e100.000 t60.000"}},
        {"under Red passings count nothing",
         Race({Driver(1)}),
         {Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Flag(3, At(20), kRed), Passing(4, 1, At(70))},
         {"L0 k0 c1 d7 e10.000 t-", "L0 k0 c4 d0 e10.000 t60.000"}},
        {"with the clock running on under Red, passings then are deleted",
         redRunsOn,
         {Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Flag(3, At(20), kRed), Passing(4, 1, At(70))},
         {"L0 k0 c1 d7 e10.000 t-", "L0 k0 c4 d0 deleted e10.000 t60.000"}},
        {"a first passing is never deleted, and one without a timed passing before it is a first",
         redRunsOn,
         {Flag(1, At(0), kGreen), Flag(2, At(5), kRed), Passing(3, 1, At(10)), Passing(4, 1, At(70))},
         {"L0 k0 c4 d0 e- t-", "L0 k0 c4 d0 e- t-"}},
        {"the first passing is lap 1 when it counts and a flag other than Warmup is in force",
         countFirst,
         {Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Passing(3, 1, At(70))},
         {"L1 k0 c1 d7 e10.000 t-", "L2 k0 c1 d7 e70.000 t60.000"}},
        {"the first counted passing out of a warm-up only starts the race again",
         Race({Driver(1)}),
         {Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Flag(3, At(30), kWarmup), Passing(4, 1, At(70)),
          Flag(5, At(100), kGreen), Passing(6, 1, At(130)), Passing(7, 1, At(190))},
         {"L0 k0 c1 d7 e10.000 t-", "L0 k0 c0 d0 e10.000 t60.000", "L0 k0 c1 d5 e60.000 t60.000",
          "L1 k0 c1 d7 e120.000 t60.000"}},
        {"after the Finish flag the first passing finishes, later ones count nothing",
         Race({Driver(1)}),
         {Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Flag(3, At(50), 0, CLapRow::kFinish),
          Passing(4, 1, At(70)), Passing(5, 1, At(130))},
         {"L0 k0 c1 d7 e10.000 t-", "L1 k2 c1 d7 e70.000 t60.000", "L1 k3 c1 d0 e70.000 t60.000"}},
        {"yellow not counting stops lap and clock",
         Race({Driver(1)}),
         {Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Flag(3, At(20), kYellowNotCounting),
          Passing(4, 1, At(70))},
         {"L0 k0 c1 d7 e10.000 t-", "L0 k0 c3 d0 e10.000 t60.000"}},
        {"staggered finish on the finish laps",
         staggeredLaps,
         {Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Passing(3, 1, At(70)), Passing(4, 1, At(130)),
          Passing(5, 1, At(190))},
         {"L0 k0 c1 d7 e0.000 t-", "L1 k0 c1 d7 e60.000 t60.000", "L2 k2 c1 d7 e120.000 t60.000",
          "L2 k3 c1 d0 e120.000 t60.000"}},
        {"staggered finish on the finish time, never on the first passing",
         staggeredTime,
         {Flag(1, At(0), kGreen), Passing(2, 1, At(500)), Passing(3, 1, At(560)), Passing(4, 1, At(620)),
          Passing(5, 1, At(680))},
         {"L0 k0 c1 d7 e0.000 t-", "L1 k0 c1 d7 e60.000 t60.000", "L2 k2 c1 d7 e120.000 t60.000",
          "L2 k3 c1 d0 e120.000 t60.000"}},
    };
    for (const LapCase& c : cases) {
        SCOPED_TRACE(c.name);
        RaceHarness harness(c.setup);
        // The case with a passing earlier than the one before it must go in as listed. A replay
        // would sort 10 s ahead of 20 s, and both passings would then be judged as if they had
        // come in order.
        if (c.live)
            harness.Feed(c.passings);
        else
            harness.Replay(c.passings);
        // Comparing the whole vector also checks the number of rows, so a passing that made an
        // extra row or none fails here too.
        EXPECT_EQ(Laps(harness.Table(), 1), c.laps);
    }
}

TEST(ResultTableLapRows, FlagRowsKeepOrBringTheirColourAndCarryTheRaceClock) {
    RaceHarness harness(Race({Driver(1)}));
    // The clock starts at 10 s, so White at 20 reads 10 s and Red at 30 reads 20 s, where it
    // stops. Green at 40 still reads 20 s and the next Red reads 30 s. White and Finish arrive
    // with a colour of their own, Yellow and Green, and the rows show that it is ignored: they
    // keep the colour in force, Green and Red.
    harness.Replay({Flag(1, At(0), kWarmup), Flag(2, At(10), kGreen),
                    Flag(3, At(20), kYellow, CLapRow::kWhite), Flag(4, At(30), kRed, CLapRow::kExtra),
                    Flag(5, At(40), kGreen), Flag(6, At(50), kRed),
                    Flag(7, At(60), kGreen, CLapRow::kFinish)});
    std::vector<std::string> flags;
    for (const auto& row : harness.Table().GetFlagRows())
        flags.push_back(fmt::format("k{} c{} d{} e{}", row->GetFlagKind(), row->GetFlagColour(),
                                    row->GetDecision(), Secs(row->GetElapsedTime(1))));
    // The Warmup row starts nothing; Green starts the clock; White keeps Green; Extra brings
    // Red, which stops the clock; the next Green runs it again from where it stood.
    EXPECT_EQ(flags, (std::vector<std::string>{"k0 c0 d0 e-", "k0 c1 d4 e0.000", "k1 c1 d4 e10.000",
                                               "k3 c4 d0 e20.000", "k0 c1 d4 e20.000", "k0 c4 d0 e30.000",
                                               "k2 c4 d0 e30.000"}));
}

TEST(ResultTableLapRows, StartLapsAndStartTimeOffsetAreAddedWhenAsked) {
    // Three ways of carrying values over from the grid: laps and time with passings to follow,
    // laps and time for a car that stays away, and a negative time alone. They check that start
    // values are added to what is driven and also stand by themselves.
    CModifyCompetitor gridded = Driver(1);
    gridded.SetGridSourceLaps(3);
    gridded.SetGridSourceTotalTime(5 * kSecond);
    CModifyCompetitor waiting = Driver(2);
    waiting.SetGridSourceLaps(2);
    waiting.SetGridSourceTotalTime(4 * kSecond);
    CModifyCompetitor behind = Driver(3);
    behind.SetGridSourceTotalTime(-7 * kSecond);
    RaceHarness harness(Race({gridded, waiting, behind}));
    harness.Replay({Flag(1, At(0), kGreen), Passing(2, 1, At(10)), Passing(3, 1, At(70))});

    const CResultRow* row = harness.Table().FindResultRow(1);
    const CLapRow* lap = row->GetLastCountedLapRow();
    // Index 0 holds what was driven in this run, index 1 the same with the start values: one lap
    // becomes 3 + 1 = 4, and 70 s becomes 75 s. The result row and the table's highest lap use the
    // values with the start laps added.
    EXPECT_EQ(lap->GetLap(0), 1);
    EXPECT_EQ(lap->GetLap(1), 4);
    EXPECT_EQ(lap->GetElapsedTime(0), 70 * kSecond);
    EXPECT_EQ(lap->GetElapsedTime(1), 75 * kSecond);
    EXPECT_EQ(row->GetLaps(), 4);
    EXPECT_EQ(row->GetTotalTime(), 75 * kSecond);
    EXPECT_EQ(harness.Table().GetMaxLap(), 4);
    // Without passings the start values stand; an open row without elapsed time gives a positive
    // offset alone and none for a negative one.
    const CResultRow* idle = harness.Table().FindResultRow(2);
    EXPECT_EQ(idle->GetLaps(), 2);
    EXPECT_EQ(idle->GetTotalTime(), 4 * kSecond);
    EXPECT_EQ(idle->GetOpenLapRow()->GetElapsedTime(1), 4 * kSecond);
    // The same rule from its other side: -7 s with nothing driven yet would be a negative elapsed
    // time, so the open row has none at all.
    EXPECT_EQ(harness.Table().FindResultRow(3)->GetOpenLapRow()->GetElapsedTime(1), QRVTIME_NONE);
}

// ---- races ----

struct RaceCase {
    const char* name;
    RunSetup setup;
    std::vector<CModifyPassing> passings;
    // An empty race order is skipped as well, so a case that gives neither order would check only
    // the positions.
    std::vector<std::string> raceOrder;
    std::vector<std::string> bestLapOrder;  // empty: not checked
};

// Takes the competitor by value and returns the changed copy, so that a status can be set inside
// the braces of a Race() call.
CModifyCompetitor WithStatus(CModifyCompetitor competitor, BYTE status) {
    competitor.SetStatus(status);
    return competitor;
}

// Laps of `competitor` at the given seconds after the start.
void AddLaps(std::vector<CModifyPassing>& passings, DWORD& id, int competitor,
             std::initializer_list<double> times, BYTE timeline = kFinishLine) {
    // The id is taken by reference and runs on from call to call, so each passing of a race gets
    // its own. Calls are made car by car, which means the ids follow the cars and not the times:
    // the replay cannot rely on them for order.
    for (double t : times)
        passings.push_back(Passing(id++, competitor, At(t), timeline));
}

// The first time of each car is lap 0. Car 1 completes three laps at 181 s and car 2 at 183 s;
// cars 3 and 4 have two laps at 140 s and 142 s. Car 4 is therefore 2 s behind car 3 and one lap
// and 2 s behind the leader. Total times run from Green at 0, not from the car's first passing.
std::vector<CModifyPassing> FourCars() {
    std::vector<CModifyPassing> passings{Flag(1, At(0), kGreen)};
    DWORD id = 10;
    AddLaps(passings, id, 1, {1, 61, 121, 181});
    AddLaps(passings, id, 2, {2, 63, 125, 183});
    AddLaps(passings, id, 3, {3, 70, 140});
    AddLaps(passings, id, 4, {4, 71, 142});
    return passings;
}

TEST(ResultTableRaces, SyntheticRacesGiveGoldenOrdersGapsAndMarkers) {
    RunSetup practice = Race({Driver(1), Driver(2), Driver(3)});
    practice.type = kRunTypePractice;
    // Start positions 1, 2 and 3 are set on purpose: with equal best laps they decide the order in
    // single-car qualifying, and must not decide it in the ordinary qualifying made from this
    // setup below.
    RunSetup singleCar =
        Race({Driver(1, "A", 1), Driver(2, "A", 2), Driver(3, "A", 3)}, kRunFlagSingleCarQualifying);
    singleCar.type = kRunTypeQualifying;
    RunSetup qualifying = singleCar;
    // Same field and same start positions with one flag less, so any difference between the two
    // expected orders comes from that flag alone.
    qualifying.flags &= static_cast<WORD>(~kRunFlagSingleCarQualifying);

    std::vector<CModifyPassing> pits{Flag(1, At(0), kGreen)};
    DWORD id = 10;
    AddLaps(pits, id, 1, {1, 61, 121});
    AddLaps(pits, id, 2, {2, 62});
    // The pit-lane passing at 130 completes a lap like one at the finish line: car 2 ends with two
    // laps at 130 s and the in-pit marker. Car 3 had only one lap, a second behind car 2, until
    // its passing at 123 took it past, which gives it the gained marker.
    AddLaps(pits, id, 2, {130}, kPitLane);
    AddLaps(pits, id, 3, {3, 63, 123});
    // The split at 150 must leave car 3 at two laps and 123 s. Counted as a lap it would put the
    // car into the lead.
    AddLaps(pits, id, 3, {150}, kSplit);

    // All three cars have a best lap of 60 s, so the tie rules decide. Car 1 drove it on lap 2 and
    // comes last. Cars 2 and 3 both drove it on lap 1, and the second best puts car 3 (61 s) ahead
    // of car 2 (62 s), although car 2 set its best lap a second sooner on the clock.
    std::vector<CModifyPassing> equalBest{Flag(1, At(0), kGreen)};
    id = 10;
    AddLaps(equalBest, id, 1, {0.5, 61.5, 121.5});  // 61, 60
    AddLaps(equalBest, id, 2, {1, 61, 123});        // 60, 62
    AddLaps(equalBest, id, 3, {2, 62, 123});        // 60, 61

    // In the status case kCompetitorDqYes sends car 2 to the bottom with no gap shown, although
    // its two laps at 121 s would lead. kCompetitorDqNo leaves car 4 in its place, and so it leads
    // with 122 s. The car that did not start stands between the ranked cars and the disqualified
    // one.
    const RaceCase cases[] = {
        {"a lapped car and the car behind it",
         Race({Driver(1), Driver(2), Driver(3), Driver(4)}),
         FourCars(),
         {"#1 3L 181.000 gap 0 diff 0 m1", "#2 3L 183.000 gap 2.000 diff 2.000 m1",
          "#3 2L 140.000 gap 1L diff 1L m0", "#4 2L 142.000 gap 2.000 diff 1L+2.000 m0"},
         {}},
        {"equal laps and time go by start position, then by competitor id",
         Race({Driver(5, "A", 2), Driver(6, "A", 1), Driver(7, "A", 1)}),
         {Flag(1, At(0), kGreen), Passing(10, 5, At(1)), Passing(11, 6, At(1)), Passing(12, 7, At(1)),
          Passing(13, 5, At(61)), Passing(14, 6, At(61)), Passing(15, 7, At(61))},
         // Simultaneous passings are taken by passing id: #5 led each time until #6 and #7 came.
         {"#6 1L 61.000 gap 0 diff 0 m4", "#7 1L 61.000 gap 0 diff 0 m4", "#5 1L 61.000 gap 0 diff 0 m5"},
         {}},
        {"statuses: kept in place, not started and moved to the bottom",
         Race({Driver(1), WithStatus(Driver(2), kCompetitorDqYes), WithStatus(Driver(3), kCompetitorDns),
               WithStatus(Driver(4), kCompetitorDqNo), WithStatus(Driver(5), kCompetitorProvisionalFirst)}),
         [] {
             std::vector<CModifyPassing> p{Flag(1, At(0), kGreen)};
             DWORD n = 10;
             AddLaps(p, n, 2, {1, 61, 121});
             AddLaps(p, n, 4, {2, 62, 122});
             AddLaps(p, n, 1, {3, 63});
             AddLaps(p, n, 5, {4, 64});
             return p;
         }(),
         // #3, never seen, is two leader laps behind.
         {"#4 2L 122.000 gap 0 diff 0 m1", "#1 1L 63.000 gap 1L diff 1L m0",
          "#5 1L 64.000 gap 1.000 diff 1L+1.000 m0", "#3 0L - gap 0 diff 0 m2",
          "#2 2L 121.000 gap 0 diff 0 m0"},
         {}},
        {"pit stops and passings at a split",
         Race({Driver(1), Driver(2), Driver(3)}),
         pits,
         {"#1 2L 121.000 gap 0 diff 0 m1", "#3 2L 123.000 gap 2.000 diff 2.000 m4",
          "#2 2L 130.000 gap 7.000 diff 9.000 m7"},
         {}},
        {"practice: equal best laps go by the earlier best lap, then by the second best",
         practice,
         equalBest,
         {"#1 2L 121.500 gap 0 diff 0 m0", "#2 2L 123.000 gap 1.500 diff 1.500 m0",
          "#3 2L 123.000 gap 0 diff 1.500 m0"},
         {"#3 best 60.000 n1 gap 0 diff 0 m0", "#2 best 60.000 n1 gap 0 diff 0 m0",
          "#1 best 60.000 n2 gap 0 diff 0 m0"}},
        {"qualifying ranks the same way, whatever the start positions",
         qualifying,
         equalBest,
         {},
         {"#3 best 60.000 n1 gap 0 diff 0 m0", "#2 best 60.000 n1 gap 0 diff 0 m0",
          "#1 best 60.000 n2 gap 0 diff 0 m0"}},
        {"single-car qualifying: equal best laps go by start position",
         singleCar,
         equalBest,
         {},
         {"#1 best 60.000 n2 gap 0 diff 0 m0", "#2 best 60.000 n1 gap 0 diff 0 m0",
          "#3 best 60.000 n1 gap 0 diff 0 m0"}},
    };
    for (const RaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RaceHarness harness(c.setup);
        harness.Replay(c.passings);
        // An empty list means "not stated" and not "no rows", so the comparison has to be left
        // out.
        if (!c.raceOrder.empty()) {
            EXPECT_EQ(Order(harness.Table(), 0), c.raceOrder);
        }
        if (!c.bestLapOrder.empty()) {
            EXPECT_EQ(Order(harness.Table(), 1), c.bestLapOrder);
        }
        // Runs even when only one order was given, since the replay fills all four rankings
        // whatever the type of the run.
        ExpectPositionsFollowLists(harness.Table());
    }
}

// ---- live intake and replay ----

// Everything a replay rebuilds, as text; markers only where a replay keeps them (races).
std::string Describe(CResultTable& table, bool withMarkers) {
    // Rows are named by their passing id, because addresses differ between two tables that hold
    // the same result. Rows that may be missing, such as the start row, print as "-".
    auto id = [](const CLapRow* lap) {
        return lap == nullptr ? std::string("-") : std::to_string(lap->GetPassingID());
    };
    auto lapText = [&](const CLapRow* lap) {
        // Times are printed as raw numbers here, not through Secs(), so that a difference of a
        // single microsecond between live and replayed rows is seen. Speeds get six decimals.
        return fmt::format("[{} L{} lead{} p{} e{} t{} v{:.6f} pc{} f{:x} d{}]", lap->GetPassingID(),
                           lap->GetLap(0), lap->GetLeadLap(), lap->GetPassingTime(), lap->GetElapsedTime(0),
                           lap->GetLapTime(), lap->GetSpeed(), lap->GetPhotocellTime(), lap->GetFlags(),
                           lap->GetDecision());
    };
    std::string text;
    // Everything a result row has gathered goes into the text: counters, best and second-best
    // laps, the sum behind the average and the countdown of the marker. A new value that a replay
    // must restore should be added here, or the comparison of live and replay will not notice when
    // it goes wrong.
    for (const auto& [competitor, row] : table.GetResultRows()) {
        text += fmt::format(
            "#{} L{} T{} last{} lead{} pit{} cb{} b{} bs{:.6f} bls{:.6f} bn{} sb{} sbs{:.6f} sbn{} ll{} "
            "lls{:.6f} tx{} "
            "stops{} man{} pc{} sum{} n{} tf{:x} dec{:x} clock{} counted{} cd{}",
            competitor, row->GetLaps(), row->GetTotalTime(), row->GetLastPassingTime(), row->GetLeaderLap(),
            row->GetLastPitLap(), row->GetCorrectedBestLap(), row->GetBestLap(), row->GetBestLapSpeed(),
            row->GetBestLapLapSpeed(), row->GetBestLapNumber(), row->GetSecondBestLap(),
            row->GetSecondBestSpeed(), row->GetSecondBestLapNumber(), row->GetLastLap(),
            row->GetLastLapSpeed(), row->GetLastTransponder(), row->GetPitStops(), row->GetManualPassings(),
            row->GetPhotocellPassings(), row->GetLapTimeSum(), row->GetLapTimeCount(),
            row->GetLastTimingFlags(), row->GetLastDecision(), id(row->GetClockRow()),
            id(row->GetLastCountedLapRow()), row->GetMarkerCountdown());
        for (int r = 0; r < CResultRow::kRankings; ++r)
            text += fmt::format(" r{}:{}/{}/{}", r, row->GetPos(r), row->GetGap(r), row->GetDiff(r));
        // Markers tell of changes of position on the way, and outside races they also age with the
        // timer. The caller therefore decides whether they belong in the comparison.
        if (withMarkers)
            text += fmt::format(" m{}", row->GetQualifyMarker());
        text += "\n ";
        for (const auto& lap : row->GetLapRows())
            text += lapText(lap.get());
        text += "\n";
    }
    for (int which : {0, 1}) {
        text += fmt::format("order {}:", which);
        for (const CResultRow* row : table.GetSortedResultVector(which)->GetRows())
            text += fmt::format(" {}", row->GetCompetitorID());
        text += "\n";
    }
    for (int ranking : {2, 3})
        for (const auto& [name, list] : *table.GetClassResultMap(ranking)) {
            text += fmt::format("class {} {}:", ranking, name);
            for (const CResultRow* row : list->GetRows())
                text += fmt::format(" {}", row->GetCompetitorID());
            text += "\n";
        }
    // The history holds who led and with which values when the lead was taken, so live intake and
    // replay must agree on every change of the lead and not only on the final order.
    text += "leaders:";
    for (const auto& leader : table.GetLeaderHistory())
        text += fmt::format(" {}/{}/{}/{}", leader.row->GetCompetitorID(), leader.laps, leader.totalTime,
                            leader.lastPassingTime);
    text += "\nflags:";
    for (const auto& flag : table.GetFlagRows())
        text += lapText(flag.get());
    text += "\nunassigned:";
    for (const auto& row : table.GetUnassignedRows())
        text += lapText(row.get());
    // The order of the table's own list of passings is part of the result: a replay of shuffled
    // passings has to arrive at the sequence in which they were taken live.
    text += "\nintake:";
    for (const CLapRow* lap : table.GetLapRowList())
        text += " " + id(lap);
    text += fmt::format("\nstart {} flag {} max {}\n", id(table.GetStartRow()), id(table.GetCurrentFlagRow()),
                        table.GetMaxLap());
    return text;
}

struct RandomRace {
    RunSetup setup;
    std::vector<CModifyPassing> passings;
};

// All choices come from one generator, so the seed fixes the whole series of races. Adding or
// removing a draw changes every race after it. The distributions and std::shuffle are not the same
// in every standard library, so a failing race number holds only for the library it was seen with.
RandomRace MakeRandomRace(std::mt19937& random) {
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    RandomRace race;
    RunSetup& setup = race.setup;
    setup.type = static_cast<BYTE>(between(0, 2));
    setup.flags = kRunFlagCountDuringYellow;
    const WORD options[] = {kRunFlagStartOnGreen, kRunFlagStaggeredStart, kRunFlagCountFirstPassing,
                            kRunFlagSingleCarQualifying, kRunFlagNoRaceTimeDuringRed};
    // Each option is drawn on its own, so combinations appear that no hand-written case has, such
    // as a green-flag start together with a staggered one.
    for (WORD option : options)
        if (chance(35))
            setup.flags |= option;
    // Laps below are 50 to 70 s long, so a minimum between 50 and 62 s makes some of them invalid
    // and leaves others normal.
    if (chance(30))
        setup.minimumLapTime = between(50, 62) * kSecond;
    if (chance(30))
        setup.raceLaps = static_cast<WORD>(between(3, 8));
    // A car's passings can reach to about 565 s, so a limit of 200 to 500 s on the race clock can
    // fall in the middle of the field's laps.
    if (chance(30))
        setup.raceTime = between(200, 500) * kSecond;

    const int field = between(2, 9);
    const BYTE statuses[] = {kCompetitorActive, kCompetitorDqNo,  kCompetitorDnfYes,
                             kCompetitorDns,    kCompetitorDqYes, kCompetitorProvisionalFirst};
    // Start positions go from 0 to 4 for up to nine cars, so they are often shared and the next
    // tie rule has to decide. Ids are 1 to `field` without holes.
    for (int c = 1; c <= field; ++c) {
        CModifyCompetitor competitor =
            Driver(static_cast<DWORD>(c), chance(50) ? "A" : "B", static_cast<WORD>(between(0, 4)));
        if (chance(10))
            competitor.SetFlags(kCompetitorHidden);
        // The upper bound is the last index of `statuses` and must change along with that array.
        if (chance(15))
            competitor.SetStatus(statuses[between(0, 5)]);
        // Corrections and grid values are small, a few seconds or laps either way, so that they
        // shift cars past each other without drowning what was driven.
        if (chance(15))
            competitor.SetTotalTimeCorrection(between(-5, 5) * kSecond);
        if (chance(10))
            competitor.SetLapsCorrection(between(-1, 1));
        if (chance(10))
            competitor.SetBestLapTimeCorrection(between(-2, 2) * kSecond);
        if (chance(10))
            competitor.SetGridSourceLaps(between(0, 2));
        if (chance(10))
            competitor.SetGridSourceTotalTime(between(-3, 3) * kSecond);
        setup.competitors.push_back(competitor);
    }

    // Times in half seconds, so that passings meet at equal times.
    auto halves = [](int n) { return At(n / 2.0); };
    std::vector<CModifyPassing>& passings = race.passings;
    // The warm-up flag lies 10 s before the start, 20 half seconds. Every race then gets its Green
    // at 0, and the further flags fall from half a second to 500 s after it.
    if (chance(50))
        passings.push_back(Flag(0, halves(-20), kWarmup));
    passings.push_back(Flag(0, halves(0), kGreen));
    const int flags = between(0, 4);
    for (int f = 0; f < flags; ++f) {
        // Colour and kind are drawn separately, so a Finish or White flag may carry any colour,
        // and one flag in ten is marked deleted.
        const int colour = between(0, 4);
        const int kind = chance(70) ? 0 : between(1, 3);
        passings.push_back(Flag(0, halves(between(1, 1000)), colour, kind, chance(10) ? kDeleted : 0));
    }
    for (int c = 1; c <= field; ++c) {
        int t = between(0, 10);
        const int laps = between(0, 9);
        for (int lap = 0; lap < laps; ++lap) {
            // A split is tried only when the pit lane was not chosen, so it comes up in about 5 of
            // the remaining 92 percent. The kinds on the next line are drawn the same way.
            const BYTE timeline = chance(8) ? kPitLane : (chance(5) ? kSplit : kFinishLine);
            const BYTE kind = chance(5) ? kManual : (chance(5) ? kPhotocell : kPassingKindTransponder);
            passings.push_back(Passing(0, c, halves(t), timeline, kind, chance(5) ? kDeleted : 0));
            // The extra passing comes 0 to 3 s after the first. Up to 2.5 s it is a double
            // detection; at exactly 3.0 s it is a lap, so both sides of the limit are met.
            if (chance(5))
                passings.push_back(
                    Passing(0, c, halves(t + between(0, 6)), kFinishLine));  // double detection
            t += between(100, 140);
        }
    }
    // Competitor -1 stands for nobody. These passings become unassigned rows of the table and must
    // take the same place among the others in both ways of intake.
    const int loose = between(0, 3);
    for (int n = 0; n < loose; ++n)
        passings.push_back(
            Passing(0, -1, halves(between(0, 1000)), kFinishLine, chance(50) ? kPhotocell : kManual));
    // Stored in an order of their own: ids do not follow the times.
    std::vector<DWORD> ids(passings.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = static_cast<DWORD>(i + 1);
    std::shuffle(ids.begin(), ids.end(), random);
    // Until here the passings carried id 0. Now each gets its own number from 1 to N, unrelated to
    // its time. Where two times are equal the id decides the order, so ids must be unique or the
    // sequence would not be determined.
    for (size_t i = 0; i < passings.size(); ++i)
        passings[i].SetPassingID(ids[i]);
    return race;
}

TEST(ResultTableReplay, PassingsTakenLiveInOrderGiveExactlyTheReplayOfTheSamePassingsInAnyOrder) {
    // A fixed seed, so a failure can be run again; the trace names the race by its number in the
    // series.
    std::mt19937 random(20240611);
    for (int n = 0; n < 200; ++n) {
        RandomRace race = MakeRandomRace(random);
        SCOPED_TRACE(fmt::format("race {} of type {} flags {:#x} with {} passings", n, race.setup.type,
                                 race.setup.flags, race.passings.size()));
        // A copy is shuffled, because the unshuffled vector is still needed for the live table
        // below.
        std::vector<CModifyPassing> shuffled = race.passings;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        RaceHarness replay(race.setup);
        replay.Replay(shuffled);
        // A best-lap correction ranks a row by the correction alone until its first lap, and rows
        // only move forward while passings come in: the live order with such a correction waits
        // for the next replay.
        const bool bestLapCorrections = std::any_of(
            race.setup.competitors.begin(), race.setup.competitors.end(),
            [](const CModifyCompetitor& competitor) { return competitor.GetBestLapTimeCorrection() != 0; });
        if (!bestLapCorrections) {
            RaceHarness live(race.setup);
            live.Live(race.passings);
            // Only races keep their markers through a replay, so for the other run types the live
            // markers would differ without any fault.
            const bool markers = race.setup.type == kRunTypeRace;
            // ASSERT ends the test at the first race that differs. Each text is long, and the
            // races after it would add nothing.
            ASSERT_EQ(Describe(live.Table(), markers), Describe(replay.Table(), markers));
        }
        ExpectPositionsFollowLists(replay.Table());
        // A second replay of the same table changes nothing.
        const std::string once = Describe(replay.Table(), true);
        replay.Table().Recalculate(0);
        ASSERT_EQ(Describe(replay.Table(), true), once);
    }
}

TEST(ResultTableLapRowPool, SlotsAreReusedAndFilledFromTheFirstBlockOnceEveryRowIsGone) {
    CLapRowPool pool;
    // Over several blocks (the first holds some 600 rows).
    std::vector<void*> taken;
    for (int i = 0; i < 5000; ++i)
        taken.push_back(pool.Take());
    EXPECT_EQ(pool.GetLiveCount(), taken.size());
    std::vector<void*> sorted = taken;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, two equal addresses would stand side by side, so finding no equal neighbours
    // proves that all 5000 slots differ.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a slot was given twice";
    for (void* slot : taken)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot) % alignof(CLapRow), 0u);

    // A freed slot is the next one taken.
    pool.Give(taken[1234]);
    // Slot 1234 lies in the middle of the run, so getting it back shows that the freed slot was
    // reused and the pool did not just go on to a fresh one.
    EXPECT_EQ(pool.Take(), taken[1234]);
    // With every row gone the rows go where the run's first rows went.
    for (void* slot : taken)
        pool.Give(slot);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    // The last slot given back was taken[4999], so plain reuse of the latest freed slot would
    // return that one. Getting taken[0] and then taken[1] shows that the pool starts over from its
    // first block once it is empty.
    EXPECT_EQ(pool.Take(), taken[0]);
    EXPECT_EQ(pool.Take(), taken[1]);
    // Released only once empty: the rows still taken keep their blocks.
    pool.Release();
    // Two rows are live, so Release() must have left the memory alone; both are given back below
    // and the second call then frees the blocks. From that point the addresses in `taken` must not
    // be used any more.
    EXPECT_EQ(pool.GetLiveCount(), 2u);
    pool.Give(taken[0]);
    pool.Give(taken[1]);
    pool.Release();
    // The pool has to work again after a release, starting with no block at all.
    void* again = pool.Take();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(pool.GetLiveCount(), 1u);
    pool.Give(again);
}

TEST(ResultTableLapRowPool, AReserveIsOneBlockTakenAfterTheOthersAndTrimGivesBackWhatNoRowReached) {
    CLapRowPool pool;
    std::vector<void*> taken;
    for (int i = 0; i < 10; ++i)
        taken.push_back(pool.Take());
    const size_t before = pool.GetCapacity();
    const size_t room = pool.GetRoom();
    // Room is capacity less live rows. It is noted before the reserve because both the size of the
    // new block and the count at the end are worked out from it.
    EXPECT_EQ(room, before - 10);
    // Only the shortfall is taken. With a first block of some 600 rows and 10 in use, 590 are
    // free, so the new block needs to hold about 4410 rows to make room for 5000. It comes back as
    // address and size, so that the caller can prepare its pages before rows go in.
    const CLapRowPool::SBytes block = pool.Reserve(5000);
    ASSERT_NE(block.bytes, nullptr);
    EXPECT_GE(block.size, (5000 - room) * sizeof(CLapRow));
    EXPECT_GE(pool.GetRoom(), 5000u);
    // Room enough already: nothing new.
    EXPECT_EQ(pool.Reserve(5000).size, 0u);
    platform::PopulatePages(block.bytes, block.size);

    // The rows to come fill the first block, then the reserved one, and need no other.
    const size_t capacity = pool.GetCapacity();
    for (int i = 0; i < 5000; ++i)
        taken.push_back(pool.Take());
    // Equal capacity shows that the 5000 rows fitted into what was there, without a further block
    // being taken while passings come in.
    EXPECT_EQ(pool.GetCapacity(), capacity);
    size_t inBlock = 0;
    for (void* slot : taken) {
        auto* byte = static_cast<std::byte*>(slot);
        // Counts the slots whose address lies in the half-open range of the reserved block; the
        // end address itself belongs to something else.
        inBlock += byte >= block.bytes && byte < block.bytes + block.size ? 1 : 0;
    }
    // The first block must be full before the reserved one is touched. Of 5010 rows `before` lie
    // in the first block, so with 600 there the reserved block holds exactly 4410.
    EXPECT_EQ(inBlock, 5010 - before);
    std::vector<void*> sorted = taken;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a slot was given twice";

    // A block no row reached goes back; the ones holding rows stay.
    pool.Reserve(100000);
    // The large block just reserved has given out no slot, so Trim() may free it. The earlier two
    // hold live rows whose addresses are in use and have to stay.
    pool.Trim();
    EXPECT_EQ(pool.GetCapacity(), capacity);
    for (void* slot : taken)
        pool.Give(slot);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    // Once empty, nothing is left to keep.
    pool.Trim();
    EXPECT_EQ(pool.GetCapacity(), 0u);
}

TEST(ResultTableLapRowPool, AFirstListenerMakesRoomForWhatTheRangesHoldAndKeepsWhatThePassingsTook) {
    // QRV_NO_ID as the end of a range means that the run is still being timed and the range has no
    // end yet.
    constexpr DWORD kOpen = QRV_NO_ID;
    struct Case {
        const char* what;
        std::vector<std::pair<DWORD, DWORD>> ranges;
        size_t room;  // the rows made room for before the passings came
    };
    // Both ends of a range count: 100 to 2099 is 2000 passings and 5000 to 5999 is 1000, together
    // 3000. An open range adds nothing since its length is not known, and a reversed one must give
    // 0 and not the wrapped difference. An absurdly long one is held to the table's limit.
    const Case cases[] = {
        {"no range", {}, 0},
        {"two closed ranges", {{100, 2099}, {5000, 5999}}, 3000},
        {"a run still timed counts its closed ranges", {{0, 1499}, {3000, kOpen}}, 1500},
        {"a range ending before it begins", {{500, 10}}, 0},
        {"a damaged record's range", {{0, 0xFFFFFFF0}}, CResultTable::kMaxReservedPassings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunSetup setup = Race({Driver(1), Driver(2), Driver(3)});
        setup.ranges = c.ranges;
        RaceHarness harness(setup);
        CResultTable& table = harness.Table();
        // The table has asked for its passings but has none yet, so the capacity measured below
        // comes from the ranges alone.
        ASSERT_EQ(table.GetLoadingFlag(), 1);
        // The open row of each car beside the room.
        EXPECT_GE(table.GetLapRowPool().GetCapacity(), c.room + 3);
        // The slack of 2000 leaves room for the pool rounding up to whole blocks; it still tells
        // the expected room from one that was far too large.
        EXPECT_LT(table.GetLapRowPool().GetCapacity(), c.room + 2000);

        std::vector<CModifyPassing> passings{Flag(1, At(0), kGreen)};
        DWORD id = 2;
        for (int lap = 0; lap < 300; ++lap)
            for (int car = 1; car <= 3; ++car)
                passings.push_back(Passing(id++, car, At(10 + 30 * lap + car)));
        // 300 passings for each of three cars make 900 rows, plus one open row per car. The Green
        // flag is delivered too but takes no slot of this pool, so the live count is 903 and not
        // 904.
        harness.DeliverPassings(passings);
        // The rows the run made; room as the passings need, not as the ranges claimed.
        EXPECT_EQ(table.GetLapRowPool().GetLiveCount(), 900u + 3);
        // In the last case up to kMaxReservedPassings rows were made room for and only 903 came,
        // so the unused memory must have been given back by the end of loading. In the first case
        // nothing was reserved and the pool had to grow. One bound fits both.
        EXPECT_LT(table.GetLapRowPool().GetCapacity(), 2 * 903 + CResultTable::kSpareRows + 2000);
        // The first of 300 passings is lap 0, which leaves 299 laps. The last one lies at 10 + 30
        // * 299 + car, so car 1 ends at 8981 s and the others follow a second apart.
        EXPECT_EQ(Order(table, 0), (std::vector<std::string>{"#1 299L 8981.000 gap 0 diff 0 m1",
                                                             "#2 299L 8982.000 gap 1.000 diff 1.000 m1",
                                                             "#3 299L 8983.000 gap 1.000 diff 2.000 m1"}));
    }
}

TEST(ResultTableLapRowPool, ATableGivesEveryRowBackWhenItLetsGoOfTheRun) {
    RaceHarness harness(Race({Driver(1), Driver(2), Driver(3)}));
    // No flag is sent in this run, so rows and passings can be counted directly against each
    // other: 1200 passings and three open rows.
    std::vector<CModifyPassing> passings;
    for (int lap = 0; lap < 400; ++lap)
        for (int car = 1; car <= 3; ++car)
            passings.push_back(
                Passing(static_cast<DWORD>(passings.size() + 1), car, kSecond * (10 + 30 * lap + car)));
    harness.Replay(passings);
    CResultTable& table = harness.Table();
    // A row for every passing and the open one of each car.
    EXPECT_EQ(table.GetLapRowPool().GetLiveCount(), passings.size() + 3);
    const std::string once = Describe(table, true);
    // A replay builds every lap row anew. The same live count afterwards shows that it gave the
    // old ones back first; otherwise the pool would grow with each replay.
    table.Recalculate(0);
    EXPECT_EQ(Describe(table, true), once);
    EXPECT_EQ(table.GetLapRowPool().GetLiveCount(), passings.size() + 3);
    // The watcher is the only listener, so its leaving empties the table, and every slot must
    // return to the pool.
    harness.watcher.DetachAll();
    EXPECT_EQ(table.GetLapRowPool().GetLiveCount(), 0u);
}

// ---- races, continued ----

TEST(ResultTableRaces, ACarNotSeenForThreeLeaderLapsIsMarkedAndTheLeaderRecordedOnce) {
    RaceHarness harness(Race({Driver(1), Driver(2), Driver(3)}));
    std::vector<CModifyPassing> passings{Flag(1, At(0), kGreen)};
    DWORD id = 10;
    // Car 3 is seen once, at 2 s, while the leader completes laps 1, 2 and 3. Marker 3 stands for
    // that absence. Car 2 stays a second behind throughout, so the lead does not change hands.
    AddLaps(passings, id, 1, {1, 61, 121, 181});
    AddLaps(passings, id, 2, {1.5, 62, 122, 182});
    AddLaps(passings, id, 3, {2});
    harness.Live(passings);
    EXPECT_EQ(Order(harness.Table(), 0), (std::vector<std::string>{"#1 3L 181.000 gap 0 diff 0 m1",
                                                                   "#2 3L 182.000 gap 1.000 diff 1.000 m1",
                                                                   "#3 0L 2.000 gap 3L diff 3L m3"}));
    // The leader improves his laps three times, yet the history has one entry: it records a change
    // of leader and not each lap of the same one.
    ASSERT_EQ(harness.Table().GetLeaderHistory().size(), 1u);
    EXPECT_EQ(harness.Table().GetLeaderHistory()[0].row->GetCompetitorID(), 1);
}

TEST(ResultTableRaces, DeletedPassingsHiddenCompetitorsAndPassingsWithoutCompetitor) {
    CModifyCompetitor hidden = Driver(3);
    hidden.SetFlags(kCompetitorHidden);
    RaceHarness harness(Race({Driver(1), Driver(2), hidden}));
    // One live sequence mixes a deleted passing, a hidden car and two passings that belong to
    // nobody, because each must be kept in the intake and still not disturb the others. The
    // passing marked deleted arrives that way and is not judged so by the table.
    harness.Live({Flag(1, At(0), kGreen), Passing(2, 1, At(1)), Passing(3, 2, At(2)),
                  Passing(4, 2, At(62), kFinishLine, kPassingKindTransponder, kDeleted), Passing(5, 3, At(3)),
                  Passing(6, 3, At(63)), Passing(7, -1, At(70), kFinishLine, kPhotocell),
                  Passing(8, -1, At(71), kFinishLine, kManual),
                  Passing(9, 2, At(80), kFinishLine, kPhotocell)});
    CResultTable& table = harness.Table();
    // The deleted passing has its lap row but moves nobody; the photocell passing of #2 counts.
    EXPECT_EQ(Laps(table, 2),
              (std::vector<std::string>{"L0 k0 c1 d7 e2.000 t-", "L0 k0 c1 d0 deleted e2.000 t60.000",
                                        "L1 k0 c1 d7 e80.000 t78.000"}));
    // The lap at 80 s has a lap time of 78 s. It is measured from the passing at 2 s, since the
    // deleted one at 62 s does not serve as the previous passing.
    EXPECT_EQ(table.FindResultRow(2)->GetPhotocellPassings(), 1);
    EXPECT_EQ(Order(table, 0),
              (std::vector<std::string>{"#2 1L 80.000 gap 0 diff 0 m4", "#1 0L 1.000 gap 1L diff 1L m0"}));
    // The hidden competitor counts but has no place.
    const CResultRow* ghost = table.FindResultRow(3);
    // The hidden car still gathers laps from its passings, but kNoPosition in all rankings keeps
    // it out of the orders and out of the gaps of others.
    EXPECT_EQ(ghost->GetLaps(), 1);
    for (int ranking = 0; ranking < CResultRow::kRankings; ++ranking)
        EXPECT_EQ(ghost->GetPos(ranking), CResultRow::kNoPosition);
    // Photocell and manual passings without competitor: rows of the table.
    ASSERT_EQ(table.GetUnassignedRows().size(), 2u);
    // A photocell passing that belongs to nobody keeps its time in the photocell field and has no
    // passing time, while the manual one beside it has a normal passing time. Code that reads
    // these rows must look at the right field.
    const CLapRow* photocell = table.GetUnassignedRows()[0].get();
    EXPECT_EQ(photocell->GetPassingTime(), QRVTIME_NONE);
    EXPECT_EQ(photocell->GetPhotocellTime(), At(70));
    EXPECT_EQ(photocell->GetCompetitorID(), -1);
    EXPECT_EQ(table.GetUnassignedRows()[1]->GetPassingTime(), At(71));
    // All nine come back in the intake list: the flag, the deleted passing, the hidden car's two
    // and the unassigned ones included.
    EXPECT_EQ(table.GetLapRowList().size(), 9u);
}

TEST(ResultTableRaces, TheRaceClockStartsAtTheGreenFlagTheFirstPassingOrEachCompetitorsOwnPassing) {
    // One set of passings is judged under three start rules. Car 1 is seen at -10 s, before Green,
    // and that passing must start no clock under any of them. Afterwards car 2 passes at 5 and 65
    // and car 1 at 7 and 67.
    const std::vector<CModifyPassing> passings{
        Passing(2, 1, At(-10)),   Flag(1, At(0), kGreen),
        Passing(3, 2, At(5)),     Passing(4, 1, At(7)),
        Flag(5, At(30), kYellow), Flag(6, At(40), kGreen, CLapRow::kColourFlag, kDeleted),
        Passing(7, 2, At(65)),    Passing(8, 1, At(67))};
    {
        SCOPED_TRACE("green-flag start: the flag starts the clock, later flags carry it on");
        RaceHarness harness(Race({Driver(1), Driver(2)}));
        harness.Replay(passings);
        CResultTable& table = harness.Table();
        EXPECT_EQ(table.GetStartRow()->GetPassingID(), 5);  // the deleted Green does not replace it
        // Each flag row takes over the clock from the one before, so the start row becomes the
        // latest valid flag, here Yellow at 30 s, and carries 30 s with it. Later passings add to
        // that: 30 + (67 - 30) = 67 s for car 1.
        EXPECT_EQ(table.GetStartRow()->GetElapsedTime(0), 30 * kSecond);
        EXPECT_EQ(table.FindResultRow(1)->GetTotalTime(), 67 * kSecond);
        EXPECT_EQ(table.FindResultRow(2)->GetTotalTime(), 65 * kSecond);
    }
    {
        SCOPED_TRACE("start at the first passing during which the clock runs");
        RunSetup setup = Race({Driver(1), Driver(2)});
        setup.flags &= static_cast<WORD>(~kRunFlagStartOnGreen);
        RaceHarness harness(setup);
        harness.Replay(passings);
        CResultTable& table = harness.Table();
        // The start row is again the Yellow flag: once a passing has started the common clock, a
        // later flag carries it on just as after a green-flag start.
        EXPECT_EQ(table.GetStartRow()->GetPassingID(), 5);
        // Passing 3 of #2 started the clock for everybody; #1 runs on it from his first passing.
        EXPECT_EQ(table.FindResultRow(2)->GetTotalTime(), 60 * kSecond);
        EXPECT_EQ(table.FindResultRow(1)->GetTotalTime(), 62 * kSecond);
    }
    {
        SCOPED_TRACE("staggered start: every competitor on his own clock, flags not passed on");
        RunSetup setup = Race({Driver(1), Driver(2)}, kRunFlagStaggeredStart);
        setup.flags &= static_cast<WORD>(~kRunFlagStartOnGreen);
        RaceHarness harness(setup);
        harness.Replay(passings);
        CResultTable& table = harness.Table();
        // With a clock per competitor there is no common start row, so callers have to expect null
        // here. Car 1 counts from 7 s and car 2 from 5 s, which gives both exactly 60 s.
        EXPECT_EQ(table.GetStartRow(), nullptr);
        EXPECT_EQ(table.FindResultRow(2)->GetTotalTime(), 60 * kSecond);
        EXPECT_EQ(table.FindResultRow(1)->GetTotalTime(), 60 * kSecond);
        // A competitor's clock row moves on with his passings: it is his latest one, from which
        // the next elapsed time will be worked out.
        EXPECT_EQ(table.FindResultRow(1)->GetClockRow()->GetPassingID(), 8);
    }
}

TEST(ResultTableRaces, TheRaceClockOfATimedRunStandsOnceEveryCarInTheRaceHasFinished) {
    // #3 never crossed the line: not in the race. The clock runs on (the computer's clock) until
    // the last car out has taken the finish flag, then stands at its crossing.
    RaceHarness harness(Race({Driver(1), Driver(2), Driver(3)}, kRunFlagRunning));
    CResultTable& table = harness.Table();
    // The Finish flag falls at 100 s and car 1 takes it at 120 s. Car 2 was last seen at 62 s and
    // is still out, so the end of the race is not known yet.
    harness.Live({Flag(1, At(0), kGreen), Passing(2, 1, At(5)), Passing(3, 2, At(6)), Passing(4, 1, At(60)),
                  Passing(5, 2, At(62)), Flag(6, At(100), kGreen, CLapRow::kFinish), Passing(7, 1, At(120))});
    EXPECT_EQ(table.GetFinishedElapsed(), QRVTIME_NONE) << "#2 is still racing";
    // While a car is still out the elapsed time follows the running clock, so it must not already
    // be fixed at the crossing of the first finisher.
    EXPECT_NE(table.GetElapsedTime(), 120 * kSecond);
    table.AddPassing(Passing(8, 2, At(125)));
    // Car 2 was the last one out. Car 3 has no passing and is not waited for, or the clock of this
    // race would not stand still at all.
    EXPECT_EQ(table.GetFinishedElapsed(), 125 * kSecond);
    EXPECT_EQ(table.GetElapsedTime(), 125 * kSecond);
    // A finished car's lap of honour, and the stop, leave it where the race ended.
    table.AddPassing(Passing(9, 1, At(180)));
    // Warmup sent as an extra flag stops the run at 300 s. It must not move the finished time,
    // although a flag usually becomes the new base of the clock.
    table.AddPassing(Flag(10, At(300), CLapRow::kWarmup, CLapRow::kExtra));
    EXPECT_EQ(table.GetElapsedTime(), 125 * kSecond);
    // A race that goes on after the finish flag runs its clock again.
    table.AddPassing(Flag(11, At(310), kGreen));
    EXPECT_EQ(table.GetFinishedElapsed(), QRVTIME_NONE);
}

TEST(ResultTableRaces, ComparatorsRankEveryPairOfRowsOneWayWhateverTheStatuses) {
    std::vector<CModifyCompetitor> competitors;
    // One competitor for every status code, with id = status + 1, so that each status meets every
    // other one in the pairs below.
    for (BYTE status = 0; status <= kCompetitorPastChampion; ++status)
        competitors.push_back(WithStatus(Driver(status + 1U), status));
    // Race() takes an initializer list, which cannot be filled in a loop, so the field is set
    // afterwards.
    RunSetup setup = Race({});
    setup.competitors = competitors;
    RaceHarness harness(setup);
    // Only ids 5 and 7 are seen, that is statuses 4 and 6. Id 5 even completes a lap, which must
    // not lift a car that is listed as not started above the other.
    harness.Replay(
        {Flag(1, At(0), kGreen), Passing(2, 5, At(1)), Passing(3, 7, At(2)), Passing(4, 5, At(61))});
    CResultTable& table = harness.Table();
    for (const auto& [idA, a] : table.GetResultRows())
        for (const auto& [idB, b] : table.GetResultRows()) {
            if (idA == idB)
                continue;
            SCOPED_TRACE(fmt::format("{} against {}", idA, idB));
            // Swapping the arguments must turn the sign exactly. If both rows claimed to be ahead
            // of each other, the place of a row would depend on the order in which rows are
            // compared, and live order and replay could part.
            EXPECT_EQ(table.CompareRaceOrder(a.get(), b.get()), -table.CompareRaceOrder(b.get(), a.get()));
            EXPECT_EQ(table.CompareBestLapOrder(a.get(), b.get()),
                      -table.CompareBestLapOrder(b.get(), a.get()));
        }
    // Did not start (status 4) follows a provisional place (status 6) from either side.
    EXPECT_EQ(table.CompareRaceOrder(table.FindResultRow(5), table.FindResultRow(7)), 1);
    // A result of 1 means that the first argument ranks behind the second, -1 that it ranks ahead.
    EXPECT_EQ(table.CompareRaceOrder(table.FindResultRow(7), table.FindResultRow(5)), -1);
    ExpectPositionsFollowLists(table);
}

TEST(ResultTableRaces, ClassListsRankWithinTheClassAndTheirLeadersHaveNoGap) {
    RaceHarness harness(Race({Driver(1, "Pro"), Driver(2, "Am"), Driver(3, "Pro"), Driver(4, "Am")}));
    std::vector<CModifyPassing> passings{Flag(1, At(0), kGreen)};
    DWORD id = 10;
    // Overall the cars finish their lap as 1 (61 s), 3 (62.5 s), 4 (64 s) and 2 (70 s). Within
    // Pro, car 3 is 1.5 s behind car 1; within Am, car 2 is 6 s behind car 4. Class leaders show
    // no gap even where they are not the overall leader.
    AddLaps(passings, id, 1, {1, 61});
    AddLaps(passings, id, 2, {2, 70});
    AddLaps(passings, id, 3, {3, 62.5});
    AddLaps(passings, id, 4, {4, 64});  // overtakes #2 in the Am class
    harness.Live(passings);
    CResultTable& table = harness.Table();
    // Looks up the race lists by class; at() throws when the class has no list, which fails the
    // test instead of adding an empty one.
    auto classOrder = [&](const std::string& name) {
        std::vector<std::string> lines;
        for (const CResultRow* row : table.GetClassResultMap(2)->at(name)->GetRows())
            lines.push_back(fmt::format("#{} p{} gap {} diff {}", row->GetCompetitorID(), row->GetPos(2),
                                        Gap(row->GetGap(2)), Gap(row->GetDiff(2))));
        return lines;
    };
    EXPECT_EQ(classOrder("Pro"),
              (std::vector<std::string>{"#1 p1 gap 0 diff 0", "#3 p2 gap 1.500 diff 1.500"}));
    EXPECT_EQ(classOrder("Am"),
              (std::vector<std::string>{"#4 p1 gap 0 diff 0", "#2 p2 gap 6.000 diff 6.000"}));
    // Last of four overall and second in its class at the same time: each ranking stores its own
    // position in the row.
    EXPECT_EQ(table.FindResultRow(2)->GetPos(0), 4);
    EXPECT_EQ(table.FindResultRow(2)->GetPos(3), 2);  // best laps: #2 68, #4 60
}

// ---- result rows ----

TEST(ResultTableRows, CorrectionsStartLapsBestLapsAndTheAverage) {
    // Car 1 has no passings but two start laps and a correction of one, so its three laps come
    // entirely from the entry data.
    CModifyCompetitor lapsOnly = Driver(1);
    lapsOnly.SetGridSourceLaps(2);
    lapsOnly.SetLapsCorrection(1);
    // Car 2 checks that corrections are added to what was driven: 243 + 10 = 253 s in total and 60
    // + 2 = 62 s for the best lap, while the uncorrected best lap stays readable at 60 s.
    CModifyCompetitor penalised = Driver(2);
    penalised.SetBestLapTimeCorrection(2 * kSecond);
    penalised.SetTotalTimeCorrection(10 * kSecond);
    // Car 3 drives nothing. Its correction of 70 s then stands alone as the corrected best lap and
    // even gives a speed.
    CModifyCompetitor correctedOnly = Driver(3);
    correctedOnly.SetBestLapTimeCorrection(70 * kSecond);
    RunSetup setup = Race({lapsOnly, penalised, correctedOnly});
    setup.length = 1200;
    RaceHarness harness(setup);
    std::vector<CModifyPassing> passings{Flag(1, At(0), kGreen)};
    DWORD id = 10;
    AddLaps(passings, id, 2, {1, 61, 122, 183, 243});  // 60, 61, 61, 60
    harness.Replay(passings);
    CResultTable& table = harness.Table();

    const CResultRow* first = table.FindResultRow(1);
    EXPECT_EQ(first->GetTotalTime(), 0);  // none replaced by the total-time correction 0
    EXPECT_EQ(first->GetLaps(), 3);

    const CResultRow* second = table.FindResultRow(2);
    EXPECT_EQ(second->GetTotalTime(), 253 * kSecond);
    // A lap equal to the best is no new best; it beats the second best.
    EXPECT_EQ(second->GetBestLap(), 60 * kSecond);
    EXPECT_EQ(second->GetBestLapNumber(), 1);
    EXPECT_EQ(second->GetSecondBestLap(), 60 * kSecond);
    EXPECT_EQ(second->GetSecondBestLapNumber(), 4);
    EXPECT_EQ(second->GetCorrectedBestLap(), 62 * kSecond);
    // The speed is the track length over the corrected lap time in hours, so the 2 s penalty makes
    // it lower than the driven 60 s would.
    EXPECT_DOUBLE_EQ(second->GetBestLapSpeed(), 1200 / (62.0 / 3600));
    // The average uses the laps as driven: 60 + 61 + 61 + 60 = 242 s over four laps, 60.5 s in
    // microseconds.
    EXPECT_EQ(second->GetAvgLaptime(), 60500000);

    const CResultRow* third = table.FindResultRow(3);
    EXPECT_EQ(third->GetCorrectedBestLap(), 70 * kSecond);
    EXPECT_EQ(third->GetAvgLaptime(), QRVTIME_NONE);
    EXPECT_DOUBLE_EQ(third->GetBestLapSpeed(), 1200 / (70.0 / 3600));
    // A row that once had a best lap keeps it in mind: without laps its corrected best lap is none.
    table.FindResultRow(2)->Clear();
    EXPECT_EQ(second->GetCorrectedBestLap(), QRVTIME_NONE);
    // Without a corrected best lap the speed has to be 0; a division with the marker value for "no
    // time" would give nonsense. `second` is still valid here because Clear() empties the row in
    // place.
    EXPECT_EQ(second->GetBestLapSpeed(), 0.0);
}

TEST(ResultTableRows, PitStopsFinishAndPositionMarkers) {
    RaceHarness harness(Race({Driver(1), Driver(2)}));
    // The passings go in one by one because the markers are checked between them; a replay would
    // show only the last state.
    harness.Feed({Flag(1, At(0), kGreen), Passing(2, 1, At(1)), Passing(3, 1, At(61), kPitLane)});
    CResultTable& table = harness.Table();
    CResultRow* row = table.FindResultRow(1);
    EXPECT_EQ(row->GetQualifyMarker(), CResultRow::kMarkerInPit);
    EXPECT_EQ(row->GetPitStops(), 1);
    // The passing in the pit lane completes lap 1 itself, and the pit stop is noted with that new
    // lap count.
    EXPECT_EQ(row->GetLastPitLap(), 1);
    table.AddPassing(Passing(4, 1, At(90), kPitLane));
    EXPECT_EQ(row->GetPitStops(), 2);
    // A split counts nothing but ends the pit stop.
    EXPECT_EQ(table.AddPassing(Passing(5, 1, At(100), kSplit)), nullptr);
    EXPECT_EQ(row->GetQualifyMarker(), CResultRow::kMarkerNone);
    // Three filled rows and the open one. The split returned null and added none, so it takes no
    // part in the laps although it changed the marker.
    EXPECT_EQ(row->GetLapRows().size(), 4u);
    table.AddPassing(Passing(6, 1, At(150), kPitLane));
    EXPECT_EQ(row->GetQualifyMarker(), CResultRow::kMarkerInPit);
    table.AddPassing(Passing(7, 1, At(210)));
    EXPECT_EQ(row->GetQualifyMarker(), CResultRow::kMarkerUnchanged);

    // The finish marks even a deleted row, and survives positions and resets.
    table.AddPassing(Flag(8, At(230), kGreen, CLapRow::kFinish));
    // This passing is stamped 211 s, one second after the last, so it is deleted as a double
    // detection. It arrives after the Finish flag, and that is enough to mark the car as finished.
    table.AddPassing(Passing(9, 1, At(211)));
    // The last element is the open row, so the latest filled one is at size() - 2.
    EXPECT_TRUE(row->GetLapRows()[row->GetLapRows().size() - 2]->IsDeleted());
    EXPECT_EQ(row->GetQualifyMarker(), CResultRow::kMarkerFinished);
    row->SetPos(0, 2, 1);
    row->ResetQualifyMarkerAlways();
    // Six resets are more than any ageing marker lasts: a gained position goes after five and a
    // lost one after three. The finished marker must outlive both the ageing and the unconditional
    // reset above it.
    for (int i = 0; i < 6; ++i)
        row->ResetQualifyMarker();
    EXPECT_EQ(row->GetQualifyMarker(), CResultRow::kMarkerFinished);
    // The first position of a ranking with a marker change clears whatever marker there was.
    row->Clear();
    row->SetQualifyMarker(CResultRow::kMarkerFinished);
    // Clear() has left the row without a position, so this is its first one. There is no earlier
    // place to compare with, and a marker left from before must not survive it.
    row->SetPos(0, 3, 1);
    EXPECT_EQ(row->GetQualifyMarker(), CResultRow::kMarkerNone);
}

TEST(ResultTableRows, TheResultsAtALeaderLapAreTheFirstRowsMadeOnceTheLeaderCompletedIt) {
    RaceHarness harness(Race({Driver(1), Driver(2)}));
    std::vector<CModifyPassing> passings{Flag(1, At(0), kGreen)};
    DWORD id = 10;
    AddLaps(passings, id, 1, {1, 61, 121, 181});
    AddLaps(passings, id, 2, {2, 63, 126});
    harness.Replay(passings);
    CResultRow* row = harness.Table().FindResultRow(2);
    // Lead laps of #2's rows: 0, 1, 2.
    EXPECT_EQ(row->GetAtLeadLap(1)->GetPassingID(), 15);
    EXPECT_EQ(row->GetAtLeadLap(2)->GetPassingID(), 16);
    EXPECT_EQ(row->GetAtLeadLap(0)->GetPassingID(), 14);
    // The leader's third lap is at 181 s, after car 2's last passing, so no row has reached it and
    // the latest counted one stands in. A cleared row has none of these and falls back to its open
    // row.
    EXPECT_EQ(row->GetAtLeadLap(3), row->GetLastCountedLapRow());
    row->Clear();
    EXPECT_EQ(row->GetAtLeadLap(1), row->GetOpenLapRow());
}

// ---- markers and corrected positions ----

TEST(ResultTableMarkers, QualifyingMarkersAgeWithTheTimerAndRacesKeepThem) {
    for (BYTE type : {kRunTypeQualifying, kRunTypeRace}) {
        SCOPED_TRACE(type == kRunTypeRace ? "race" : "qualifying");
        RunSetup setup = Race({Driver(1), Driver(2)});
        setup.type = type;
        RaceHarness harness(setup);
        // Car 1's lap takes 60 s and car 2's 59.5 s, so in qualifying the second passing at 61.5 s
        // takes the place of car 1. In the race car 1 stays ahead because it crosses the line
        // first. The same passings thus serve both types.
        harness.Live({Flag(1, At(0), kGreen), Passing(2, 1, At(1)), Passing(3, 2, At(2)),
                      Passing(4, 1, At(61)), Passing(5, 2, At(61.5))});
        CResultTable& table = harness.Table();
        const CResultRow* lost = table.FindResultRow(1);
        const CResultRow* gained = table.FindResultRow(2);
        if (type == kRunTypeQualifying) {
            EXPECT_EQ(lost->GetQualifyMarker(), CResultRow::kMarkerLost);
            EXPECT_EQ(gained->GetQualifyMarker(), CResultRow::kMarkerGained);
        }
        std::vector<std::string> seen;
        for (int tick = 1; tick <= 30; ++tick) {
            // Emptied before each tick, so that the "*" in the text belongs to this tick alone.
            harness.watcher.kinds.clear();
            table.OnTimer();
            seen.push_back(fmt::format("{}{}{}", lost->GetQualifyMarker(), gained->GetQualifyMarker(),
                                       harness.watcher.kinds.empty() ? "" : "*"));
        }
        if (type == kRunTypeQualifying) {
            // Every fifth tick ages them: a lost position goes at the third ageing, a gain at the
            // fifth; each clearing is reported with the same tick.
            EXPECT_EQ(seen[0], "54*");  // the gaps of the live passings
            EXPECT_EQ(seen[13], "54");
            // Ageing happens on ticks 5, 10, 15 and so on. The third is tick 15, index 14, where
            // the lost marker (5) goes; the fifth is tick 25, index 24, where the gained one (4)
            // goes. The entry just before each shows that it did not go early.
            EXPECT_EQ(seen[14], "04*");
            EXPECT_EQ(seen[23], "04");
            EXPECT_EQ(seen[24], "00*");
            EXPECT_EQ(seen[29], "00");
        } else {
            EXPECT_EQ(seen[29].substr(0, 2),
                      fmt::format("{}{}", lost->GetQualifyMarker(), gained->GetQualifyMarker()));
            // After 30 ticks, more than enough to clear both markers in qualifying, the one in the
            // race is still there.
            EXPECT_NE(lost->GetQualifyMarker(), CResultRow::kMarkerNone);
        }
    }
}

TEST(ResultTableMarkers, CorrectedPositionsApplyToAStoppedRunOnly) {
    // Builds the same five cars for each case, with pairs of competitor and wanted place. The ids
    // run from 1 without holes, which is what allows competitor - 1 as the index.
    auto field = [](std::initializer_list<std::pair<DWORD, int>> corrections, WORD flags) {
        RunSetup setup = Race({Driver(1), Driver(2, "B"), Driver(3), Driver(4, "B"), Driver(5)}, flags);
        for (auto [competitor, position] : corrections)
            setup.competitors[competitor - 1].SetPositionCorrection(position);
        return setup;
    };
    // Joins the ids without a separator, which is readable only because all of them have one
    // digit.
    auto order = [](CResultTable& table) {
        std::string ids;
        for (const CResultRow* row : table.GetSortedResultVector(0)->GetRows())
            ids += std::to_string(row->GetCompetitorID());
        return ids;
    };
    std::vector<CModifyPassing> passings{Flag(1, At(0), kGreen)};
    DWORD id = 10;
    // Car c passes at c and at 60 + c seconds, so the order without corrections is 12345, and
    // every change from it is due to the corrections.
    for (int c = 1; c <= 5; ++c)
        AddLaps(passings, id, c, {double(c), 60.0 + c});
    CModifyCompetitor hidden = Driver(6);
    hidden.SetFlags(kCompetitorHidden);
    // The hidden car asks for first place in every case. It has no place in the lists, so its wish
    // must not push anyone back.
    hidden.SetPositionCorrection(1);

    struct Case {
        const char* name;
        RunSetup setup;
        std::string order;
    } cases[] = {
        {"third place for the fifth", field({{5, 3}}, kRunFlagHasData), "12534"},
        {"a place beyond the field is ignored", field({{5, 6}}, kRunFlagHasData), "12345"},
        {"two on one place stand one behind the other", field({{4, 2}, {5, 2}}, kRunFlagHasData), "15423"},
        {"not while the run is timed", field({{5, 1}}, kRunFlagHasData | kRunFlagRunning), "12345"},
        {"not without data", field({{5, 1}}, 0), "12345"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup.competitors.push_back(hidden);
        RaceHarness harness(c.setup);
        harness.Replay(passings);
        EXPECT_EQ(order(harness.Table()), c.order);
        ExpectPositionsFollowLists(harness.Table());
    }
}

TEST(ResultTableMarkers, ACompetitorJoiningWhileTheTableLoadsDoesNotStopTheCorrections) {
    RunSetup setup = Race({Driver(10), Driver(11), Driver(12)}, kRunFlagHasData);
    // Index 2 is competitor 12, which would be last by its passings and can come first only if its
    // correction is applied.
    setup.competitors[2].SetPositionCorrection(1);
    RaceHarness harness(setup);
    // Joins while the passings are on their way (lower id: walked first).
    CModifyCompetitor late = Driver(1);
    late.SetPositionCorrection(2);
    harness.AddCompetitors({late});
    ASSERT_NE(harness.Table().FindResultRow(1), nullptr);
    // While the table is still loading nobody is told of the new row; the listeners hear of the
    // table once its passings are there.
    EXPECT_TRUE(harness.watcher.kinds.empty());
    harness.Replay(
        {Flag(1, At(0), kGreen), Passing(2, 10, At(1)), Passing(3, 11, At(2)), Passing(4, 12, At(3))});
    // Car 1 is walked first and has no passings, yet it wants place 2. If handling it ended the
    // walk, car 12 would stay behind cars 10 and 11.
    EXPECT_EQ(harness.Table().GetSortedResultVector(0)->GetAt(0)->GetCompetitorID(), 12);
}

TEST(ResultTableLife, ACompetitorRemovedAndAddedAgainTakesItsPassingsInItsNewRow) {
    RaceHarness harness(Race({Driver(1), Driver(2)}));
    CResultTable& table = harness.Table();
    harness.Live({Flag(1, At(0), kGreen), Passing(2, 1, At(1)), Passing(3, 2, At(2)), Passing(4, 2, At(62))});
    ASSERT_NE(table.FindResultRow(2), nullptr);
    harness.RemoveCompetitors({2});
    EXPECT_EQ(table.FindResultRow(2), nullptr);
    // The replay lets go of the removed row; the competitor comes back as a row of its own.
    table.Recalculate(0);
    harness.AddCompetitors({Driver(2)});
    const CResultRow* again = table.FindResultRow(2);
    ASSERT_NE(again, nullptr);
    // The lookup by id and the table's own map must give the same row. A lookup that still found
    // the removed one would put the new passings where no list shows them.
    EXPECT_EQ(again, table.GetResultRows().at(2).get());
    const size_t rows = again->GetLapRows().size();
    // One more row in the very object looked up before shows that the intake, too, writes to the
    // new row.
    table.AddPassing(Passing(5, 2, At(122)));
    EXPECT_EQ(again->GetLapRows().size(), rows + 1);
    EXPECT_EQ(table.FindResultRow(1), table.GetResultRows().at(1).get());
}

// ---- life ----

int SentOfCode(HarnessServices& services, WORD code) {
    // Counts what was sent with a given code, which shows that the table asked the data manager
    // once and no more often.
    int count = 0;
    for (const auto& message : services.module.operations.sent)
        count += message->GetCode() == code ? 1 : 0;
    return count;
}

TEST(ResultTableLife, TheFirstListenerLoadsTheTableAndTheLastOneEmptiesIt) {
    RaceHarness harness(Race({Driver(1), Driver(2)}));
    CResultTable& table = harness.Table();
    EXPECT_EQ(table.GetResultRows().size(), 2u);
    EXPECT_EQ(table.GetLoadingFlag(), 1);
    EXPECT_EQ(SentOfCode(harness.Services(), DataMessage::kPassingsAll), 1);

    Watcher second;
    second.Watch(&table);
    const CResultRow* row = table.FindResultRow(1);
    // The second view finds the table loaded or loading and shares it; a second request would
    // deliver every passing twice.
    EXPECT_EQ(SentOfCode(harness.Services(), DataMessage::kPassingsAll), 1);
    EXPECT_EQ(table.CResultsSubject::GetObserverCount(), 2);
    harness.Replay({Flag(1, At(0), kGreen), Passing(2, 1, At(1))});

    // A lap-row subscriber keeps the table loaded when the views go.
    CMessage subscription(0x8000, 0, 0, 0);
    subscription.SetSpecial(64, 0x77, 0, 0, 0, 0);
    table.GetLapRowSubscribers().AddClient(subscription, 0, 0, 0);
    second.DetachAll();
    harness.watcher.DetachAll();
    // The same address as before shows that the rows were kept, not thrown away and loaded again.
    EXPECT_EQ(table.FindResultRow(1), row);
    EXPECT_EQ(table.GetLapRowList().size(), 2u);

    table.GetLapRowSubscribers().RemoveClient(subscription, 0, 0, 0);
    // The subscriber list does not empty the table by itself; the table looks for remaining
    // listeners in OnDisconnect(). Only then are the rows dropped and the passings stopped, with
    // one message.
    EXPECT_EQ(table.OnDisconnect(), 0);
    EXPECT_TRUE(table.GetResultRows().empty());
    EXPECT_TRUE(table.GetLapRowList().empty());
    EXPECT_EQ(SentOfCode(harness.Services(), DataMessage::kPassingsStop), 1);
}

TEST(ResultTableLife, ARunWithoutTrackOrEventTakesNoView) {
    HarnessServices services;
    Watcher watcher;
    // Made directly and not through the harness, so the run has neither track nor event and
    // nothing to load passings for.
    auto table = std::make_unique<CResultTable>(services);
    watcher.Watch(table.get());
    EXPECT_EQ(table->CResultsSubject::GetObserverCount(), 0);
    // The refused view holds no link either: it outlives the table without touching it again.
    EXPECT_FALSE(watcher.IsAttached(table.get()));
    EXPECT_EQ(watcher.GetSubjectCount(), 0);
    EXPECT_TRUE(services.module.operations.sent.empty());
    EXPECT_EQ(table->GetLoadingFlag(), 0);
    // Leads from the subject base back to the table, which listeners need because they are handed
    // the subject.
    EXPECT_EQ(CResultTable::FromSubject(table.get()), table.get());
    table.reset();
}

TEST(ResultTableLife, TheTimerReplaysOnceAfterTriggersAndReportsPendingChanges) {
    RaceHarness harness(Race({Driver(1), Driver(2)}));
    CResultTable& table = harness.Table();
    harness.Replay({Flag(1, At(0), kGreen), Passing(2, 1, At(1)), Passing(3, 2, At(2))});
    harness.watcher.kinds.clear();
    // With nothing pending a tick must stay silent, or every view would be redrawn without cause.
    for (int tick = 0; tick < 3; ++tick)
        table.OnTimer();
    EXPECT_TRUE(harness.watcher.kinds.empty());

    // A live passing is taken at once; two triggers give one replay, two ticks later.
    harness.DeliverPassings({Passing(4, 2, At(62))}, DataMessage::kPassingsAdd);
    EXPECT_EQ(table.FindResultRow(2)->GetLaps(), 1);
    table.OnTimer();
    harness.watcher.kinds.clear();
    // The second trigger must not add another replay. The countdown is two ticks, so the first
    // tick reports nothing, and the second replays and gives exactly one notification.
    table.TriggerRecalculate();
    table.TriggerRecalculate();
    table.OnTimer();
    EXPECT_TRUE(harness.watcher.kinds.empty());
    table.OnTimer();
    EXPECT_EQ(table.FindResultRow(2)->GetLaps(), 1);
    EXPECT_EQ(harness.watcher.kinds, std::vector<ENotifyKind>{ENotifyKind::Modify});
    EXPECT_EQ(table.GetRecalculateCountdown(), 0);

    // Gaps of a live passing reach the views with the next tick.
    harness.watcher.kinds.clear();
    table.AddPassing(Passing(5, 1, At(63)));
    EXPECT_FALSE(table.GetPendingChangedRows().empty());
    table.OnTimer();
    EXPECT_EQ(harness.watcher.kinds, std::vector<ENotifyKind>{ENotifyKind::Modify});
    // The tick has to clear both collections. A row left in either would be reported again with
    // the next tick.
    EXPECT_TRUE(table.GetPendingChangedRows().empty());
    EXPECT_TRUE(table.GetChangedRows().empty());
    // And those of the next one with the tick after it.
    harness.watcher.kinds.clear();
    table.AddPassing(Passing(6, 1, At(123)));
    EXPECT_FALSE(table.GetPendingChangedRows().empty());
    table.OnTimer();
    EXPECT_EQ(harness.watcher.kinds, std::vector<ENotifyKind>{ENotifyKind::Modify});

    // Nobody listening: no replay.
    harness.watcher.DetachAll();
    table.TriggerRecalculate();
    table.OnTimer();
    table.OnTimer();
    // Without listeners the timer leaves the countdown alone, so the replay stays due instead of
    // running over a table that has no rows.
    EXPECT_EQ(table.GetRecalculateCountdown(), 2);
    EXPECT_TRUE(table.GetResultRows().empty());
}

// A view that follows a run before it is started (its competitors loaded, no passings yet): the
// start schedules a replay, the passings taken meanwhile count in the rows at once and reach the
// view with that replay, every row among the changed ones.
TEST(ResultTableLife, PassingsTakenBeforeTheReplayOfAStartReachTheViewsWithIt) {
    RunSetup setup = Race({Driver(1), Driver(2)});
    RaceHarness harness(setup);
    CResultTable& table = harness.Table();
    harness.Replay({});
    ASSERT_EQ(table.GetLoadingFlag(), 0);
    // Copies the run's data out of the table and changes the running flag only, so that the
    // message brings a start and no other change.
    CModifyRun started;
    started = table;
    started.SetFlags(static_cast<WORD>(table.GetFlags() | kRunFlagRunning));
    auto modify = FromDataManager(DataMessage::kRunModify);
    started.RunToMessage(*modify);
    modify->Reset();
    harness.Process(*modify);
    ASSERT_EQ(table.GetRecalculateCountdown(), CResultTable::kRecalculateTicks);

    harness.watcher.kinds.clear();
    harness.DeliverPassings({Flag(1, At(0), kGreen), Passing(2, 1, At(60)), Passing(3, 2, At(61)),
                             Passing(4, 1, At(120)), Passing(5, 2, At(125)), Passing(6, 1, At(180))},
                            DataMessage::kPassingsAdd);
    // Car 1 passes at 60, 120 and 180 s, which is two laps, and car 2 at 61 and 125 s, which is
    // one. The rows are up to date although the replay is still two ticks away.
    EXPECT_EQ(table.FindResultRow(1)->GetLaps(), 2);
    EXPECT_EQ(table.FindResultRow(2)->GetLaps(), 1);
    EXPECT_TRUE(harness.watcher.kinds.empty()) << "the views wait for the replay";

    // The views hear of the replay during the second tick; the changed rows live that long.
    std::map<DWORD, int> told;
    // The changed rows are emptied when the tick is over, so they have to be copied from inside
    // the notification. The test on the countdown leaves out anything reported before the replay.
    harness.watcher.onNotify = [&](ENotifyKind kind) {
        if (kind == ENotifyKind::Modify && table.GetRecalculateCountdown() == 0)
            for (const auto& [id, row] : table.GetChangedRows())
                told[id] = row->GetLaps();
    };
    table.OnTimer();
    EXPECT_TRUE(told.empty());
    table.OnTimer();
    // The callback holds a reference to `told`, and later notifications would write into it, so it
    // is taken away before the checks.
    harness.watcher.onNotify = nullptr;
    EXPECT_EQ(table.GetRecalculateCountdown(), 0);
    EXPECT_EQ(told, (std::map<DWORD, int>{{1, 2}, {2, 1}}));
}

// A row carries the mark of waiting among the pending changed rows: a late flag that takes the
// table back to a checkpoint saved while rows waited must not bring the mark back without the
// row, or the row's later changes would never reach the views.
TEST(ResultTableLife, TheRowsPendingMarkSurvivesAReplayFromACheckpoint) {
    RaceHarness harness(Race({Driver(1), Driver(2)}));
    CResultTable& table = harness.Table();
    harness.Replay({Flag(1, At(0), CLapRow::kGreen)});
    // The mark in the row and its entry in the map say the same thing twice and must agree. A
    // marked row is taken as already waiting, so a mark without an entry would keep its later
    // changes out of the map.
    auto markMatchesMap = [&](const char* when) {
        for (const auto& [id, row] : table.GetResultRows())
            EXPECT_EQ(row->IsPendingChange(), table.GetPendingChangedRows().count(id) != 0)
                << when << ", competitor " << id;
    };
    // Live, with no timer tick: the rows wait among the pending ones when the checkpoints are
    // taken.
    DWORD id = 2;
    double seconds = 0;
    // Even ids go to car 1 and odd ones to car 2, 30 s apart, so each car drives laps of 60 s. No
    // tick runs in the loop, which means the rows are still waiting whenever a checkpoint is
    // saved.
    while (table.GetCheckpointCount() == 0 || id < 2200) {
        seconds += 30;
        harness.DeliverPassings({Passing(id, 1 + static_cast<int>(id % 2), At(seconds))},
                                DataMessage::kPassingsAdd);
        ++id;
    }
    markMatchesMap("live");
    table.OnTimer();
    EXPECT_TRUE(table.GetPendingChangedRows().empty());
    markMatchesMap("after the tick");

    // The flag lies 45 s before the last passing, so the last two passings, at `seconds` and 30 s
    // earlier, have to be judged again under Yellow. The pending rows were emptied just before,
    // while the checkpoint may still show them as waiting.
    harness.DeliverPassings({Flag(id++, At(seconds - 45), CLapRow::kYellow)}, DataMessage::kPassingsAdd);
    markMatchesMap("after the late flag");
    table.OnTimer();

    harness.watcher.kinds.clear();
    harness.DeliverPassings({Passing(id++, 1, At(seconds + 30))}, DataMessage::kPassingsAdd);
    // This is the failure that a viewer would see: with a stale mark the new passing would change
    // the row and leave the map empty.
    EXPECT_FALSE(table.GetPendingChangedRows().empty());
    markMatchesMap("after the next passing");
}

// In a flood the timer's ticks wait in the module's queue behind the passings: a scheduled replay
// must come when its time is due all the same, taken after a whole batch, and the views follow
// every passing again after it. Each late passing pushes its replay back.
TEST(ResultTableLife, AScheduledReplayComesOnTimeWhileBatchesOfPassingsHoldTheTimersTicks) {
    struct Batch {
        int ms;             // the clock when the batch arrives, from the schedule
        bool late = false;  // its last two passings swapped: the last one is out of sequence
        bool replayed = false;
    };
    struct Case {
        const char* name;
        bool trigger;  // a trigger before the first batch, else its late passing schedules
        std::vector<Batch> batches;
    };
    // A trigger is due after 400 ms: at 399 nothing happens, at 400 the batch ends with the
    // replay. A late passing gives 800 ms and starts them anew: late at 0 and at 500 makes it
    // 1300, so the batch at 1299 still waits. Late again at 1351 makes it 2151.
    const Case cases[] = {
        {"trigger", true, {{0}, {100}, {399}, {400, false, true}, {450}, {2000}}},
        {"late passings",
         false,
         {{0, true},
          {500, true},
          {1299},
          {1300, false, true},
          {1350},
          {1351, true},
          {2150},
          {2151, false, true}}},
    };
    const RunSetup setup = Race({Driver(1), Driver(2), Driver(3, "B")});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RaceHarness harness(setup);
        CResultTable& table = harness.Table();
        // Collects every passing in the order of delivery, so that a fresh table can replay the
        // whole set at the end.
        std::vector<CModifyPassing> all = {Flag(1, At(0), kGreen), Passing(2, 1, At(1)),
                                           Passing(3, 2, At(2))};
        harness.Replay(all);
        // The clock is set by hand and starts an hour after its epoch, so a time point of zero
        // cannot be mistaken for a real one.
        const auto start = harness.Services().now = CRMServices::Clock::time_point{} + std::chrono::hours(1);
        if (test.trigger)
            table.TriggerRecalculate();
        DWORD id = 10;
        for (size_t b = 0; b < test.batches.size(); ++b) {
            const Batch& batch = test.batches[b];
            SCOPED_TRACE(fmt::format("batch at {} ms", batch.ms));
            std::vector<CModifyPassing> passings;
            for (int driver = 1; driver <= 3; ++driver)
                passings.push_back(Passing(id++, driver, At(60.0 * static_cast<double>(b + 1) + driver)));
            // The cars pass a second apart. After the swap car 3 at 63 s comes before car 2 at 62
            // s, which makes car 2's passing the late one and the last of its batch.
            if (batch.late)
                std::swap(passings[1], passings[2]);
            all.insert(all.end(), passings.begin(), passings.end());
            // Must be read before the delivery, which may both schedule a replay and carry one
            // out.
            const bool pendingBefore = table.GetRecalculateCountdown() > 0;
            // OnTimer() is not called in this test. A replay can only come out of the intake of a
            // batch, by comparing the clock with the time it is due.
            harness.Services().now = start + std::chrono::milliseconds(batch.ms);
            harness.watcher.kinds.clear();
            std::map<DWORD, int> told;
            harness.watcher.onNotify = [&](ENotifyKind) {
                for (const auto& [competitor, row] : table.GetChangedRows())
                    told[competitor] = row->GetLaps();
            };
            harness.DeliverPassings(passings, DataMessage::kPassingsAdd);
            harness.watcher.onNotify = nullptr;
            if (batch.replayed) {
                // One notification, after the batch: the replay's, with every row.
                EXPECT_EQ(harness.watcher.kinds, std::vector<ENotifyKind>{ENotifyKind::Modify});
                // Cars 1 and 2 passed once before the first batch, so batch b is their lap b + 1.
                // Car 3 has its first passing in batch 0 and is one lap behind that count.
                EXPECT_EQ(told, (std::map<DWORD, int>{{1, static_cast<int>(b + 1)},
                                                      {2, static_cast<int>(b + 1)},
                                                      {3, static_cast<int>(b)}}));
                EXPECT_EQ(table.GetRecalculateCountdown(), 0);
            } else if (pendingBefore) {
                EXPECT_TRUE(harness.watcher.kinds.empty()) << "the views wait for the replay";
                EXPECT_GT(table.GetRecalculateCountdown(), 0);
            } else {
                // Live: every passing before a late one reaches the views.
                EXPECT_EQ(harness.watcher.kinds.size(), passings.size() - (batch.late ? 1 : 0));
                // A replay is pending afterwards only if the batch held a late passing; batches in
                // sequence are taken live and schedule nothing.
                EXPECT_EQ(table.GetRecalculateCountdown() > 0, batch.late);
            }
        }
        EXPECT_EQ(table.GetRecalculateCountdown(), 0);
        RaceHarness fresh(setup);
        fresh.Replay(all);
        // Whatever mix of live intake and replays the table went through, it must end up as one
        // that got all passings in a single replay, markers included.
        EXPECT_EQ(Describe(table, true), Describe(fresh.Table(), true));
    }
}

// ---- faults that must not spread ----

// A table whose passing queue fails on a chosen passing.
class FailingTable : public CResultTable {
public:
    using CResultTable::CResultTable;
    // The id of the passing to fail on. Passing ids in the tests start at 1, so 0 lets every
    // passing through.
    DWORD failOn = 0;

protected:
    // Throws from inside the replay, after earlier passings have already changed the table. The
    // version of the base class is not called, so this table queues nothing.
    void PassingQueueAdd(CLapRow* row, int /*isPhotocell*/) override {
        if (static_cast<DWORD>(row->GetPassingID()) == failOn)
            ThrowQRVException("FailingTable::PassingQueueAdd()");
    }
};

TEST(ResultTableFaults, AReplayThatFailsHalfWayLeavesReplayingAndReportsTheError) {
    RaceHarness harness(Race({Driver(1), Driver(2)}), 0,
                        [](CRMServices& services) { return std::make_unique<FailingTable>(services); });
    // The factory given to the harness makes a FailingTable. The cast to a reference throws if it
    // did not, instead of leaving a null pointer.
    auto& table = dynamic_cast<FailingTable&>(harness.Table());
    table.failOn = 3;
    // Flag 1 and passing 2 go through and passing 3 fails. The error must name the replay and not
    // end there unseen.
    ExpectQRVThrow(
        [&] {
            harness.Replay({Flag(1, At(0), kGreen), Passing(2, 1, At(1)), Passing(3, 2, At(2))});
        },
        "CResultTable::Recalculate()");
    // A flag left at replaying would make the table treat every later passing as part of a replay
    // and hold back gaps and notifications.
    EXPECT_EQ(table.GetReplayingFlag(), 0);
    // Live intake goes on with gaps and reports.
    table.failOn = 0;
    table.AddPassing(Passing(4, 2, At(62)));
    EXPECT_EQ(table.FindResultRow(2)->GetGap(0), 0);
    EXPECT_FALSE(table.GetPendingChangedRows().empty());
}

TEST(ResultTableFaults, ExtremeTimesAndCorrectionsNeverOverflow) {
    // Both times lie 256 steps or less from the ends of the 64-bit range. They are valid times and
    // not the marker for none, but nearly every sum or difference with them leaves the range. The
    // small distance lets the test still write kLate + 10.
    constexpr QRVTIME kLate = 0x7FFFFFFFFFFFFF00LL;
    constexpr QRVTIME kEarly = static_cast<QRVTIME>(0x8000000000000100ULL);
    // Everything that is added to a lap count or a time is set to an extreme at once, start values
    // and corrections alike, so that each addition on the way has to be guarded.
    CModifyCompetitor far = Driver(1);
    far.SetTotalTimeCorrection(kLate);
    far.SetLapsCorrection(0x7FFFFFFF);
    far.SetGridSourceLaps(0x7FFFFFFF);
    far.SetGridSourceTotalTime(kLate);
    far.SetBestLapTimeCorrection(kEarly);
    CModifyCompetitor odd = Driver(2);
    odd.SetBestLapTimeCorrection(kLate);
    RunSetup setup = Race({far, odd});
    setup.minimumLapTime = kLate;
    setup.raceTime = kEarly;
    std::vector<CModifyPassing> passings{Flag(1, kEarly, kGreen)};
    DWORD id = 10;
    for (QRVTIME time :
         {kEarly + 1, kEarly + 10 * kSecond, QRVTIME{0}, kLate - 5 * kSecond, kLate, kLate + 10})
        for (int competitor : {1, 2})
            passings.push_back(Passing(id++, competitor, time));
    RaceHarness live(setup);
    live.Live(passings);
    RaceHarness harness(setup);
    harness.Replay(passings);
    CResultTable& table = harness.Table();
    // Overflowing values must also come out the same both ways; a guard found only in the live
    // path or only in the replay would show here.
    EXPECT_EQ(Describe(live.Table(), true), Describe(table, true));
    // Sums past the range of times are none, never a wrapped value (the sanitizer stops any
    // overflow on the way).
    EXPECT_EQ(table.FindResultRow(1)->GetTotalTime(), QRVTIME_NONE);
    EXPECT_EQ(table.FindResultRow(2)->GetLastCountedLapRow()->GetElapsedTime(0), QRVTIME_NONE);
    EXPECT_EQ(resulttime::Add(kLate, kLate), QRVTIME_NONE);
    EXPECT_EQ(resulttime::Add(QRVTIME_NONE, -5), QRVTIME_NONE);
    // The two directions differ. A difference too large to hold is none, while one too far below
    // zero is held at the lowest time, so it still counts as earlier in a comparison.
    EXPECT_EQ(resulttime::Difference(kLate, kEarly), QRVTIME_NONE);
    EXPECT_EQ(resulttime::Difference(kEarly, kLate), resulttime::kMinimum);
}

}  // namespace result_table_test

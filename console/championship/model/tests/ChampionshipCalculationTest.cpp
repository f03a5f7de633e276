/*
 * Checks the standings calculation from outside: championships are built as document text, loaded
 * through the fixtures, and the finished rows are compared with totals worked out by hand. Loading
 * already leaves calculated standings, so the tests read rows at once and recalculate only after
 * changing a setting on the object. Most tests run a table of cases, with SCOPED_TRACE putting the
 * case into every failure message. They cover which entries form one row, which results are
 * dropped, how ties are settled, places with differences and gaps, and totals beyond the range of
 * double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/championship/model/Championship.h"
#include "console/championship/model/PointsRow.h"
#include "console/championship/model/Round.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"
#include "kernel/Format.h"

namespace fx = championship_fixture;

namespace championship_calculation_test {

// "number:valid total" of every row in standings order.
std::string Standings(CChampionship& championship) {
    std::string text;
    // Uses the championship's own row cursor, so it must not be called in the middle of another
    // row walk. No rows give an empty text.
    for (CPointsRow* row = championship.PointsRowGetHead(); row != nullptr;
         row = championship.PointsRowGetNext()) {
        if (!text.empty())
            text += ' ';
        text += row->GetNo() + ":" + PointsToString(row->GetTotalPoints(true));
    }
    return text;
}

// One entry per result place: points and place in result 1 of a one-result round.
fx::Entry One(const std::string& no, const std::string& className, double points, int place = 5) {
    // The place serves both as the round place and as the place in the result. The default 5 lies
    // outside the counted places 1 to 3, so such entries give the win-counting tie rules nothing
    // to work on.
    return {no, className, place, {{1, points, place}}};
}

TEST(ChampionshipCalculationTest, TheDuplicateModeDecidesWhichEntriesAreOneCompetitor) {
    // The number is passed separately from the names so that a case can give one person different
    // numbers and show that the name alone joins the entries.
    auto named = [](std::string no, std::string first, std::string last, double points) {
        fx::Entry entry = One(no, "A", points);
        entry.firstname = first;
        entry.lastname = last;
        return entry;
    };
    auto registered = [](std::string no, std::string reg, double points) {
        fx::Entry entry = One(no, "A", points);
        entry.driverregistration = reg;
        return entry;
    };
    struct Case {
        const char* name;
        const char* duplicate;
        std::vector<fx::Round> rounds;
        const char* standings;
    };
    // No valid-results rule is set, so every expected figure is a plain sum: 10 + 8 = 18 where two
    // entries join, "5:10 5:8" where they do not. In the case of the most frequent number, "DR"
    // and "dr" join to 10 + 9 = 19; numbers 7 and 8 are then equally frequent, the row shows 7,
    // and the later 8 without a registration starts its own row.
    const Case cases[] = {
        {"noclass: another class is another competitor",
         "noclass",
         {{"1", 1, {One("5", "A", 10)}}, {"2", 1, {One("5", "B", 8)}}},
         "5:10 5:8"},
        {"no: the number alone", "no", {{"1", 1, {One("5", "A", 10)}}, {"2", 1, {One("5", "B", 8)}}}, "5:18"},
        {"no: letter case ignored",
         "no",
         {{"1", 1, {One("5a", "A", 10)}}, {"2", 1, {One("5A", "A", 8)}}},
         "5A:18"},  // the row's number: of equally frequent ones the smaller in byte order
        {"driverregistration: none joins by number and class",
         "driverregistration",
         {{"1", 1, {registered("5", "", 10), registered("6", "DR", 9)}}, {"2", 1, {registered("5", "", 8)}}},
         "5:18 6:9"},
        {"driverregistration: a row without one does not take one",
         "driverregistration",
         {{"1", 1, {registered("5", "", 10)}}, {"2", 1, {registered("5", "DR", 8)}}},
         "5:10 5:8"},
        {"driverregistration: compared with the row's most frequent number",
         "driverregistration",
         {{"1", 1, {registered("7", "DR", 10)}},
          {"2", 1, {registered("8", "dr", 9)}},
          {"3", 1, {registered("8", "", 4)}}},
         "7:19 8:4"},
        {"name: letter case ignored, also of accented letters",
         "name",
         {{"1", 1, {named("1", "anna", "berg", 10), named("2", "\xC9va", "\xD8st", 3)}},
          {"2", 1, {named("9", "Anna", "Berg", 8), named("3", "\xE9VA", "\xF8ST", 4)}}},
         "1:18 2:7"},
        {"two entries of one round in one row",
         "no",
         {{"1", 1, {One("5", "A", 10), One("5", "B", 1)}}},
         "5:11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto championship =
            fx::Load(fx::Document(std::string("duplicate=\"") + c.duplicate + "\"", c.rounds));
        // A fatal check, because the next line dereferences the pointer; it ends the whole test
        // and not just this case.
        ASSERT_NE(championship, nullptr);
        EXPECT_EQ(Standings(*championship), c.standings);
    }
}

// The five results sum to 25 + 20 + 18 + 18 + 10 = 91. Keeping the best three leaves 63 and drops
// 18 + 10 = 28; with fewer points winning, the weakest are the highest, so 25 + 20 = 45 goes. The
// three rounds sum to 87, and keeping two drops the 12.
TEST(ChampionshipCalculationTest, TheValidResultsRuleDropsTheWeakestResultsOrRounds) {
    // One competitor: five results in one round, or one result in each of three rounds.
    const std::vector<fx::Round> fiveResults = {
        {"1", 5, {{"7", "A", 1, {{1, 25, 1}, {2, 20, 2}, {3, 18, 3}, {4, 18, 3}, {5, 10, 6}}}}}};
    const std::vector<fx::Round> threeRounds = {
        {"1", 1, {One("7", "A", 40)}}, {"2", 1, {One("7", "A", 35)}}, {"3", 1, {One("7", "A", 12)}}};
    const std::vector<fx::Round> notQualified = {
        {"1", 4, {{"7", "A", 1, {{1, 25, 1}, {2, 20, 2}, {3, 10, 9, 0}, {4, 5, 9}}}}}};
    struct Case {
        const char* name;
        std::string options;
        // A reference to one of the vectors above, which therefore have to outlive the table.
        const std::vector<fx::Round>& rounds;
        bool protect;
        double total, dropped;
        // One digit per cell or group, 1 for counted and 0 for dropped. "11100" also pins down
        // which of the two equal 18s goes: the later one.
        std::string validFlags;  // cells (validruns) or groups (validevents) in row order
    };
    const Case cases[] = {
        {"best three results", R"(validmethod="validruns" validcount="3")", fiveResults, false, 91, 28,
         "11100"},
        {"best two rounds", R"(validmethod="validevents" validcount="2")", threeRounds, false, 87, 12, "110"},
        {"count as large as the results", R"(validmethod="validruns" validcount="5")", fiveResults, false, 91,
         0, "11111"},
        {"count 0 drops everything", R"(validmethod="validevents" validcount="0")", threeRounds, false, 87,
         87, "000"},
        {"a negative count drops nothing", R"(validmethod="validruns" validcount="-1")", fiveResults, false,
         91, 0, "11111"},
        {"all counts everything", R"(validmethod="all" validcount="1")", fiveResults, false, 91, 0, "11111"},
        {"fewer points: the lowest three count",
         R"(sort="lesspoints" validmethod="validruns" validcount="3")", fiveResults, false, 91, 45, "00111"},
        {"not-qualified results off the drops when switched on", R"(validmethod="validruns" validcount="2")",
         notQualified, true, 60, 10, "1101"},
        {"and counted like the others when off", R"(validmethod="validruns" validcount="2")", notQualified,
         false, 60, 15, "1100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto championship = fx::Load(fx::Document(c.options, c.rounds));
        ASSERT_NE(championship, nullptr);
        // The switch is set on the loaded object and not through the options, so the standings
        // have to be calculated again. This comes before any row is fetched, since a recalculation
        // deletes the old rows.
        if (c.protect) {
            championship->SetProtectNotQualified(true);
            championship->CalculateChampionship();
        }
        ASSERT_EQ(championship->PointsRowGetCount(), 1);
        CPointsRow* row = championship->PointsRowGetHead();
        EXPECT_DOUBLE_EQ(row->GetTotalPoints(false), c.total);
        EXPECT_DOUBLE_EQ(row->GetDropped(), c.dropped);
        // Ties the two totals together: for the best three results 91 - 28 = 63.
        EXPECT_DOUBLE_EQ(row->GetTotalPoints(true), c.total - c.dropped);
        std::string flags;
        // The rule marks either groups or cells, and the option text tells which flags to collect.
        const bool byRound = c.options.find("validevents") != std::string::npos;
        // The nested walks do not disturb each other: the row holds the cursor over groups, and
        // each group holds its own over cells.
        for (CPointsGroup* group = row->GroupGetHead(); group != nullptr; group = row->GroupGetNext()) {
            if (byRound)
                flags += std::to_string(group->GetValid());
            for (CPointsCell* cell = group->CellGetHead(); cell != nullptr && !byRound;
                 cell = group->CellGetNext())
                flags += std::to_string(cell->GetValid());
        }
        // Of two equal results (the two 18s) exactly one is dropped.
        EXPECT_EQ(flags, c.validFlags);
        // Group points and the total keep the dropped results.
        EXPECT_DOUBLE_EQ(row->GroupGetTail()->GetPoints(), c.rounds.size() == 3 ? 12.0 : c.total);
    }
}

// In every case both rows total 50, so the points cannot decide and the order shows which later
// rule did. In the first case X has two wins against one, although the solvers 2 and 1 would put Y
// ahead; the rule settles the tie and both solvers go back to 0.
TEST(ChampionshipCalculationTest, EqualTotalsAreDecidedByTheTieRulesThenTheSolversThenTheNumbers) {
    // Rows X and Y reach 50 points in one round of three results.
    auto tied = [](fx::Entry x, fx::Entry y) { return std::vector<fx::Round>{{"1", 3, {x, y}}}; };
    struct Case {
        const char* name;
        const char* tie;
        std::vector<fx::Round> rounds;
        const char* order;
        // Stays 0 when the order came from a fallback rule, the solvers or the numbers, and is 1
        // only when the rule named in `tie` decided.
        int tiepossolved;      // of both rows
        int solverX, solverY;  // after the calculation
    };
    // In the case with solvers on both rows the round places are equal, so "lastround" finds
    // nothing and the lower solver puts Y first, even though X has a result win: the solvers come
    // before the other rules. With a solver on X only, the order falls to the numbers and the 2 is
    // kept. "11" precedes "9" because the numbers are compared as text.
    const Case cases[] = {
        {"more wins", "mostrunswon",
         tied({"X", "A", 7, {{1, 25, 1}, {2, 25, 1}, {3, 0, 9}}, "", "", "", 2},
              {"Y", "A", 7, {{1, 20, 2}, {2, 20, 2}, {3, 10, 1}}, "", "", "", 1}),
         "X Y", 1, 0, 0},
        {"more second places after equal wins", "mostrunswon",
         tied({"Y", "A", 7, {{1, 25, 1}, {2, 5, 3}, {3, 20, 3}}},
              {"X", "A", 7, {{1, 10, 2}, {2, 25, 1}, {3, 15, 9}}}),
         "X Y", 1, 0, 0},
        {"more round wins under the round rule", "mostroundswon",
         tied({"Y", "A", 2, {{1, 25, 1}, {2, 25, 1}}}, {"X", "A", 1, {{1, 50, 9}}}), "X Y", 1, 0, 0},
        {"falling to the next rule leaves the tie unsettled", "mostrunswon",
         tied({"Y", "A", 2, {{1, 50, 9}}}, {"X", "A", 1, {{1, 50, 9}}}), "X Y", 0, 0, 0},
        {"the better place in the last result", "lastrun",
         tied({"Y", "A", 1, {{1, 25, 1}, {3, 25, 4}}}, {"X", "A", 2, {{1, 40, 9}, {3, 10, 2}}}), "X Y", 1, 0,
         0},
        {"no last result: the last round decides",
         "lastrun",
         {{"1", 3, {{"X", "A", 3, {{1, 50, 9}}}}},
          {"2", 1, {{"Y", "A", 2, {{1, 50, 1}}}, {"X", "A", 1, {}}}}},
         "X Y",
         0,
         0,
         0},
        {"nothing decides: the numbers in byte order", "mostrunswon",
         tied({"9", "A", 4, {{1, 50, 9}}}, {"11", "A", 4, {{2, 50, 9}}}), "11 9", 0, 0, 0},
        {"solvers on both rows after the own rule", "lastround",
         tied({"X", "A", 4, {{1, 50, 1}}, "", "", "", 2}, {"Y", "A", 4, {{2, 50, 9}}, "", "", "", 1}), "Y X",
         0, 2, 1},
        {"a solver on one row only counts for nothing", "lastround",
         tied({"X", "A", 4, {{1, 50, 9}}, "", "", "", 2}, {"Y", "A", 4, {{2, 50, 9}}}), "X Y", 0, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto championship = fx::Load(fx::Document(std::string("tie=\"") + c.tie + "\"", c.rounds));
        ASSERT_NE(championship, nullptr);
        // Fatal, because both rows are used by index below.
        ASSERT_EQ(championship->PointsRowGetCount(), 2);
        CPointsRow* first = championship->PointsRowGetAt(0);
        CPointsRow* second = championship->PointsRowGetAt(1);
        EXPECT_EQ(first->GetNo() + " " + second->GetNo(), c.order);
        // Tied rows do not share a place; the second gets 2 even when nothing but its number put
        // it there.
        EXPECT_EQ(first->GetPosition(), 1);
        EXPECT_EQ(second->GetPosition(), 2);
        for (CPointsRow* row : {first, second}) {
            EXPECT_EQ(row->GetTiePos(), 1);
            EXPECT_EQ(row->GetTiePosSolved(), c.tiepossolved);
            // Rows called neither X nor Y, the "9" and "11" of the number case, carry no solver
            // and must show 0.
            EXPECT_EQ(row->GetTieSolver(), row->GetNo() == "Y"   ? c.solverY
                                           : row->GetNo() == "X" ? c.solverX
                                                                 : 0);
        }
        EXPECT_DOUBLE_EQ(second->GetDiff(), 0.0);
        EXPECT_DOUBLE_EQ(second->GetGap(), 0.0);
    }
}

// Both rows total 20, X from one round and Y as 10 + 10. X is judged by its second place in round
// 1 and Y by its third in round 2, so X leads.
TEST(ChampionshipCalculationTest, LastRoundComparesEachRowsOwnLastRound) {
    // X missed the final round: its last round is the first, where it was second; Y was third in
    // the final.
    const std::vector<fx::Round> rounds = {
        {"1", 1, {{"X", "A", 2, {{1, 20, 9}}}, {"Y", "A", 5, {{1, 10, 9}}}}},
        {"2", 1, {{"Y", "A", 3, {{1, 10, 9}}}}}};
    auto championship = fx::Load(fx::Document("tie=\"lastround\"", rounds));
    ASSERT_NE(championship, nullptr);
    EXPECT_EQ(Standings(*championship), "X:20 Y:20");
    // The order alone would prove little, as X also precedes Y by number; the solved flag shows
    // that the round rule decided.
    EXPECT_EQ(championship->PointsRowGetAt(0)->GetTiePosSolved(), 1);
}

// A difference is the leader's valid total less the row's, a gap that of the row ahead less the
// row's. Totals 30, 25, 10, 10 give differences 0, 5, 20, 20 and gaps 0, 5, 15, 0. With fewer
// points first, both turn negative: totals 0, 10, 25, 30 give gaps 0, -10, -15, -5.
TEST(ChampionshipCalculationTest, PositionsDifferencesAndGaps) {
    struct Case {
        const char* name;
        const char* options;
        std::vector<fx::Round> rounds;
        const char* standings;
        // One value per row in standings order, not in the order of the entries.
        std::vector<double> diff, gap;
    };
    const Case cases[] = {
        {"more points first",
         "",
         {{"1", 1, {One("1", "A", 10), One("2", "A", 30), One("3", "A", 10), One("4", "A", 25)}}},
         "2:30 4:25 1:10 3:10",
         {0, 5, 20, 20},
         {0, 5, 15, 0}},
        {"fewer points first",
         R"(sort="lesspoints")",
         {{"1", 1, {One("1", "A", 10), One("2", "A", 30), One("3", "A", 0), One("4", "A", 25)}}},
         "3:0 1:10 4:25 2:30",
         {0, -10, -25, -30},
         {0, -10, -15, -5}},
        {"three equal rows take three places",
         "",
         {{"1", 1, {One("c", "A", 5), One("a", "A", 5), One("b", "A", 5)}}},
         "a:5 b:5 c:5",
         {0, 0, 0},
         {0, 0, 0}},
        {"the three-round fixture",
         R"(validmethod="validevents" validcount="2")",
         fx::ThreeRounds(),
         "1:70 2:65 4:40 3:35",  // 25+45 (0 dropped), 45+20 (18), 15+25, 18+17 (12)
         {0, 5, 30, 35},
         {0, 5, 25, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto championship = fx::Load(fx::Document(c.options, c.rounds));
        ASSERT_NE(championship, nullptr);
        EXPECT_EQ(Standings(*championship), c.standings);
        for (int i = 0; i < championship->PointsRowGetCount(); ++i) {
            const CPointsRow* row = championship->PointsRowGetAt(i);
            EXPECT_EQ(row->GetPosition(), i + 1);
            // The streamed index tells in a failure message which row was wrong.
            EXPECT_DOUBLE_EQ(row->GetDiff(), c.diff[static_cast<std::size_t>(i)]) << i;
            EXPECT_DOUBLE_EQ(row->GetGap(), c.gap[static_cast<std::size_t>(i)]) << i;
        }
    }
    // Without rounds, or with rounds without entries, there are no rows.
    for (const std::vector<fx::Round>& rounds :
         {std::vector<fx::Round>{}, std::vector<fx::Round>{{"1", 2, {}}}}) {
        auto championship = fx::Load(fx::Document("", rounds));
        ASSERT_NE(championship, nullptr);
        // A round that has results but no entries makes no row either, and the head of the empty
        // list is null.
        EXPECT_EQ(championship->PointsRowGetCount(), 0);
        EXPECT_EQ(championship->PointsRowGetHead(), nullptr);
    }
}

// Points near the largest double sum to infinity, and a dropped infinity leaves no number at all;
// the standings still come out whole, in an order.
TEST(ChampionshipCalculationTest, OverflowingTotalsStillGiveStandings) {
    // 1.7e308 twice exceeds the largest double, about 1.8e308, and sums to infinity; the negative
    // pair gives minus infinity. The competitor "nan" reaches infinity in both rounds, so when
    // only one round counts its valid total is infinity less infinity, which is not a number.
    // "ten" is the ordinary row among them.
    const std::vector<fx::Round> rounds = {{"1",
                                            2,
                                            {{"inf", "A", 1, {{1, 1.7e308, 1}, {2, 1.7e308, 1}}},
                                             {"nan", "A", 2, {{1, 1.7e308, 2}, {2, 1.7e308, 2}}},
                                             {"ten", "A", 3, {{1, 10, 3}, {2, 0, 3}}},
                                             {"-inf", "A", 4, {{1, -1.7e308, 4}, {2, -1.7e308, 4}}}}},
                                           {"2", 2, {{"nan", "A", 1, {{1, 1.7e308, 1}, {2, 1.7e308, 1}}}}}};
    // The three settings cover infinite totals in both sort directions and the total that is not a
    // number.
    for (const char* options : {"", R"(validmethod="validevents" validcount="1")", R"(sort="lesspoints")"}) {
        SCOPED_TRACE(options);
        auto championship = fx::Load(fx::Document(options, rounds));
        ASSERT_NE(championship, nullptr);
        ASSERT_EQ(championship->PointsRowGetCount(), 4);
        std::string numbers;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(championship->PointsRowGetAt(i)->GetPosition(), i + 1);
            numbers += championship->PointsRowGetAt(i)->GetNo() + " ";
        }
        if (std::string(options).find("validevents") != std::string::npos) {  // infinity less infinity
            // A value that is not a number compares false with everything, so a plain less-than
            // gives it no definite place; the test fixes it as the last row.
            EXPECT_TRUE(std::isnan(championship->PointsRowGetAt(3)->GetTotalPoints(true))) << numbers;
        }
        EXPECT_NE(numbers.find("ten"), std::string::npos);
        // The export has to give a text for these totals as well.
        EXPECT_FALSE(championship->ExportToXML().empty());
    }
}

}  // namespace championship_calculation_test

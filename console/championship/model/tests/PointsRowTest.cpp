/*
 * Checks a points row, the line of the standings that gathers one competitor's entries from
 * several rounds, and the groups and cells under it. The helpers fill real rounds; a round creates
 * and keeps its entries, while rows and groups only point to them, so a round has to outlive the
 * row built on it. Points are summed on request: CalulcatePoints has to run before the totals are
 * read, and again after a cell's validity changes. The last test goes the whole way from a loaded
 * championship to its saved text.
 */
#include "console/championship/model/PointsRow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/XmlDocument.h"
#include "console/championship/model/Round.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"

namespace points_row_test {

// A round with results 1 .. `results` (ids 1 .. results).
void AddResults(CRound& round, int results) {
    std::string text = "<round>";
    // Ids start at 1 and indexes at 0, so the result with id 3 is ResultGetAt(2); the cell test
    // counts on this.
    for (int id = 1; id <= results; ++id)
        text += "<result name=\"Race\" id=\"" + std::to_string(id) + "\"/>";
    CXmlDocument document;
    // A failed ASSERT leaves only this helper. The calling test would go on with a round that has
    // no results.
    ASSERT_TRUE(document.DocumentParse(text + "</round>"));
    ASSERT_TRUE(document.ElementFind("round"));
    round.Load(document);
}

// Creates the entry inside the round and returns the round's own object, so a test can compare
// pointers or alter it later. The row's qualified value is not carried over; the result keeps its
// default.
CCompetitor* AddEntry(CRound& round, const std::string& no, int place,
                      std::vector<championship_fixture::Row> rows) {
    CCompetitor* entry = round.CompetitorGetNew();
    entry->no = no;
    entry->position = place;
    for (const auto& r : rows) {
        // Finds a result with this id before adding one, so two rows with the same id would end as
        // one, holding the later values.
        CCompetitorResult* row = entry->ResultGetNew(r.id);
        row->points = r.points;
        row->position = r.position;
    }
    return entry;
}

TEST(PointsRowTest, FilterMaxValuesTakesTheMostFrequentThenTheSmallestInByteOrder) {
    struct Case {
        std::vector<std::string> values;
        std::string expected;
    };
    // In the last case "B" and "a" both occur twice and "b" once, and "B" (0x42) sorts before "a"
    // (0x61). The byte 0xE9 would be negative as a signed char and would then wrongly come before
    // "z".
    const Case cases[] = {
        {{"12", "7", "12"}, "12"},
        {{"7", "12"}, "12"},  // '1' before '7'
        {{"", "", "5"}, ""},  // the empty text counts like any other
        {{}, ""},
        {{"ab", "a"}, "a"},               // a prefix first
        {{"\xE9", "z", "\xE9"}, "\xE9"},  // more frequent wins over byte order
        {{"\xE9", "z"}, "z"},             // bytes compare unsigned
        {{"B", "a", "b", "a", "B"}, "B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPointsRow::FilterMaxValues(c.values), c.expected);
        // A row's number is chosen the same way among its entries' numbers.
        std::vector<std::unique_ptr<CRound>> rounds;
        // Declared after the rounds and so destroyed before them, while the entries it points to
        // still exist.
        CPointsRow row;
        for (const std::string& no : c.values) {
            rounds.push_back(std::make_unique<CRound>());
            row.AddCompetitor(rounds.back().get(), AddEntry(*rounds.back(), no, 1, {}));
        }
        EXPECT_EQ(row.GetNo(), c.expected);
    }
}

TEST(PointsRowTest, IdentityAndNameComeFromTheGroupsEntries) {
    CRound r1, r2, r3;
    CPointsRow row;
    EXPECT_EQ(row.GetNo(), "");
    EXPECT_EQ(row.GetTieSolver(), 0);
    row.SetTieSolver(4);  // no groups: nothing to write into
    CCompetitor* first = AddEntry(r1, "12", 1, {});
    row.AddCompetitor(&r1, first);
    row.AddCompetitor(&r2, AddEntry(r2, "7", 1, {}));
    row.AddCompetitor(&r3, AddEntry(r3, "12", 1, {}));
    EXPECT_EQ(row.GetNo(), "12");

    struct Case {
        const char* first;
        const char* last;
        const char* name;
    };
    // The space depends on the first name alone: without one there is no leading space, but a
    // missing last name leaves the space at the end.
    const Case names[] = {{"Anna", "Berg", "Anna Berg"}, {"", "Berg", "Berg"}, {"Anna", "", "Anna "}};
    for (const auto& c : names) {
        CRound round;
        CPointsRow one;
        CCompetitor* entry = AddEntry(round, "1", 1, {});
        entry->firstname = c.first;
        entry->lastname = c.last;
        one.AddCompetitor(&round, entry);
        EXPECT_EQ(one.GetName(), c.name);
    }

    // The row has groups by now, so the value reaches the entry of the group added first.
    row.SetTieSolver(3);
    EXPECT_EQ(first->tiesolver, 3);
    EXPECT_EQ(row.GetTieSolver(), 3);
}

TEST(PointsRowTest, CellsFollowTheRoundsResultsTheEntryHas) {
    CRound round;
    AddResults(round, 3);
    // The rows come in the order 3, 1 and leave out 2, so the group must sort them by the round's
    // results and make two cells, not three.
    CCompetitor* some = AddEntry(round, "1", 2, {{3, 7.5, 1}, {1, 10, 5}});
    CCompetitor* none = AddEntry(round, "2", 3, {});
    CPointsGroup group;
    group.Initialize(&round, some);
    ASSERT_EQ(group.CellGetCount(), 2);
    // In the round's order, not the entry's.
    EXPECT_EQ(group.CellGetHead()->GetResult(), round.ResultGetAt(0));
    EXPECT_EQ(group.CellGetNext()->GetResult(), round.ResultGetAt(2));
    EXPECT_EQ(group.CellGetNext(), nullptr);
    EXPECT_EQ(group.CellGetResult(round.ResultGetAt(1)), nullptr);
    EXPECT_EQ(group.CellGetTail(), group.CellGetResult(round.ResultGetAt(2)));
    group.CalulcatePoints();
    EXPECT_DOUBLE_EQ(group.GetPoints(), 17.5);
    // The head is the cell of result 1 with 10 points. Without it 17.5 falls to 7.5, but only once
    // the points are calculated again.
    group.CellGetHead()->SetValid(0);
    group.CalulcatePoints();
    EXPECT_DOUBLE_EQ(group.GetPoints(), 7.5);
    // This is the entry's place in the round, not the place 1 or 5 of its results.
    EXPECT_EQ(group.GetPosition(), 2);
    // A cell reads through to the competitor's result.
    some->ResultFind(3)->points = 9;
    EXPECT_DOUBLE_EQ(group.CellGetTail()->GetPoints(), 9.0);

    CPointsGroup empty;
    empty.Initialize(&round, none);
    empty.CalulcatePoints();
    EXPECT_DOUBLE_EQ(empty.GetPoints(), 0.0);
    EXPECT_EQ(empty.CellGetHead(), nullptr);
    EXPECT_EQ(empty.CellGetTail(), nullptr);
    // A group that was never initialised has no entry to ask and answers -1.
    EXPECT_EQ(CPointsGroup().GetPosition(), -1);
}

TEST(PointsRowTest, TotalsAndPlaceCounts) {
    CRound r1, r2, r3;
    AddResults(r1, 2);
    AddResults(r2, 2);
    AddResults(r3, 1);
    CPointsRow row;
    CCompetitor* a = AddEntry(r1, "5", 1, {{1, 25, 1}, {2, 25, 1}});
    CCompetitor* b = AddEntry(r2, "5", 3, {{1, 5, 5}, {2, 5, 3}});
    CCompetitor* again = AddEntry(r2, "5", 1, {});  // counted as the same competitor twice
    row.AddCompetitor(&r1, a);
    row.AddCompetitor(&r2, b);
    row.AddCompetitor(&r2, again);
    row.CalulcatePoints();
    // 25 + 25 from the first round and 5 + 5 from the second; the third entry has no results and
    // adds nothing.
    EXPECT_DOUBLE_EQ(row.GetTotalPoints(false), 60.0);
    // Dropped points are kept beside the sum and taken off only when asked for: 60 - 15 = 45.
    row.SetDropped(15);
    EXPECT_DOUBLE_EQ(row.GetTotalPoints(false), 60.0);
    EXPECT_DOUBLE_EQ(row.GetTotalPoints(true), 45.0);

    // Result places 1, 1, 5, 3; round places 1, 3, 1.
    const int runs[] = {0, 2, 0, 1, 0, 0};
    const int rounds[] = {0, 2, 0, 1, 0, 0};
    for (int place = 0; place <= 5; ++place) {
        SCOPED_TRACE(place);
        EXPECT_EQ(row.GetNoOfRunPositions(place), runs[place]);
        EXPECT_EQ(row.GetNoOfRoundPositions(place), rounds[place]);
    }
    EXPECT_EQ(row.GroupGetRound(&r2)->GetCompetitor(), b);  // the group added first
    EXPECT_EQ(row.GroupGetRound(&r3), nullptr);
    EXPECT_EQ(row.GroupGetTail()->GetCompetitor(), again);
}

TEST(PointsRowTest, ATieSolverIsSavedOnTheEntryOfTheRowsFirstRound) {
    auto championship =
        championship_fixture::Load(championship_fixture::Document("", championship_fixture::ThreeRounds()));
    ASSERT_NE(championship, nullptr);
    // Di Falk (number 4) raced in the first round and won the last one.
    CPointsRow* row = championship->PointsRowGetAt(3);
    // Index 3 is the last line of the standings, number 4 with 15 + 25 = 40 points.
    ASSERT_EQ(row->GetNo(), "4");
    row->SetTieSolver(3);
    const std::string text = championship_fixture::SaveText(*championship);
    const auto firstRound = text.find("<round");
    const auto secondRound = text.find("<round", firstRound + 1);
    const auto solver = text.find("tiesolver=\"3\"");
    ASSERT_NE(solver, std::string::npos);
    EXPECT_LT(solver, secondRound);
    EXPECT_EQ(text.find("tiesolver=\"3\"", solver + 1), std::string::npos);
    // Number 4 is the last entry of the first round, so a solver after that number and before the
    // second round belongs to it.
    EXPECT_NE(text.rfind("no=\"4\"", solver), std::string::npos);
}

}  // namespace points_row_test

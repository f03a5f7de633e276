// The collector of merged results and the merge filters on hand-made rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/XmlDocument.h"
#include "platform/tests/CommaLocale.h"
#include "server/results/MergeCollector.h"
#include "server/results/MergeFilter.h"

// The cases name only the values that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace merge_collector_test {

// Times are counted in microseconds: the filter texts below print 64200107 as 1:04.200.
constexpr QRVTIME kSecond = 1000000;
// Gaps in laps are multiples of 2^48, so two laps are 2 * kLap. As microseconds, 2^48 is almost
// nine years, so a gap in time stays far below one lap. The shift needs the 64-bit operand, since
// an int cannot be shifted that far.
constexpr INT64 kLap = INT64{1} << 48;
using Rows = CMergeCollector::Rows;

// Input for one cell. Designated initializers must follow the order of declaration, so moving a
// field breaks the cases that name it before or after its neighbours. A time left out is
// QRVTIME_NONE, not zero; rows that name no source share the same id.
struct CellValues {
    DWORD source = 0x40000001;
    QRVTIME best = QRVTIME_NONE;
    int bestLap = 0;
    QRVTIME second = QRVTIME_NONE;
    int laps = 0;
    QRVTIME total = QRVTIME_NONE;
    double points = 0;
    std::string registration;
    std::string className;
    double speed = 0;
    int secondLap = 0;
};

// Writes each field, defaults included, so source cells and merged cells built from the same
// values agree.
void Fill(CModifyMergeCell& cell, const CellValues& v) {
    cell.SetSourceID(v.source);
    cell.SetBestTime(v.best);
    cell.SetBestLap(v.bestLap);
    cell.SetBestSpeed(v.speed);
    cell.SetSecondBestTime(v.second);
    cell.SetSecondBestLap(v.secondLap);
    cell.SetLaps(v.laps);
    cell.SetTotalTime(v.total);
    cell.SetMergePoints(v.points);
    cell.SetCarRegistration(v.registration);
    cell.SetClass(v.className);
}

// One row per competitor and source, as the sources give them.
std::unique_ptr<CModifyMergeRow> SourceRow(const CellValues& v) {
    auto row = std::make_unique<CModifyMergeRow>();
    Fill(*row->CellGetNew(), v);
    // Collect sorts such rows without a Calculate call before it, so the merged values must
    // already be in place.
    Fill(row->GetModifyTotalsCell(), v);
    return row;
}

// A joined row: its source cells in order, the merged cell a copy of the first.
std::unique_ptr<CModifyMergeRow> JoinedRow(const std::vector<CellValues>& cells) {
    auto row = std::make_unique<CModifyMergeRow>();
    for (const CellValues& v : cells)
        Fill(*row->CellGetNew(), v);
    // The list must not be empty, since front() on an empty vector is undefined.
    Fill(row->GetModifyTotalsCell(), cells.front());
    return row;
}

// Keeps the order of the values and sets no positions; Numbered adds those for the filter tests.
Rows Make(const std::vector<CellValues>& values) {
    Rows rows;
    for (const CellValues& v : values)
        rows.push_back(SourceRow(v));
    return rows;
}

TEST(MergeCollectorTest, CellValuesByKey) {
    CModifyMergeCell cell;
    cell.SetFirstName("A");
    cell.SetLastName("B");
    cell.SetNumber("12");
    cell.SetClass("B");
    // The index here counts from 0 while the key counts from 1: additional2 below reads index 1.
    cell.SetAddData(0, "first");
    cell.SetAddData(1, "second");
    // The name is joined with a space, the number and class without one.
    EXPECT_EQ(MergeCellValue(cell, "name"), "A B");
    EXPECT_EQ(MergeCellValue(cell, "noclass"), "12B");
    EXPECT_EQ(MergeCellValue(cell, "additional2"), "second");
    // The number in the key must be there, be at least 1 and belong to a stored value, and the key
    // must match from its start. Anything else gives an empty string.
    for (const char* empty : {"additional", "additional0", "additional3", "xadditional1", "unknown"})
        EXPECT_EQ(MergeCellValue(cell, empty), "") << empty;
}

TEST(MergeCollectorTest, DuplicatesJoinIntoTheFirstRowIncludingEmptyKeys) {
    Rows rows = Make({{.source = 1, .registration = "R1"},
                      {.source = 1, .registration = ""},
                      {.source = 2, .registration = "R1"},
                      {.source = 2, .registration = ""},
                      {.source = 3, .registration = ""}});
    // Rows 1 and 3 share R1, and rows 2, 4 and 5 share the empty registration, so five rows become
    // two. The empty string is a key like any other: competitors without a registration end up in
    // one row.
    CMergeCollector(kMergeKindPractice).DetermineDuplicates("registration", rows);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0]->GetModifyCellCount(), 2);
    EXPECT_EQ(rows[0]->GetModifyCell(1)->GetSourceID(), 2u);
    // The joined cells follow the order of the input rows, here sources 1, 2 and 3.
    EXPECT_EQ(rows[1]->GetModifyCellCount(), 3);
    EXPECT_EQ(rows[1]->GetModifyCell(2)->GetSourceID(), 3u);
}

TEST(MergeCollectorTest, PracticeMinimumTakesSecondBestFromAllCells) {
    auto row = JoinedRow({{.best = 60 * kSecond, .bestLap = 3, .second = 65 * kSecond, .speed = 90.0},
                          {.best = 50 * kSecond, .bestLap = 5, .second = 70 * kSecond, .speed = 100.0}});
    // The second cell has the best time, 50 s. The second best is then sought among what is left
    // of both cells, 60, 65 and 70 s, and is the first cell's best. Taking the second best of the
    // winning cell alone would give 70 s.
    CMergeCollector::CalculateMinBestLaptimes(*row);
    const CModifyMergeCell& merged = row->GetModifyTotalsCell();
    EXPECT_EQ(merged.GetBestTime(), 50 * kSecond);
    EXPECT_EQ(merged.GetBestLap(), 5);
    EXPECT_EQ(merged.GetSecondBestTime(), 60 * kSecond);
    // Lap and speed come from the cell that gave the time, so lap 3 and 90.0 belong to the 60 s
    // lap.
    EXPECT_EQ(merged.GetSecondBestLap(), 3);
    EXPECT_EQ(merged.GetSecondBestSpeed(), 90.0);
}

TEST(MergeCollectorTest, PracticeMaximumAverageAndSum) {
    // For the maximum a cell without a time counts as the worst, so the result is no time at all
    // and not the 60 s the merged cell started with.
    auto missing = JoinedRow({{.best = 60 * kSecond}, {.best = QRVTIME_NONE}});
    CMergeCollector::CalculateMaxBestLaptimes(*missing);
    EXPECT_EQ(missing->GetModifyTotalsCell().GetBestTime(), QRVTIME_NONE);

    auto average = JoinedRow(
        {{.best = 61 * kSecond, .second = 70 * kSecond}, {.best = 60 * kSecond}, {.best = 62 * kSecond}});
    // With a count of 2 the 62 s are left out: (61 + 60) / 2 = 60.5 s. An average belongs to no
    // single lap, so the lap number is 0 and the 70 s copied from the first cell as second best
    // are cleared.
    CMergeCollector::CalculateAvgBestLaptimes(*average, 2, true, true);
    EXPECT_EQ(average->GetModifyTotalsCell().GetBestTime(), 60500000);
    EXPECT_EQ(average->GetModifyTotalsCell().GetBestLap(), 0);
    EXPECT_EQ(average->GetModifyTotalsCell().GetSecondBestTime(), QRVTIME_NONE);

    // When no cell has a time, both sum and average give 0 and not QRVTIME_NONE. A caller that
    // tests for QRVTIME_NONE alone takes this for a time.
    for (bool sum : {false, true}) {
        auto none = JoinedRow({{}, {}});
        sum ? CMergeCollector::CalculateSumBestLaptimes(*none, 0xFFFF, true, true)
            : CMergeCollector::CalculateAvgBestLaptimes(*none, 0xFFFF, true, true);
        EXPECT_EQ(none->GetModifyTotalsCell().GetBestTime(), 0);
    }
}

TEST(MergeCollectorTest, RaceAverageCountsCellsWithoutTime) {
    auto row =
        JoinedRow({{.laps = 10, .total = 600 * kSecond}, {.laps = 0}, {.laps = 8, .total = 300 * kSecond}});
    // The divisor is all three cells: (10 + 0 + 8) / 3 = 6 laps and (600 + 0 + 300) / 3 = 300 s.
    // Dividing by the two cells with a time would give 9 laps and 450 s.
    CMergeCollector::CalculateAvgLaps(*row, 0xFFFF, true, true);
    EXPECT_EQ(row->GetModifyTotalsCell().GetLaps(), 6);
    EXPECT_EQ(row->GetModifyTotalsCell().GetTotalTime(), 300 * kSecond);

    auto minimum = JoinedRow({{.laps = 9, .total = 500 * kSecond},
                              {.laps = 10, .total = 610 * kSecond},
                              {.laps = 10, .total = 600 * kSecond}});
    // More laps win first and the shorter time decides between equal laps: 9 laps in 500 s lose to
    // 10 laps, and 600 s beat 610 s.
    CMergeCollector::CalculateMinLaps(*minimum);
    EXPECT_EQ(minimum->GetModifyTotalsCell().GetTotalTime(), 600 * kSecond);
}

TEST(MergeCollectorTest, PointsSumMarksTheResultsThatDoNotCount) {
    auto row = JoinedRow({{.points = 10}, {.points = 0}, {.points = 8}, {.points = 6}});
    // Gives one of the cells that do not count a comment beforehand, to show that the mark does
    // not overwrite it.
    row->GetModifyCell(1)->SetComment("own");
    // The two highest, 10 and 8, make 18. The cells with 6 and 0 points do not count, but only the
    // one without a comment gets the X.
    CMergeCollector::CalculateSumPoints(*row, 2, true, false);
    EXPECT_EQ(row->GetModifyTotalsCell().GetMergePoints(), 18.0);
    EXPECT_EQ(row->GetModifyCell(3)->GetComment(), "X");
    EXPECT_EQ(row->GetModifyCell(1)->GetComment(), "own");
    EXPECT_EQ(row->GetModifyCell(0)->GetComment(), "");

    // The merged cell starts at 10. With the third argument false and a count above the two cells
    // present, sum and average both set it to 0 instead of 18 or 9.
    // RaceAverageCountsCellsWithoutTime passes true with the same count and gets its average.
    for (bool sum : {false, true}) {
        auto dropped = JoinedRow({{.points = 10}, {.points = 8}});
        sum ? CMergeCollector::CalculateSumPoints(*dropped, 0xFFFF, false, true)
            : CMergeCollector::CalculateAvgPoints(*dropped, 0xFFFF, false, true);
        EXPECT_EQ(dropped->GetModifyTotalsCell().GetMergePoints(), 0.0);
    }
}

// Positions, gaps and differences after the sort.
struct Order {
    // Distance to the row ahead, in the order after the sort.
    std::vector<INT64> gaps;
    // Distance to the first row.
    std::vector<INT64> diffs;
};

// Sorts the caller's rows in place. The sort must come before CalculateDiffAndGap, because gaps
// and differences are taken between rows in their final order.
Order Collect(BYTE kind, Rows& rows, bool ascending = true) {
    CMergeCollector collector(kind);
    collector.SortMerge(ascending, rows);
    collector.CalculateDiffAndGap(rows);
    Order order;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Positions run from 1 without holes or shared places, also for rows with equal values or
        // without a time.
        EXPECT_EQ(rows[i]->GetPosition(), i + 1);
        order.gaps.push_back(rows[i]->GetGap());
        order.diffs.push_back(rows[i]->GetDifference());
    }
    return order;
}

TEST(MergeCollectorTest, PracticeOrderGapsAndDifferences) {
    Rows rows = Make(
        {{.best = QRVTIME_NONE}, {.best = 60 * kSecond, .bestLap = 4}, {.best = 60 * kSecond, .bestLap = 2}});
    const Order order = Collect(kMergeKindPractice, rows);
    // Both have 60 s, so the one who drove it earlier, on lap 2, is ahead of lap 4, although it
    // came later in the input.
    EXPECT_EQ(rows[0]->GetModifyTotalsCell().GetBestLap(), 2);
    EXPECT_EQ(rows[1]->GetModifyTotalsCell().GetBestLap(), 4);
    // Equal times give 0, which is a real gap. The leader and the row without a time have none,
    // and that row is sorted last.
    EXPECT_EQ(order.gaps, (std::vector<INT64>{QRVTIME_NONE, 0, QRVTIME_NONE}));
    EXPECT_EQ(order.diffs, (std::vector<INT64>{QRVTIME_NONE, 0, QRVTIME_NONE}));
}

TEST(MergeCollectorTest, RaceDifferencesAreToTheLeaderGapsToTheCarAhead) {
    Rows rows = Make({{.laps = 9, .total = 599 * kSecond},
                      {.laps = 10, .total = 605 * kSecond},
                      {.laps = 8, .total = 590 * kSecond},
                      {.laps = 10, .total = 600 * kSecond},
                      {.laps = 9, .total = 595 * kSecond}});
    // The order becomes 10 laps in 600 s, 10 in 605 s, 9 in 595 s, 9 in 599 s and 8 in 590 s.
    // Where the laps are equal the distance is a time, otherwise a number of laps: the fourth row
    // is 4 s behind the third but one lap behind the leader.
    const Order order = Collect(kMergeKindRace, rows);
    EXPECT_EQ(order.gaps, (std::vector<INT64>{QRVTIME_NONE, 5 * kSecond, kLap, 4 * kSecond, kLap}));
    EXPECT_EQ(order.diffs, (std::vector<INT64>{QRVTIME_NONE, 5 * kSecond, kLap, kLap, 2 * kLap}));
}

TEST(MergeCollectorTest, PointsOrder) {
    // Descending: equal merged points are decided by the last cells of the same run.
    Rows rows;
    rows.push_back(JoinedRow({{.source = 1, .points = 25.5}, {.source = 2, .points = 8}}));
    rows.push_back(JoinedRow({{.source = 1, .points = 20}, {.source = 2, .points = 1}}));
    rows.push_back(JoinedRow({{.source = 1, .points = 25.5}, {.source = 2, .points = 10}}));
    const Order order = Collect(kMergeKindPoints, rows, false);
    // Both leading rows have 25.5 merged points; 10 against 8 in the cell of source 2 puts the
    // third input row first.
    EXPECT_EQ(rows[0]->GetModifyCell(1)->GetMergePoints(), 10.0);
    // Gaps in points are whole numbers: 25.5 - 20 = 5.5 is stored as 5. The leader has 0 here, not
    // QRVTIME_NONE as in practice and race.
    EXPECT_EQ(order.gaps, (std::vector<INT64>{0, 0, 5}));
    EXPECT_EQ(order.diffs, (std::vector<INT64>{0, 0, 5}));

    // Ascending: more source cells first, whatever the points.
    Rows counted;
    counted.push_back(JoinedRow({{.points = 1}, {.points = 1}}));
    counted.push_back(JoinedRow({{.points = 50}, {.points = 1}, {.points = 1}}));
    // The row with three cells has 50 merged points and the other 1, so an ascending order by
    // points alone would put them the other way round.
    Collect(kMergeKindPoints, counted, true);
    EXPECT_EQ(counted[0]->GetModifyCellCount(), 3);
}

TEST(MergeCollectorTest, OtherKindsOnlyNumber) {
    Rows rows = Make({{.laps = 1}, {.laps = 5}});
    const Order order = Collect(kMergeKindNone, rows);
    // The input order stays: 1 lap remains ahead of 5, which the race order would swap.
    EXPECT_EQ(rows[0]->GetModifyTotalsCell().GetLaps(), 1);
    EXPECT_EQ(order.gaps, (std::vector<INT64>{QRVTIME_NONE, QRVTIME_NONE}));
}

// ---- filters ----

// The rows after one FILTER element; `text` receives the description.
std::vector<WORD> Filtered(const std::string& filter, Rows& rows, std::string* text = nullptr) {
    CXmlDocument document;
    EXPECT_TRUE(document.DocumentParse("<RESULTS>" + filter + "</RESULTS>"));
    // Moves the document onto the FILTER element before the filter is built on it. The outer
    // RESULTS element is there to give that element a parent to step down from.
    document.ElementFind("RESULTS");
    document.LevelDown();
    EXPECT_TRUE(document.ElementFind("FILTER"));
    CMergeFilter merge(&document, nullptr);
    const std::string description = merge.Filter(rows);
    if (text != nullptr)
        *text = description;
    std::vector<WORD> positions;
    // A row that stays without being qualified is returned as 1000 plus its position, so one list
    // shows which rows are left and which of them count. This holds as long as positions stay
    // below 1000.
    for (const auto& row : rows)
        positions.push_back(row->GetQualification() == 0 ? WORD(1000 + row->GetPosition())
                                                         : row->GetPosition());
    return positions;
}

// Positions follow the input order from 1, so the numbers that Filtered returns name the input
// rows.
Rows Numbered(std::vector<CellValues> values) {
    Rows rows = Make(values);
    WORD position = 1;
    for (auto& row : rows)
        row->SetPosition(position++);
    return rows;
}

TEST(MergeFilterTest, PositionWindow) {
    std::vector<CellValues> twelve(12);
    Rows keep = Numbered(twelve);
    std::string text;
    auto marked = Filtered(R"(<FILTER name="pos" min="1" max="10" keep_not_qualified="1"/>)", keep, &text);
    EXPECT_EQ(marked.size(), 12u);
    // Rows 11 and 12 stay because of keep_not_qualified but lose their qualification; index 10 is
    // position 11, hence 1011. The text names the upper bound, 10, and not the first position
    // outside it.
    EXPECT_EQ(marked[10], 1011);
    EXPECT_EQ(text, "Not Classified (from position 10)");
    Rows drop = Numbered(twelve);
    // Without keep_not_qualified the rows outside are removed from the vector itself.
    EXPECT_EQ(Filtered(R"(<FILTER name="pos" max="10"/>)", drop).size(), 10u);
    Rows none = Numbered(twelve);
    // Without an upper bound no row is inside the window, so leaving out max empties the result.
    EXPECT_TRUE(Filtered(R"(<FILTER name="pos"/>)", none).empty());
}

TEST(MergeFilterTest, QualificationLimits) {
    struct Case {
        const char* filter;
        std::vector<CellValues> rows;
        // In the coding of Filtered: {1, 1002} means that the second row stays but is not
        // qualified.
        std::vector<WORD> expected;
        // Empty where no limit was applied.
        std::string text;
    };
    // 90% of 21 laps is 18.9; laps rounds up to 19 and lapsdown down to 18, which lets the third
    // row in. For bestlaptime the fastest lap is first cut to 100 microseconds: 60000100 * 1.07 =
    // 64200107 is the last time inside, while the full 60000123 would also admit 64200108. For
    // topx 3 the first three rows hold two times, 60 and 62 s, so the text says 2 and the limit is
    // 61 s. Without a time in the first row, without a limit or with an unknown type, all rows
    // stay.
    const std::vector<Case> cases = {
        {R"(<FILTER name="qualified" type="laps" percentage="90"/>)",
         {{.laps = 21}, {.laps = 19}, {.laps = 18}},
         {1, 2},
         "Not Classified (90% = 19 Laps)"},
        {R"(<FILTER name="qualified" type="lapsdown" percentage="90"/>)",
         {{.laps = 21}, {.laps = 19}, {.laps = 18}},
         {1, 2, 3},
         "Not Classified (90% = 18 Laps)"},
        {R"(<FILTER name="qualified" type="minlaps" minlaps="19" keep_not_qualified="1"/>)",
         {{.laps = 21}, {.laps = 18}},
         {1, 1002},
         "Not Classified (19 Laps)"},
        {R"(<FILTER name="qualified" type="minlaps" laps="19"/>)",
         {{.laps = 21}, {.laps = 18}},
         {1},
         "Not Classified (19 Laps)"},
        {R"(<FILTER name="qualified" type="bestlaptime" percentage="107"/>)",
         {{.best = 60000123}, {.best = 64200107}, {.best = 64200108}},
         {1, 2},
         "Not Classified (107% = 1:04.200)"},
        {R"(<FILTER name="qualified" type="bestlaptime" percentage="107"/>)", {{}, {.best = 1}}, {1, 2}, ""},
        {R"(<FILTER name="qualified" type="bestlaptime_topx" topx="3" percentage="100"/>)",
         {{.best = 60 * kSecond}, {}, {.best = 62 * kSecond}, {.best = 61 * kSecond}},
         {1, 4},
         "Not Classified (100% Top X 2 = 1:01.000)"},
        {R"(<FILTER name="qualified" type="minbestlaptime"/>)", {{.best = 60 * kSecond}, {}}, {1, 2}, ""},
        {R"(<FILTER name="qualified" type="minlaptime" laptime="1:00.500"/>)",
         {{.best = 60 * kSecond}, {.best = 61 * kSecond}},
         {1},
         "Not Classified (1:00.500)"},
        {R"(<FILTER name="qualified" type="other"/>)", {{.laps = 2}, {.laps = 1}}, {1, 2}, ""},
    };
    for (const Case& c : cases) {
        Rows rows = Numbered(c.rows);
        std::string text;
        EXPECT_EQ(Filtered(c.filter, rows, &text), c.expected) << c.filter;
        EXPECT_EQ(text, c.text) << c.filter;
    }
    Rows empty;
    // Starts non-empty to show that the filter returns an empty description when there is no first
    // row to take a limit from.
    std::string text = "x";
    Filtered(R"(<FILTER name="qualified" type="laps" percentage="90"/>)", empty, &text);
    EXPECT_EQ(text, "");
}

// The console writes a run's percentage with "%f" and a point, a merge's as typed ("106,5" on a
// German desktop); a server whose C library has a comma locale (a tray under a German user's
// settings) reads the decimals of both.
TEST(MergeFilterTest, FractionalPercentagesUnderACommaLocale) {
    CommaLocale comma;
    ASSERT_COMMA_LOCALE(comma);
    struct Case {
        const char* filter;
        std::vector<CellValues> rows;
        std::vector<WORD> expected;
    };
    // A number cut at its separator would change each result. 102.5% of 60 s is 61.5 s, but 102%
    // is 61.2 s and would drop the row with 61.4 s. 75.5% of 20 laps is 15.1, rounded up to 16,
    // but 75% is 15 and would keep the third row.
    const std::vector<Case> cases = {
        {R"(<FILTER name="qualified" type="bestlaptime" percentage="102.500000"/>)",
         {{.best = 60 * kSecond}, {.best = 61400000}, {.best = 61600000}},
         {1, 2}},
        {R"(<FILTER name="qualified" type="laps" percentage="75.500000"/>)",
         {{.laps = 20}, {.laps = 16}, {.laps = 15}},
         {1, 2}},
        // A definition keeps the percentage as a German operator typed it: 106.17 % is inside
        // 106,5 and 106.6 % outside, as with the point.
        {R"(<FILTER name="qualified" type="bestlaptime" percentage="106,5"/>)",
         {{.best = 60 * kSecond}, {.best = 63702000}, {.best = 63960000}},
         {1, 2}},
        {R"(<FILTER name="qualified" type="bestlaptime" percentage="106.5"/>)",
         {{.best = 60 * kSecond}, {.best = 63702000}, {.best = 63960000}},
         {1, 2}},
        {R"(<FILTER name="qualified" type="laps" percentage="75,5"/>)",
         {{.laps = 20}, {.laps = 16}, {.laps = 15}},
         {1, 2}},
    };
    for (const Case& c : cases) {
        Rows rows = Numbered(c.rows);
        EXPECT_EQ(Filtered(c.filter, rows), c.expected) << c.filter;
    }
}

TEST(MergeFilterTest, PointsAndFieldLists) {
    Rows points = Numbered({{.points = 0}, {.points = 5}, {.points = 12}});
    // Without bounds just the row with 0 points stays, so a points filter that leaves them out
    // removes everyone who scored.
    EXPECT_EQ(Filtered(R"(<FILTER name="points"/>)", points), (std::vector<WORD>{1}));
    Rows window = Numbered({{.points = 0}, {.points = 5}, {.points = 12}});
    EXPECT_EQ(Filtered(R"(<FILTER name="points" min="1" max="10"/>)", window), (std::vector<WORD>{2}));

    const std::vector<CellValues> classes{{.className = "A"}, {.className = "B"}, {.className = "C"}};
    Rows field = Numbered(classes);
    // A row stays when its class equals one of the listed values.
    EXPECT_EQ(Filtered(R"(<FILTER name="field" field="class" value0="A" value1="B"/>)", field),
              (std::vector<WORD>{1, 2}));
    Rows gap = Numbered(classes);
    // The values are read from value0 on. A list that begins with value1 counts as empty, and an
    // empty list removes nothing.
    EXPECT_EQ(Filtered(R"(<FILTER name="field" field="class" value1="B"/>)", gap),
              (std::vector<WORD>{1, 2, 3}));
    Rows otherKey = Numbered(classes);
    // A list on this field leaves the rows alone, although none of them would match A by number.
    EXPECT_EQ(Filtered(R"(<FILTER name="field" field="no" value0="A"/>)", otherKey),
              (std::vector<WORD>{1, 2, 3}));
}

}  // namespace merge_collector_test

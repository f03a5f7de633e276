// The starting grid creator on a client fed by the test as its result manager: the grids of the
// methods that need no result as a table of orders, the result grid from a result view the test
// feeds (comments, sandbagging limits, start offsets, placing again on a change), the odd and
// even places of two results of 5 and 3 competitors, the merge rows' qualification, and what
// reaches the server in which synchronisation: the competitors first, the run's marks last.
#include "console/merges/model/StartingGridCreator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "client/tests/ViewFeed.h"
#include "console/merges/model/tests/MergesTestSupport.h"
#include "kernel/Format.h"

namespace starting_grid_creator_test {

using namespace mergestest;
using datatest::kGroupID;
using datatest::kMergeID;
using datatest::kRunID;
using viewfeed::Number;
using viewfeed::Text;
using viewfeed::Time;

constexpr DWORD kDestination = kRunID;
constexpr DWORD kHeat = 0x40000005;
constexpr DWORD kSecondHeat = 0x40000006;
constexpr QRVTIME kSecond = 1000000;

// The competitors of `sent` in the order of their places (a synchronisation sends the added ones
// before the changed ones).
std::vector<SentCompetitor> Placed(const std::vector<Sent>& sent) {
    std::vector<SentCompetitor> placed = ReadCompetitors(sent);
    std::stable_sort(placed.begin(), placed.end(), [](const SentCompetitor& a, const SentCompetitor& b) {
        return a.record.GetStartPosition() < b.record.GetStartPosition();
    });
    return placed;
}

// One competitor as it reached the server: "+" added or "~<id>" changed, registration "@"
// position, the grid comment in quotes when there is one, the transponders when there are any.
std::string Describe(const SentCompetitor& sent) {
    std::ostringstream out;
    out << (sent.code == DataMessage::kCompetitorsAdd ? "+" : "~" + std::to_string(sent.record.GetID()) + " ")
        << sent.record.GetCarRegistration() << "@" << sent.record.GetStartPosition();
    const std::string comment = sent.record.GetAdditionalField(CStartingGridCreator::kGridCommentIndex);
    if (!comment.empty())
        out << " '" << comment << "'";
    if (sent.record.GetTransponderCount() > 0) {
        out << " [";
        for (int i = 0; i < sent.record.GetTransponderCount(); ++i)
            out << (i > 0 ? " " : "") << sent.record.GetTransponder(i, true);
        out << "]";
    }
    return out.str();
}

class StartingGridCreatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataSetFields fields;
        // The destination: X1 carries transponder 500; R2 is also in the heat; H3 is hidden.
        fields.runCompetitors = {{.id = 11, .registration = "X1", .transponders = {500}},
                                 {.id = 14, .registration = "R2"}};
        fields.defaults = {{"Enable Sandbagging", "1"}, {"Sandbagging Time", std::to_string(2 * kSecond)}};
        fed.Connect(fields);
        fed.AddCompetitors(kDestination, {Competitor(13, "H3", "A", 0, {}, kCompetitorHidden)});
        // The group's own competitors.
        fed.AddCompetitors(kGroupID, {Competitor(31, "G1", "A", 2), Competitor(32, "G2", "A", 5)});
        // The heat, in id order: R1 (B, place 3, transponders 500 and 600), R2 (A, none), R3 (B, 1),
        // R4 (A, hidden), R5 (A, 7).
        fed.AddRun(kHeat, kGroupID, "Heat", kRunTypeQualifying,
                   {Competitor(1, "R1", "B", 3, {500, 600}), Competitor(2, "R2", "A", 0),
                    Competitor(3, "R3", "B", 1), Competitor(4, "R4", "A", 2, {}, kCompetitorHidden),
                    Competitor(5, "R5", "A", 7)});
        fed.TakeSent();
        creator.Initialize(&fed.client);
        creator.SetDestinationRunID(kDestination);
    }

    // What the last grid sent: the competitors of each synchronisation, then the run's marks,
    // which must come last and alone.
    std::vector<std::string> Grid(const std::vector<Sent>& sent, int byClass) {
        std::vector<std::string> shown;
        for (const SentCompetitor& competitor : Placed(sent)) {
            EXPECT_EQ(competitor.owner, kDestination);
            shown.push_back(Describe(competitor));
        }
        EXPECT_FALSE(sent.empty());
        if (sent.empty())
            return shown;
        EXPECT_EQ(sent.back().code, DataMessage::kRunModify) << "the run is marked last";
        const auto run = ReadRun(sent.back());
        EXPECT_EQ(run->GetID(), kDestination);
        EXPECT_EQ(run->GetParameterValue("StartingGridCreated"), 1);
        EXPECT_EQ(run->GetParameterValue("StartingGridByClass"), byClass);
        for (size_t i = 0; i + 1 < sent.size(); ++i)
            EXPECT_NE(sent[i].code, DataMessage::kRunModify);
        return shown;
    }

    // The result view the creator asked for last (views let go wait for the server's end); the
    // test gives its structure and rows.
    CRMView* NewestView() {
        return fed.client.GetViews().empty() ? nullptr : fed.client.GetViews().rbegin()->second.get();
    }

    FedClient fed;
    CStartingGridCreator creator;
    viewfeed::Feed feed{fed.client};
};

TEST_F(StartingGridCreatorTest, RandomManualAndInverseGridsPlaceTheVisibleCompetitorsInTheirOrder) {
    struct Case {
        const char* name;
        BYTE method;
        bool byClass;
        DWORD source;
        bool onlyInRun;
        std::vector<std::string> expected;
    };
    // Draws of 0 make the shuffle of a, b, c, d give d, a, b, c (each entry swapped with the first).
    const std::vector<Case> cases = {
        {"manual: no place first, equal places by id",
         CStartingGridCreator::kMethodManual,
         false,
         kHeat,
         false,
         {"~14 R2@1", "+R3@2", "+R1@3 [0 600]", "+R5@4"}},
        {"inverse",
         CStartingGridCreator::kMethodInverse,
         false,
         kHeat,
         false,
         {"+R5@1", "+R1@2 [0 600]", "+R3@3", "~14 R2@4"}},
        {"random",
         CStartingGridCreator::kMethodRandom,
         false,
         kHeat,
         false,
         {"+R5@1", "+R1@2 [0 600]", "~14 R2@3", "+R3@4"}},
        {"random by class: the classes in text order",
         CStartingGridCreator::kMethodRandom,
         true,
         kHeat,
         false,
         {"+R5@1", "~14 R2@2", "+R3@3", "+R1@4 [0 600]"}},
        {"random without a source reshuffles the run's own",
         CStartingGridCreator::kMethodRandom,
         false,
         QRV_NO_ID,
         false,
         {"~14 R2@1", "~11 X1@2 [500]"}},
        {"random by class without a source",
         CStartingGridCreator::kMethodRandom,
         true,
         QRV_NO_ID,
         false,
         {"~14 R2@1", "~11 X1@2 [500]"}},
        {"only competitors in the run",
         CStartingGridCreator::kMethodManual,
         false,
         kHeat,
         true,
         {"~14 R2@1"}},
        {"manual without a source keeps the places",
         CStartingGridCreator::kMethodManual,
         false,
         QRV_NO_ID,
         false,
         {}},
        {"a group's competitors",
         CStartingGridCreator::kMethodInverse,
         false,
         kGroupID,
         false,
         {"+G2@1", "+G1@2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStartingGridCreator grid;
        grid.Initialize(&fed.client);
        grid.SetDestinationRunID(kDestination);
        grid.SetSourceID(c.source);
        grid.m_method = c.method;
        grid.m_byClass = c.byClass;
        grid.m_onlyCompetitorsInRun = c.onlyInRun;
        grid.SetRandomDraw([](DWORD) { return DWORD{0}; });
        grid.CreateStartingGrid();
        EXPECT_TRUE(grid.IsGridCreated());
        EXPECT_EQ(Grid(fed.TakeSent(), c.byClass ? 1 : 0), c.expected);
    }
}

TEST_F(StartingGridCreatorTest, ASeededRandomGridRepeatsAndKeepsEveryCompetitorOnce) {
    auto order = [&](std::uint32_t seed) {
        CStartingGridCreator grid;
        grid.Initialize(&fed.client);
        grid.SetDestinationRunID(kDestination);
        grid.SetSourceID(kHeat);
        grid.m_method = CStartingGridCreator::kMethodRandom;
        grid.m_byClass = true;
        grid.SetRandomSeed(seed);
        grid.CreateStartingGrid();
        EXPECT_EQ(grid.GetClassMap(), (std::map<std::string, int>{{"A", 2}, {"B", 2}}));
        std::vector<std::string> registrations;
        for (const SentCompetitor& sent : Placed(fed.TakeSent()))
            registrations.push_back(sent.record.GetCarRegistration());
        return registrations;
    };
    const std::vector<std::string> first = order(7);
    EXPECT_EQ(order(7), first);
    ASSERT_EQ(first.size(), 4u);
    std::vector<std::string> classA(first.begin(), first.begin() + 2);
    std::sort(classA.begin(), classA.end());
    EXPECT_EQ(classA, (std::vector<std::string>{"R2", "R5"}));
    // Across seeds both orders of a class turn up: the draws are not stuck.
    std::set<std::vector<std::string>> seen;
    for (std::uint32_t seed = 0; seed < 16; ++seed)
        seen.insert(order(seed));
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(StartingGridCreatorTest, AResultGridTakesCommentsLimitsAndOffsetsFromTheViewAndPlacesAgainOnChange) {
    const std::vector<CVGColumn> columns = {
        {kColumnDWord, "Pos", "lgHeader_Pos", 30, 1},      {kColumnText, "No", "lgHeader_No", 30, 0},
        {kColumnTime, "Best", "lgHeader_BestTm", 60, 1},   {kColumnDWord, "Laps", "lgHeader_Laps", 30, 1},
        {kColumnTime, "Total", "lgHeader_TotalTm", 60, 1},
    };
    auto row = [](DWORD id, DWORD pos, QRVTIME best, DWORD laps, QRVTIME total) {
        return viewfeed::Row{id,
                             {Number(pos), Text(std::to_string(id)), Time(best), Number(laps), Time(total)}};
    };
    struct Case {
        const char* name;
        BYTE runType;
        bool sandbagging;
        bool copyOffsets;
        std::vector<std::string> expected;
        std::vector<QRVTIME> limits;
        std::vector<int> laps;
    };
    const QRVTIME best3 = 65 * kSecond + 500000;
    const QRVTIME best1 = 66 * kSecond;
    const std::vector<Case> cases = {
        {"qualifying, sandbagging on",
         kRunTypeQualifying,
         true,
         false,
         {"+R3@1 '1:05.500'", "+R1@2 '1:06.000' [0 600]", "~14 R2@3 '-.---'"},
         {best3 - 2 * kSecond, best1 - 2 * kSecond, QRVTIME_NONE},
         {0, 0, 0}},
        {"qualifying, sandbagging off",
         kRunTypeQualifying,
         false,
         false,
         {"+R3@1 '1:05.500'", "+R1@2 '1:06.000' [0 600]", "~14 R2@3 '-.---'"},
         {0, 0, 0},
         {0, 0, 0}},
        {"race with start offsets",
         kRunTypeRace,
         true,
         true,
         {"+R3@1 '12'", "+R1@2 '11' [0 600]", "~14 R2@3 '3'"},
         {0, 0, 0},
         {12, 11, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fed.FromServer(DataMessage::kRunModify, RunBytes(kHeat, kGroupID, "Heat", 0, {}, c.runType));
        fed.FromServer(DataMessage::kRunModify,
                       RunBytes(0x40000001, QRV_NO_ID, "Def@ult Run Properties", 0,
                                {{"Enable Sandbagging", c.sandbagging ? "1" : "0"},
                                 {"Sandbagging Time", std::to_string(2 * kSecond)}}));
        CStartingGridCreator grid;
        grid.Initialize(&fed.client);
        EXPECT_EQ(grid.IsSandbaggingEnabled(), c.sandbagging);
        grid.SetDestinationRunID(kDestination);
        grid.SetSourceID(kHeat);
        grid.m_method = CStartingGridCreator::kMethodResult;
        grid.m_copyStartOffset = c.copyOffsets;
        grid.CreateStartingGrid();
        CRMView* view = NewestView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetName(), "lgView_Results");
        EXPECT_EQ(view->GetParameters().GetValue("UniqueID"), kHeat);
        EXPECT_EQ(view->GetParameters().GetValue("ExtraColumns"), 1);
        EXPECT_FALSE(view->GetParameters().IsEnabled("SortType"));
        fed.TakeSent();
        EXPECT_FALSE(grid.IsGridCreated());

        // The rows arrive out of order; the view is sorted by position. Row 99 names nobody.
        feed.Structure(view, columns);
        feed.All(view, {row(2, 3, QRVTIME_NONE, 3, 300 * kSecond), row(99, 4, best1, 1, kSecond),
                        row(3, 1, best3, 12, 700 * kSecond), row(1, 2, best1, 11, 701 * kSecond)});
        EXPECT_TRUE(grid.IsGridCreated());
        std::vector<Sent> sent = fed.TakeSent();
        EXPECT_EQ(Grid(sent, 0), c.expected);
        const std::vector<SentCompetitor> placed = Placed(sent);
        ASSERT_EQ(placed.size(), c.limits.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].record.GetMinimumLapTime(), c.limits[i]) << i;
            EXPECT_EQ(placed[i].record.GetGridSourceLaps(), c.laps[i]) << i;
            EXPECT_EQ(placed[i].record.GetGridSourceTotalTime() != 0, c.copyOffsets) << i;
        }

        // A change of the result places the grid again from place 1.
        feed.Modify(view, {row(2, 1, QRVTIME_NONE, 13, 300 * kSecond), row(3, 2, best3, 12, 700 * kSecond),
                           row(1, 3, best1, 11, 701 * kSecond)});
        sent = fed.TakeSent();
        const std::vector<std::string> again = Grid(sent, 0);
        ASSERT_EQ(again.size(), 3u);
        EXPECT_EQ(again[0].substr(0, 8), "~14 R2@1");
        EXPECT_EQ(again[1].substr(0, 5), "+R3@2");
    }
}

TEST_F(StartingGridCreatorTest, OddAndEvenPlacesOfFiveAndThreeLeavePlaceEightFree) {
    fed.AddRun(kSecondHeat, kGroupID, "Heat B", kRunTypeRace,
               {Competitor(21, "S1"), Competitor(22, "S2"), Competitor(23, "S3")});
    fed.TakeSent();
    creator.SetSourceID(kHeat);
    creator.SetSecondSourceID(kSecondHeat);
    creator.m_method = CStartingGridCreator::kMethodEvenOdd;
    creator.m_copyStartOffset = true;  // never in the odd and even places
    creator.CreateStartingGrid();
    CRMView* odd = NewestView();
    ASSERT_NE(odd, nullptr);
    fed.TakeSent();
    const std::vector<CVGColumn> columns = {{kColumnDWord, "Pos", "lgHeader_Pos", 30, 1},
                                            {kColumnTime, "Best", "lgHeader_BestTm", 60, 1},
                                            {kColumnDWord, "Laps", "lgHeader_Laps", 30, 1}};
    feed.Structure(odd, columns);
    feed.All(odd, {{1, {Number(1), Time(61 * kSecond), Number(9)}},
                   {2, {Number(2), Time(62 * kSecond), Number(9)}},
                   {3, {Number(3), Time(63 * kSecond), Number(9)}},
                   {5, {Number(4), Time(64 * kSecond), Number(9)}},
                   {4, {Number(5), Time(65 * kSecond), Number(9)}}});
    // Hidden R4 is in the result too: a result grid places whoever the result shows.
    std::vector<Sent> sent = fed.TakeSent();
    std::vector<std::string> oddPlaces;
    for (const SentCompetitor& competitor : Placed(sent))
        oddPlaces.push_back(Describe(competitor));
    EXPECT_EQ(oddPlaces,
              (std::vector<std::string>{"+R1@1 '1:01.000' [0 600]", "~14 R2@3 '1:02.000'", "+R3@5 '1:03.000'",
                                        "+R5@7 '1:04.000'", "+R4@9 '1:05.000'"}));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().code, ViewMessage::kViewAttach)
        << "the even view is asked for after the odd places";
    EXPECT_FALSE(creator.IsGridCreated());

    CRMView* even = creator.GetSecondSourceView();
    ASSERT_NE(even, nullptr);
    EXPECT_EQ(even->GetParameters().GetValue("UniqueID"), kSecondHeat);
    feed.Structure(even, columns);
    feed.All(even, {{23, {Number(1), Time(70 * kSecond), Number(10)}},
                    {21, {Number(2), Time(71 * kSecond), Number(10)}},
                    {22, {Number(3), Time(72 * kSecond), Number(9)}}});
    EXPECT_EQ(Grid(fed.TakeSent(), 0), (std::vector<std::string>{"+S3@2 '10'", "+S1@4 '10'", "+S2@6 '9'"}));
    EXPECT_TRUE(creator.IsGridCreated());

    // Each source is placed once.
    feed.All(odd, {{1, {Number(1), Time(61 * kSecond), Number(9)}}});
    EXPECT_TRUE(fed.TakeSent().empty());
    for (const SentCompetitor& competitor : ReadCompetitors(sent))
        EXPECT_EQ(competitor.record.GetGridSourceLaps(), 0);
}

TEST_F(StartingGridCreatorTest, QualifiedOnlyDropsTheMergeRowsMarkedNotQualified) {
    // The merge's rows: M1 qualified, M2 not, M3 qualified.
    Bytes rows = Concat({Le32(kMergeID), Le32(3)});
    const std::pair<const char*, BYTE> marks[] = {{"M1", 1}, {"M2", 0}, {"M3", 1}};
    DWORD id = 51;
    for (const auto& [registration, qualification] : marks) {
        CModifyMergeRow row;
        row.SetID(id++);
        row.SetQualification(qualification);
        row.GetModifyTotalsCell().SetCarRegistration(registration);
        const Bytes one = Written([&](CKXBuffer& b) { row.MergeRowToMessage(b); });
        rows.insert(rows.end(), one.begin(), one.end());
    }
    fed.FromServer(DataMessage::kMergeRowsAdd, rows);
    fed.TakeSent();

    for (bool qualifiedOnly : {false, true}) {
        SCOPED_TRACE(qualifiedOnly);
        CStartingGridCreator grid;
        grid.Initialize(&fed.client);
        grid.SetDestinationRunID(kMergeID);  // a merge given as destination is the source
        EXPECT_EQ(grid.GetSourceID(), kMergeID);
        grid.SetDestinationRunID(kDestination);
        grid.m_qualifiedOnly = qualifiedOnly;
        grid.m_method = CStartingGridCreator::kMethodResult;
        grid.CreateStartingGrid();
        CRMView* view = NewestView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetName(), "lgView_MergeResults");
        fed.TakeSent();
        feed.Structure(view, {{kColumnDWord, "Pos", "lgHeader_Pos", 30, 1},
                              {kColumnDWord, "Laps", "lgHeader_Laps", 30, 1}});
        feed.All(
            view,
            {{51, {Number(1), Number(20)}}, {52, {Number(2), Number(19)}}, {53, {Number(3), Number(18)}}});
        // The merge kind of the data set is a race: the laps are the comment; a merge source sets
        // no sandbagging limit.
        const std::vector<Sent> sent = fed.TakeSent();
        const std::vector<std::string> expected =
            qualifiedOnly ? std::vector<std::string>{"+M1@1 '20'", "+M3@2 '18'"}
                          : std::vector<std::string>{"+M1@1 '20'", "+M2@2 '19'", "+M3@3 '18'"};
        EXPECT_EQ(Grid(sent, 0), expected);
        for (const SentCompetitor& competitor : ReadCompetitors(sent))
            EXPECT_EQ(competitor.record.GetMinimumLapTime(), 0);
    }
}

}  // namespace starting_grid_creator_test

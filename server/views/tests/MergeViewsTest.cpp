// The merge results and merge information views on merges the real merge table calculated: two
// runs and one stored merge combined in each layout (practice, race, points), the rows arriving
// as the data manager's broadcast of what the merge sent; then changes, removals and the class
// groups, and the list of a merge's sources.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseMerge.h"
#include "server/results/tests/MergeWorld.h"
#include "server/views/MergeInfoView.h"
#include "server/views/MergeResultsView.h"
#include "server/views/tests/ViewOnMirror.h"

namespace merge_views_test {

using namespace mergetest;
using viewtest::CellTexts;
using viewtest::ViewCopy;
using viewtest::ViewOnMirror;

std::vector<RunDefinition> NamedRuns() {
    std::vector<RunDefinition> runs = TwoRaces();
    runs[0].name = "Heat A";
    runs[0].shortName = "HA";
    runs[1].name = "Heat B";
    return runs;
}

// A stored merge row whose merged competitor carries the values given.
std::unique_ptr<CModifyMergeRow> StoredRow(const std::string& registration, const std::string& className,
                                           WORD position, double points, int laps, QRVTIME total,
                                           QRVTIME best, QRVTIME second, const std::string& comment = "") {
    auto row = std::make_unique<CModifyMergeRow>();
    row->SetPosition(position);
    CModifyMergeCell& merged = row->GetModifyTotalsCell();
    merged.SetCarRegistration(registration);
    merged.SetNumber(registration);
    merged.SetClass(className);
    merged.SetPoints(points);
    merged.SetLaps(laps);
    merged.SetTotalTime(total);
    merged.SetBestTime(best);
    merged.SetSecondBestTime(second);
    merged.SetComment(comment);
    return row;
}

std::string Definition(const char* collector) {
    return std::string(R"(<MERGE>
  <RESULTS id="40000001"/>
  <RESULTS id="40000002"/>
  <RESULTS id="20000005"/>
  )") + collector +
           "\n</MERGE>";
}

// Two runs and a stored merge, merged in the kind's layout; the view opens once the merge's record
// (with its sources) is back and follows the rows as they arrive.
class MergedWorld {
public:
    MergedWorld(BYTE kind, const std::string& definition, CParameters parameters = {}) : world(NamedRuns()) {
        world.AddMerge(kSourceMerge, kind, 0, "");
        CModifyMerge stored;
        stored = *world.Data().GetMerges().Find(kSourceMerge);
        stored.SetName("Stored");
        auto message = FromDataManager(DataMessage::kMergeModify);
        stored.MergeToMessage(*message);
        message->Reset();
        world.Process(*message);
        std::vector<std::unique_ptr<CModifyMergeRow>> rows;
        rows.push_back(StoredRow("R1", "A", 1, 9, 4, 200 * kSecond, 58 * kSecond, 59 * kSecond));
        rows.push_back(StoredRow("R9", "B", 2, 2.5, 2, 150 * kSecond, 57 * kSecond, QRVTIME_NONE));
        rows.push_back(StoredRow("R8", "A", 3, 0, 0, QRVTIME_NONE, QRVTIME_NONE, QRVTIME_NONE, "DQ"));
        world.AddRows(kSourceMerge, std::move(rows));
        world.Sent().clear();

        world.AddMerge(kMerge, kind, kMergeFlagCalculate, definition);
        world.DeliverPassings(kRun1, Run1Passings());
        EXPECT_EQ(world.ProcessContinues(), 1);
        world.DeliverPassings(kRun2, Run2Passings());
        EXPECT_EQ(world.ProcessContinues(), 1);
        parameters.Add("UniqueID", kMerge);
        world.EchoCalculation(kMerge, [&] {
            view = ViewOnMirror::Open<CMergeResultsView>(world.Data(), "lgView_MergeResults", parameters);
        });
        view->Deliver();
    }

    ViewCopy& Copy() { return view->Copy(); }

    MergeWorld world;
    std::unique_ptr<ViewOnMirror> view;
};

// The columns after the competitor's (position, position in class, appearances and the nine
// competitor columns): key, title, type, width and alignment.
std::vector<std::string> KindColumns(const ViewCopy& copy) {
    std::vector<std::string> columns;
    for (size_t i = 12; i < copy.columns.size(); ++i) {
        const CVGColumn& column = copy.columns[i];
        columns.push_back(column.GetKey() + "=" + column.GetTitle() + "/" + std::to_string(column.GetType()) +
                          "/" + std::to_string(column.GetWidth()) + "/" +
                          std::to_string(column.GetAlignment()));
    }
    return columns;
}

std::vector<DWORD> Groups(const ViewCopy& copy) {
    std::vector<DWORD> groups;
    for (const CViewRowRecord& row : copy.rows)
        groups.push_back(row.groupId);
    return groups;
}

// The merged competitors (after a merge of the stored merge's rows R1, R9 and R8, DQ):
//   R1  run 1 (3 laps to 3:00, best 1:00), run 2 (1 lap), stored (4 laps, best 58.000, 2nd 59.000)
//   R2  run 1 (1 lap of 1:03), run 2 (2 laps, best 59.000, 2nd 1:00)
//   R4  run 1 only, did not start; R9 and R8 stored only, R9 of class B.
TEST(MergeResultsViewTest, PracticeLayout) {
    MergedWorld merged(kMergeKindPractice,
                       Definition(R"(<COLLECTOR duplicate="registration" method="min"/>)"));
    const ViewCopy& copy = merged.Copy();
    EXPECT_EQ(copy.codes, (std::vector<WORD>{ViewMessage::kViewAttach, 0x8024, 0x8025}));
    EXPECT_EQ(KindColumns(copy), (std::vector<std::string>{
                                     "lgHeader_OverallBestTime=Overall Best Time/4/100/1",
                                     "lgHeader_InSession=In Session/3/100/0",
                                     "lgHeader_Diff=Diff/5/55/1",
                                     "lgHeader_Gap=Gap/5/55/1",
                                     "lgHeader_2ndOverallBestTime=2nd Overall Best Time/4/100/1",
                                     "lgHeader_2ndInSession=In Session/3/100/0",
                                     "lgHeader_RunNameBest1=HA Best Time/3/70/1",
                                     "lgHeader_RunNameBest2=R2. Best Time/3/70/1",
                                     "lgHeader_RunNameBest3=M3. Best Time/3/70/1",
                                     "lgHeader_RunName2nd1=HA 2nd Best/3/70/1",
                                     "lgHeader_RunName2nd2=R2. 2nd Best/3/70/1",
                                     "lgHeader_RunName2nd3=M3. 2nd Best/3/70/1",
                                 }));
    // The session of a time is the first source cell holding it, unset times included (R4, R9's
    // second best); a source without the competitor shows dashes.
    EXPECT_EQ(CellTexts(copy),
              (std::vector<std::string>{
                  "1|1|1|R9||||B|0||R9|tx|57.000|Stored|-|-|none|Stored|-.---|-.---|57.000|-.---|-.---|-.---",
                  "2|1|3|R1||||A|0||R1|tx|58.000|Stored|1.000|1.000|59.000|Stored|1:00.000|1:00.000|58.000|1:"
                  "00.000|-."
                  "---|59.000",
                  "3|2|2|12||||A|0||R2|tx|59.000|Heat B|2.000|1.000|1:00.000|Heat "
                  "B|1:03.000|59.000|-.---|-.---|1:00."
                  "000|-.---",
                  "4|3|1|4||||A|0|DNS|R4|tx|none|Heat A|-|-|none|Heat A|-.---|-.---|-.---|-.---|-.---|-.---",
                  "5|4|1|R8||||A|0|DQ|R8|tx|none|Stored|-|-|none|Stored|-.---|-.---|-.---|-.---|-.---|-.---",
              }));
    EXPECT_EQ(Groups(copy), (std::vector<DWORD>{1, 1, 1, 1, 1}));
    EXPECT_TRUE(copy.groups.empty());
}

TEST(MergeResultsViewTest, RaceLayoutWithNotQualifiedRows) {
    MergedWorld merged(kMergeKindRace, Definition(R"(<COLLECTOR duplicate="registration" method="sum">
  <FILTER name="pos" min="1" max="3" keep_not_qualified="1"/>
</COLLECTOR>)"));
    const ViewCopy& copy = merged.Copy();
    EXPECT_EQ(KindColumns(copy), (std::vector<std::string>{
                                     "lgHeader_Laps=Laps/1/65/1",
                                     "lgHeader_TotalTm=Total Time/4/95/1",
                                     "lgHeader_InSession=In Session/3/100/0",
                                     "lgHeader_Diff=Diff/5/65/1",
                                     "lgHeader_Gap=Gap/5/65/1",
                                     "lgHeader_RunName1=HA /3/75/1",
                                     "lgHeader_RunName2=R2. /3/75/1",
                                     "lgHeader_RunName3=M3. /3/75/1",
                                 }));
    // Laps and times summed; the session is the first cell with the merged laps, "-" for none.
    EXPECT_EQ(CellTexts(copy),
              (std::vector<std::string>{
                  "1|1|3|1||||A|0||R1|tx|7|8:21.000|-|-|-|2  [3:00.000]|1  [2:01.000]|4  [3:20.000]",
                  "2|2|2|2||||A|0||R2|tx|3|5:03.000|-|4 lgHeader_Laps|4 lgHeader_Laps|1  [2:05.000]|2  "
                  "[2:58.000]|-",
                  "3|1|1|R9||||B|0||R9|tx|2|2:30.000|Stored|5 lgHeader_Laps|1 lgHeader_Lap|-|-|2  [2:30.000]",
                  "4|3|1|4||||A|0|DNS|R4|tx|0|none|Heat A|-|-|0  [-.---]|-|-",
                  "5|4|1|R8||||A|0|DQ|R8|tx|0|none|Stored|-|-|-|-|0  [-.---]",
              }));
    // Rows past the third are not qualified: group 0, titled by the merge's filter.
    EXPECT_EQ(Groups(copy), (std::vector<DWORD>{1, 1, 1, 0, 0}));
    EXPECT_EQ(copy.groups, (std::map<DWORD, std::string>{{0, "Not Classified (from position 3)"}}));
}

TEST(MergeResultsViewTest, PointsLayout) {
    MergedWorld merged(kMergeKindPoints,
                       Definition(R"(<COLLECTOR duplicate="registration" method="sum" descending="1"/>)"));
    const ViewCopy& copy = merged.Copy();
    EXPECT_EQ(copy.columns[8].GetKey(), "lgHeader_ChampionshipPoints");
    EXPECT_EQ(KindColumns(copy), (std::vector<std::string>{
                                     "lgHeader_TotalPoints=Total Points/3/65/1",
                                     "lgHeader_Diff=Diff/3/55/1",
                                     "lgHeader_Gap=Gap/3/55/1",
                                     "lgHeader_Laps=Laps/1/65/1",
                                     "lgHeader_TotalTm=Total Time/4/95/1",
                                     "lgHeader_RunName1=HA /3/40/1",
                                     "lgHeader_RunName2=R2. /3/40/1",
                                     "lgHeader_RunName3=M3. /3/40/1",
                                 }));
    // A source cell with no points and a status text shows the text (R8's DQ); absent ones "--".
    EXPECT_EQ(CellTexts(copy), (std::vector<std::string>{
                                   "1|1|3|1||||A|0||R1|tx|24|0|0|7|8:21.000|10|5|9",
                                   "2|2|2|2||||A|0||R2|tx|15|9|9|3|5:03.000|8|7|--",
                                   "3|3|1|4||||A|0||R4|tx|6|18|9|0|none|6|--|--",
                                   "4|1|1|R9||||B|0||R9|tx|2.5|21|3|2|2:30.000|--|--|2.5",
                                   "5|4|1|R8||||A|0|DQ|R8|tx|0|24|2|0|none|--|--|DQ",
                               }));
}

DWORD RowOf(MergeWorld& world, const std::string& registration) {
    for (const CBaseMergeRow* row : world.Data().GetMerges().Find(kMerge)->GetRowOrder())
        if (row->GetTotalsCell().GetCarRegistration() == registration)
            return row->GetID();
    ADD_FAILURE() << "no row of " << registration;
    return 0;
}

TEST(MergeResultsViewTest, ChangesAndClassGroupsFollowTheMerge) {
    CParameters parameters;
    parameters.Add("SortByClass", "0");
    MergedWorld merged(kMergeKindRace, Definition(R"(<COLLECTOR duplicate="registration" method="sum"/>)"),
                       parameters);
    ViewCopy& copy = merged.Copy();
    // "0" turns grouping on: classes in the order they first appear in the sorted rows.
    EXPECT_EQ(Groups(copy), (std::vector<DWORD>{1, 1, 3, 1, 1}));
    EXPECT_EQ(copy.groups, (std::map<DWORD, std::string>{{1, "A"}, {3, "B"}}));

    // The data manager changes R9's row to class A: one modified row; B's title stays.
    MergeWorld& world = merged.world;
    const DWORD r9 = RowOf(world, "R9");
    CModifyMergeRow changed;
    changed = *world.Data().GetMerges().Find(kMerge)->MergeRowFind(r9);
    changed.GetModifyTotalsCell().SetClass("A");
    auto modify = FromDataManager(DataMessage::kMergeRowsModify);
    *modify << kMerge << 1;
    changed.MergeRowToMessage(*modify);
    modify->Reset();
    copy.codes.clear();
    copy.rowCounts.clear();
    world.Process(*modify);
    merged.view->Deliver();
    EXPECT_EQ(copy.codes, (std::vector<WORD>{0x8026}));
    EXPECT_EQ(copy.rowCounts, (std::vector<size_t>{1}));
    EXPECT_EQ(copy.Cell(r9, "lgHeader_Class").text, "A");
    EXPECT_EQ(copy.Cell(r9, "lgHeader_PosInClass").number, 3u);
    EXPECT_EQ(copy.groups, (std::map<DWORD, std::string>{{1, "A"}, {3, "B"}}));

    // R4's row goes: one removed row, the others keep their order.
    const DWORD r4 = RowOf(world, "R4");
    std::vector<DWORD> expected = copy.RowIds();
    std::erase(expected, r4);
    auto remove = FromDataManager(DataMessage::kMergeRowsRemove);
    *remove << kMerge << 1 << r4;
    remove->Reset();
    copy.codes.clear();
    world.Process(*remove);
    merged.view->Deliver();
    EXPECT_EQ(copy.codes, (std::vector<WORD>{0x8027}));
    EXPECT_EQ(copy.RowIds(), expected);
    EXPECT_EQ(merged.view->View().GetRowCount(), 4);
}

TEST(MergeInfoViewTest, SourcesInListOrder) {
    MergedWorld merged(kMergeKindRace, Definition(R"(<COLLECTOR duplicate="registration" method="sum"/>)"));
    CParameters parameters("UniqueID", kMerge);
    auto info = ViewOnMirror::Open<CMergeInfoView>(merged.world.Data(), "lgView_MergeInfo", parameters);
    const ViewCopy& copy = info->Copy();
    ASSERT_EQ(copy.Keys(), (std::vector<std::string>{"lgHeader_ShortName", "lgHeader_Name"}));
    EXPECT_EQ(copy.columns[0].GetTitle(), "");
    EXPECT_EQ(CellTexts(copy), (std::vector<std::string>{"R1.|Meeting - Heat A", "R2.|Meeting - Heat B",
                                                         "M3.|Meeting - Stored"}));
    EXPECT_EQ(copy.RowIds(), (std::vector<DWORD>{kRun1, kRun2, kSourceMerge}));
    // A merge without sources has the columns and no rows; an unknown one neither.
    auto empty = ViewOnMirror::Open<CMergeInfoView>(merged.world.Data(), "lgView_MergeInfo",
                                                    CParameters("UniqueID", kSourceMerge));
    EXPECT_EQ(empty->Copy().columns.size(), 2u);
    EXPECT_TRUE(empty->Copy().rows.empty());
    auto unknown = ViewOnMirror::Open<CMergeInfoView>(merged.world.Data(), "lgView_MergeInfo",
                                                      CParameters("UniqueID", 0x20000077));
    EXPECT_TRUE(unknown->Copy().columns.empty());
}

}  // namespace merge_views_test

// Merge tables in a real mirror: sources that must load, merges as sources, unknown ids, and the
// rows and record that go to the data manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseMerge.h"
#include "server/results/MergeTable.h"
#include "server/results/RMMessage.h"
#include "server/results/tests/MergeWorld.h"

namespace merge_table_test {

using namespace mergetest;

// The ids are hexadecimal without a prefix. Their order is the order in which the sources are
// taken, which is not the order of the ids: 40000002 comes last.
const char* const kRaceDefinition = R"(<MERGE>
  <RESULTS id="40000001"/>
  <RESULTS id="40000009"/>
  <RESULTS id="40000003"/>
  <RESULTS id="40000002"/>
  <COLLECTOR duplicate="registration" method="sum"/>
</MERGE>)";

// Follows one calculation from the flag to the sent rows. Sources are taken one at a time: the
// merge awaits one run, is detached from it once its result is taken, and goes on to the next.
TEST(MergeTableTest, RaceMergeWaitsForEachRunInTurn) {
    MergeWorld world(TwoRaces());
    world.AddMerge(kMerge, kMergeKindRace, kMergeFlagCalculate, kRaceDefinition);
    CMergeTable* merge = world.Merge(kMerge);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetAwaitedRun(), kRun1);
    EXPECT_FALSE(merge->IsAttached(world.Table(kRun2)));

    world.DeliverPassings(kRun1, Run1Passings());
    // The passings alone send nothing; the calculation goes on when the queued continue is
    // processed.
    EXPECT_TRUE(world.SentWith(DataMessage::kMergeModify).empty());
    EXPECT_EQ(world.ProcessContinues(), 1);
    // The first run's result is taken; the run without a track adds nothing and does not wait.
    EXPECT_FALSE(merge->IsAttached(world.Table(kRun1)));
    // One continue passes over 40000009 and the run without a track and stops at the next run that
    // has to load.
    EXPECT_EQ(merge->GetAwaitedRun(), kRun2);
    EXPECT_TRUE(world.SentWith(DataMessage::kMergeModify).empty());

    world.DeliverPassings(kRun2, Run2Passings());
    EXPECT_EQ(world.ProcessContinues(), 1);
    // Zero means that no run is awaited.
    EXPECT_EQ(merge->GetAwaitedRun(), 0u);

    const auto record = world.SentRecord();
    // The mask looks at both bits at once: the request flag must be gone from the sent record and
    // 0x04 must be set.
    EXPECT_EQ(record->GetFlags() & (kMergeFlagCalculate | 0x04), 0x04);
    // The record lists each source of the definition in its order, also those that gave no rows.
    EXPECT_EQ(record->GetSources(), (std::vector<DWORD>{kRun1, 0x40000009, kNoTrackRun, kRun2}));

    // Golden rows: laps and times summed per registration (the first passing after the green flag
    // starts the race), the DNS competitor without values.
    const auto rows = world.SentRows();
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        std::string registration;
        WORD position;
        int cells;
        int laps;
        QRVTIME total;
        INT64 gap;
    };
    // R1 and R2 both have 3 laps, so the gap is a time: 303 - 301 = 2 s. R4 has a cell from one
    // run only and, without laps or time, comes last with no gap.
    const std::vector<Expected> expected = {
        {"R1", 1, 2, 3, 301 * kSecond, QRVTIME_NONE},
        {"R2", 2, 2, 3, 303 * kSecond, 2 * kSecond},
        {"R4", 3, 1, 0, QRVTIME_NONE, QRVTIME_NONE},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const CBaseMergeRow& row = *rows[i];
        const CBaseMergeCell& merged = row.GetTotalsCell();
        SCOPED_TRACE(expected[i].registration);
        EXPECT_EQ(merged.GetCarRegistration(), expected[i].registration);
        EXPECT_EQ(row.GetPosition(), expected[i].position);
        EXPECT_EQ(row.GetCellCount(), expected[i].cells);
        EXPECT_EQ(merged.GetLaps(), expected[i].laps);
        EXPECT_EQ(merged.GetTotalTime(), expected[i].total);
        EXPECT_EQ(row.GetGap(), expected[i].gap);
    }
    EXPECT_EQ(rows[0]->GetCell(0)->GetSourceID(), kRun1);
    EXPECT_EQ(rows[0]->GetCell(1)->GetSourceID(), kRun2);
    EXPECT_EQ(rows[2]->GetCell(0)->GetComment(), "DNS");
    EXPECT_EQ(rows[2]->GetCell(0)->GetPosition(), kNoPosition);
}

// GetCalculation counts the starts: adding the merge without the flag leaves 0, setting the flag
// gives 1, and sending the same flag again starts nothing.
TEST(MergeTableTest, RequestFlagStartsOnlyWhenNewlySet) {
    MergeWorld world(TwoRaces());
    world.AddMerge(kMerge, kMergeKindRace, 0, kRaceDefinition);
    CMergeTable* merge = world.Merge(kMerge);
    EXPECT_EQ(merge->GetCalculation(), 0u);
    world.ModifyFlags(kMerge, kMergeFlagCalculate);
    const DWORD first = merge->GetCalculation();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(merge->GetAwaitedRun(), kRun1);
    world.ModifyFlags(kMerge, kMergeFlagCalculate);
    EXPECT_EQ(merge->GetCalculation(), first);
    // A restart while waiting: the old wait resumes nothing.
    merge->GenerateMerge();
    EXPECT_EQ(merge->GetCalculation(), first + 1);
    world.DeliverPassings(kRun1, Run1Passings());
    // Just one continue is processed although two calculations have waited for this run.
    EXPECT_EQ(world.ProcessContinues(), 1);
    world.DeliverPassings(kRun2, Run2Passings());
    EXPECT_EQ(world.ProcessContinues(), 1);
    EXPECT_EQ(world.SentRows().size(), 3u);
}

TEST(MergeTableTest, DefinitionWithoutMergeElementSendsNothing) {
    MergeWorld world(TwoRaces());
    world.AddMerge(kMerge, kMergeKindRace, kMergeFlagCalculate, "<OTHER/>");
    // The request flag is set, yet neither rows nor a record go out and no run is awaited.
    EXPECT_TRUE(world.Sent().empty());
    EXPECT_EQ(world.Merge(kMerge)->GetAwaitedRun(), 0u);
}

TEST(MergeTableTest, PointsMergeOfAStoredMergeAndARun) {
    MergeWorld world(TwoRaces());
    // Added without the request flag and with an empty definition, so this merge is a source
    // through its stored rows alone.
    world.AddMerge(kSourceMerge, kMergeKindPoints, 0, "");
    std::vector<std::unique_ptr<CModifyMergeRow>> stored;
    for (auto [registration, points, position] :
         {std::tuple{"R1", 10.0, 1}, std::tuple{"R2", 4.0, 2}, std::tuple{"R9", 3.0, 3}}) {
        auto row = std::make_unique<CModifyMergeRow>();
        row->SetPosition(static_cast<WORD>(position));
        CModifyMergeCell& merged = row->GetModifyTotalsCell();
        merged.SetCarRegistration(registration);
        merged.SetPoints(points);
        // Differs from the points on purpose: the source cell checked below must hold 10, the
        // points, and not these 25.
        merged.SetMergePoints(25.0);
        stored.push_back(std::move(row));
    }
    world.AddRows(kSourceMerge, std::move(stored));
    // The rows must be in the mirror before the next merge is added, since its request flag starts
    // the calculation at once.
    ASSERT_EQ(world.Data().GetMerges().Find(kSourceMerge)->GetMergeRowCount(), 3);

    // The filter inside RESULTS works on the rows of that source before they are joined, the one
    // inside COLLECTOR on the merged rows. The lower bound is inclusive: R2 passes with exactly 4
    // points.
    world.AddMerge(kMerge, kMergeKindPoints, kMergeFlagCalculate, R"(<MERGE>
      <RESULTS id="20000005"><FILTER name="points" min="4" max="100"/></RESULTS>
      <RESULTS id="40000001"/>
      <COLLECTOR duplicate="registration" method="sum" descending="1">
        <FILTER name="pos" min="1" max="2"/>
      </COLLECTOR>
    </MERGE>)");
    world.DeliverPassings(kRun1, Run1Passings());
    // The stored merge needs no waiting, so the one continue is for the run.
    EXPECT_EQ(world.ProcessContinues(), 1);

    const auto rows = world.SentRows();
    // R1 10 + 10, R2 4 + 8; R4 (DNS in a points merge) keeps its 6 points and is cut by the
    // collector's position filter; R9 (3 points) never passed the source filter.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->GetTotalsCell().GetCarRegistration(), "R1");
    EXPECT_EQ(rows[0]->GetTotalsCell().GetMergePoints(), 20.0);
    EXPECT_EQ(rows[0]->GetCell(0)->GetSourceID(), kSourceMerge);
    EXPECT_EQ(rows[0]->GetCell(0)->GetMergePoints(), 10.0);
    EXPECT_EQ(rows[1]->GetTotalsCell().GetMergePoints(), 12.0);
    // The gap is in points here: 20 - 12 = 8.
    EXPECT_EQ(rows[1]->GetGap(), 8);
    const auto record = world.SentRecord();
    // The description in the record is that of the collector's position filter, with its max of 2.
    EXPECT_EQ(record->GetSettings().GetString("NotQualifiedDescription"), "Not Classified (from position 2)");
}

}  // namespace merge_table_test

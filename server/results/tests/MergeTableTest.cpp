// Merge tables in a real mirror: sources that must load, merges as sources, unknown ids, and the
// rows and record that go to the data manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseMerge.h"
#include "server/results/MergeTable.h"
#include "server/results/RMMessage.h"
#include "server/results/tests/RaceHarness.h"

namespace {

using namespace racetest;

constexpr DWORD kRun1 = 0x40000001;
constexpr DWORD kRun2 = 0x40000002;
constexpr DWORD kNoTrackRun = 0x40000003;
constexpr DWORD kSourceMerge = 0x20000005;
constexpr DWORD kMerge = 0x20000001;
constexpr int kGreen = CLapRow::kGreen;

QRVTIME At(double seconds) {
    return kT0 + static_cast<QRVTIME>(seconds * static_cast<double>(kSecond));
}

CModifyCompetitor Competitor(DWORD id, const std::string& registration, double points = 0, BYTE status = 0,
                             BYTE flags = 0) {
    CModifyCompetitor competitor = Driver(id);
    competitor.SetCarRegistration(registration);
    competitor.SetPoints(points);
    competitor.SetStatus(status);
    competitor.SetFlags(flags);
    return competitor;
}

struct RunDefinition {
    DWORD id;
    DWORD eventId;
    std::vector<CModifyCompetitor> competitors;
};

// The complete data set: the harness's track and event, and the runs given.
std::unique_ptr<CMessage> World(const std::vector<RunDefinition>& runs) {
    auto message = FromDataManager(DataMessage::kGetAll);
    CKXBuffer& body = *message;
    WriteTrackAndEvent(body, 1000.0, 0);
    body << static_cast<DWORD>(runs.size());
    for (const RunDefinition& definition : runs) {
        CModifyRun run;
        run.SetID(definition.id);
        run.SetName("Heat");
        run.SetEventID(definition.eventId);
        run.SetFlags(kRunFlagCountDuringYellow | kRunFlagStartOnGreen);
        run.SetRunType(kRunTypeRace);
        run.RunToMessage(body);
        body << DWORD{0};
        body << static_cast<int>(definition.competitors.size());
        for (const CModifyCompetitor& competitor : definition.competitors)
            competitor.CompetitorToMessage(body);
        body << DWORD{0};
    }
    body << DWORD{0} << DWORD{0} << DWORD{0};
    message->Reset();
    return message;
}

class MergeWorld {
public:
    explicit MergeWorld(const std::vector<RunDefinition>& runs) {
        m_comm = std::make_unique<CRMDataComm>(services, &m_callback);
        m_comm->ProcessMessage(*World(runs));
        m_matrix.LoadDefault();
        for (const RunDefinition& run : runs)
            Table(run.id)->SetTheMatrix(&m_matrix);
        // The data manager accepted the mirror: its edits go out at once.
        Data().OnConnect();
        Sent().clear();
    }

    CData& Data() { return *m_comm->GetData(); }
    std::vector<std::unique_ptr<CMessage>>& Sent() { return services.module.operations.sent; }
    CMergeTable* Merge(DWORD id) { return dynamic_cast<CMergeTable*>(Data().GetMerges().Find(id)); }
    CResultTable* Table(DWORD id) { return dynamic_cast<CResultTable*>(Data().GetRuns().Find(id)); }

    // The data manager adds a merge (81).
    void AddMerge(DWORD id, BYTE kind, BYTE flags, const std::string& xml) {
        CModifyMerge merge;
        merge.SetID(id);
        merge.SetEventID(kEventID);
        merge.SetMergeKind(kind);
        merge.SetFlags(flags);
        merge.GetSettings().Add("XML", xml);
        auto message = FromDataManager(DataMessage::kMergeAdd);
        merge.MergeToMessage(*message);
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    // The data manager stores a modification of the merge's flags (82).
    void ModifyFlags(DWORD id, BYTE flags) {
        CModifyMerge merge;
        merge = *Data().GetMerges().Find(id);
        merge.SetFlags(flags);
        auto message = FromDataManager(DataMessage::kMergeModify);
        merge.MergeToMessage(*message);
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    // The data manager adds stored rows to a merge (83).
    void AddRows(DWORD mergeId, std::vector<std::unique_ptr<CModifyMergeRow>> rows) {
        auto message = FromDataManager(DataMessage::kMergeRowsAdd);
        *message << mergeId << static_cast<int>(rows.size());
        DWORD rowId = 1;
        for (auto& row : rows) {
            row->SetID(rowId++);
            row->MergeRowToMessage(*message);
        }
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    void DeliverPassings(DWORD runId, const std::vector<CModifyPassing>& passings) {
        auto message = FromDataManager(DataMessage::kPassingsAll);
        *message << runId << static_cast<DWORD>(passings.size());
        for (const CModifyPassing& passing : passings)
            passing.PassingToMessage(*message);
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    // Hands every continue message posted so far to the merge, as the module does; the count.
    int ProcessContinues() {
        std::vector<std::unique_ptr<CMessage>> continues;
        auto& sent = Sent();
        for (auto it = sent.begin(); it != sent.end();) {
            if ((*it)->GetCode() == RMMessage::kContinueMerge) {
                continues.push_back(std::move(*it));
                it = sent.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& message : continues) {
            DWORD mergeId = 0;
            *message >> mergeId;
            if (CMergeTable* merge = Merge(mergeId))
                merge->OnContinueMerge(*message);
        }
        return static_cast<int>(continues.size());
    }
    // The messages of that code sent to the data manager.
    std::vector<CMessage*> SentWith(WORD code) {
        std::vector<CMessage*> found;
        for (auto& message : Sent())
            if (message->GetCode() == code)
                found.push_back(message.get());
        return found;
    }
    // The rows of the one 83 sent.
    std::vector<std::unique_ptr<CBaseMergeRow>> SentRows() {
        std::vector<std::unique_ptr<CBaseMergeRow>> rows;
        const auto messages = SentWith(DataMessage::kMergeRowsAdd);
        EXPECT_EQ(messages.size(), 1u);
        if (messages.size() != 1)
            return rows;
        CMessage& message = *messages.front();
        message.Reset();
        DWORD mergeId = 0;
        DWORD count = 0;
        message >> mergeId >> count;
        for (DWORD i = 0; i < count; ++i) {
            DWORD rowId = 0;
            message >> rowId;
            auto row = std::make_unique<CBaseMergeRow>();
            row->MessageToMergeRow(message);
            rows.push_back(std::move(row));
        }
        return rows;
    }
    // The merge record of the one 82 sent.
    std::unique_ptr<CModifyMerge> SentRecord() {
        auto record = std::make_unique<CModifyMerge>();
        const auto messages = SentWith(DataMessage::kMergeModify);
        EXPECT_EQ(messages.size(), 1u);
        if (messages.size() != 1)
            return record;
        CMessage& message = *messages.front();
        message.Reset();
        DWORD id = 0;
        message >> id;
        record->SetID(id);
        record->MessageToMerge(message);
        return record;
    }

    HarnessServices services;

private:
    QuietCallback m_callback;
    CTheMatrix m_matrix;
    std::unique_ptr<CRMDataComm> m_comm;
};

std::vector<RunDefinition> TwoRaces() {
    return {{kRun1,
             kEventID,
             {Competitor(1, "R1", 10), Competitor(2, "R2", 8), Competitor(3, "R3", 0, 0, kCompetitorHidden),
              Competitor(4, "R4", 6, 4)}},
            {kRun2, kEventID, {Competitor(11, "R1", 5), Competitor(12, "R2", 7)}},
            {kNoTrackRun, 0x80000099, {Competitor(21, "R1", 1)}}};
}

std::vector<CModifyPassing> Run1Passings() {
    return {Flag(1, At(0), kGreen), Passing(2, 1, At(60)),  Passing(3, 2, At(62)),  Passing(4, 3, At(50)),
            Passing(5, 1, At(120)), Passing(6, 2, At(125)), Passing(7, 1, At(180)), Passing(8, 3, At(100))};
}

std::vector<CModifyPassing> Run2Passings() {
    return {Flag(1, At(0), kGreen),  Passing(2, 11, At(61)),  Passing(3, 12, At(59)),
            Passing(4, 11, At(121)), Passing(5, 12, At(118)), Passing(6, 12, At(178))};
}

const char* const kRaceDefinition = R"(<MERGE>
  <RESULTS id="40000001"/>
  <RESULTS id="40000009"/>
  <RESULTS id="40000003"/>
  <RESULTS id="40000002"/>
  <COLLECTOR duplicate="registration" method="sum"/>
</MERGE>)";

TEST(MergeTableTest, RaceMergeWaitsForEachRunInTurn) {
    MergeWorld world(TwoRaces());
    world.AddMerge(kMerge, kMergeKindRace, kMergeFlagCalculate, kRaceDefinition);
    CMergeTable* merge = world.Merge(kMerge);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetAwaitedRun(), kRun1);
    EXPECT_FALSE(merge->IsAttached(world.Table(kRun2)));

    world.DeliverPassings(kRun1, Run1Passings());
    EXPECT_TRUE(world.SentWith(DataMessage::kMergeModify).empty());
    EXPECT_EQ(world.ProcessContinues(), 1);
    // The first run's result is taken; the run without a track adds nothing and does not wait.
    EXPECT_FALSE(merge->IsAttached(world.Table(kRun1)));
    EXPECT_EQ(merge->GetAwaitedRun(), kRun2);
    EXPECT_TRUE(world.SentWith(DataMessage::kMergeModify).empty());

    world.DeliverPassings(kRun2, Run2Passings());
    EXPECT_EQ(world.ProcessContinues(), 1);
    EXPECT_EQ(merge->GetAwaitedRun(), 0u);

    const auto record = world.SentRecord();
    EXPECT_EQ(record->GetFlags() & (kMergeFlagCalculate | 0x04), 0x04);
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
    EXPECT_EQ(world.ProcessContinues(), 1);
    world.DeliverPassings(kRun2, Run2Passings());
    EXPECT_EQ(world.ProcessContinues(), 1);
    EXPECT_EQ(world.SentRows().size(), 3u);
}

TEST(MergeTableTest, DefinitionWithoutMergeElementSendsNothing) {
    MergeWorld world(TwoRaces());
    world.AddMerge(kMerge, kMergeKindRace, kMergeFlagCalculate, "<OTHER/>");
    EXPECT_TRUE(world.Sent().empty());
    EXPECT_EQ(world.Merge(kMerge)->GetAwaitedRun(), 0u);
}

TEST(MergeTableTest, PointsMergeOfAStoredMergeAndARun) {
    MergeWorld world(TwoRaces());
    world.AddMerge(kSourceMerge, kMergeKindPoints, 0, "");
    std::vector<std::unique_ptr<CModifyMergeRow>> stored;
    for (auto [registration, points, position] :
         {std::tuple{"R1", 10.0, 1}, std::tuple{"R2", 4.0, 2}, std::tuple{"R9", 3.0, 3}}) {
        auto row = std::make_unique<CModifyMergeRow>();
        row->SetPosition(static_cast<WORD>(position));
        CModifyMergeCell& merged = row->GetModifyTotalsCell();
        merged.SetCarRegistration(registration);
        merged.SetPoints(points);
        merged.SetMergePoints(25.0);
        stored.push_back(std::move(row));
    }
    world.AddRows(kSourceMerge, std::move(stored));
    ASSERT_EQ(world.Data().GetMerges().Find(kSourceMerge)->GetMergeRowCount(), 3);

    world.AddMerge(kMerge, kMergeKindPoints, kMergeFlagCalculate, R"(<MERGE>
      <RESULTS id="20000005"><FILTER name="points" min="4" max="100"/></RESULTS>
      <RESULTS id="40000001"/>
      <COLLECTOR duplicate="registration" method="sum" descending="1">
        <FILTER name="pos" min="1" max="2"/>
      </COLLECTOR>
    </MERGE>)");
    world.DeliverPassings(kRun1, Run1Passings());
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
    EXPECT_EQ(rows[1]->GetGap(), 8);
    const auto record = world.SentRecord();
    EXPECT_EQ(record->GetSettings().GetString("NotQualifiedDescription"), "Not Classified (From Pos 2)");
}

}  // namespace

// The data root with live runs and merges: their messages, the default and active run, the
// links to tracks and events, and the edit queues with the synchronisation pass.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/Package.h"
#include "datamodel/tests/DataFixtures.h"
#include "kernel/KernelMessageId.h"

namespace data_synchronize_test {

using namespace datatest;

constexpr DWORD kLocal = 0x0100007F;  // the package's local address
constexpr WORD kServer = 5;

// Drives the data root without a kernel or a second thread. Deliver plays the server by handing a
// message straight to the owner, and TakeSent shows what the root sent, so the effects can be
// checked as soon as Deliver returns.
class DataRootTest : public DataRootFixture {
protected:
    DataRootTest() : DataRootFixture(kServer) {}
    // The module notice has to come first: it makes the root send its connect request, and Deliver
    // takes the sender's type and computer from the module's connection. The reply then counts as
    // acceptance, on which the root asks for the complete data set.
    void Connect() {
        data().OnModifyModule(kServer, 77, kLocal, 1);
        Deliver(DataMessage::kConnect, Le32(0));
    }
    // Leaves the complete data set in the mirror and both logs empty, so a test sees only what it
    // causes itself.
    void Load() {
        Connect();
        Deliver(DataMessage::kGetAll, CompleteDataSet());
        journal.clear();
        module.operations.sent.clear();
    }
    void Deliver(WORD code, const Bytes& body) {
        auto message = MessageOf(body, code);
        // Stamps the message as coming from the connected server; 77 is the process that Connect
        // announced.
        message->SetSpecial(module.GetConnectedType(), 77, module.GetConnectedComputer(), 0, 0, 0);
        owner.ProcessMessage(*message);
    }
    // What went to modules since the last call, kernel requests left out: "<code> <first DWORD>"
    // in hex ("<code>" for an empty body).
    std::vector<std::string> TakeSent() {
        std::vector<std::string> sent;
        for (auto& message : module.operations.sent) {
            if (message->GetDestinationType() == kKernelModuleType)
                continue;
            std::string entry = std::to_string(message->GetCode());
            // The body has just been written, so the message is rewound before its first DWORD is
            // read.
            message->Reset();
            // A connect request gives "0 1" here, while the get-all request has an empty body and
            // gives "2" alone.
            if (message->GetDataLength() >= 4) {
                DWORD first = 0;
                *message >> first;
                entry += " " + Hex(first);
            }
            sent.push_back(entry);
        }
        module.operations.sent.clear();
        return sent;
    }
    // Searches from the newest message back. The message still belongs to the sent list, so the
    // reference has to be used before TakeSent, which destroys the messages. If there is no match,
    // the exception fails the test.
    const CMessage& LastSent(WORD code) {
        for (auto it = module.operations.sent.rbegin(); it != module.operations.sent.rend(); ++it)
            if ((*it)->GetCode() == code)
                return **it;
        throw std::runtime_error("not sent");
    }
    // Looked up anew on each call, because an add with an id already held replaces the object, and
    // a pointer kept from before no longer leads to the run in the mirror.
    CRun* Run(DWORD id) { return data().GetRuns().Find(id); }
    // Inside the tests this name hides the record builder, which is why they write datatest::Merge
    // for the wire bytes.
    CMerge* Merge(DWORD id) { return data().GetMerges().Find(id); }
};

// ---- runs and merges in the mirror ----

TEST_F(DataRootTest, CompleteDataSetBringsRunsAndMergesWithEveryPart) {
    Load();
    CRun* run = Run(kRunID);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetData(), &data());
    EXPECT_EQ(run->GetName(), "Race");
    ASSERT_EQ(run->GetRangeCount(), 1);
    EXPECT_EQ(run->GetRange(0)->GetEnd(), 9u);
    EXPECT_NE(run->GetCompetitorContainer()->CompetitorFind(31), nullptr);
    EXPECT_NE(run->GetAnnouncementContainer()->AnnouncementFind(1), nullptr);
    // The run's event is the group; its track is the one of the group's root, the cup.
    EXPECT_EQ(run->GetEvent(), data().GetEvents().Find(kGroupID));
    EXPECT_EQ(run->GetTrack(), data().GetTracks().Find(1));
    EXPECT_EQ(data().GetDefaultRun(), nullptr);
    EXPECT_EQ(data().GetActiveRun(), nullptr);

    CMerge* merge = Merge(kMergeID);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetName(), "Final");
    ASSERT_NE(merge->MergeRowFind(41), nullptr);
    EXPECT_NE(merge->GetAnnouncementContainer()->AnnouncementFind(2), nullptr);
    EXPECT_EQ(merge->GetEvent(), data().GetEvents().Find(kCupID));
    EXPECT_EQ(merge->GetTrack(), data().GetTracks().Find(1));
}

TEST_F(DataRootTest, RunsAndMergesFollowReplacedTracksAndEvents) {
    Load();
    // The new list replaces the tracks as a whole, so track 1 is now another object and the links
    // of the run and the merge must have moved to it.
    Deliver(DataMessage::kTracksAll, Concat({Le32(1), Track(1, "Rebuilt"), Le32(0), Le32(0), Le32(0)}));
    CTrack* rebuilt = data().GetTracks().Find(1);
    EXPECT_EQ(Run(kRunID)->GetTrack(), rebuilt);
    EXPECT_EQ(Merge(kMergeID)->GetTrack(), rebuilt);

    // The add replaces the cup, whose track is now 7. Until that track arrives the merge has an
    // event but no track; then the run gains it as well, through the root of its group.
    Deliver(DataMessage::kEventAdd, Event(kCupID, QRV_NO_ID, "Cup again", 0, 7));  // a duplicate id
    EXPECT_EQ(Merge(kMergeID)->GetEvent(), data().GetEvents().Find(kCupID));
    EXPECT_EQ(Merge(kMergeID)->GetTrack(), nullptr);  // track 7 is not held
    Deliver(DataMessage::kTrackAdd, Track(7, "Late"));
    EXPECT_EQ(Merge(kMergeID)->GetTrack(), data().GetTracks().Find(7));
    EXPECT_EQ(Run(kRunID)->GetTrack(), data().GetTracks().Find(7));

    // The cup is missing from this list and the group names a parent that is not held. So the
    // merge loses its event, while the run keeps its event but has no root to take a track from.
    Deliver(DataMessage::kEventsAll, Concat({Le32(1), Event(kGroupID, 0x8000FFFF, "Orphan"), Le32(0)}));
    EXPECT_EQ(Run(kRunID)->GetEvent(), data().GetEvents().Find(kGroupID));
    EXPECT_EQ(Run(kRunID)->GetTrack(), nullptr);  // the group's root is not held
    EXPECT_EQ(Merge(kMergeID)->GetEvent(), nullptr);

    // An unknown event id does not keep a run out of the mirror; its links just stay null.
    Deliver(DataMessage::kRunAdd, RunRecord(kRunID + 1, 0x8000FFFF, "Nowhere"));
    EXPECT_EQ(Run(kRunID + 1)->GetEvent(), nullptr);
    EXPECT_EQ(Run(kRunID + 1)->GetTrack(), nullptr);
}

TEST_F(DataRootTest, DefaultAndActiveRunFollowNamesAndTheActiveBit) {
    Load();
    const DWORD first = kRunID + 1;
    const DWORD second = kRunID + 2;
    // The default run's name is matched with its case, so this lower-case spelling does not count.
    Deliver(DataMessage::kRunAdd, RunRecord(first, kGroupID, "def@ult run properties"));
    EXPECT_EQ(data().GetDefaultRun(), nullptr);
    // The id is already held, so the earlier run is replaced: the journal shows it removed ("runs
    // 3") before the new one is added ("runs 1"). The active bit in 0x0032 takes effect with the
    // add, without an entry for a changed active run.
    Deliver(DataMessage::kRunAdd, RunRecord(first, kGroupID, "Def@ult Run Properties", 0x0032));
    EXPECT_EQ(data().GetDefaultRun(), Run(first));
    EXPECT_EQ(data().GetActiveRun(), Run(first));
    EXPECT_EQ(data().GetRuns().GetCount(), 2);  // stays in the map
    EXPECT_EQ(TakeJournal(),
              (Journal{"OnInitializeRun", "hook add run 40000001", "runs 1 40000001", "OnInitializeRun",
                       "runs 3 40000001", "hook add run 40000001", "runs 1 40000001"}));

    // The steps build on each other and show that a change looks at the bit of the changed run
    // alone. When the second run becomes active, the first keeps its bit, so a new range is enough
    // to make the first active again. When the first then clears its bit, no run is active
    // although the second still has its own, until a range message touches the second.
    const struct {
        const char* name;
        WORD code;
        Bytes body;
        DWORD active;
    } steps[] = {
        {"added without the bit", DataMessage::kRunAdd, RunRecord(second, kGroupID, "Heat"), first},
        {"another run's range", DataMessage::kRangeAdd, Concat({Le32(kRunID), Range(1, 2)}), first},
        {"another run sets the bit", DataMessage::kRunModify, RunRecord(second, kGroupID, "Heat", 0x0032),
         second},
        {"the first run's range", DataMessage::kRangeAdd, Concat({Le32(first), Range(1, 2)}), first},
        {"the active run clears it", DataMessage::kRunModify,
         RunRecord(first, kGroupID, "Def@ult Run Properties"), QRV_NO_ID},
        {"a range of a run with the bit", DataMessage::kRangeRemove, Concat({Le32(second), Le32(5)}), second},
        {"replaced by an add without the bit", DataMessage::kRunAdd, RunRecord(second, kGroupID, "Heat"),
         QRV_NO_ID},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Deliver(step.code, step.body);
        CRun* active = data().GetActiveRun();
        EXPECT_EQ(active == nullptr ? QRV_NO_ID : active->GetID(), step.active);
    }
    // The default run is still set at this point. Both pointers must go together with the runs
    // they point to.
    Deliver(DataMessage::kDisconnect, {});
    EXPECT_EQ(data().GetDefaultRun(), nullptr);
    EXPECT_EQ(data().GetActiveRun(), nullptr);
    EXPECT_EQ(data().GetRuns().GetCount(), 0);
    EXPECT_EQ(data().GetMerges().GetCount(), 0);
}

TEST_F(DataRootTest, MessagesReachTheRunOrMergeTheirOwnerIdNames) {
    Load();
    // The other ids here use one bit each: 0x40000000 for a run, 0x20000000 for a merge. A run and
    // a merge are both added under the id with both bits, so that the choice between them can be
    // seen.
    const DWORD both = 0x60000000;  // bits 29 and 30: taken as a merge's
    Deliver(DataMessage::kRunAdd, RunRecord(both, kGroupID, "Odd"));
    Deliver(DataMessage::kMergeAdd, datatest::Merge(both, kCupID, "Odd"));
    LogRunCompetitors competitors(&journal, Run(kRunID));
    competitors.Attach(Run(kRunID));
    LogAnnouncements runNotes(&journal, Run(both)->GetAnnouncementContainer(), both);
    runNotes.Attach(Run(both));
    LogAnnouncements mergeNotes(&journal, Merge(both)->GetAnnouncementContainer(), both);
    mergeNotes.Attach(Merge(both));
    LogMergeRows rows(&journal, Merge(kMergeID));
    rows.Attach(Merge(kMergeID));
    // Throws away what the two adds logged.
    TakeJournal();

    Deliver(DataMessage::kCompetitorsAdd, Concat({Le32(kRunID), Competitors({Competitor(32, "S")})}));
    Deliver(DataMessage::kAnnouncementAdd, Concat({Le32(both), Announcement(3, "Odd")}));
    Deliver(DataMessage::kMergeRowsAdd, Concat({Le32(kMergeID), Le32(1), MergeRow(44, 2)}));
    Deliver(DataMessage::kMergeModify, datatest::Merge(kMergeID, kCupID, "Final 2"));
    EXPECT_EQ(TakeJournal(),
              (Journal{"hook add competitors 40000000", "competitors 1 40000000: 32",
                       "hook add announcements 60000000", "announcements 1 60000000: 3",
                       "hook add rows 20000000", "rows 1 20000000: 44@2", "hook begin modify merge 20000000",
                       "hook end modify merge 20000000", "merges 2 20000000"}));
    // Both announcement observers log under 60000000, so the journal alone does not tell which of
    // them was called. The run's empty container shows that the merge got the announcement.
    EXPECT_EQ(Run(both)->GetAnnouncementContainer()->GetCount(), 0);

    // Unknown owners, the passing run id none, and passings a run does not follow change
    // nothing.
    const struct {
        WORD code;
        Bytes body;
    } dropped[] = {
        {DataMessage::kRunModify, RunRecord(kRunID + 9, kGroupID, "x")},
        {DataMessage::kRangeAdd, Concat({Le32(kRunID + 9), Range(1, 2)})},
        {DataMessage::kAnnouncementAdd, Concat({Le32(kRunID + 9), Announcement(4, "x")})},
        {DataMessage::kAnnouncementAdd, Concat({Le32(kCupID), Announcement(4, "x")})},
        {DataMessage::kMergeRowsAdd, Concat({Le32(kMergeID + 9), Le32(0)})},
        {DataMessage::kCompetitorsAdd, Concat({Le32(kMergeID), Competitors({Competitor(1, "x")})})},
        {DataMessage::kPassingsAdd, Concat({Le32(QRV_NO_ID), Passings({Passing(1)})})},
        {DataMessage::kPassingsAll, Concat({Le32(kRunID + 9), Passings({Passing(1)})})},
        {DataMessage::kPassingsAdd, Concat({Le32(kRunID), Passings({Passing(1)})})},
    };
    // Besides ids that are not held, the cases cover owners of the wrong kind: an event is sent
    // announcements and a merge is sent competitors.
    for (const auto& m : dropped) {
        SCOPED_TRACE(m.code);
        Deliver(m.code, m.body);
    }
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(Run(kRunID)->GetPassingList()->GetCount(), 0);
    EXPECT_EQ(data().GetRuns().GetCount(), 2);
    // The root also stays silent towards the server: a dropped message leads to no request.
    EXPECT_TRUE(TakeSent().empty());

    // A run whose results were cleared follows its passings from the data root on.
    Deliver(DataMessage::kRunModify, RunRecord(kRunID, kGroupID, "Race", 0x0034));
    // Both modifies matter: passing 1 for this same run was dropped above, and only after the
    // flags went to 0x0034 and back is passing 5 kept.
    Deliver(DataMessage::kRunModify, RunRecord(kRunID, kGroupID, "Race"));
    Deliver(DataMessage::kPassingsAdd, Concat({Le32(kRunID), Passings({Passing(5)})}));
    EXPECT_NE(Run(kRunID)->GetPassingList()->PassingFind(5), nullptr);
}

// ---- the synchronisation pass ----

TEST_F(DataRootTest, PassSendsEveryQueuedEditInKindOrder) {
    Load();
    CTrack* speedway = data().GetTracks().Find(1);
    Cevent* group = data().GetEvents().Find(kGroupID);
    CRun* run = Run(kRunID);
    CMerge* merge = Merge(kMergeID);

    // Handed out in mixed order; kinds are sent in their fixed order.
    data().ChampionshipGetNew()->SetText("<New/>");
    data().FieldGetModify(3, 1)->SetName("Mail");
    ASSERT_NE(data().MergeGetModify(merge), nullptr);
    data().RunGetModify(run)->SetName("Final race");
    data().RunGetModify(run);  // unchanged: sent all the same
    // A new run made from an existing one: its message starts with that run's id, "65 40000000",
    // whereas that of a new event starts with FFFFFFFF.
    data().RunGetNew(run)->SetName("Copy");
    data().EventGetModify(group);
    data().EventGetNew()->SetName("Autumn");
    data().TrackGetModify(speedway);
    data().TxTranslationGetNew()->SetShortNumber("99");
    ASSERT_NE(data().TxTranslationGetModify(2000), nullptr);
    ASSERT_NE(data().ChampionshipGetModify(1), nullptr);
    // The live objects' own queues.
    speedway->TrackRecordGetNew();
    // These copies are handed out by the live objects, yet the root's pass sends them too, after
    // the root's own edits of the same kind.
    group->CompetitorGetNew();
    run->AnnouncementGetNew();
    run->PassingGetNew();
    merge->MergeRowGetModify(41);
    EXPECT_TRUE(TakeSent().empty());

    data().Synchronize();
    // Within a kind, new records go before modified ones whatever the order of the calls: the
    // group's copy was taken before the new event, but 49 precedes 50. Each call for a copy queues
    // one of its own, so the run asked for twice is sent twice as 66.
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{
                              "34 1", "41 1",                               // tracks, then the tracks' own
                              "49 FFFFFFFF", "50 80000002", "96 80000002",  // events
                              "65 40000000", "66 40000000", "66 40000000",  // runs: new before modified
                              "113 40000000", "70 40000000",  // the run's passings, announcements
                              "82 20000000", "84 20000000",   // merges
                              "128 FFFFFFFF", "129 7D0",      // translations
                              "257 FFFFFFFF", "258 1",        // championships
                              "18 3",                         // custom fields
                          }));
    EXPECT_FALSE(data().IsSynchronizePending());
    data().Synchronize();
    EXPECT_TRUE(TakeSent().empty());     // every copy went with the pass
    EXPECT_TRUE(TakeJournal().empty());  // and the mirror waits for the server
    EXPECT_EQ(run->GetName(), "Race");
}

TEST_F(DataRootTest, CopiesCarryTheRecordsInTheirWireForms) {
    Load();
    // Nothing is edited, so each body must equal the loaded record byte for byte, and a part lost
    // in the copying would show.
    data().RunGetModify(Run(kRunID));
    data().FieldGetModify(3, 1);
    data().TxTranslationGetModify(1000);
    data().Synchronize();
    EXPECT_EQ(WrittenBytes(LastSent(DataMessage::kRunModify)), RunRecord(kRunID, kGroupID, "Race"));
    // The two arguments of FieldGetModify lead the body, and the field itself follows.
    EXPECT_EQ(WrittenBytes(LastSent(DataMessage::kFieldModify)),
              Concat({Le32(3), Le32(1), Field("Email", "lgHeader_Email")}));
    EXPECT_EQ(WrittenBytes(LastSent(DataMessage::kTxTranslationModify)), TxTranslation(1000, "12"));
}

TEST_F(DataRootTest, MissingRecordsQueueNothingAndRemovalsGoAtOnce) {
    Load();
    EXPECT_EQ(data().TxTranslationGetModify(5), nullptr);
    EXPECT_EQ(data().ChampionshipGetModify(5), nullptr);
    // Fields 0 and 1 exist under 3, so index 2 is just past the end. The calls after it try a
    // first argument on either side of the accepted ones, and a negative index.
    EXPECT_EQ(data().FieldGetModify(3, 2), nullptr);
    EXPECT_EQ(data().FieldGetModify(0, 0), nullptr);
    EXPECT_EQ(data().FieldGetModify(4, 0), nullptr);
    EXPECT_EQ(data().FieldGetModify(3, -1), nullptr);
    EXPECT_EQ(data().RunGetModify(nullptr), nullptr);
    // The edit is queued before the removal is asked for, but the removal does not wait for a pass
    // and goes out first. It does not withdraw the copy either, which follows as "129 3E8" once
    // the pass runs.
    data().TxTranslationGetModify(1000);
    data().TxTranslationForwardRemove(1000);
    data().ChampionshipForwardRemove(77);  // not checked
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"130 3E8", "259 4D"}));
    EXPECT_NE(data().GetTxTranslations().Find(1000), nullptr);  // until the server's 130
    data().Synchronize();
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"129 3E8"}));
}

TEST_F(DataRootTest, PassWithoutServerIsHeldUntilAServerAccepts) {
    // With no server the copy stays queued, and the root remembers that a pass was asked for.
    data().EventGetNew()->SetName("Typed offline");
    data().Synchronize();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(data().IsSynchronizePending());

    data().OnModifyModule(kServer, 77, kLocal, 1);  // connecting: still no server that accepted
    data().Synchronize();
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"0 1"}));
    EXPECT_TRUE(data().IsSynchronizePending());

    // Acceptance runs the held pass without another call to Synchronize. The get-all request goes
    // first, then the new event.
    Deliver(DataMessage::kConnect, Le32(0));
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"2", "49 FFFFFFFF"}));
    EXPECT_FALSE(data().IsSynchronizePending());
    EXPECT_EQ(TakeJournal(), (Journal{"OnConnect"}));
}

TEST_F(DataRootTest, CopiesQueuedBeforeADisconnectReachTheNextServer) {
    Load();
    // The copy belongs to the root's queue and not to the run, so it outlives the run when the
    // disconnect empties the mirror.
    data().RunGetModify(Run(kRunID))->SetName("Renamed");
    Deliver(DataMessage::kDisconnect, {});
    EXPECT_EQ(data().GetRuns().GetCount(), 0);
    TakeSent();
    Connect();
    Deliver(DataMessage::kGetAll, CompleteDataSet());
    // Drops the connect and get-all requests. The copy is not among them: no pass was pending at
    // the reconnect, so it waits for the call below.
    TakeSent();
    data().Synchronize();
    // Has to come before TakeSent, which destroys the message that is looked at here.
    EXPECT_EQ(WrittenBytes(LastSent(DataMessage::kRunModify)), RunRecord(kRunID, kGroupID, "Renamed"));
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"66 40000000"}));
}

// A module whose sends fail from a chosen one on.
class FailingModule : public CBaseModule {
public:
    // Records messages like the fake it derives from, except for the one that the countdown picks.
    struct Operations : FakeContainerOperations {
        void KernelSendMessage(std::unique_ptr<CMessage> message) override {
            // The counter drops with each send and the send that finds it at 0 throws. With failAt
            // at 1 the first send passes, the second throws and leaves -1, and later ones pass
            // again as the counter moves further below zero. The failed message is not recorded.
            if (failAt-- == 0)
                throw std::runtime_error("connection lost");
            FakeContainerOperations::KernelSendMessage(std::move(message));
        }
        // A negative start lets the sends through.
        int failAt = -1;
    };
    FailingModule() {
        SetContainer(&operations, nullptr, 0, 0);
        SetConnected(kServer, 77, kLocal);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage&) override { return nullptr; }
    // Gives the code of each message, and for an added event its name as well, since new events
    // share the id none and could not be told apart by it.
    std::vector<std::string> TakeNames() {
        std::vector<std::string> names;
        for (auto& message : operations.sent) {
            std::string name = std::to_string(message->GetCode());
            if (message->GetCode() == DataMessage::kEventAdd) {
                CBaseEvent event;
                message->Reset();
                // The event's data starts behind the leading id, so the id is read off before
                // MessageToEvent takes over.
                DWORD id = 0;
                *message >> id;
                event.MessageToEvent(*message);
                name += " " + event.GetName();
            }
            names.push_back(name);
        }
        operations.sent.clear();
        return names;
    }
    Operations operations;
};

TEST(DataSynchronizeFailureTest, FailedPassKeepsExactlyTheCopiesNotSent) {
    FailingModule module;
    CData data(&module, nullptr);
    // Called directly in place of a server's reply, so that the root takes its server as accepted.
    // What it sends on that is dropped next, and failAt then counts from the first message of the
    // pass.
    data.OnConnect();
    module.TakeNames();
    for (const char* name : {"A", "B", "C"})
        data.EventGetNew()->SetName(name);
    data.TxTranslationGetNew();
    module.operations.failAt = 1;
    // The send throws a plain runtime_error; the caller of the pass must get the exception this
    // helper checks for, naming CData::Synchronize().
    ExpectQRVThrow([&] { data.Synchronize(); }, "CData::Synchronize()");
    EXPECT_EQ(module.TakeNames(), (std::vector<std::string>{"49 A"}));
    // A is not repeated, because a copy leaves its queue once its send has succeeded. B, whose
    // send threw, is tried again, and C and the translation follow, which the first pass never
    // reached.
    data.Synchronize();
    EXPECT_EQ(module.TakeNames(), (std::vector<std::string>{"49 B", "49 C", "128"}));
}

}  // namespace data_synchronize_test

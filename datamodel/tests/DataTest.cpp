/*
 * Plays the part of a server module by feeding hand-built message bytes to a data root, then
 * compares three results: the mirrored objects, the journal of callbacks, hooks and notices, and
 * the messages sent out through the fake module. Deliver stamps a body with the sender's identity
 * and passes it to the owner's ProcessMessage, which drops it unless that sender is the connected
 * server, so most tests start with Connect or Load. The module and the journal are shared by the
 * whole fixture, and TakeSent and TakeJournal return what has gathered and empty it. Each
 * comparison therefore covers just what happened since the previous take.
 */
#include "datamodel/Data.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/Package.h"
#include "datamodel/tests/DataFixtures.h"
#include "kernel/KernelMessageId.h"

namespace data_test {

using namespace datatest;

constexpr DWORD kLocal = 0x0100007F;  // the package's local address
// Hex prints computers without leading zeros, so this one appears as "A00000A" in the expected
// entries.
constexpr DWORD kRemote = 0x0A00000A;
constexpr DWORD kThird = 0x0B00000A;
constexpr WORD kServer = 5;
// Stands for "no computer" both as a starting state and as an expected result.
constexpr DWORD kNone = kNoModuleComputer;

// A data root with the logging owner on a fake module; nothing connected at the start.
class DataTest : public DataRootFixture {
protected:
    DataTest() : DataRootFixture(kServer) {}

    // The server on `computer` appears and accepts the connection.
    void Connect(DWORD computer = kLocal) {
        // This must come before the delivery below: it records the computer as the connected one,
        // and Deliver takes its sender from there. 77 is the process number that DeliverFrom
        // stamps as well.
        data().OnModifyModule(kServer, 77, computer, 1);
        Deliver(DataMessage::kConnect, Le32(0));
    }
    // Brings the root to a connected state with a filled mirror. Calling it again in the same test
    // is allowed, since a second report of the connected computer changes nothing and the data set
    // replaces the old content.
    void Load(const Bytes& set = CompleteDataSet()) {
        Connect();
        Deliver(DataMessage::kGetAll, set);
        // The handshake and the loading leave entries of their own; without this and the next line
        // they would show up in the test's first comparison.
        journal.clear();
        module.operations.sent.clear();
    }
    // A message of the connected server.
    void Deliver(WORD code, const Bytes& body) {
        // The sender is read from the module at the time of the call. After a disconnect it would
        // be "no module", so tests that speak for a server already left must use DeliverFrom with
        // explicit values.
        DeliverFrom(module.GetConnectedType(), module.GetConnectedComputer(), code, body);
    }
    void DeliverFrom(WORD type, DWORD computer, WORD code, const Bytes& body) {
        auto message = MessageOf(body, code);
        // Type and computer are what the owner compares with the connected module; without this
        // stamp the message would be dropped.
        message->SetSpecial(type, 77, computer, 0, 0, 0);
        owner.ProcessMessage(*message);
    }

    // What the module sent since the last call: "k<code>[:<int>]" for the kernel,
    // "<code>@<computer>[:<int>]" for a module.
    std::vector<std::string> TakeSent() {
        // Example: a connect request to kRemote becomes "0@A00000A:1", and kernel message 52
        // carrying 1 becomes "k52:1". Entries keep the order of sending, which the tests compare
        // too.
        std::vector<std::string> sent;
        for (auto& message : module.operations.sent) {
            std::string entry =
                message->GetDestinationType() == kKernelModuleType
                    ? "k" + std::to_string(message->GetCode())
                    : std::to_string(message->GetCode()) + "@" + Hex(message->GetDestinationComputer());
            message->Reset();
            // Only a body of exactly four bytes is shown as a number. An entry without a suffix
            // means some other length, not necessarily an empty body.
            if (message->GetDataLength() == 4) {
                int value = 0;
                *message >> value;
                entry += ":" + std::to_string(value);
            }
            sent.push_back(entry);
        }
        module.operations.sent.clear();
        return sent;
    }
};

// ---- connection ----

TEST_F(DataTest, ConnectionFollowsTheReportedServerModules) {
    // One case is a starting connection, a single module report, and the traffic, connection and
    // journal that must follow.
    struct Case {
        const char* name;
        DWORD connectedBefore;
        WORD type;
        DWORD computer;
        // 1 when the module has appeared, 0 when it has vanished.
        int appeared;
        std::vector<std::string> sent;
        DWORD connectedAfter;
        Journal journal;
    };
    const std::string local = Hex(kLocal);
    const std::string remote = Hex(kRemote);
    // A local server takes precedence over a remote one, but a remote one never displaces a server
    // already connected. On replacement the old server is sent code 1 before the new one gets its
    // connect request, and the kernel gets no "k1". A server that has vanished is sent nothing;
    // there the kernel gets "k52:1" and "k1" instead.
    const Case cases[] = {
        {"first server is connected", kNone, kServer, kRemote, 1, {"0@" + remote + ":1"}, kRemote, {}},
        {"other module type", kNone, 4, kLocal, 1, {}, kNone, {}},
        {"third computer while remote", kRemote, kServer, kThird, 1, {}, kRemote, {}},
        {"local server replaces remote",
         kRemote,
         kServer,
         kLocal,
         1,
         {"1@" + remote, "k52:1", "0@" + local + ":1"},
         kLocal,
         {"OnDisconnect"}},
        {"connected computer again", kLocal, kServer, kLocal, 1, {}, kLocal, {}},
        {"connected server vanishes", kLocal, kServer, kLocal, 0, {"k52:1", "k1"}, kNone, {"OnDisconnect"}},
        {"connected remote vanishes", kRemote, kServer, kRemote, 0, {"k52:1", "k1"}, kNone, {"OnDisconnect"}},
        {"other computer vanishes", kLocal, kServer, kRemote, 0, {}, kLocal, {}},
        {"vanishing while searching", kNone, kServer, kLocal, 0, {}, kNone, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting state is set directly on the module, without a handshake, so no case
        // depends on how the previous one ended.
        if (c.connectedBefore == kNone)
            module.SetConnected(kNoModuleType, 0, kNone);
        else
            module.SetConnected(kServer, 77, c.connectedBefore);
        TakeSent();
        TakeJournal();
        // The process number is 78 while the connection holds 77. The cases for the connected
        // computer still match, which shows that type and computer decide and the process does
        // not.
        data().OnModifyModule(c.type, 78, c.computer, c.appeared);
        EXPECT_EQ(TakeSent(), c.sent);
        EXPECT_EQ(module.GetConnectedComputer(), c.connectedAfter);
        EXPECT_EQ(TakeJournal(), c.journal);
    }
}

TEST_F(DataTest, HandshakeAsksForTheDataSetOnlyWhenTheServerAccepts) {
    // A second root on the same module shows what OnInitialize sends by itself. The kernel gets 52
    // with 1 here and after a disconnect, and 52 with 0 once a server has accepted.
    CData fresh(&module, &callback);
    fresh.OnInitialize(kServer, 0);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"k52:1"}));

    data().OnModifyModule(kServer, 77, kLocal, 1);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"0@" + Hex(kLocal) + ":1"}));
    EXPECT_EQ(module.GetConnectedType(), kServer);
    EXPECT_EQ(module.GetConnectedProcess(), 77u);
    EXPECT_TRUE(TakeJournal().empty());  // connecting: nothing more until the server answers

    // The answer triggers both remaining steps: the kernel is told first, then the server is asked
    // for its data with code 2. Asking earlier would show up in the comparison after
    // OnModifyModule.
    Deliver(DataMessage::kConnect, Le32(1234));
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"k52:0", "2@" + Hex(kLocal)}));
    EXPECT_EQ(TakeJournal(), (Journal{"OnConnect"}));
}

TEST_F(DataTest, MessagesOfOtherModulesAreDropped) {
    Bytes translation = TxTranslation(1000, "12");
    // The sender is the right one, but no connection exists yet, so the translation must not be
    // stored.
    DeliverFrom(kServer, kLocal, DataMessage::kTxTranslationAdd, translation);  // not connected yet
    Connect();
    TakeJournal();
    // First the wrong type on the right computer, then the right type on the wrong computer. Both
    // parts have to match.
    DeliverFrom(4, kLocal, DataMessage::kTxTranslationAdd, translation);
    DeliverFrom(kServer, kRemote, DataMessage::kTxTranslationAdd, translation);
    // The sender check also covers connection messages; otherwise a stranger could end the
    // connection to the local server.
    DeliverFrom(kServer, kRemote, DataMessage::kDisconnect, {});
    EXPECT_EQ(data().GetTxTranslations().GetCount(), 0);
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(module.GetConnectedComputer(), kLocal);
}

TEST_F(DataTest, DisconnectTellsTheOwnerFirstThenEmptiesTheMirror) {
    Load();
    int tracksSeen = -1;
    // The owner is called while the mirror is still full, so it can read the objects one last
    // time. The starting value -1 would remain if the callback never ran.
    callback.onDisconnect = [&] { tracksSeen = data().GetTracks().GetCount(); };
    Deliver(DataMessage::kDisconnect, {});
    EXPECT_EQ(tracksSeen, 2);
    EXPECT_EQ(TakeJournal(), (Journal{"OnDisconnect"}));
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"k52:1", "k1"}));
    EXPECT_EQ(module.GetConnectedComputer(), kNone);
    EXPECT_EQ(data().GetTracks().GetCount(), 0);
    EXPECT_EQ(data().GetEvents().GetCount(), 0);
    EXPECT_EQ(data().GetTxTranslations().GetCount(), 0);
    EXPECT_EQ(data().GetChampionships().GetCount(), 0);
    EXPECT_EQ(data().FieldGetCount(3), 0);
    // The default track is one of the tracks just destroyed, so a pointer kept here would dangle.
    EXPECT_EQ(data().GetDefaultTrack(), nullptr);
    // The server that was left is no longer heard.
    DeliverFrom(kServer, kLocal, DataMessage::kTxTranslationAdd, TxTranslation(1, "1"));
    EXPECT_EQ(data().GetTxTranslations().GetCount(), 0);
}

TEST_F(DataTest, BackupCreatedIsPassedOn) {
    Connect();
    TakeJournal();
    Deliver(DataMessage::kBackup, {});
    EXPECT_EQ(TakeJournal(), (Journal{"OnBackupCreated"}));
}

// ---- the complete data set ----

TEST_F(DataTest, CompleteDataSetFillsTheMirrorWithoutTellingObservers) {
    Connect();
    TakeJournal();
    Deliver(DataMessage::kGetAll, CompleteDataSet());
    // The callback logs the id an object has when it is called. Tracks already carry theirs, while
    // events are handed over before their record is read and still show the no-id value.
    const std::string none = Hex(QRV_NO_ID);
    EXPECT_EQ(
        TakeJournal(),
        (Journal{"OnInitializeTrack 0", "OnInitializeTrack 1", "OnAllTracks", "OnInitializeEvent " + none,
                 "OnInitializeEvent " + none, "OnInitializeEvent " + none, "OnAllEvents", "OnInitializeRun",
                 "OnAllRuns", "OnInitializeMerge", "OnAllMerges", "championships 0", "OnAllData"}));
    EXPECT_EQ(owner.GetAllDataFlag(), 1);

    // The set holds four field lists one after the other, and only list 3 has entries. Positions
    // count from 0, so index 1 is "Email".
    ASSERT_EQ(data().FieldGetCount(3), 2);
    EXPECT_EQ(data().FieldGetHead(3, 1)->GetKey(), "lgHeader_Email");
    for (int list = 0; list < 3; ++list)
        EXPECT_EQ(data().FieldGetCount(list), 0);

    ASSERT_EQ(data().GetTracks().GetCount(), 2);
    // The default track is recognised by its name and stays an ordinary member of the map under id
    // 0.
    EXPECT_EQ(data().GetDefaultTrack(), data().GetTracks().Find(0));
    CTrack* speedway = data().GetTracks().Find(1);
    ASSERT_NE(speedway, nullptr);
    EXPECT_EQ(speedway->GetData(), &data());
    EXPECT_EQ(speedway->GetVenue(), "Venue");
    // The timelines arrive as 2, 0, 1 with track orders 3, 1, 2 and must come out sorted by that
    // order.
    std::vector<int> timelines;
    for (auto* t : speedway->GetTimelines().GetItems())
        timelines.push_back(t->GetID());
    EXPECT_EQ(timelines, (std::vector<int>{0, 1, 2}));
    // Here sorting by id and by order differ: section 1 has order 0 and section 0 has order 1, so
    // section 1 leads. A timeline number that cannot be resolved gives a null link and does not
    // fail the load.
    const auto& sections = speedway->GetSections().GetItems();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0]->GetID(), 1);  // section order 0 first
    EXPECT_EQ(sections[0]->GetStartTimeline(), speedway->TimelineFind(1));
    EXPECT_EQ(sections[0]->GetEndTimeline(), nullptr);  // timeline 9 does not exist
    EXPECT_EQ(sections[1]->GetStartTimeline(), speedway->TimelineFind(0));
    EXPECT_EQ(sections[1]->GetEndTimeline(), speedway->TimelineFind(1));
    // The link also works backwards from a timeline to the sections that end there. Timeline 1
    // ends section 0 but only starts section 1, so just one section is listed.
    EXPECT_EQ(speedway->TimelineFind(1)->GetEndingSections(), (std::vector<CBaseSection*>{sections[1]}));
    // Sent as 7, then 5. They are sorted by lap time, so the record of one minute comes before the
    // one without a time.
    const auto& records = speedway->GetTrackRecords().GetItems();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->GetID(), 5u);
    EXPECT_EQ(records[1]->GetID(), 7u);  // no lap time: last

    ASSERT_EQ(data().GetEvents().GetCount(), 3);
    Cevent* database = data().GetEvents().Find(kDatabaseID);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->GetCompetitorContainer()->CompetitorFind(11)->GetCarRegistration(), "DB");
    Cevent* group = data().GetEvents().Find(kGroupID);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCompetitorContainer()->GetCount(), 1);
    EXPECT_EQ(data().EventGetRoot(group), data().GetEvents().Find(kCupID));

    // The runs and merges were read whole, so what follows them is in place.
    ASSERT_EQ(data().GetTxTranslations().GetCount(), 2);
    EXPECT_EQ(data().TxTranslationFind("7")->GetTransponder(), 2000u);
    ASSERT_NE(data().GetChampionships().Find(1), nullptr);
    EXPECT_EQ(data().GetChampionships().Find(1)->GetText(), "<Championship/>");
}

TEST_F(DataTest, EmptyOrNegativeCountsReadNothingAndGoOn) {
    // Ten counts of -1: four field lists, four object groups, translations and championships. This
    // is the layout of EmptyDataSet with another value.
    Bytes negative;
    for (int i = 0; i < 10; ++i)
        negative = Concat({negative, Le32(0xFFFFFFFF)});
    for (const Bytes& set : {EmptyDataSet(), negative}) {
        // The mirror is filled again in each pass so that the zero counts below prove the old
        // objects were removed.
        Load();
        Deliver(DataMessage::kGetAll, set);
        EXPECT_EQ(TakeJournal(), (Journal{"OnAllTracks", "OnAllEvents", "OnAllRuns", "OnAllMerges",
                                          "championships 0", "OnAllData"}));
        EXPECT_EQ(data().GetTracks().GetCount(), 0);
        EXPECT_EQ(data().GetEvents().GetCount(), 0);
        EXPECT_EQ(data().GetDefaultTrack(), nullptr);
    }
}

TEST_F(DataTest, ShortOrOversizedDataSetThrowsAndNeverReadsPastTheEnd) {
    Connect();
    const Bytes set = CompleteDataSet();
    // Each cut that is at least one byte short must throw, wherever it falls: inside a count, a
    // text or a number, or between two records.
    for (size_t length = 0; length < set.size(); ++length) {
        TakeJournal();
        Bytes prefix(set.begin(), set.begin() + static_cast<std::ptrdiff_t>(length));
        ExpectQRVThrow([&] { Deliver(DataMessage::kGetAll, prefix); }, "CDataComm::ProcessMessage()");
        // Objects read before the cut may already have been announced to the callback, so the
        // journal need not be empty. Completion must not be reported, though.
        Journal seen = TakeJournal();
        ASSERT_EQ(std::count(seen.begin(), seen.end(), "OnAllData"), 0) << "length " << length;
    }
    // A count that the bytes left cannot hold is refused before anything is read.
    ExpectQRVThrow(
        [&] {
            Deliver(DataMessage::kTracksAll, Concat({Le32(0x7FFFFFFF), Track(1, "x")}));
        },
        "RecordCheckCount()");
    EXPECT_EQ(data().GetTracks().GetCount(), 0);
}

// ---- groups and single additions ----

TEST_F(DataTest, GroupMessagesReplaceTheirGroupAndAnnounceEachObject) {
    Load();
    // The three zeros after the track are the counts of its timelines, sections and records.
    // Unlike the complete data set, a group message also runs the add hook and the list observers
    // for each object, and it ends with the group's callback.
    Deliver(DataMessage::kTracksAll, Concat({Le32(1), Track(4, "Oval"), Le32(0), Le32(0), Le32(0)}));
    EXPECT_EQ(TakeJournal(),
              (Journal{"OnInitializeTrack 4", "hook add track 4", "tracks 1 4", "OnAllTracks"}));
    EXPECT_EQ(data().GetTracks().GetCount(), 1);
    EXPECT_EQ(data().GetDefaultTrack(), nullptr);  // went with the old group

    Deliver(DataMessage::kEventsAll,
            Concat({Le32(1), Event(0x80000005, QRV_NO_ID, "Autumn"), Competitors({Competitor(51, "X")})}));
    EXPECT_EQ(TakeJournal(), (Journal{"OnInitializeEvent " + Hex(QRV_NO_ID), "hook add event 80000005",
                                      "events 1 80000005", "OnAllEvents"}));
    ASSERT_EQ(data().GetEvents().GetCount(), 1);
    EXPECT_EQ(data().GetEvents().Find(0x80000005)->GetCompetitorContainer()->GetCount(), 1);

    // A run is followed by three member counts (ranges, competitors, announcements) and a merge by
    // two (rows, announcements). Leaving one out would make the message too short.
    Deliver(DataMessage::kRunsAll,
            Concat({Le32(1), RunRecord(kRunID, kCupID, "Heat"), Le32(0), Le32(0), Le32(0)}));
    Deliver(DataMessage::kMergesAll, Concat({Le32(1), Merge(kMergeID, kCupID, "Sum"), Le32(0), Le32(0)}));
    EXPECT_EQ(TakeJournal(),
              (Journal{"OnInitializeRun", "hook add run 40000000", "runs 1 40000000", "OnAllRuns",
                       "OnInitializeMerge", "hook add merge 20000000", "merges 1 20000000", "OnAllMerges"}));
    EXPECT_EQ(owner.GetAllDataFlag(), 1);  // from the first complete data set, never cleared
}

TEST_F(DataTest, SingleAdditionsInitializeBeforeFilingAndAnnounce) {
    Load();
    // Starts as true so that the expectation below fails if the callback is never called.
    bool filedAtInitialize = true;
    // At this point the track knows its root and its id, but a lookup by that id does not find it
    // yet. Code in this callback has to use the pointer it is given.
    callback.onInitializeTrack = [&](CTrack* track) {
        EXPECT_EQ(track->GetData(), &data());
        filedAtInitialize = data().GetTracks().Find(track->GetID()) != nullptr;
    };
    // A single addition carries the bare record without the member counts that follow it in a
    // group message. The same goes for the event below.
    Deliver(DataMessage::kTrackAdd, Track(9, "New"));
    EXPECT_FALSE(filedAtInitialize);
    Deliver(DataMessage::kEventAdd, Event(0x80000009, kCupID, "Juniors"));
    EXPECT_EQ(TakeJournal(), (Journal{"OnInitializeTrack 9", "hook add track 9", "tracks 1 9",
                                      "OnInitializeEvent " + Hex(QRV_NO_ID), "hook add event 80000009",
                                      "events 1 80000009"}));
    EXPECT_EQ(data().GetTracks().Find(9)->GetName(), "New");
    EXPECT_EQ(data().EventGetRoot(data().GetEvents().Find(0x80000009)), data().GetEvents().Find(kCupID));
}

class SubjectWatch : public CTrackObserver {
public:
    void OnNotify(CTrackSubject*) override {}
    void OnSubjectRemoved(CTrackSubject*) override { ++removed; }
    int removed = 0;
};

TEST_F(DataTest, DuplicateIdReplacesTheOldObjectAfterAnnouncingItsRemoval) {
    Load();
    SubjectWatch watch;
    watch.Attach(data().GetTracks().Find(0));
    Deliver(DataMessage::kTrackAdd, Track(0, "Renamed"));
    // Notice kinds are logged as numbers: 1 add, 2 modify, 3 remove. The new track is initialized
    // first, then the old one is announced as removed, and only then is the new one added.
    // Observers thus never hold two tracks with the same id.
    EXPECT_EQ(TakeJournal(),
              (Journal{"OnInitializeTrack 0", "tracks 3 0", "hook add track 0", "tracks 1 0"}));
    EXPECT_EQ(watch.removed, 1);
    EXPECT_EQ(watch.GetSubjectCount(), 0);
    EXPECT_EQ(data().GetTracks().Find(0)->GetName(), "Renamed");
    // The old default track is gone, and "Renamed" is not the name that would make the new one the
    // default.
    EXPECT_EQ(data().GetDefaultTrack(), nullptr);

    Deliver(DataMessage::kEventAdd, Event(kCupID, QRV_NO_ID, "Cup 2"));
    EXPECT_EQ(TakeJournal(), (Journal{"OnInitializeEvent " + Hex(QRV_NO_ID), "events 3 " + Hex(kCupID),
                                      "hook add event " + Hex(kCupID), "events 1 " + Hex(kCupID)}));
    // The group refers to its parent by id, so it finds the new cup without being changed itself.
    EXPECT_EQ(data().EventGetRoot(data().GetEvents().Find(kGroupID))->GetName(), "Cup 2");

    // Translations have neither an initialize callback nor an add hook, so a replacement gives
    // just the two notices.
    Deliver(DataMessage::kTxTranslationAdd, TxTranslation(1000, "99"));
    EXPECT_EQ(TakeJournal(), (Journal{"translations 3 3E8", "translations 1 3E8"}));
    EXPECT_EQ(data().GetTxTranslations().Find(1000)->GetShortNumber(), "99");

    // Inside a complete data set the later record wins and nobody is told.
    Deliver(DataMessage::kTracksAll, Concat({Le32(2), Track(3, "A"), Le32(0), Le32(0), Le32(0), Track(3, "B"),
                                             Le32(0), Le32(0), Le32(0)}));
    EXPECT_EQ(data().GetTracks().GetCount(), 1);
    EXPECT_EQ(data().GetTracks().Find(3)->GetName(), "B");
}

TEST_F(DataTest, DefaultTrackNeedsTheExactName) {
    Load();
    const struct {
        const char* name;
        bool isDefault;
    } cases[] = {
        {"Def@ult Track Properties", true},
        {"def@ult track properties", false},
        {"Def@ult Track Properties ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass replaces the group, so the default set by the first case must be dropped again
        // in the second.
        Deliver(DataMessage::kTracksAll, Concat({Le32(1), Track(6, c.name), Le32(0), Le32(0), Le32(0)}));
        EXPECT_EQ(data().GetDefaultTrack() != nullptr, c.isDefault);
        EXPECT_EQ(data().GetTracks().GetCount(), 1);  // stays in the map either way
    }
}

TEST_F(DataTest, MessagesForUnknownTargetsAndUnknownCodesChangeNothing) {
    Load();
    // The targets are missing at different levels: an unknown track, an unknown record in a known
    // track, and unknown events and runs. The merge exists but takes no competitors. The last
    // entry has a code that matches no message.
    const struct {
        WORD code;
        Bytes body;
    } messages[] = {
        {DataMessage::kTrackModify, Track(99, "x")},
        {DataMessage::kTimelineAdd, Concat({Le32(99), Timeline(1, 1)})},
        {DataMessage::kTrackRecordRemove, Concat({Le32(1), Le32(99)})},
        {DataMessage::kEventModify, Event(0x8000FFFF, QRV_NO_ID, "x")},
        {DataMessage::kCompetitorsAdd, Concat({Le32(0x8000FFFF), Competitors({Competitor(1, "x")})})},
        {DataMessage::kCompetitorsAdd, Concat({Le32(kRunID + 99), Competitors({Competitor(1, "x")})})},
        {DataMessage::kCompetitorsAdd, Concat({Le32(kMergeID), Competitors({Competitor(1, "x")})})},
        {DataMessage::kTxTranslationModify, TxTranslation(5, "x")},
        {DataMessage::kTxTranslationRemove, Le32(5)},
        {DataMessage::kChampionshipModify, Championship(5, "x")},
        {DataMessage::kChampionshipRemove, Le32(5)},
        {DataMessage::kPassingsAdd, Le32(0xFFFFFFFF)},
        {DataMessage::kEventStructureXml, Text("<x/>")},
        {999, Le32(1)},
    };
    for (const auto& m : messages) {
        SCOPED_TRACE(m.code);
        Deliver(m.code, m.body);
    }
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(data().GetTracks().GetCount(), 2);
    EXPECT_EQ(data().GetEvents().GetCount(), 3);
    EXPECT_EQ(data().GetTxTranslations().GetCount(), 2);
    EXPECT_EQ(data().GetChampionships().GetCount(), 1);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(DataTest, CompetitorMessagesReachTheCompetitorDatabase) {
    Load();
    Cevent* database = data().GetEvents().Find(kDatabaseID);
    LogCompetitors competitors(&journal, database);
    // The observer reads its ids from the event's container during the call, so the journal also
    // proves that the changed and removed lists are filled by then.
    competitors.Attach(database);
    const std::string id = Hex(kDatabaseID);
    Deliver(DataMessage::kCompetitorsAdd, Concat({Le32(kDatabaseID), Competitors({Competitor(12, "N")})}));
    Deliver(DataMessage::kCompetitorsModify, Concat({Le32(kDatabaseID), Competitors({Competitor(12, "M")})}));
    Deliver(DataMessage::kCompetitorsRemove, Concat({Le32(kDatabaseID), Le32(1), Le32(12)}));
    // The event's own hook runs before its observers. On removal the competitor is still readable
    // from the removed list, although a lookup afterwards no longer finds it.
    EXPECT_EQ(TakeJournal(), (Journal{"hook add competitors " + id, "competitors 1 " + id + ": 12",
                                      "hook modify competitors " + id, "competitors 2 " + id + ": 12",
                                      "hook remove competitors " + id, "competitors 3 " + id + ": 12"}));
    EXPECT_EQ(database->GetCompetitorContainer()->CompetitorFind(12), nullptr);
}

// ---- custom fields ----

TEST_F(DataTest, FieldMessagesChangeTheListsByPosition) {
    Load();
    // The list goes from Club, Email to Club, Email, Phone; then position 1 becomes Mail; then
    // position 0 is removed, leaving Mail, Phone.
    Deliver(DataMessage::kFieldAdd, Concat({Le32(3), Field("Phone", "lgHeader_Phone")}));
    // Kept to show later that a modification reuses the same object, so pointers held elsewhere
    // stay valid.
    CBaseField* email = data().FieldGetHead(3, 1);
    Deliver(DataMessage::kFieldModify, Concat({Le32(3), Le32(1), Field("Mail", "lgHeader_Email")}));
    Deliver(DataMessage::kFieldRemove, Concat({Le32(3), Le32(0)}));
    EXPECT_EQ(TakeJournal(), (Journal{"OnAddField 3 Phone", "OnModifyField 3 Mail", "OnRemoveField 3 Club"}));
    ASSERT_EQ(data().FieldGetCount(3), 2);
    EXPECT_EQ(data().FieldGetHead(3, 0), email);  // modified in place, moved up by the removal
    EXPECT_EQ(data().FieldGetHead(3, 0)->GetName(), "Mail");
    EXPECT_EQ(data().FieldGetHead(3, 1)->GetName(), "Phone");

    // List numbers and indexes outside the lists are ignored.
    Deliver(DataMessage::kFieldAdd, Concat({Le32(4), Field("X", "x")}));
    Deliver(DataMessage::kFieldAdd, Concat({Le32(0xFFFFFFFF), Field("X", "x")}));
    // Index 2 equals the count and is one past the end; the next message uses -1. List 0 below is
    // a valid list but has no entries.
    Deliver(DataMessage::kFieldRemove, Concat({Le32(3), Le32(2)}));
    Deliver(DataMessage::kFieldRemove, Concat({Le32(3), Le32(0xFFFFFFFF)}));
    Deliver(DataMessage::kFieldModify, Concat({Le32(0), Le32(0), Field("X", "x")}));
    Deliver(DataMessage::kFieldModify, Concat({Le32(7), Le32(0), Field("X", "x")}));
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(data().FieldGetCount(3), 2);
    EXPECT_EQ(data().FieldGetCount(0), 0);

    // A count of 0 replaces the list with an empty one; it does not leave the old fields in place.
    auto empty = MessageOf(Le32(0), DataMessage::kGetAll);
    data().MessageToFields(3, *empty);
    EXPECT_EQ(data().FieldGetCount(3), 0);
}

TEST_F(DataTest, FieldWritersGiveTheTableLayout) {
    Load();
    CMessage message(DataMessage::kGetAll, 0, 0, 0);
    data().AllFieldsToMessage(message);
    // Each of the four lists is written as a count followed by its fields, the same layout the
    // complete data set starts with. What is written can therefore be read back.
    EXPECT_EQ(WrittenBytes(message),
              Concat({Le32(0), Le32(0), Le32(0), Le32(2), Field("Club", "lgHeader_Club"),
                      Field("Email", "lgHeader_Email")}));
    data().Clear();
    CMessage empty(DataMessage::kGetAll, 0, 0, 0);
    data().AllFieldsToMessage(empty);
    // Four counts of four bytes each: empty lists are still written, so the reader always finds
    // four.
    EXPECT_EQ(WrittenBytes(empty), Zeros(16));
}

TEST_F(DataTest, FieldLookupsRefuseBadNumbersAndIndexes) {
    // List 3 exists before loading but is empty, so even position 0 gives null. A list number
    // outside 0 to 3 gives a null vector and a count of 0.
    EXPECT_EQ(data().FieldGetHead(3, 0), nullptr);
    EXPECT_EQ(data().GetFieldVector(4), nullptr);
    EXPECT_EQ(data().GetFieldVector(-1), nullptr);
    EXPECT_EQ(data().FieldGetCount(4), 0);
    Load();
    EXPECT_NE(data().FieldGetHead(3, 1), nullptr);
    EXPECT_EQ(data().FieldGetHead(3, 2), nullptr);
    EXPECT_EQ(data().FieldGetHead(3, -1), nullptr);
    EXPECT_EQ(data().GetFieldVector(3)->GetCount(), 2);
}

// ---- translations and championships ----

class RemovalCheck : public CTxTranslationsObserver {
public:
    explicit RemovalCheck(CData* data) : m_data(data) {}
    void OnNotify(ENotifyKind kind, CBaseTxTranslation* translation) override {
        if (kind != ENotifyKind::Remove)
            return;
        // The entry has already left the map when observers hear of its removal, so they must use
        // the object passed to them and not look it up.
        EXPECT_EQ(m_data->GetTxTranslations().Find(translation->GetTransponder()), nullptr);
        // The text is copied because the translation need not outlive this call.
        seen = translation->GetShortNumber();
    }
    std::string seen;

private:
    CData* m_data;
};

TEST_F(DataTest, FlatListsAnnounceAddModifyAndRemove) {
    Load();
    RemovalCheck check(&data());
    check.Attach(&data());
    Deliver(DataMessage::kTxTranslationAdd, TxTranslation(3000, "5"));
    Deliver(DataMessage::kTxTranslationModify, TxTranslation(3000, "6"));
    EXPECT_EQ(data().GetTxTranslations().Find(3000)->GetShortNumber(), "6");
    Deliver(DataMessage::kTxTranslationRemove, Le32(3000));
    EXPECT_EQ(check.seen, "6");  // out of the map but still readable during the call
    Deliver(DataMessage::kChampionshipAdd, Championship(2, "<A/>"));
    Deliver(DataMessage::kChampionshipModify, Championship(2, "<B/>"));
    EXPECT_EQ(data().GetChampionships().Find(2)->GetText(), "<B/>");
    Deliver(DataMessage::kChampionshipRemove, Le32(2));
    // The ids are logged in hexadecimal: BB8 is 3000.
    EXPECT_EQ(TakeJournal(), (Journal{"translations 1 BB8", "translations 2 BB8", "translations 3 BB8",
                                      "championships 1 2", "championships 2 2", "championships 3 2"}));
    EXPECT_EQ(data().GetTxTranslations().Find(3000), nullptr);
    EXPECT_EQ(data().GetChampionships().Find(2), nullptr);
}

TEST_F(DataTest, TranslationTextLookupIgnoresLetterCaseAndTakesTheLowestId) {
    Load();
    // Id 5 is added before id 3, so a result of 3 shows that the lowest id wins and not the first
    // arrival.
    Deliver(DataMessage::kTxTranslationAdd, TxTranslation(5, "A1"));
    Deliver(DataMessage::kTxTranslationAdd, TxTranslation(3, "A1"));
    Deliver(DataMessage::kTxTranslationAdd, TxTranslation(7, "b\xE9"));
    ASSERT_NE(data().TxTranslationFind("A1"), nullptr);
    EXPECT_EQ(data().TxTranslationFind("A1")->GetTransponder(), 3u);
    EXPECT_EQ(owner.TxTranslationFind("A1"), data().TxTranslationFind("A1"));
    ASSERT_NE(data().TxTranslationFind("a1"), nullptr);
    EXPECT_EQ(data().TxTranslationFind("a1")->GetTransponder(), 3u);
    EXPECT_EQ(data().TxTranslationFind("A1 "), nullptr);
    // Only ASCII letters fold: an accented byte matches itself alone.
    ASSERT_NE(data().TxTranslationFind("B\xE9"), nullptr);
    EXPECT_EQ(data().TxTranslationFind("B\xE9")->GetTransponder(), 7u);
    // In Latin-1 the byte C9 is the capital form of E9. A comparison that follows the locale could
    // match them, so this guards against using one.
    EXPECT_EQ(data().TxTranslationFind("B\xC9"), nullptr);
}

// ---- the event tree ----

TEST_F(DataTest, EventRootWalksUpAndStopsOnRingsAndGaps) {
    Load();
    // The zero after each event is its empty competitor list. Events 5 and 6 name each other as
    // parent, 7 names itself, and 4 names a parent that is not there.
    Deliver(
        DataMessage::kEventsAll,
        Concat({Le32(7), Event(0x80000001, QRV_NO_ID, "top"), Le32(0), Event(0x80000002, 0x80000001, "group"),
                Le32(0), Event(0x80000003, 0x80000002, "subgroup"), Le32(0),
                Event(0x80000004, 0x80000099, "orphan"), Le32(0), Event(0x80000005, 0x80000006, "ring a"),
                Le32(0), Event(0x80000006, 0x80000005, "ring b"), Le32(0),
                Event(0x80000007, 0x80000007, "own parent"), Le32(0)}));
    // Event 3 climbs through 2 to 1, and a top event is its own root. A missing parent gives no
    // root at all, not the last event reached, and a ring ends the same way instead of looping
    // forever.
    const struct {
        DWORD id;
        DWORD root;
    } cases[] = {
        {0x80000001, 0x80000001}, {0x80000002, 0x80000001}, {0x80000003, 0x80000001},
        {0x80000004, QRV_NO_ID},  {0x80000005, QRV_NO_ID},  {0x80000007, QRV_NO_ID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Hex(c.id));
        Cevent* root = data().EventGetRoot(data().GetEvents().Find(c.id));
        // A null root is mapped to the no-id value so that both outcomes fit one comparison.
        EXPECT_EQ(root == nullptr ? QRV_NO_ID : root->GetID(), c.root);
    }
    EXPECT_EQ(data().EventGetRoot(nullptr), nullptr);
}

// ---- lifetime ----

class Departures : public CTracksObserver, public CChampionshipsObserver {
public:
    void OnNotify(ENotifyKind, CBaseTrack*) override {}
    void OnNotify(ENotifyKind, CBaseChampionship*) override {}
    // Both overloads raise the same counter, so leaving two subjects gives 2.
    void OnSubjectRemoved(CTracksSubject*) override { ++removed; }
    void OnSubjectRemoved(CChampionshipsSubject*) override { ++removed; }
    int removed = 0;
};

TEST_F(DataTest, DestroyingTheDataRootTellsNobodyButLetsObserversGo) {
    // Both observers are declared outside the inner block because they have to outlive the root
    // that lets go of them.
    Departures departures;
    SubjectWatch watch;
    {
        LogOwner other(&module, &callback, &journal);
        CData& root = *other.GetData();
        // The fixture's helpers feed the fixture's own owner, so this one is connected and
        // supplied by hand. The sender stamped below must match these values or the data set is
        // dropped.
        module.SetConnected(kServer, 77, kLocal);
        auto message = MessageOf(CompleteDataSet(), DataMessage::kGetAll);
        message->SetSpecial(kServer, 77, kLocal, 0, 0, 0);
        other.ProcessMessage(*message);
        // Both bases provide Attach, so the call has to name the one it means.
        departures.CTracksObserver::Attach(&root);
        departures.CChampionshipsObserver::Attach(&root);
        watch.Attach(root.GetTracks().Find(1));
        // Cleared as the last step in the block, so an entry found afterwards can only come from
        // the destruction.
        journal.clear();
    }
    EXPECT_TRUE(journal.empty());
    // No removal notices are sent for the objects, but each subject still releases its observers:
    // the two lists here and the track below.
    EXPECT_EQ(departures.removed, 2);
    EXPECT_EQ(watch.removed, 1);
    // The observer keeps no link to the destroyed root, so its own destructor has nothing left to
    // detach from.
    EXPECT_EQ(departures.CTracksObserver::GetSubjectCount(), 0);
}

}  // namespace data_test

// The result-manager client driven message by message, with a recording container in place of
// the kernel: the connection as observers see it, the broadcasts, owner routing, views and lap
// views, synchronisation and simulated passings, a damaged complete data set, class pictures.
#include "client/RMComm.h"

#include <gtest/gtest.h>

#include <memory>

#include "client/RMCLiveObjects.h"
#include "client/RMClassInfo.h"
#include "client/RMData.h"
#include "client/RMLapView.h"
#include "client/RMView.h"
#include "client/tests/ClientTestSupport.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/BasePassing.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"

namespace rmcomm_test {

using namespace clienttest;
using datatest::kCupID;
using datatest::kDatabaseID;
using datatest::kGroupID;
using datatest::kMergeID;
using datatest::kRunID;

constexpr WORD kResultManager = 5;
constexpr DWORD kResultManagerProcess = 0x4242;
constexpr DWORD kDefaultRunID = 0x40000001;

using HostModule = FakeHostModule;

class RMCommTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.OnInitialize(1);
        client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        ASSERT_EQ(TakeSent(), (std::vector<Sent>{{DataMessage::kConnect, Le32(1)}}));
    }

    // A message of the result manager the client is bound to.
    void FromServer(WORD code, const Bytes& body = {}) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        client.ProcessMessage(*message);
    }
    // What the client sent to the result manager since the last call.
    std::vector<Sent> TakeSent() { return TakeSentTo(module.operations.sent, kResultManager); }
    // The whole connect sequence up to the view names.
    void Connect(const DataSetFields& fields = {},
                 const std::vector<std::string>& names = {"lgView_Results"}) {
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, DataSet(fields));
        FromServer(ViewMessage::kViewsAll, ViewNames(names));
        TakeSent();
    }
    void ModifyRun(DWORD id, WORD flags, DWORD event = kGroupID, const std::string& name = "Race") {
        FromServer(DataMessage::kRunModify, RunBytes(id, event, name, flags));
    }

    HostModule module;
    CRMComm client{&module};
    Journal journal;
};

// ---- the connection ---------------------------------------------------------------------------

TEST_F(RMCommTest, ObserversHearTheConnectionInOrderWithTheViewNamesBeforeAllData) {
    LogObserver before("before", &journal);
    client.Attach(&before);
    client.Attach(&before);  // once only
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(client.IsConnected(), 0);

    FromServer(DataMessage::kConnect, Le32(0));
    EXPECT_EQ(journal, (Journal{"before connect"}));
    EXPECT_EQ(client.IsConnected(), 1);
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{DataMessage::kGetAll, {}}}));

    // The data set asks for the view names; the observers hear nothing yet.
    FromServer(DataMessage::kGetAll, DataSet({.runFlags = kRunFlagRunning}));
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{ViewMessage::kViewsAll, {}}}));
    EXPECT_EQ(journal.size(), 1u);
    ASSERT_NE(client.GetActiveRun(), nullptr);
    EXPECT_NE(dynamic_cast<CRMCRun*>(client.GetActiveRun()), nullptr) << "not the client kind of run";
    EXPECT_EQ(client.GetDefaultRun(), client.RunFind(kDefaultRunID));

    // One observer attached while the names are on their way hears all data at once, and again
    // with the names.
    LogObserver early("early", &journal);
    client.Attach(&early);
    FromServer(ViewMessage::kViewsAll, ViewNames({"lgView_Results", "lgView_Lapchart"}));
    EXPECT_EQ(journal, (Journal{"before connect", "early all data", "before all data",
                                "before active 40000000", "early all data", "early active 40000000"}));
    EXPECT_EQ(client.GetViewNames(), (std::vector<std::string>{"lgView_Results", "lgView_Lapchart"}));

    // Attached later: all data at once, nothing of the active run until it changes.
    journal.clear();
    LogObserver late("late", &journal);
    client.Attach(&late);
    EXPECT_EQ(journal, (Journal{"late all data"}));
    client.Detach(&early);
    client.Detach(&early);

    // The server's backup and its disconnect.
    journal.clear();
    FromServer(DataMessage::kBackup);
    FromServer(DataMessage::kDisconnect);
    EXPECT_EQ(journal, (Journal{"before backup", "late backup", "before disconnect", "late disconnect"}));
    EXPECT_EQ(client.IsConnected(), 0);
    EXPECT_EQ(client.RunGetCount(), 0);
    EXPECT_EQ(client.GetActiveRun(), nullptr);

    // Connected again: the names are appended to those kept.
    client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
    EXPECT_EQ(TakeSent().front(), (Sent{DataMessage::kConnect, Le32(1)}));
    Connect({}, {"lgView_Results"});
    EXPECT_EQ(client.IsConnected(), 1);
    EXPECT_EQ(client.GetViewNames().size(), 3u);
}

TEST_F(RMCommTest, ActiveRunChangesReachEveryObserver) {
    LogObserver a("a", &journal);
    LogObserver b("b", &journal);
    client.Attach(&a);
    client.Attach(&b);
    Connect();
    journal.clear();

    struct Step {
        const char* name;
        WORD flags;
        Journal heard;
    };
    const Step steps[] = {
        {"inactive stays inactive", 0x0030, {}},
        {"becomes active", kRunFlagRunning, {"a active 40000000", "b active 40000000"}},
        {"stays active", kRunFlagRunning | 0x0010, {"a active 40000000", "b active 40000000"}},
        {"stops", 0x0010, {"a active none", "b active none"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        journal.clear();
        ModifyRun(kRunID, step.flags);
        EXPECT_EQ(journal, step.heard);
        EXPECT_EQ(client.GetActiveRun(),
                  (step.flags & kRunFlagRunning) != 0 ? client.RunFind(kRunID) : nullptr);
    }
}

// Each broadcast walks its own position through the observers.
TEST_F(RMCommTest, BroadcastsSurviveObserversThatDetachAttachOrBroadcastThemselves) {
    LogObserver a("a", &journal);
    LogObserver b("b", &journal);
    LogObserver c("c", &journal);
    LogObserver added("added", &journal);
    for (LogObserver* observer : {&a, &b, &c})
        client.Attach(observer);

    // a detaches itself and attaches another; b broadcasts a backup from inside the connect.
    a.onConnect = [&] {
        client.Detach(&a);
        client.Attach(&added);
    };
    b.onConnect = [&] { FromServer(DataMessage::kBackup); };
    FromServer(DataMessage::kConnect, Le32(0));
    EXPECT_EQ(journal, (Journal{"a connect", "b connect", "b backup", "c backup", "added backup", "c connect",
                                "added connect"}));

    // c detaches b (behind it in the walk: already called) and itself: nobody is skipped or
    // called twice.
    journal.clear();
    client.Attach(&a);  // order now b, c, added, a
    c.onBackupCreated = [&] {
        client.Detach(&b);
        client.Detach(&c);
    };
    FromServer(DataMessage::kBackup);
    EXPECT_EQ(journal, (Journal{"b backup", "c backup", "added backup", "a backup"}));

    // An exception from an observer ends that broadcast and travels on.
    journal.clear();
    added.onBackupCreated = [] { ThrowQRVException("observer failed"); };
    ExpectQRVThrow([&] { FromServer(DataMessage::kBackup); }, "CRMComm::ProcessMessage()");
    EXPECT_EQ(journal, (Journal{"added backup"}));
    added.onBackupCreated = nullptr;

    // The shared cursor keeps its place across a detach of the observer it just returned.
    CRMData& data = client.GetData();
    EXPECT_EQ(data.ObserverGetHead(), &added);
    client.Detach(&added);
    EXPECT_EQ(data.ObserverGetNext(), &a);
    EXPECT_EQ(data.ObserverGetNext(), nullptr);
    client.Attach(&b);
    EXPECT_EQ(data.ObserverGetNext(), nullptr) << "a finished walk stays finished";
}

TEST_F(RMCommTest, ObserversAndClientsLetGoOfEachOtherWhicheverGoesFirst) {
    auto observer = std::make_unique<LogObserver>("o", &journal);
    observer->Attach(&client);
    observer->Attach(&client);
    EXPECT_EQ(client.GetData().GetObservers().size(), 1u);
    observer.reset();
    EXPECT_TRUE(client.GetData().GetObservers().empty());

    // A client that goes first: the observer's destructor must not reach it.
    LogObserver survivor("s", &journal);
    {
        HostModule other;
        CRMComm gone(&other);
        survivor.Attach(&gone);
        survivor.Attach(&client);
    }
    FromServer(DataMessage::kConnect, Le32(0));
    EXPECT_EQ(journal, (Journal{"s connect"}));
}

// ---- a damaged complete data set ----------------------------------------------------------------

TEST_F(RMCommTest, AReplyThatFailsPartWayEmptiesTheMirrorAndAsksOnceMore) {
    LogObserver a("a", &journal);
    client.Attach(&a);
    Connect();
    ASSERT_EQ(client.EventGetCount(), 3);
    CRMView* view = client.CreateView("lgView_Results", 0, CParameters("UniqueID", kRunID), 0);
    ASSERT_NE(view, nullptr);
    journal.clear();

    // A whole event list cut inside its second event.
    const Bytes events = Concat({Le32(2), datatest::Event(0x80000010, QRV_NO_ID, "New"), Le32(0),
                                 datatest::Event(0x80000011, QRV_NO_ID, "Cut"), Le32(0)});
    const Bytes cut(events.begin(), events.end() - 2);
    ExpectQRVThrow([&] { FromServer(DataMessage::kEventsAll, cut); }, "CRMData::ProcessMessage()");
    EXPECT_EQ(journal, (Journal{"a disconnect", "a connect"}));
    EXPECT_EQ(client.EventGetCount(), 0);
    EXPECT_EQ(client.TrackGetCount(), 0) << "no old objects beside new ones";
    EXPECT_TRUE(client.GetViews().empty());
    EXPECT_EQ(client.IsConnected(), 1);
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{DataMessage::kGetAll, {}}}));

    // The answer is damaged too: emptied again, not asked once more.
    const Bytes set = DataSet();
    ExpectQRVThrow([&] { FromServer(DataMessage::kGetAll, Bytes(set.begin(), set.begin() + 60)); },
                   "CDataComm::OnGetAllData()");
    EXPECT_EQ(client.TrackGetCount(), 0);
    EXPECT_TRUE(TakeSent().empty());

    // A sound complete data set restores everything and the next failure may ask again.
    journal.clear();
    FromServer(DataMessage::kGetAll, set);
    FromServer(ViewMessage::kViewsAll, ViewNames({}));
    EXPECT_EQ(client.EventGetCount(), 3);
    EXPECT_EQ(journal, (Journal{"a all data"}));
    TakeSent();
    ExpectQRVThrow([&] { FromServer(DataMessage::kTracksAll, Le32(5)); }, "CRMData::ProcessMessage()");
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{DataMessage::kGetAll, {}}}));
}

// ---- the data API ------------------------------------------------------------------------------

TEST_F(RMCommTest, OwnerIdsPickTheirKindAndMissingOwnersGiveNothing) {
    Connect({.database = {{11, "DB", "Driver", "Open", 0, {4711}}},
             .group = {{21, "G1", "One", "Open", 0, {100}}, {22, "G2", "Two", "Open", 0, {0x20000065}}},
             .runCompetitors = {{31, "R", "Three", "Open"}}});
    const DWORD unknownEvent = 0x80000099;
    const DWORD neither = 0x00001234;

    struct Owner {
        const char* name;
        DWORD id;
        int competitors;
        int announcements;
    };
    const Owner owners[] = {
        {"competitor database", kDatabaseID, 1, 0},
        {"group", kGroupID, 2, 0},
        {"run", kRunID, 1, 1},
        {"merge", kMergeID, 0, 1},
        {"unknown event", unknownEvent, 0, 0},
        {"neither kind", neither, 0, 0},
        {"default run", kDefaultRunID, 0, 0},
    };
    for (const Owner& owner : owners) {
        SCOPED_TRACE(owner.name);
        EXPECT_EQ(client.CompetitorGetCount(owner.id), owner.competitors);
        EXPECT_EQ(client.CompetitorGetHead(owner.id) != nullptr, owner.competitors > 0);
        EXPECT_EQ(client.AnnouncementGetCount(owner.id), owner.announcements);
        EXPECT_EQ(client.AnnouncementGetHead(owner.id) != nullptr, owner.announcements > 0);
        EXPECT_EQ(client.CompetitorGetNew(owner.id) != nullptr,
                  owner.id == kDatabaseID || owner.id == kGroupID || owner.id == kRunID ||
                      owner.id == kDefaultRunID);
    }

    // Lookups by id, registration and transponder (masked to 29 bits).
    ASSERT_NE(client.CompetitorFind(kGroupID, DWORD{22}), nullptr);
    EXPECT_EQ(client.CompetitorFind(kGroupID, std::string("G2"))->GetID(), 22u);
    EXPECT_EQ(client.CompetitorFind(kGroupID, std::string("DB")), nullptr);
    EXPECT_EQ(client.CompetitorFindOnTx(kGroupID, 100), 21u);
    EXPECT_EQ(client.CompetitorFindOnTx(kGroupID, 101), 22u);
    for (DWORD transponder : {DWORD{0}, DWORD{0xFFFFFFFF}})
        EXPECT_EQ(client.CompetitorFindOnTx(kGroupID, transponder), QRV_NO_ID);
    EXPECT_EQ(client.CompetitorFindOnTx(unknownEvent, 100), QRV_NO_ID);
    EXPECT_EQ(client.CompetitorGetNext(kGroupID)->GetID(), 22u);
    ASSERT_NE(client.AnnouncementFind(kMergeID, 2), nullptr);
    EXPECT_EQ(client.AnnouncementFind(kRunID, 2), nullptr);
    EXPECT_EQ(client.AnnouncementFind(kCupID, 1), nullptr);
    EXPECT_EQ(client.AnnouncementGetNew(kCupID), nullptr);
    EXPECT_EQ(client.TxTranslationFind(DWORD{2000})->GetShortNumber(), "7");
    EXPECT_EQ(client.TxTranslationFind(std::string("12"))->GetTransponder(), 1000u);
    EXPECT_EQ(client.GetDefaultEvent(), nullptr);
    EXPECT_EQ(client.EventGetRoot(client.EventFind(kGroupID)), client.EventFind(kCupID));

    // Missing owners and members queue and send nothing.
    EXPECT_EQ(client.CompetitorGetModify(kGroupID, 99), nullptr);
    EXPECT_EQ(client.TrackRecordGetNew(7), nullptr);
    EXPECT_EQ(client.TrackRecordGetModify(0, 6), nullptr);
    EXPECT_NE(client.TrackRecordGetModify(0, 5), nullptr);
    EXPECT_EQ(client.MergeRowGetModify(kMergeID, 40), nullptr);
    EXPECT_EQ(client.MergeRowGetModify(kCupID, 41), nullptr);
    client.TrackRecordDelete(0, 6);
    client.TrackRecordDelete(7, 5);
    client.CompetitorRemove(unknownEvent, 21);
    client.AnnouncementRemove(kGroupID, 1);
    client.MergeRowRemove(kRunID, 41);
    EXPECT_TRUE(TakeSent().empty());
    client.TrackRecordDelete(0, 5);
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{DataMessage::kTrackRecordRemove, Concat({Le32(0), Le32(5)})}}));

    // TransponderIn: the first of the competitor's transponders that the owner knows; 0 is
    // skipped without asking.
    CModifyCompetitor probe;
    probe.SetTransponder(0, 0);
    probe.SetTransponder(1, 0x20000065);
    probe.SetTransponder(2, 100);
    EXPECT_EQ(client.TransponderIn(kGroupID, &probe), client.CompetitorFind(kGroupID, DWORD{22}));
    EXPECT_EQ(client.TransponderIn(kRunID, &probe), nullptr);
    CModifyCompetitor zeros;
    zeros.SetTransponder(0, 0);
    EXPECT_EQ(client.TransponderIn(kGroupID, &zeros), nullptr);
}

TEST_F(RMCommTest, DriverIdentificationFollowsTheDefaultRun) {
    struct Case {
        const char* name;
        bool defaultRun;
        std::vector<std::pair<std::string, std::string>> parameters;
        bool enabled;
    };
    const Case cases[] = {
        {"1", true, {{"DriverID", "1"}}, true},  {"0", true, {{"DriverID", "0"}}, false},
        {"2", true, {{"DriverID", "2"}}, false}, {"absent", true, {}, false},
        {"no default run", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FromServer(DataMessage::kGetAll, DataSet({.defaultRun = c.defaultRun, .defaults = c.parameters}));
        EXPECT_EQ(client.IsDriverIDEnabled(), c.enabled);
    }
}

// ---- views and lap views -------------------------------------------------------------------------

TEST_F(RMCommTest, EqualViewsAreSharedAndViewIdsAreNeverReused) {
    Connect();
    const CParameters run("UniqueID", kRunID);
    CRMView* results = client.CreateView("lgView_Results", 0, run, 0);
    EXPECT_EQ(results->GetID(), 0u);
    EXPECT_EQ(client.CreateView("lgView_Results", 0, run, 0), results);
    CRMView* grouped = client.CreateView("lgView_Results", 0, run, 1);
    CRMView* privateOne = client.CreateView("lgView_Results", 1, run, 0);
    CRMView* privateTwo = client.CreateView("lgView_Results", 1, run, 0);
    CRMView* otherName = client.CreateView("lgView_results", 0, run, 0);
    CRMView* otherRun = client.CreateView("lgView_Results", 0, CParameters("UniqueID", kDefaultRunID), 0);
    for (CRMView* view : {grouped, privateOne, privateTwo, otherName, otherRun})
        EXPECT_NE(view, results);
    EXPECT_NE(privateOne, privateTwo);
    EXPECT_EQ(client.CreateView("lgView_Results", 0, run, 1), grouped);
    EXPECT_EQ(client.GetViews().size(), 6u);
    EXPECT_EQ(client.IsWaitingForData(), 1) << "no view has its rows yet";

    // The server ends a view; rows for it afterwards are dropped, and so is a view message from
    // another module.
    FromServer(ViewMessage::kViewDetach, Concat({Text("lgView_Results"), Le32(results->GetID())}));
    EXPECT_EQ(client.GetViews().count(0), 0u);
    FromServer(ViewMessage::kRowsAdd, Concat({Le32(0), Le32(0), Le32(0)}));
    std::unique_ptr<CMessage> stray = MessageOf(Concat({Text("x"), Le32(1)}), ViewMessage::kViewDetach);
    stray->SetSpecial(0x20, kResultManagerProcess, 0, 0, 0, 0);
    client.ProcessMessage(*stray);
    EXPECT_EQ(client.GetViews().count(1), 1u);

    // A lost link deletes every view; the ids go on.
    FromServer(DataMessage::kDisconnect);
    EXPECT_TRUE(client.GetViews().empty());
    client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
    Connect();
    EXPECT_EQ(client.CreateView("lgView_Results", 0, run, 0)->GetID(), 6u);
}

TEST_F(RMCommTest, ALapViewPerRunUntilTheLinkIsLost) {
    Connect();
    CRMLapView* lapView = client.CreateLapView(kRunID, 0);
    ASSERT_NE(lapView, nullptr);
    EXPECT_EQ(lapView->GetRunID(), kRunID);
    EXPECT_EQ(client.CreateLapView(kRunID, 5), lapView);
    EXPECT_EQ(client.CreateLapView(0x40000077, 0), nullptr);
    EXPECT_EQ(client.GetLapViews().size(), 1u);
    // Lap rows of a run without a lap view, and the client's own detach code, change nothing.
    FromServer(RMCommMessage::kLapRowAdd, Le32(kDefaultRunID));
    FromServer(RMCommMessage::kLapViewDetach, Le32(kRunID));
    EXPECT_EQ(client.GetLapViews().size(), 1u);
    FromServer(DataMessage::kDisconnect);
    EXPECT_TRUE(client.GetLapViews().empty());
}

// ---- synchronisation -----------------------------------------------------------------------------

TEST_F(RMCommTest, SynchronizeSendsTheDataEditsAndNeverTheSimulatedPassings) {
    Connect({.group = {{21, "G1", "One", "Open"}}});
    for (DWORD transponder : {DWORD{11}, DWORD{12}, DWORD{13}})
        client.SimulationGetNew()->SetTransponderNr(transponder);
    client.CompetitorGetModify(kGroupID, 21)->SetComment("pole");
    client.EventGetModify(client.EventFind(kCupID))->SetName("Cup 2");
    client.AnnouncementGetNew(kMergeID)->SetText("Provisional");
    client.Synchronize();
    std::vector<WORD> codes;
    for (const Sent& sent : TakeSent())
        codes.push_back(sent.code);
    EXPECT_EQ(codes, (std::vector<WORD>{DataMessage::kEventModify, DataMessage::kCompetitorsModify,
                                        DataMessage::kAnnouncementAdd}));

    // No active run: the passings wait.
    client.SynchronizeSimulation();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(client.GetSimulationCount(), 3);

    ModifyRun(kRunID, kRunFlagRunning);
    client.Synchronize();
    EXPECT_TRUE(TakeSent().empty());
    client.SynchronizeSimulation();
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        CModifyPassing expected;
        expected.SetTransponderNr(11 + i);
        EXPECT_EQ(
            sent[i],
            (Sent{RMCommMessage::kSimulationPassing,
                  Concat({Le32(kRunID), Written([&](CKXBuffer& b) { expected.PassingToMessage(b); })})}));
    }
    EXPECT_EQ(client.GetSimulationCount(), 0);
}

TEST_F(RMCommTest, BackupsGoToTheResultManager) {
    Connect();
    client.BackupCreate("first");
    client.BackupRestore("first");
    EXPECT_EQ(TakeSent(), (std::vector<Sent>{{DataMessage::kBackup, Text("first")},
                                             {DataMessage::kRestore, Text("first")}}));
}

// ---- class pictures ------------------------------------------------------------------------------

// Pictures of names without a class entry: Python's zlib.crc32(name) % 8.
TEST(RMClassInfoTest, NamesWithoutAClassEntryTakeTheirCrc32Modulo8) {
    struct Case {
        const char* name;
        int picture;
    };
    const Case cases[] = {{"", 0},          {"Junior", 1}, {"junior", 7}, {"Senior", 0},
                          {"Rotax Max", 5}, {"KZ2", 5},    {"Open", 2},   {"Mini 60", 1}};
    CRMClassInfo info;
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(info.GetClassImage(c.name), c.picture);
        }
}

TEST_F(RMCommTest, ClassEntriesOfTheCompetitorDatabaseGiveTheirPictures) {
    // Entries 3 and 4 name the same class: the higher id decides at initialisation.
    Connect({.database = {{1, "JuniorClassCompetitorD", "ClassCompetitor", "Junior", 3},
                          {2, "x", "ClassCompetitor", "Zero", 0},
                          {3, "y", "ClassCompetitor", "Twice", 5},
                          {4, "z", "ClassCompetitor", "Twice", 7},
                          {5, "w", "classcompetitor", "Case", 4},
                          {6, "v", "ClassCompetitorX", "Longer", 4},
                          {7, "u", "ClassCompetitor", "Wrap", 257}},
             .group = {{21, "G", "ClassCompetitor", "Group", 6}}});
    struct Case {
        const char* name;
        int picture;
    };
    // Zero, Case, Longer and Group are no class entries of the database: zlib.crc32(name) % 8.
    const Case cases[] = {{"Junior", 2}, {"Zero", 4}, {"Twice", 6}, {"Case", 2},
                          {"Longer", 7}, {"Wrap", 0}, {"Group", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client.CompetitorGetClassImage(c.name), c.picture);
    }

    // Later entries replace pictures; a removed entry leaves its picture.
    FromServer(DataMessage::kCompetitorsModify,
               Concat({Le32(kDatabaseID),
                       CompetitorList({{1, "JuniorClassCompetitorD", "ClassCompetitor", "Junior", 1}})}));
    EXPECT_EQ(client.CompetitorGetClassImage("Junior"), 0);
    FromServer(DataMessage::kCompetitorsAdd,
               Concat({Le32(kDatabaseID), CompetitorList({{9, "s", "ClassCompetitor", "Open", 4},
                                                          {10, "r", "ClassCompetitor", "Open", 3}})}));
    EXPECT_EQ(client.CompetitorGetClassImage("Open"), 2);
    FromServer(DataMessage::kCompetitorsRemove, Concat({Le32(kDatabaseID), Le32(1), Le32(9)}));
    EXPECT_EQ(client.CompetitorGetClassImage("Open"), 2);

    // A new competitor database adds to the pictures without emptying them.
    FromServer(DataMessage::kGetAll, DataSet({.database = {{1, "a", "ClassCompetitor", "Senior", 5}}}));
    EXPECT_EQ(client.CompetitorGetClassImage("Senior"), 4);
    EXPECT_EQ(client.CompetitorGetClassImage("Open"), 2);
    EXPECT_EQ(client.CompetitorGetClassImage("Junior"), 0);

    // So does a whole event list, and the new database's later changes still count.
    FromServer(DataMessage::kEventsAll, Concat({Le32(1), datatest::Event(kDatabaseID, QRV_NO_ID, "Database"),
                                                CompetitorList({{1, "a", "ClassCompetitor", "Senior", 6}})}));
    EXPECT_EQ(client.CompetitorGetClassImage("Senior"), 5);
    FromServer(DataMessage::kCompetitorsModify,
               Concat({Le32(kDatabaseID), CompetitorList({{1, "a", "ClassCompetitor", "Senior", 7}})}));
    EXPECT_EQ(client.CompetitorGetClassImage("Senior"), 6);
}

}  // namespace rmcomm_test

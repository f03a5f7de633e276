// The data root in a running kernel: a scripted server module (own thread) answers the connect
// and get-all requests with bytes written from the wire tables and then sends broadcasts on
// demand; the owner module runs on the user-interface thread, which is the test thread while it
// pumps, so the test reads the mirror and the journal without locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "datamodel/tests/DataTestSupport.h"
#include "kernel/tests/KernelTestSupport.h"

namespace data_kernel_test {

using namespace datatest;
using namespace kerneltest;

// The server is registered under this type, the data root connects to it, and the owner module
// passes on only messages that come from it.
constexpr WORD kServerType = 5;
constexpr WORD kOwnerType = 0x40;
// Sent by the test to the server: send every queued broadcast to the client.
constexpr WORD kSendQueued = 0x7F00;

struct ServerMessage {
    WORD code;
    Bytes body;
};

// What the server sends and what it received; shared between its thread and the test.
struct Script {
    // The server holds this for the whole of each ProcessMessage, so the test must not keep it
    // locked while it waits for the server to act; WaitForCode hands it to the wait for that
    // reason.
    std::mutex mutex;
    std::condition_variable changed;
    Bytes getAll;                          // guarded by mutex
    std::deque<ServerMessage> broadcasts;  // guarded by mutex
    std::vector<ServerMessage> received;   // guarded by mutex
    WORD clientType = 0;                   // guarded by mutex
    DWORD clientProcess = 0;               // guarded by mutex
    DWORD clientComputer = 0;              // guarded by mutex

    // A code that has already arrived satisfies the wait, because received is never emptied; this
    // includes one from an earlier phase of the test. The predicate runs with the mutex held, as
    // Find needs.
    bool WaitForCode(WORD code) {
        std::unique_lock<std::mutex> lock(mutex);
        return WaitUntil(changed, lock, [&] { return Find(code) != nullptr; });
    }
    // The caller must hold the mutex. The result is the first match and points into received, so
    // it may dangle as soon as the lock is gone and the server records another message.
    const ServerMessage* Find(WORD code) const {
        for (const ServerMessage& m : received)
            if (m.code == code)
                return &m;
        return nullptr;
    }
};

// CreateServer takes no arguments, so the server reaches the fixture's script through this global.
// It is read without a null check and must stay set for as long as the server can handle messages.
Script* g_script = nullptr;

// Keeps no state of its own: the bytes to send and the client's address live in the Script, so a
// new instance after a stop and start serves the same data set.
class ScriptedServer : public CBaseModule {
public:
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        std::lock_guard<std::mutex> lock(g_script->mutex);
        // Handled before the recording below, so the test's own trigger does not show up in
        // received.
        if (message.GetCode() == kSendQueued) {
            for (const ServerMessage& queued : g_script->broadcasts) {
                // A broadcast answers no request, so it is addressed by hand to the client noted
                // at its connect. The queue order is kept, which the journal comparison relies on.
                auto out = std::make_unique<CMessage>(queued.code, g_script->clientType,
                                                      g_script->clientProcess, g_script->clientComputer);
                if (!queued.body.empty())
                    out->WriteBytes(queued.body.data(), static_cast<DWORD>(queued.body.size()));
                Send(std::move(out));
            }
            g_script->broadcasts.clear();
            return nullptr;
        }
        // Recorded before any reply goes out, so once the client has reacted to a reply, its
        // request is already in received. A waiter woken here continues only after the lock is
        // released at the return.
        g_script->received.push_back({message.GetCode(), WrittenBytes(message)});
        g_script->changed.notify_all();
        if (message.GetCode() == DataMessage::kConnect) {
            g_script->clientType = message.GetSourceType();
            g_script->clientProcess = message.GetSourceProcess();
            g_script->clientComputer = message.GetSourceComputer();
            auto reply = std::make_unique<CMessage>(DataMessage::kConnect, message);
            *reply << 1;
            return reply;
        }
        if (message.GetCode() == DataMessage::kGetAll) {
            auto reply = std::make_unique<CMessage>(DataMessage::kGetAll, message);
            // Each get-all gets the same bytes. Broadcasts do not alter them, so a client that
            // connects again receives the initial set.
            reply->WriteBytes(g_script->getAll.data(), static_cast<DWORD>(g_script->getAll.size()));
            return reply;
        }
        // Edits from the client end here: they are recorded for the test and nothing is sent back
        // for them.
        return nullptr;
    }
};

// The minimal owner: a module that hands module notifications and its server's messages to
// the dispatcher of the logging kinds.
class OwnerModule : public CBaseModule {
public:
    // Members are built in declaration order, so the journal exists before the callback, the owner
    // and the observers that take its address.
    OwnerModule() : callback(&journal), owner(this, &callback, &journal), observers(&journal) {
        s_owner = this;
    }
    ~OwnerModule() override { s_owner = nullptr; }

    void OnInitialize() override {
        data().OnInitialize(kServerType, 1);
        observers.AttachAll(&data());
    }
    // When the server is reported as running, the data root reacts by sending its connect request;
    // the test itself never asks for the connection.
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        data().OnModifyModule(moduleType, processId, computerAddress, running);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        if (message.GetSourceType() == kServerType)
            owner.ProcessMessage(message);
        return nullptr;
    }
    CData& data() { return *owner.GetData(); }
    // Compares whole entries, over everything logged since the journal was last cleared.
    size_t Count(const std::string& entry) const { return std::count(journal.begin(), journal.end(), entry); }

    // The kernel creates the module through CreateOwner, so this is the test's way to reach it. It
    // is null before the module is constructed and after it is destroyed.
    static OwnerModule* s_owner;
    Journal journal;
    LogCallback callback;
    LogOwner owner;
    LogObservers observers;
};
OwnerModule* OwnerModule::s_owner = nullptr;

CBaseModule* CreateServer() {
    return new ScriptedServer;
}
CBaseModule* CreateOwner() {
    return new OwnerModule;
}

class DataKernelTest : public KernelEnvironment {
protected:
    // The script has to be in place before a test starts the modules.
    void SetUp() override {
        KernelEnvironment::SetUp();
        g_script = &m_script;
        m_script.getAll = CompleteDataSet();
    }
    // The base goes first: a server still handling a message while the kernel is taken down would
    // dereference a null g_script.
    void TearDown() override {
        KernelEnvironment::TearDown();
        g_script = nullptr;
    }
    // Stores the message and no more; it leaves when the server handles kSendQueued.
    void Queue(WORD code, const Bytes& body) {
        std::lock_guard<std::mutex> lock(m_script.mutex);
        m_script.broadcasts.push_back({code, body});
    }
    // Pumps the test thread until the entry is in the journal count times. While the owner module
    // does not exist yet, the wait simply goes on. An entry left over from an earlier phase would
    // end the wait too early, so clear the journal between phases.
    bool PumpUntilLogged(const std::string& entry, size_t count = 1) {
        return m_callback.PumpUntil(
            [&] { return OwnerModule::s_owner != nullptr && OwnerModule::s_owner->Count(entry) >= count; });
    }

    Script m_script;
};

TEST_F(DataKernelTest, MirrorFollowsAScriptedServer) {
    MakeKernel(kProgramTypeConsole);
    m_kernel->RegisterModule(MakeModuleInformation(0, kServerType, "Scripted server", kKernelVersion,
                                                   0x03000233, 0, &CreateServer));
    m_kernel->RegisterModule(
        MakeModuleInformation(0, kOwnerType, "Owner", kKernelVersion, 0x03000233, 1, &CreateOwner));
    m_kernel->StartAllModules();

    // Connect, accept, complete data set.
    ASSERT_TRUE(PumpUntilLogged("OnAllData"));
    OwnerModule& owner = *OwnerModule::s_owner;
    const std::string none = Hex(QRV_NO_ID);
    // All three events appear with the id none: the hook runs before the event has its id, so it
    // cannot tell them apart.
    EXPECT_EQ(owner.journal,
              (Journal{"OnConnect", "OnInitializeTrack 0", "OnInitializeTrack 1", "OnAllTracks",
                       "OnInitializeEvent " + none, "OnInitializeEvent " + none, "OnInitializeEvent " + none,
                       "OnAllEvents", "OnInitializeRun", "OnAllRuns", "OnInitializeMerge", "OnAllMerges",
                       "championships 0", "OnAllData"}));
    {
        // The server thread may still append to received, so even these reads need the lock.
        std::lock_guard<std::mutex> lock(m_script.mutex);
        ASSERT_GE(m_script.received.size(), 2u);
        EXPECT_EQ(m_script.received[0].code, DataMessage::kConnect);
        EXPECT_EQ(m_script.received[0].body, Le32(1));  // full subscription
        EXPECT_EQ(m_script.received[1].code, DataMessage::kGetAll);
        EXPECT_TRUE(m_script.received[1].body.empty());
        EXPECT_EQ(m_script.clientType, kOwnerType);
    }
    CData& data = owner.data();
    EXPECT_EQ(data.GetTracks().GetCount(), 2);
    EXPECT_EQ(data.GetEvents().GetCount(), 3);
    EXPECT_EQ(data.GetTxTranslations().GetCount(), 2);

    // Broadcasts, each applied in the order hook, then subject.
    LogRecords records(&owner.journal);
    // These two observers hang on single live objects, not on the root, and hear what changes
    // inside track 1 and the group. The journal is cleared after they are attached, so the
    // comparison below starts at the first broadcast.
    records.Attach(data.GetTracks().Find(1));
    LogCompetitors competitors(&owner.journal, data.GetEvents().Find(kGroupID));
    competitors.Attach(data.GetEvents().Find(kGroupID));
    owner.journal.clear();
    // The owning track's id leads the body. Record 9 has a time 1000000 below kMinute and is
    // expected at the front of the track's records afterwards.
    Queue(DataMessage::kTrackRecordAdd, Concat({Le32(1), TrackRecord(9, kMinute - 1000000)}));
    // A modify that sets the deleted bit is logged with the modify hooks, but the observers hear
    // of it as a removal: "tracks 3 1".
    Queue(DataMessage::kTrackModify, Track(1, "Speedway", kTrackFlagDeleted));
    Queue(DataMessage::kEventAdd, Event(0x80000003, kCupID, "Juniors"));
    Queue(DataMessage::kCompetitorsAdd, Concat({Le32(kGroupID), Competitors({Competitor(22, "H")})}));
    Queue(DataMessage::kTxTranslationAdd, TxTranslation(3000, "5"));
    Queue(DataMessage::kTxTranslationRemove, Le32(1000));
    Queue(DataMessage::kFieldRemove, Concat({Le32(3), Le32(0)}));
    Queue(DataMessage::kChampionshipRemove, Le32(1));
    Queue(DataMessage::kEventModify, Event(kCupID, QRV_NO_ID, "Cup", kEventFlagDeleted));
    // The flags 0x0032 make this run the active one, which is logged between the begin and end
    // hooks of the modify.
    Queue(DataMessage::kRunModify, RunRecord(kRunID, kGroupID, "Race", 0x0032));
    Queue(DataMessage::kMergeRowsRemove, Concat({Le32(kMergeID), Le32(1), Le32(41)}));
    // Queued last, so its journal entry tells that the broadcasts before it have been applied.
    Queue(DataMessage::kBackup, {});
    Push(kSendQueued, kServerType, OwnProcess(), kLocalAddress, 0);
    ASSERT_TRUE(PumpUntilLogged("OnBackupCreated"));
    // The first number after an observer's subject is the kind: 1 for add, 2 for modify, 3 for
    // remove. Ids are in hex, so translation 3000 shows as BB8 and 1000 as 3E8.
    EXPECT_EQ(owner.journal, (Journal{"hook add record 1/9",
                                      "records 1 9",
                                      "hook begin modify track 1",
                                      "hook end modify track 1",
                                      "tracks 3 1",
                                      "OnInitializeEvent " + none,
                                      "hook add event 80000003",
                                      "events 1 80000003",
                                      "hook add competitors 80000002",
                                      "competitors 1 80000002: 22",
                                      "translations 1 BB8",
                                      "translations 3 3E8",
                                      "OnRemoveField 3 Club",
                                      "championships 3 1",
                                      "hook begin modify event 80000001",
                                      "hook end modify event 80000001",
                                      "events 3 80000001",
                                      "hook begin modify run 40000000",
                                      "hook active run changed 40000000",
                                      "hook end modify run 40000000",
                                      "runs 2 40000000",
                                      "hook remove rows 20000000",
                                      "OnBackupCreated"}));
    EXPECT_EQ(data.GetTracks().Find(1)->GetTrackRecords().GetItems().front()->GetID(), 9u);
    EXPECT_TRUE(data.GetTracks().Find(1)->IsDeleted());  // removed, but still mirrored
    EXPECT_EQ(data.GetActiveRun(), data.GetRuns().Find(kRunID));
    EXPECT_EQ(data.GetMerges().Find(kMergeID)->GetMergeRowCount(), 0);

    // Edits leave through the owner module and reach the server.
    CTrack* speedway = data.GetTracks().Find(1);
    speedway->TrackRecordDelete(speedway->TrackRecordFind(5));
    data.GetEvents().Find(kGroupID)->CompetitorGetNew();
    // The name is set on a copy, which the pass below sends. The copy still carries 0x0032 from
    // the broadcast, as the expected body shows.
    data.RunGetModify(data.GetRuns().Find(kRunID))->SetName("Final");
    data.Synchronize();
    // These waits block the test thread without pumping. That works because the server receives on
    // its own thread.
    ASSERT_TRUE(m_script.WaitForCode(DataMessage::kRunModify));
    ASSERT_TRUE(m_script.WaitForCode(DataMessage::kCompetitorsAdd));
    ASSERT_TRUE(m_script.WaitForCode(DataMessage::kTrackRecordRemove));
    {
        // Held for the whole block, since Find returns pointers into received.
        std::lock_guard<std::mutex> lock(m_script.mutex);
        EXPECT_EQ(m_script.Find(DataMessage::kTrackRecordRemove)->body, Concat({Le32(1), Le32(5)}));
        EXPECT_EQ(m_script.Find(DataMessage::kRunModify)->body, RunRecord(kRunID, kGroupID, "Final", 0x0032));
        Bytes body = m_script.Find(DataMessage::kCompetitorsAdd)->body;
        ASSERT_GE(body.size(), 8u);
        // Just the group's id and the count of 1 are compared; what follows is the new competitor
        // itself.
        EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), Concat({Le32(kGroupID), Le32(1)}));
    }

    // The server stops: the mirror empties; it starts again: the mirror is rebuilt.
    m_kernel->StartStopModule(kServerType, 0);
    ASSERT_TRUE(PumpUntilLogged("OnDisconnect"));
    EXPECT_EQ(data.GetTracks().GetCount(), 0);
    EXPECT_EQ(data.GetEvents().GetCount(), 0);
    EXPECT_EQ(data.GetRuns().GetCount(), 0);
    EXPECT_EQ(data.GetActiveRun(), nullptr);
    EXPECT_EQ(owner.GetConnectedComputer(), kNoModuleComputer);
    owner.journal.clear();
    // Nothing but the restart is needed here: the root connects and asks for the complete data set
    // again by itself.
    m_kernel->StartStopModule(kServerType, 1);
    ASSERT_TRUE(PumpUntilLogged("OnAllData"));
    EXPECT_EQ(data.GetTracks().GetCount(), 2);
    EXPECT_EQ(owner.GetConnectedComputer(), kLocalAddress);

    EXPECT_TRUE(m_callback.Errors().empty());
    Shutdown();
}

}  // namespace data_kernel_test

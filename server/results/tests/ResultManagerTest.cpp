// The result-manager module driven message by message, with a recording container in place of
// the kernel: its clients, the get-all forms, forwarding, relays and the data manager's loss.
#include "server/results/ResultManager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/Package.h"
#include "datamodel/BaseField.h"
#include "kernel/KernelMessageId.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"
#include "server/clientlist/ClientList.h"
#include "server/results/RMMessage.h"
#include "server/results/TheMatrix.h"
#include "server/results/tests/RMTestSupport.h"

namespace result_manager_test {

using namespace rmtest;
using namespace datatest;

// The four client types are consecutive because TakeSentToClients picks messages by the range
// kConsole to kLate. A new client type has to fall inside that range, or its messages are silently
// left out. The expected journal texts show the type in decimal: 0x30 reads as 48 and 0x31 as 49.
constexpr WORD kConsole = 0x30;   // a full client
constexpr WORD kFeed = 0x31;      // a light client
constexpr WORD kStranger = 0x32;  // never connects
constexpr WORD kLate = 0x33;      // a full client that connects when the mirror is complete
// All clients share one process and one computer, so the module type alone tells them apart in
// these tests.
constexpr DWORD kClientProcess = 0x5555;
constexpr DWORD kClientComputer = 0x0200007F;

// A message the module handed to its container.
struct Out {
    WORD code;
    WORD destinationType;
    DWORD destinationProcess;
    DWORD destinationComputer;
    Bytes body;
    // Equality takes in the address and the body bytes as well as the code, so a right message
    // sent to the wrong process fails the comparison.
    bool operator==(const Out& other) const = default;
};

// Found by googletest through its name when a comparison fails. It prints the body's size and not
// its bytes, so two messages that differ just in content print the same text.
void PrintTo(const Out& out, std::ostream* stream) {
    *stream << "{" << out.code << " to " << out.destinationType << "/" << out.destinationProcess << ", "
            << out.body.size() << " bytes}";
}

Out ToClient(WORD client, WORD code, const Bytes& body = {}) {
    return {code, client, kClientProcess, kClientComputer, body};
}
// The computer is 0 because the tests start the data manager with computer 0 in OnModifyModule.
Out ToDataManager(WORD code, const Bytes& body = {}) {
    return {code, kDataManager, kDataManagerProcess, 0, body};
}

// The complete data set as a data root writes it: every list in ascending order. `full` false
// gives the light form, with empty lists for competitors, ranges, announcements, merge rows,
// translations and championships.
Bytes DataSet(bool full) {
    // A list is written as its count followed by its entries, so an empty list is a bare zero. The
    // same four bytes serve as the light form's replacement for a list and as the lists that track
    // 0 really lacks.
    const Bytes none = Le32(0);
    // Wraps a list that light clients don't get. The count stays in place as zero, because a
    // reader takes the lists by position and would lose its place if one were left out altogether.
    auto when = [&](const Bytes& bytes) { return full ? bytes : none; };
    // The order here is the order in the message: four field lists, of which the last holds two
    // competitor fields, then tracks, events, runs, merges, translations and championships. Each
    // count must match the entries written after it, so adding a track record, for example, means
    // raising the Le32(2) before the records.
    return Concat({
        Le32(0),
        Le32(0),
        Le32(0),
        Le32(2),
        Field("Club", "lgHeader_Club"),
        Field("Email", "lgHeader_Email"),
        Le32(2),
        Track(0, "Def@ult Track Properties"),
        none,
        none,
        none,
        Track(1, "Speedway"),
        Le32(3),
        Timeline(0, 1),
        Timeline(1, 2),
        Timeline(2, 3),
        Le32(2),
        Section(0, 0, 1, 1),
        Section(1, 1, 9, 0),
        Le32(2),
        TrackRecord(5, kMinute),
        TrackRecord(7, QRVTIME_NONE),
        Le32(3),
        Event(kDatabaseID, QRV_NO_ID, "Database"),
        when(Competitors({Competitor(11, "DB")})),
        Event(kCupID, QRV_NO_ID, "Cup"),
        when(Competitors({})),
        Event(kGroupID, kCupID, "Group"),
        when(Competitors({Competitor(21, "G")})),
        Le32(1),
        RunRecord(kRunID, kGroupID, "Race"),
        when(Concat({Le32(1), Range(1, 9)})),
        when(Competitors({Competitor(31, "R")})),
        when(Concat({Le32(1), Announcement(1, "Penalty")})),
        Le32(1),
        Merge(kMergeID, kCupID, "Final"),
        when(Concat({Le32(1), MergeRow(41, 1)})),
        when(Concat({Le32(1), Announcement(2, "Note")})),
        when(Concat({Le32(2), TxTranslation(1000, "12"), TxTranslation(2000, "7")})),
        when(Concat({Le32(1), Championship(1, "<Championship/>")})),
    });
}

// The real module with one part exchanged: the factory given to the base class makes a
// JournalDataComm, which is how the tests see what the module passes on to runs and merges.
class TestResultManager : public CResultManager {
public:
    // The lambda keeps the bare journal pointer, so the journal has to outlive the module.
    explicit TestResultManager(Journal* journal)
        : CResultManager([journal](CRMServices& services, CDataCallback* callback) {
              return std::make_unique<JournalDataComm>(services, callback, journal);
          }) {}
};

// Counts the notifications of the timer subject it is attached to, whichever subject that is.
class TimerCount : public CTimerObserver {
public:
    void OnNotify(CTimerSubject*) override { ++ticks; }
    int ticks = 0;
};

class ResultManagerTest : public ::testing::Test {
protected:
    // The order matters. The program folder is set first so that Config/Matrix.data ends up in the
    // temporary folder, and the package and container are in place before OnInitialize runs.
    // Reporting the data manager as started (last argument 1) makes the module ask for a
    // connection. Taking that request here both checks it and leaves the container empty for the
    // test.
    void SetUp() override {
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_module = std::make_unique<TestResultManager>(&m_journal);
        m_module->SetContainer(&m_container, nullptr, 0, 0);
        m_module->OnInitialize();
        m_module->OnModifyModule(kDataManager, kDataManagerProcess, 0, 1);
        ASSERT_EQ(TakeSentTo(kDataManager),
                  (std::vector<Out>{ToDataManager(DataMessage::kConnect, Le32(1))}));
    }
    // The module goes first, while the program package, the container and the journal it was given
    // still exist.
    void TearDown() override {
        m_module.reset();
        CPackage::SetProgramPackage(nullptr);
    }

    CResultManager& Module() { return *m_module; }
    CData& Data() { return *m_module->GetData(); }

    // What the module sent to modules of that type since the last call (every other message of
    // the container, such as the kernel's, is dropped).
    std::vector<Out> TakeSentTo(WORD type) {
        std::vector<Out> taken;
        for (const auto& message : m_container.sent)
            if (message->GetDestinationType() == type)
                taken.push_back({message->GetCode(), message->GetDestinationType(),
                                 message->GetDestinationProcess(), message->GetDestinationComputer(),
                                 BodyOf(*message)});
        // Clearing also drops what was sent to other receivers, so a batch of messages can be
        // examined by TakeSentTo or by TakeSentToClients, but not by one after the other.
        m_container.sent.clear();
        return taken;
    }
    // Everything sent to the clients since the last call, in order.
    std::vector<Out> TakeSentToClients() {
        // Keeps the order of sending across client types, which lets a test check that full
        // clients are told before light ones.
        std::vector<Out> taken;
        for (const auto& message : m_container.sent)
            if (message->GetDestinationType() >= kConsole && message->GetDestinationType() <= kLate)
                taken.push_back({message->GetCode(), message->GetDestinationType(),
                                 message->GetDestinationProcess(), message->GetDestinationComputer(),
                                 BodyOf(*message)});
        m_container.sent.clear();
        return taken;
    }

    // Returns the module's direct answer, or null when it gives none. Such an answer comes back as
    // the return value and doesn't pass through the container, so TakeSentToClients shows just
    // what the module sent on its own account.
    std::unique_ptr<CMessage> FromClient(WORD client, WORD code, const Bytes& body = {}) {
        return Module().ProcessMessage(*MessageFrom(code, body, client, kClientProcess, kClientComputer));
    }
    void FromDataManager(WORD code, const Bytes& body = {}) {
        // The data manager gets no direct answer; what its message caused is read from the
        // container or the journal. The call needs its rmtest qualifier because this method's own
        // name hides the function of the namespace.
        EXPECT_EQ(Module().ProcessMessage(*rmtest::FromDataManager(code, body)), nullptr);
    }
    // The data manager accepts the mirror and sends the complete data set.
    void CompleteMirror() {
        // Three steps: the data manager confirms the connection, the module asks for everything,
        // and the data set arrives. The check in the middle empties the container before the data
        // arrives, so any connect replies to waiting clients are still there for the test to take
        // afterwards.
        FromDataManager(DataMessage::kConnect);
        EXPECT_EQ(TakeSentTo(kDataManager), (std::vector<Out>{ToDataManager(DataMessage::kGetAll)}));
        FromDataManager(DataMessage::kGetAll, CompleteDataSet());
    }
    // Connects and returns the reply's code, or -1 for none.
    int Connect(WORD client, DWORD parameter) {
        std::unique_ptr<CMessage> reply = FromClient(client, DataMessage::kConnect, Le32(parameter));
        // Message codes are unsigned, so -1 can't be mistaken for one.
        return reply ? reply->GetCode() : -1;
    }
    // Needs a complete mirror: before that, a connect gets no direct answer and these checks would
    // fail. Parameter 1 registers a full client, 0 a light one.
    void ConnectBoth() {
        ASSERT_EQ(Connect(kConsole, 1), DataMessage::kConnect);
        ASSERT_EQ(Connect(kFeed, 0), DataMessage::kConnect);
    }
    Bytes GetAll(WORD client) {
        std::unique_ptr<CMessage> reply = FromClient(client, DataMessage::kGetAll);
        EXPECT_NE(reply, nullptr);
        // The fatal ASSERT macros work only in functions that return void, so a missing reply is
        // recorded above and then handled by returning an empty body.
        if (!reply)
            return {};
        EXPECT_EQ(reply->GetCode(), DataMessage::kGetAll);
        EXPECT_EQ(reply->GetDestinationType(), client);
        return BodyOf(*reply);
    }

    // Members are destroyed in reverse order. With the module last, it goes before the container,
    // package and journal it refers to, even if TearDown has not released it.
    TempFolder m_folder;
    CPackage m_package;
    FakeContainerOperations m_container;
    Journal m_journal;
    std::unique_ptr<TestResultManager> m_module;
};

TEST_F(ResultManagerTest, ClientsConnectBeforeAndAfterTheMirrorIsComplete) {
    // No answer yet, but the client is registered all the same, as the counts below show.
    EXPECT_EQ(Connect(kConsole, 1), -1);
    EXPECT_EQ(Connect(kFeed, 0), -1);
    // A second connect, with either parameter, is ignored and keeps the first class.
    EXPECT_EQ(Connect(kConsole, 0), -1);
    EXPECT_EQ(Connect(kFeed, 1), -1);
    EXPECT_EQ(Module().GetFullClients().GetCount(), 1);
    EXPECT_EQ(Module().GetLightClients().GetCount(), 1);

    FromDataManager(DataMessage::kConnect);
    EXPECT_TRUE(TakeSentToClients().empty());
    // The accepted connection alone doesn't make the mirror complete; the flag turns to 1 when the
    // data set has arrived.
    EXPECT_EQ(Module().GetAllDataFlag(), 0);
    FromDataManager(DataMessage::kGetAll, CompleteDataSet());
    // Full clients first, with the data manager's computer address.
    EXPECT_EQ(TakeSentToClients(), (std::vector<Out>{ToClient(kConsole, DataMessage::kConnect, Le32(0)),
                                                     ToClient(kFeed, DataMessage::kConnect, Le32(0))}));
    EXPECT_EQ(Module().GetAllDataFlag(), 1);

    // Connecting now is answered at once, to the sender.
    std::unique_ptr<CMessage> reply = FromClient(kLate, DataMessage::kConnect, Le32(1));
    // This late client gets its answer as the return value, unlike the two that waited and were
    // sent theirs through the container.
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->GetCode(), DataMessage::kConnect);
    EXPECT_EQ(reply->GetDestinationType(), kLate);
    EXPECT_EQ(reply->GetDestinationProcess(), kClientProcess);
    EXPECT_EQ(BodyOf(*reply), Le32(0));
    // One mirror serves both forms. The request is the same for both clients; the class each chose
    // when it first connected decides which one it gets.
    EXPECT_EQ(GetAll(kConsole), DataSet(true));
    EXPECT_EQ(GetAll(kFeed), DataSet(false));

    // Every run has the module's decision table, and "Config/Matrix.data" holds it.
    auto* run = dynamic_cast<CRMRun*>(Data().GetRuns().Find(kRunID));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetTheMatrix(), &Module().GetTheMatrix());
    EXPECT_EQ(std::filesystem::file_size(m_folder.Path() / "Config" / "Matrix.data"), CTheMatrix::kFileSize);
}

TEST_F(ResultManagerTest, OnlyRegisteredClientsAreServedAndOnlyFullClientsEdit) {
    CompleteMirror();
    ConnectBoth();
    EXPECT_EQ(FromClient(kStranger, DataMessage::kGetAll), nullptr);
    // Loading and connecting may leave entries behind, so journal and container are emptied before
    // the first row is checked.
    m_journal.clear();
    TakeSentTo(kDataManager);

    const Bytes edit = Concat({Le32(kCupID), Le32(1), Text("x")});
    // The module reads the run's id from the front and hands on the rest: of these 8 bytes, 4
    // remain, hence "with 4 bytes" in the journal. A subscription holds the id alone and leaves 0.
    // The journal gives the code in decimal and the run's id in hexadecimal.
    const Bytes lapRow = Concat({Le32(kRunID), Le32(7)});
    // Each row names both possible effects, a message forwarded to the data manager unchanged and
    // an entry in the journal. Where both are empty, the request must be dropped without a trace.
    const struct {
        const char* name;
        WORD client;
        WORD code;
        Bytes body;
        std::vector<Out> forwarded;
        Journal journal;
    } cases[] = {
        {"an event change of a console",
         kConsole,
         DataMessage::kEventModify,
         edit,
         {ToDataManager(DataMessage::kEventModify, edit)},
         {}},
        {"a backup request",
         kConsole,
         DataMessage::kBackup,
         edit,
         {ToDataManager(DataMessage::kBackup, edit)},
         {}},
        {"a code the module does not know", kConsole, 0x8005, edit, {ToDataManager(0x8005, edit)}, {}},
        {"a code above the view codes", kConsole, 0x8023, {}, {ToDataManager(0x8023)}, {}},
        {"an event change of a light client", kFeed, DataMessage::kEventModify, edit, {}, {}},
        {"an event change of a stranger", kStranger, DataMessage::kEventModify, edit, {}, {}},
        {"a passing request", kConsole, DataMessage::kPassingsAll, Le32(kRunID), {}, {}},
        {"a passing stop", kConsole, DataMessage::kPassingsStop, Le32(kRunID), {}, {}},
        {"a lap-row subscription of a light client",
         kFeed,
         RMMessage::kLapViewAttach,
         Le32(kRunID),
         {},
         {"lap rows 32768 with 0 bytes 40000000"}},
        {"a light client leaves the lap rows",
         kFeed,
         RMMessage::kLapViewDetach,
         Le32(kRunID),
         {},
         {"lap rows 32771 with 0 bytes 40000000"}},
        {"a new lap row of a console",
         kConsole,
         RMMessage::kLapRowAdd,
         lapRow,
         {},
         {"lap rows 32769 with 4 bytes 40000000"}},
        {"a new lap row of a light client", kFeed, RMMessage::kLapRowAdd, lapRow, {}, {}},
        {"lap-row corrections of a light client", kFeed, RMMessage::kLapRowsModify, lapRow, {}, {}},
        {"a simulated passing of a light client", kFeed, RMMessage::kSimulationPassing, lapRow, {}, {}},
        {"a simulated passing of a console",
         kConsole,
         RMMessage::kSimulationPassing,
         lapRow,
         {},
         {"lap rows 32772 with 4 bytes 40000000"}},
        {"a lap-row subscription of a stranger", kStranger, RMMessage::kLapViewAttach, Le32(kRunID), {}, {}},
        {"a lap row of a run the mirror lacks", kConsole, RMMessage::kLapRowAdd, Le32(0x40000077), {}, {}},
        {"a view request of a stranger", kStranger, RMMessage::kViewList, {}, {}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FromClient(row.client, row.code, row.body), nullptr);
        EXPECT_EQ(TakeSentTo(kDataManager), row.forwarded);
        // Taking the journal with an exchange empties it too, so a row can't pass or fail because
        // of the one before.
        EXPECT_EQ(std::exchange(m_journal, {}), row.journal);
    }
    EXPECT_TRUE(TakeSentToClients().empty());
}

TEST_F(ResultManagerTest, ClientsLeaveWithCodeOneOrWhenTheirModuleStops) {
    CompleteMirror();
    ConnectBoth();
    m_journal.clear();
    // Leaving is the client's own business: the data manager keeps the mirror's subscription.
    EXPECT_EQ(FromClient(kConsole, DataMessage::kDisconnect), nullptr);
    EXPECT_TRUE(TakeSentTo(kDataManager).empty());
    EXPECT_EQ(Module().GetFullClients().GetCount(), 0);
    // A client that leaves by itself is reported to the run just as one whose module stopped, so
    // the run can give up what it kept for that client. The type is decimal (48 is 0x30), the
    // process hexadecimal.
    EXPECT_EQ(m_journal, (Journal{"module 48/5555 stopped 40000000"}));
    // The same edit that a registered console gets forwarded is now dropped, since leaving ended
    // its registration.
    EXPECT_EQ(FromClient(kConsole, DataMessage::kEventModify, Le32(kCupID)), nullptr);
    EXPECT_TRUE(TakeSentTo(kDataManager).empty());
    EXPECT_EQ(Connect(kConsole, 1), DataMessage::kConnect);

    m_journal.clear();
    Module().OnModifyModule(kFeed, kClientProcess, kClientComputer, 0);
    EXPECT_EQ(Module().GetLightClients().GetCount(), 0);
    EXPECT_EQ(Module().GetFullClients().GetCount(), 1);
    EXPECT_EQ(m_journal, (Journal{"module 49/5555 stopped 40000000"}));
    // A module that starts changes nothing.
    m_journal.clear();
    // The console is already registered, so the count staying at 1 shows that a start report
    // neither drops it nor adds it again.
    Module().OnModifyModule(kConsole, kClientProcess, kClientComputer, 1);
    EXPECT_EQ(Module().GetFullClients().GetCount(), 1);
    EXPECT_TRUE(m_journal.empty());
    EXPECT_TRUE(TakeSentToClients().empty());
}

TEST_F(ResultManagerTest, LosingTheDataManager) {
    // Before the mirror was complete: the clients stay and are answered after the next load.
    EXPECT_EQ(Connect(kConsole, 1), -1);
    EXPECT_EQ(Connect(kFeed, 0), -1);
    FromDataManager(DataMessage::kConnect);
    Module().OnModifyModule(kDataManager, kDataManagerProcess, 0, 0);
    EXPECT_TRUE(TakeSentToClients().empty());
    EXPECT_EQ(Module().GetFullClients().GetCount(), 1);
    // A restarted data manager is asked for a connection again, with the same request as in SetUp.
    Module().OnModifyModule(kDataManager, kDataManagerProcess, 0, 1);
    EXPECT_EQ(TakeSentTo(kDataManager), (std::vector<Out>{ToDataManager(DataMessage::kConnect, Le32(1))}));
    CompleteMirror();
    EXPECT_EQ(TakeSentToClients(), (std::vector<Out>{ToClient(kConsole, DataMessage::kConnect, Le32(0)),
                                                     ToClient(kFeed, DataMessage::kConnect, Le32(0))}));

    // While complete: every client is told and dropped, and the mirror empties.
    Module().OnModifyModule(kDataManager, kDataManagerProcess, 0, 0);
    EXPECT_EQ(TakeSentToClients(), (std::vector<Out>{ToClient(kConsole, DataMessage::kDisconnect),
                                                     ToClient(kFeed, DataMessage::kDisconnect)}));
    EXPECT_EQ(Module().GetFullClients().GetCount() + Module().GetLightClients().GetCount(), 0);
    EXPECT_EQ(Module().GetAllDataFlag(), 0);
    EXPECT_EQ(Data().GetRuns().GetCount(), 0);
    // The mirror is empty again, so a new connect has to wait for the next data set, just as at
    // the start.
    EXPECT_EQ(Connect(kConsole, 1), -1);
}

TEST_F(ResultManagerTest, ACustomFieldChangeDisconnectsEveryClientAndKeepsServing) {
    CompleteMirror();
    ConnectBoth();
    FromDataManager(DataMessage::kFieldAdd,
                    Concat({Le32(kFieldListCompetitors), Field("Licence", "lgHeader_L")}));
    EXPECT_EQ(TakeSentToClients(), (std::vector<Out>{ToClient(kConsole, DataMessage::kDisconnect),
                                                     ToClient(kFeed, DataMessage::kDisconnect)}));
    // The mirror stays complete, which is why the reconnect below is answered at once and not with
    // -1.
    EXPECT_EQ(Module().GetAllDataFlag(), 1);
    EXPECT_EQ(Connect(kConsole, 1), DataMessage::kConnect);
    // Two competitor fields came with the data set, and the added one makes three.
    EXPECT_EQ(Data().FieldGetCount(kFieldListCompetitors), 3);
}

TEST_F(ResultManagerTest, TranslationsChampionshipsAndBackupsReachTheFullClientsOnly) {
    CompleteMirror();
    ConnectBoth();
    // The rows work on one mirror in sequence, so their order counts: translation 1000 and
    // championship 1 are modified before they are removed.
    const struct {
        const char* name;
        WORD code;
        Bytes body;
        Bytes relayed;
    } cases[] = {
        {"translation added", 128, TxTranslation(3000, "9"), TxTranslation(3000, "9")},
        {"translation modified", 129, TxTranslation(1000, "13"), TxTranslation(1000, "13")},
        {"translation removed", 130, Le32(1000), Le32(1000)},
        {"championship added", 257, Championship(2, "<C/>"), Championship(2, "<C/>")},
        {"championship modified", 258, Championship(1, "<D/>"), Championship(1, "<D/>")},
        {"championship removed", 259, Le32(1), Le32(1)},
        {"backup made", DataMessage::kBackup, {}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        FromDataManager(row.code, row.body);
        // The expected list has a single entry, so a copy sent to the light client would fail the
        // row too.
        EXPECT_EQ(TakeSentToClients(), (std::vector<Out>{ToClient(kConsole, row.code, row.relayed)}));
    }
    // What clients hold nothing of is not told.
    FromDataManager(130, Le32(4711));
    EXPECT_TRUE(TakeSentToClients().empty());
}

TEST_F(ResultManagerTest, TheTimerDrivesEveryRunThatIsNotDeletedThenTheTimerSubject) {
    CompleteMirror();
    // This run is the deleted one. Its id lies between those of the two others, so the expected
    // journal shows it being passed over while the run after it is still reached.
    FromDataManager(DataMessage::kRunAdd, RunRecord(0x40000001, kGroupID, "Withdrawn", 0x0031));
    FromDataManager(DataMessage::kRunAdd, RunRecord(0x40000002, kGroupID, "Second"));
    TimerCount timer;
    timer.Attach(&Data());
    m_journal.clear();
    Module().OnTimer();
    EXPECT_EQ(m_journal, (Journal{"timer 40000000", "timer 40000002"}));
    // One tick for one timer call, although two runs were driven: the subject is notified once and
    // not per run.
    EXPECT_EQ(timer.ticks, 1);
}

TEST_F(ResultManagerTest, TheContinueMessageComesOnlyFromTheModulesOwnQueue) {
    CompleteMirror();
    m_journal.clear();
    // As with the lap rows, the id in front selects the target and is taken off, which leaves 4 of
    // the 8 bytes for the merge.
    const Bytes body = Concat({Le32(kMergeID), Le32(77)});
    // Sends a message under the module's own type from a chosen process, then returns what it left
    // in the journal and empties it, so each call below is judged by itself.
    auto internal = [&](DWORD process, WORD code, const Bytes& bytes) {
        EXPECT_EQ(Module().ProcessMessage(*MessageFrom(code, bytes, kResultManagerModuleType, process)),
                  nullptr);
        return std::exchange(m_journal, {});
    };
    EXPECT_EQ(internal(m_package.GetProcessId(), RMMessage::kContinueMerge, body),
              (Journal{"continue with 4 bytes 20000000"}));
    // The module type alone isn't enough: the same message from another process is ignored.
    EXPECT_TRUE(internal(m_package.GetProcessId() + 1, RMMessage::kContinueMerge, body).empty());
    // The last two cases come from the right process but name a merge the mirror doesn't hold, or
    // carry a different code; neither reaches a merge.
    EXPECT_TRUE(internal(m_package.GetProcessId(), RMMessage::kContinueMerge, Le32(0x20000077)).empty());
    EXPECT_TRUE(internal(m_package.GetProcessId(), 0x8031, body).empty());
}

}  // namespace result_manager_test

// The datafeed module without a server: its subscribers, settings and commands, and the hold after
// a tie, driven through its messages, with its scoreboard TCP server read by a real socket.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/RMView.h"
#include "client/tests/ClientTestSupport.h"
#include "datamodel/DataCodes.h"
#include "datamodel/DatafeedSettings.h"
#include "datamodel/RunFlags.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/KXBuffer.h"
#include "kernel/Message.h"
#include "platform/Socket.h"
#include "server/clientlist/ClientList.h"
#include "server/datafeed/Datafeed.h"
#include "server/datafeed/OutputStream.h"
#include "server/datafeed/TCPIPServer.h"
#include "server/datafeed/tests/DatafeedTestSupport.h"

namespace datafeed_test {

using namespace datafeedtest;

// Requests go in through Receive, which hands the module a message marked with a sender's type and
// process and gives back its direct reply. What the module sends of its own accord lands in the
// fake container's list, where TakeSent picks it out by process. Scoreboard output takes a third
// path, through the TCP server thread to a connected reader. The tests therefore check replies and
// sent messages at once, but must wait for anything that passes through the server thread.
// Subscribe has to come before SetSettings wherever a change is meant to take effect, as
// kStranger, which never subscribes, shows.
constexpr WORD kConsoleType = 0x31;
constexpr DWORD kFirst = 101;
constexpr DWORD kSecond = 102;
constexpr DWORD kStranger = 103;

// Holds one initialized module per test, with its output enabled and its TCP server running before
// the test body starts.
class DatafeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, so the tests depend on no fixed port number.
        // The file must be written before OnInitialize for the module to start with these values.
        folder.Write("Scoreboard.ini", COutputStream::kSection, {{"KSEnable", "1"}, {"KSTCPIPPort", "0"}});
        feed.SetContainer(&operations, nullptr, 0, 0);
        feed.OnInitialize();
        // GetPort reads 0 until the server runs, so a nonzero value tells that ConnectReader has a
        // port to connect to.
        ASSERT_TRUE(WaitUntil([&] { return feed.GetOutputStream()->GetTCPServer().GetPort() != 0; }));
    }

    // A message of the console module of process `process`; returns the module's reply.
    std::unique_ptr<CMessage> Receive(WORD code, DWORD process,
                                      const std::function<void(CKXBuffer&)>& write = {},
                                      WORD sourceType = kConsoleType) {
        auto message = std::make_unique<CMessage>(code, kDatafeedModuleType, 0, 0);
        if (write)
            write(*message);
        // Rewinds the body after writing, so that the module reads it from its beginning.
        message->Reset();
        // The module tells senders apart by this type and process: the same code can subscribe a
        // console or be ignored, depending on sourceType.
        message->SetSpecial(sourceType, process, 0, 0, 0, 0);
        return feed.ProcessMessage(*message);
    }
    void Subscribe(DWORD process) {
        auto reply = Receive(DF_CONNECT, process);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->GetCode(), DF_CONNECT);
        EXPECT_EQ(reply->GetDataLength(), 0u);
    }
    // Takes the messages the module sent to `process` so far (with `code`, or any datafeed code).
    std::vector<std::unique_ptr<CMessage>> TakeSent(DWORD process, WORD code = 0) {
        // Matching messages are moved out to the caller in the order they were sent, and the
        // others stay for a later call. A second call thus returns only what was sent since, or
        // what an earlier call with a narrower code left behind.
        std::vector<std::unique_ptr<CMessage>> taken;
        auto& sent = operations.sent;
        for (auto it = sent.begin(); it != sent.end();) {
            if ((*it)->GetDestinationProcess() == process && (*it)->GetDestinationType() == kConsoleType &&
                (code == 0 || (*it)->GetCode() == code)) {
                taken.push_back(std::move(*it));
                it = sent.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }
    static CDatafeedSettingsRecord ReadSettings(CMessage& message) {
        CDatafeedSettingsRecord settings;
        message.Reset();
        settings.MessageToRecord(message);
        // A leftover byte would mean that the writing and reading sides disagree about the layout
        // of the record.
        EXPECT_EQ(message.GetBytesLeft(), 0u);
        return settings;
    }
    void SetSettings(DWORD process, const CDatafeedSettingsRecord& settings) {
        // A change gets no direct reply, even when it is ignored. Its result shows only in the
        // DF_SETTINGS_GET messages to subscribers or through CurrentSettings.
        EXPECT_EQ(Receive(DF_SETTINGS_SET, process, [&](CKXBuffer& b) { settings.RecordToMessage(b); }),
                  nullptr);
    }
    CDatafeedSettingsRecord CurrentSettings() {
        // Asked as a process that never subscribes: reading the settings needs no subscription,
        // and the answer is a reply, so it adds nothing to the sent list.
        auto reply = Receive(DF_SETTINGS_GET, kStranger);
        return ReadSettings(*reply);
    }
    std::unique_ptr<platform::TcpConnection> ConnectReader() {
        CTCPIPServer& server = feed.GetOutputStream()->GetTCPServer();
        const int before = server.GetConnectionCount();
        auto reader = std::make_unique<platform::TcpConnection>();
        EXPECT_FALSE(reader->Connect(platform::kIpv4Loopback, static_cast<WORD>(server.GetPort()), 10000));
        // The system can complete a connect before the server thread has accepted it. Records go
        // only to connections already in the server's list, so without this wait a test could send
        // before the reader counts and lose the bytes.
        EXPECT_TRUE(WaitUntil([&] { return server.GetConnectionCount() == before + 1; }));
        return reader;
    }

    // Members are destroyed in reverse order, so the feed goes first, while the container it
    // points to and the program folder still exist. Keep it declared last.
    ProgramFolderScope folder;
    FakeContainerOperations operations;
    CDatafeed feed;
};

TEST_F(DatafeedTest, SubscribersComeOnceAndGoByDisconnectOrVanishing) {
    Subscribe(kFirst);
    Subscribe(kFirst);
    Subscribe(kSecond);
    EXPECT_EQ(feed.GetClientList().GetCount(), 2);

    EXPECT_EQ(Receive(DF_DISCONNECT, kFirst), nullptr);
    // The last argument 0 reports the module as gone; the result manager's arrival in the last
    // test passes 1.
    feed.OnModifyModule(kConsoleType, kSecond, 0, 0);
    EXPECT_EQ(feed.GetClientList().GetCount(), 0);
    // Unsubscribing twice is no error.
    EXPECT_EQ(Receive(DF_DISCONNECT, kFirst), nullptr);

    // A hold is announced to subscribers, so it probes whether a removed process is still told
    // anything.
    feed.HoldOutputStream();
    EXPECT_TRUE(TakeSent(kFirst).empty());
    EXPECT_TRUE(TakeSent(kSecond).empty());
}

TEST_F(DatafeedTest, TheResultManagersMessagesAreNeverDatafeedMessages) {
    EXPECT_EQ(Receive(DF_CONNECT, kFirst, {}, 5), nullptr);
    EXPECT_EQ(Receive(DF_SETTINGS_GET, kFirst, {}, 5), nullptr);
    EXPECT_EQ(feed.GetClientList().GetCount(), 0);
    // Codes the datafeed does not know are ignored.
    EXPECT_EQ(Receive(0x205, kFirst), nullptr);
    EXPECT_EQ(Receive(0x212, kFirst), nullptr);
}

TEST_F(DatafeedTest, SettingsChangesReachEverySubscriberAsApplied) {
    Subscribe(kFirst);
    Subscribe(kSecond);
    const CDatafeedSettingsRecord before = CurrentSettings();
    EXPECT_EQ(before.output.enabled, 1);
    EXPECT_EQ(before.output.numberOfLines, COutputStream::kDefaultNumberOfLines);

    CDatafeedSettingsRecord wanted = before;
    wanted.output.sendSR = 1;
    wanted.output.numberOfLines = 3;
    wanted.output.tcpPort = 51000;  // refused: the previous port stays
    wanted.reservedNine[8] = 9;
    wanted.reservedText[1] = "kept";
    SetSettings(kFirst, wanted);

    // The expected record is the wanted one with only the port put back: one refused field does
    // not hold up the others, and the reserved fields come through unchanged.
    CDatafeedSettingsRecord applied = wanted;
    applied.output.tcpPort = before.output.tcpPort;
    for (DWORD process : {kFirst, kSecond}) {
        SCOPED_TRACE(process);
        auto sent = TakeSent(process);
        // Exactly one message each, and the process that made the change gets it too.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]->GetCode(), DF_SETTINGS_GET);
        EXPECT_EQ(ReadSettings(*sent[0]), applied);
    }
    EXPECT_EQ(CurrentSettings(), applied);
}

TEST_F(DatafeedTest, OnlySubscribersChangeSettingsRefreshOrClear) {
    // Connected before the stranger's commands, so that output they caused would be in this stream
    // ahead of the subscriber's.
    auto reader = ConnectReader();
    const CDatafeedSettingsRecord before = CurrentSettings();
    CDatafeedSettingsRecord off = before;
    off.output.enabled = 0;
    SetSettings(kStranger, off);
    Receive(DF_SCOREBOARD_CLEAR, kStranger);
    Receive(DF_SCOREBOARD_REFRESH, kStranger, [](CKXBuffer& b) { b << DWORD(0xFFFFFFFF); });
    EXPECT_EQ(CurrentSettings(), before);
    EXPECT_TRUE(TakeSent(kStranger, DF_SETTINGS_GET).empty());

    // A subscriber's clear sends $I, and nothing came before it.
    Subscribe(kFirst);
    Receive(DF_SCOREBOARD_CLEAR, kFirst);
    const std::string init = ReceiveBytes(*reader, 27);
    EXPECT_EQ(init.substr(0, 4), "$I,\"") << init;
    EXPECT_EQ(init.substr(init.size() - 2), "\r\n");
}

TEST_F(DatafeedTest, ATieHoldsTheOutputUntilASubscriberReleasesIt) {
    Subscribe(kFirst);
    auto reader = ConnectReader();
    feed.HoldOutputStream();
    feed.TieDetected();

    auto sent = TakeSent(kFirst);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->GetCode(), DF_SETTINGS_GET);
    CDatafeedSettingsRecord held = ReadSettings(*sent[0]);
    EXPECT_EQ(held.output.hold, 1);
    EXPECT_EQ(sent[1]->GetCode(), DF_TIE_DETECTED);
    EXPECT_EQ(sent[1]->GetDataLength(), 0u);

    feed.SendKSString(2, "$G,1,\"7\",3,\"00:01:02.345\"\r\n");
    feed.SendKSString(3, "$B,5,\"Final\"\r\n");
    feed.SendKSString(1, "$F,flag\r\n");

    // Starts from the settings just received, so that the release changes nothing but the hold.
    CDatafeedSettingsRecord release = held;
    release.output.hold = 0;
    SetSettings(kFirst, release);
    // The temporary vector owns the message until the end of the full expression, long enough for
    // ReadSettings to copy the record out. With nothing sent, at(0) throws instead of reading past
    // the end.
    EXPECT_EQ(ReadSettings(*TakeSent(kFirst, DF_SETTINGS_GET).at(0)).output.hold, 0);
    feed.SendKSString(2, "$G,after\r\n");

    // The 19 bytes are 9 for the flag record and 10 for the one after the release. Class 1 passes
    // during a hold, while the held $G and $B records are dropped, not kept for later: otherwise
    // they would stand between these two.
    EXPECT_EQ(ReceiveBytes(*reader, 19), "$F,flag\r\n$G,after\r\n");
}

TEST_F(DatafeedTest, TheMonitorsFollowTheActiveRunWhileTheOutputIsOn) {
    using namespace clienttest;
    auto reader = ConnectReader();
    // The result manager of this server: its connect reply, the data set with a running run and
    // the view names make the client report the active run.
    constexpr DWORD kResultManagerProcess = 0x4242;
    feed.OnModifyModule(5, kResultManagerProcess, 0, 1);
    auto fromResultManager = [&](WORD code, const Bytes& body) {
        auto message = MessageOf(body, code);
        message->SetSpecial(5, kResultManagerProcess, 0, 0, 0, 0);
        EXPECT_EQ(feed.ProcessMessage(*message), nullptr);
    };
    fromResultManager(DataMessage::kConnect, Le32(0));
    fromResultManager(DataMessage::kGetAll, DataSet({.runFlags = kRunFlagRunning}));
    fromResultManager(ViewMessage::kViewsAll, ViewNames({"lgView_Results"}));
    ASSERT_EQ(feed.GetClient().IsConnected(), 1);
    EXPECT_EQ(feed.GetCurrentRunID(), datatest::kRunID);
    const size_t init = 27;  // $I,"hh:mm:ss","dd Mon yy" CR LF
    EXPECT_EQ(ReceiveBytes(*reader, init).substr(0, 3), "$I,");

    // Switched off, the monitors leave the run; switched on again, they take it up at once.
    Subscribe(kFirst);
    CDatafeedSettingsRecord settings = CurrentSettings();
    settings.output.enabled = 0;
    SetSettings(kFirst, settings);
    // 0xFFFFFFFF is the run ID read while no run is followed.
    EXPECT_EQ(feed.GetCurrentRunID(), 0xFFFFFFFFu);
    auto followed = [&] {
        int views = 0;
        // Counts the run info views that have an observer. The conditional applies to the whole &&
        // expression, so each view adds 1 or 0.
        for (const auto& [id, view] : feed.GetClient().GetViews())
            views += view->GetObserverCount() > 0 && view->GetName() == "lgView_RunInfo" ? 1 : 0;
        return views;
    };
    EXPECT_EQ(followed(), 0);
    settings.output.enabled = 1;
    SetSettings(kFirst, settings);
    // No result manager message came in between, so the run is taken up from what the client
    // already holds.
    EXPECT_EQ(feed.GetCurrentRunID(), datatest::kRunID);
    // Exactly 1 also shows that switching on again did not leave a second observed run info view.
    EXPECT_EQ(followed(), 1);
}

}  // namespace datafeed_test

// The datafeed client against a small datafeed module of the test's own, built from the
// datafeed's message tables: it answers the connect and settings requests, applies a settings
// record (keeping its TCP port when the record names 51000 or 51001) and sends the new record
// to its subscriber, and sends statistics and the tie notice when the test says so. Messages go
// between the two through recording containers; the test delivers them.
#include "client/DatafeedComm.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "kernel/KernelMessageId.h"

namespace datafeed_comm_test {

constexpr DWORD kLocal = 0;
constexpr DWORD kRemote = 0x0A000002;
constexpr DWORD kOtherRemote = 0x0A000003;
constexpr DWORD kFeedProcess = 0x99;

using HostModule = FakeHostModule;

// The datafeed side: what the module does with each request, from its message table.
class TestDatafeed {
public:
    explicit TestDatafeed(DWORD computer) : m_computer(computer) {
        settings.output.enabled = 1;
        settings.output.comPort = 2;
        settings.output.baudRate = 19200;
        settings.output.tcpPort = 50010;
        settings.output.numberOfLines = 12;
        settings.reservedPair[1] = 0xCAFE;
        settings.reservedNine[8] = 9;
        settings.reservedText[0] = "kept";
        settings.reservedText[1] = "too";
    }

    // Takes one request of the client and answers it as the module would.
    void Receive(const CMessage& request) {
        const Bytes body(request.GetData(), request.GetData() + request.GetDataLength());
        received.push_back(request.GetCode());
        receivedBodies.push_back(body);
        switch (request.GetCode()) {
            case DF_CONNECT:
                Answer(DF_CONNECT, {});
                break;
            case DF_SETTINGS_GET:
                Answer(DF_SETTINGS_GET, SettingsBody());
                break;
            case DF_SETTINGS_SET: {
                std::unique_ptr<CMessage> message = MessageOf(body);
                CDatafeedSettingsRecord record;
                record.MessageToRecord(*message);
                const int tcpPort = settings.output.tcpPort;
                settings = record;
                if (record.output.tcpPort == 51000 || record.output.tcpPort == 51001)
                    settings.output.tcpPort = tcpPort;
                Answer(DF_SETTINGS_GET, SettingsBody());
                break;
            }
            default:
                break;
        }
    }
    Bytes SettingsBody() const {
        CKXGrowBuffer buffer(128);
        settings.RecordToMessage(buffer);
        return WrittenBytes(buffer);
    }
    // A message of this module to the client.
    void Answer(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kDatafeedModuleType, kFeedProcess, m_computer, 0, 0, 0);
        outbox.push_back(std::move(message));
    }

    CDatafeedSettingsRecord settings;
    std::vector<WORD> received;
    std::vector<Bytes> receivedBodies;
    std::vector<std::unique_ptr<CMessage>> outbox;

private:
    DWORD m_computer;
};

struct Client {
    DWORD address;
    DWORD handle;
    int inQueue;
    int sent;
    int rate;
};

Bytes QueueInfo(int comPort, const std::vector<Client>& clients) {
    Bytes body = Concat({Le32(static_cast<DWORD>(comPort)), Le32(10), Le32(20), Le32(9600),
                         Le32(static_cast<DWORD>(clients.size()))});
    for (const Client& c : clients)
        body = Concat({body, Le32(c.address), Le32(c.handle), Le32(static_cast<DWORD>(c.inQueue)),
                       Le32(static_cast<DWORD>(c.sent)), Le32(static_cast<DWORD>(c.rate))});
    return body;
}

class DatafeedCommTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.OnInitialize([this](DWORD command) { commands.push_back(command); });
    }
    // Delivers messages both ways until neither side has anything left.
    void Deliver(TestDatafeed& feed) {
        for (;;) {
            std::vector<std::unique_ptr<CMessage>> toFeed = std::move(module.operations.sent);
            module.operations.sent.clear();
            std::vector<std::unique_ptr<CMessage>> toClient = std::move(feed.outbox);
            feed.outbox.clear();
            if (toFeed.empty() && toClient.empty())
                return;
            for (const auto& message : toFeed)
                if (message->GetDestinationType() == kDatafeedModuleType)
                    feed.Receive(*message);
                else
                    kernelRequests.push_back(message->GetCode());
            for (const auto& message : toClient)
                client.ProcessMessage(*message);
        }
    }
    void Connect(TestDatafeed& feed, DWORD computer) {
        client.ModifyModule(kDatafeedModuleType, kFeedProcess, computer, 1);
        Deliver(feed);
    }

    HostModule module;
    CDatafeedComm client{&module};
    std::vector<DWORD> commands;
    std::vector<WORD> kernelRequests;
    TestDatafeed local{kLocal};
};

TEST_F(DatafeedCommTest, ConnectsAsksForTheSettingsAndEchoesTheFieldsItDoesNotKnow) {
    // Before any settings: all 0 but rate, TCP port and lines.
    const CScoreboardSettings& output = client.GetSettings().output;
    EXPECT_EQ(output.baudRate, 9600);
    EXPECT_EQ(output.tcpPort, 50000);
    EXPECT_EQ(output.numberOfLines, 40);
    EXPECT_EQ(output.dataBits, 0);
    EXPECT_EQ(output.enabled, 0);

    Connect(local, kLocal);
    EXPECT_EQ(local.received, (std::vector<WORD>{DF_CONNECT, DF_SETTINGS_GET}));
    EXPECT_EQ(client.IsConnected(), 1);
    EXPECT_EQ(client.GetSettings(), local.settings);

    // The dialog's edits go back with the reserved fields as they came.
    client.GetSettings().output.hold = 1;
    client.GetSettings().output.numberOfLines = 20;
    client.Synchronize();
    Deliver(local);
    EXPECT_EQ(local.received.back(), DF_SETTINGS_SET);
    EXPECT_EQ(local.settings.output.hold, 1);
    EXPECT_EQ(local.settings.output.numberOfLines, 20);
    EXPECT_EQ(local.settings.reservedPair[1], 0xCAFEu);
    EXPECT_EQ(local.settings.reservedNine[8], 9u);
    EXPECT_EQ(local.settings.reservedText[1], "too");

    // A port the datafeed refuses comes back as it was; the record received is applied, and
    // applying it sends nothing.
    const size_t before = local.received.size();
    client.GetSettings().output.tcpPort = 51000;
    client.Synchronize();
    Deliver(local);
    EXPECT_EQ(local.received.size(), before + 1);
    EXPECT_EQ(client.GetSettings().output.tcpPort, 50010);
    local.Answer(DF_SETTINGS_GET, local.SettingsBody());
    Deliver(local);
    EXPECT_EQ(local.received.size(), before + 1);
}

TEST_F(DatafeedCommTest, NothingIsSentWhileNotConnectedAndTheNextSettingsReplaceTheEdits) {
    client.GetSettings().output.comPort = 7;
    client.Synchronize();
    client.RefreshKelsant(3);
    client.ClearKelsant();
    EXPECT_TRUE(module.operations.sent.empty());

    // Bound but not yet answered: still nothing.
    client.ModifyModule(kDatafeedModuleType, kFeedProcess, kLocal, 1);
    client.Synchronize();
    ASSERT_EQ(module.operations.sent.size(), 1u);
    EXPECT_EQ(module.operations.sent[0]->GetCode(), DF_CONNECT);
    Deliver(local);
    EXPECT_EQ(client.GetSettings().output.comPort, 2);
}

TEST_F(DatafeedCommTest, RefreshAndClearReachTheDatafeedAndATieReachesTheConsole) {
    Connect(local, kLocal);
    client.RefreshKelsant(-1);
    client.RefreshKelsant(0x40000005);
    client.ClearKelsant();
    Deliver(local);
    ASSERT_EQ(local.received.size(), 5u);
    EXPECT_EQ(local.received[2], DF_SCOREBOARD_REFRESH);
    EXPECT_EQ(local.receivedBodies[2], Le32(0xFFFFFFFF));
    EXPECT_EQ(local.receivedBodies[3], Le32(0x40000005));
    EXPECT_EQ(local.received[4], DF_SCOREBOARD_CLEAR);

    local.Answer(DF_TIE_DETECTED, {});
    Deliver(local);
    EXPECT_EQ(commands, (std::vector<DWORD>{DF_TIE_DETECTED}));
}

TEST_F(DatafeedCommTest, StatisticsKeepOneEntryPerOutputAndDropTheOnesNoLongerNamed) {
    Connect(local, kLocal);
    local.Answer(DF_QUEUE_INFO, QueueInfo(0, {{0x0A000001, 0x100, 1, 2, 3}, {0x0A000009, 0x101, 4, 5, 6}}));
    Deliver(local);
    ASSERT_EQ(client.QueueInfoGetCount(), 3u);
    const CQueueInfo* serial = client.QueueInfoGetHead();
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->key, 0u);
    EXPECT_EQ(serial->port, 0);
    EXPECT_EQ(serial->dataRate, 9600);
    const CQueueInfo* first = client.QueueInfoGetNext();
    EXPECT_EQ(first->port, -1);
    EXPECT_EQ(first->address, 0x0A000001u);
    EXPECT_EQ(first->handle, 0x100u);
    EXPECT_EQ(client.QueueInfoGetNext()->inQueue, 4);
    EXPECT_EQ(client.QueueInfoGetNext(), nullptr);

    // One client left, the serial port now COM1: its entry is new, the old ones go.
    local.Answer(DF_QUEUE_INFO, QueueInfo(1, {{0x0A000009, 0x101, 7, 8, 9}}));
    Deliver(local);
    EXPECT_EQ(client.QueueInfoGetCount(), 2u);
    EXPECT_EQ(client.QueueInfoFind(0), nullptr);
    EXPECT_EQ(client.QueueInfoFind(0x100), nullptr);
    ASSERT_NE(client.QueueInfoFind(1), nullptr);
    EXPECT_EQ(client.QueueInfoFind(1)->port, 1);
    EXPECT_EQ(client.QueueInfoFind(0x101)->totalSent, 8);
    // COM1 to COM2.
    local.Answer(DF_QUEUE_INFO, QueueInfo(2, {}));
    Deliver(local);
    EXPECT_EQ(client.QueueInfoFind(1), nullptr);
    ASSERT_NE(client.QueueInfoFind(2), nullptr);
    EXPECT_EQ(client.QueueInfoGetCount(), 1u);

    // A damaged message changes nothing; statistics survive a lost link.
    Bytes damaged = QueueInfo(3, {{1, 0x102, 0, 0, 0}});
    damaged.erase(damaged.end() - 2, damaged.end());
    local.Answer(DF_QUEUE_INFO, damaged);
    ExpectQRVThrow([&] { Deliver(local); }, "CDatafeedComm::OnQueueMessage()");
    EXPECT_NE(client.QueueInfoFind(2), nullptr);
    EXPECT_EQ(client.QueueInfoGetCount(), 1u);
    local.outbox.clear();
    local.Answer(DF_DISCONNECT, {});
    Deliver(local);
    EXPECT_EQ(client.IsConnected(), 0);
    EXPECT_EQ(client.QueueInfoGetCount(), 1u);
    EXPECT_EQ(kernelRequests, (std::vector<WORD>{KernelMessage::AllModules}));
}

TEST_F(DatafeedCommTest, ALocalDatafeedTakesOverFromARemoteOneAndOthersAreIgnored) {
    TestDatafeed remote(kRemote);
    Connect(remote, kRemote);
    EXPECT_EQ(client.GetBoundComputer(), kRemote);
    client.ModifyModule(kDatafeedModuleType, kFeedProcess, kOtherRemote, 1);
    client.ModifyModule(0x05, kFeedProcess, kLocal, 1);
    EXPECT_TRUE(module.operations.sent.empty());

    client.ModifyModule(kDatafeedModuleType, kFeedProcess, kLocal, 1);
    ASSERT_EQ(module.operations.sent.size(), 2u);
    EXPECT_EQ(module.operations.sent[0]->GetCode(), DF_DISCONNECT);
    EXPECT_EQ(module.operations.sent[0]->GetDestinationComputer(), kRemote);
    EXPECT_EQ(module.operations.sent[1]->GetCode(), DF_CONNECT);
    EXPECT_EQ(module.operations.sent[1]->GetDestinationComputer(), kLocal);
    module.operations.sent.clear();
    // The remote one's late messages are dropped.
    remote.Answer(DF_TIE_DETECTED, {});
    Deliver(remote);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(kernelRequests.empty());
}

}  // namespace datafeed_comm_test

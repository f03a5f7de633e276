// Decoder ports over TCP with their real threads: fake decoders listen on loopback, the port
// connects, what they send comes out as decoded records, commands reach them, and a lost
// connection is reported once and can be reopened.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "platform/ScopeGuard.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/SocketThread.h"
#include "server/decoder/tests/PortTestSupport.h"

namespace socket_thread_test {
using namespace porttest;

constexpr DWORD kPortID = 7;

class SocketThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = std::make_unique<CSocketThread>(kPortID, &services);
        port->Start();
    }

    std::string Short(WORD tcpPort) const { return "Port 7 [TCP/IP " + std::to_string(tcpPort) + "]"; }

    // Adds the port with `settings` and waits until the decoder has its connection.
    void Connect(const CPortSettings& settings) {
        port->PushMessage(PortMessage(DM_PORT_ADD, kPortID, settings));
        ASSERT_TRUE(decoder.Accept());
        ASSERT_TRUE(services.WaitForWarning(Short(settings.GetTcpPort()) + " opened."));
    }

    DWORD PassingTransponder(size_t count = 1) {
        return porttest::PassingTransponder(services, kPortID, count);
    }

    FakePortServices services;
    FakeTcpDecoder decoder;
    std::unique_ptr<CSocketThread> port;
};

const std::string kVersion = P98Line("$;3;0;33;\"ZEVrc\";\"2.4\";");

std::string PassingLine(int transponder) {
    return P98Line("@;3;17;" + std::to_string(transponder) + ";45.123;12;90;69;");
}

// The next complete P3 record the decoder reads.
std::unique_ptr<CP3Record> ReadP3Record(FakeTcpDecoder& decoder) {
    P3Reader reader;
    for (;;) {
        Bytes byte = decoder.Read(1);
        if (byte.empty())
            return nullptr;
        auto records = reader.Add(byte);
        if (!records.empty())
            return std::move(records.front());
    }
}

TEST_F(SocketThreadTest, P98DecoderDeliversPassingsAndTakesCommands) {
    Connect(TcpSettings(decoder.Port(), 1, "localhost"));
    CMessage* added = services.WaitFor(IsBroadcast(DM_PORT_ADD));
    ASSERT_NE(added, nullptr);
    BroadcastPort record = ReadBroadcast(*added);
    EXPECT_EQ(record.portId, kPortID);
    EXPECT_EQ(record.settings.GetType(), CPortSettings::kTypeTCPIP);
    EXPECT_EQ(record.settings.GetTcpPort(), decoder.Port());
    EXPECT_TRUE(port->IsConnected());
    EXPECT_FALSE(port->GetProtocol()->IsP3Protocol());

    // A record cut in two arrives whole.
    const std::string passing = PassingLine(1234);
    ASSERT_TRUE(decoder.Send(kVersion + passing.substr(0, 10)));
    ASSERT_TRUE(decoder.Send(passing.substr(10)));
    EXPECT_EQ(PassingTransponder(), 1234u);

    // Framed lines start with SOH, so nothing asked this decoder to switch: the first bytes it
    // reads are the command's.
    port->PushMessage(Command(DM_DEC_VERSION, kPortID));
    const std::string expected = P98Command("?;;0;33;1;");
    EXPECT_EQ(decoder.Read(expected.size()), Bytes(expected.begin(), expected.end()));
    EXPECT_EQ(services.Count(DM_THREAD_CLOSE_PORT), 0u);
}

TEST_F(SocketThreadTest, P98BurstArrivesWholeAndWhatCannotBeARecordIsTold) {
    Connect(TcpSettings(decoder.Port()));
    // A decoder that sends its memory at once: several reads' worth, every passing decoded.
    constexpr int kPassings = 400;
    std::string burst = kVersion;
    for (int i = 1; i <= kPassings; ++i)
        burst += PassingLine(i);
    ASSERT_GT(burst.size(), CCommunicationThread::kReceiveChunk);
    ASSERT_TRUE(decoder.Send(burst));
    EXPECT_EQ(PassingTransponder(kPassings), DWORD(kPassings));
    EXPECT_EQ(services.Count(DM_DEC_PASSING), size_t(kPassings));
    EXPECT_TRUE(services.Warnings().size() == 2u) << "added and opened only";

    // Noise and a damaged line are told. A passing of a decoder that has not introduced itself
    // waits for its version record; the first goes on at once under the id of every decoder, the
    // question for its version.
    std::string damaged = PassingLine(kPassings + 1);
    damaged[5] = '9';
    ASSERT_TRUE(
        decoder.Send("noise" + damaged + P98Line("@;4;17;77;45.123;12;90;69;") + PassingLine(kPassings + 2)));
    EXPECT_EQ(PassingTransponder(kPassings + 1), 77u);
    EXPECT_EQ(PassingTransponder(kPassings + 2), DWORD(kPassings + 2));
    EXPECT_TRUE(
        services.WaitForWarning(Short(decoder.Port()) +
                                " received data thrown away: 5 bytes outside records and 1 damaged or "
                                "too long lines."))
        << ::testing::PrintToString(services.Warnings());
}

TEST_F(SocketThreadTest, AFastDecoderWaitsForTheManagerAndNothingReadIsLost) {
    constexpr size_t kLimit = 32 * 1024;
    services.SetBacklogLimit(kLimit);
    FakeTcpDecoder fastDecoder;
    services.AddP3TCPPort(fastDecoder.Port());
    CSocketThread fast(9, &services);
    fast.Start();
    fast.PushMessage(PortMessage(DM_PORT_ADD, 9, TcpSettings(fastDecoder.Port())));
    ASSERT_TRUE(fastDecoder.Accept());
    Connect(TcpSettings(decoder.Port()));

    // Far more passings than may wait, written as fast as the connection takes them, while the
    // decoder manager digests only when the test lets it.
    constexpr int kPassings = 4000;
    Bytes all;
    size_t frameSize = 0;
    for (int i = 1; i <= kPassings; ++i) {
        Bytes frame = P3Frame(CP3Protocol::kRecordPassing, {{1, Le(DWORD(i))},
                                                            {3, Le(DWORD(100000 + i))},
                                                            {4, Le(QRVTIME(i) * 1000)},
                                                            {0x81, Le(DWORD(0x00012A3F))}});
        frameSize = frame.size();
        all.insert(all.end(), frame.begin(), frame.end());
    }
    services.Hold(true);
    services.Watch(&fast);
    std::atomic<bool> sent{false};
    std::thread sender([&] { sent.store(fastDecoder.Send(all)); });
    platform::ScopeGuard joinSender([&] {
        services.Hold(false);
        services.Digest();
        sender.join();
    });
    auto fastPassings = [&] { return services.WatchedPassings(); };

    // The port stops reading once the limit waits; meanwhile another port is served.
    ASSERT_TRUE(services.WaitUntil([&] { return fast.GetBacklogBytes() >= kLimit; }));
    const size_t held = services.HeldCount();
    ASSERT_GT(held, 0u);
    const size_t perRecord = fast.GetBacklogBytes() / held;
    ASSERT_TRUE(decoder.Send(kVersion + PassingLine(31)));
    EXPECT_EQ(PassingTransponder(), 31u);
    EXPECT_GE(fast.GetBacklogBytes(), kLimit / 2) << "nothing was digested, so the port still waits";

    // The manager digests in steps; each time the port reads on, up to the limit again. The port
    // may reach it while the digest still gives bytes back, and then waits with less than the
    // limit (but more than half) once the digest is done: the limit is looked for as the port
    // posted.
    while (fastPassings() < size_t(kPassings)) {
        services.Digest();
        ASSERT_TRUE(services.WaitUntil([&] {
            return services.StepMostWaiting() >= kLimit || fastPassings() == size_t(kPassings);
        })) << fastPassings()
            << " passings, " << fast.GetBacklogBytes() << " bytes waiting";
    }
    // Never more than the limit and the records of the one chunk read past it.
    const size_t chunkRecords = CCommunicationThread::kReceiveChunk / frameSize + 1;
    EXPECT_LE(services.MostWaiting(), kLimit + chunkRecords * perRecord);
    EXPECT_EQ(porttest::PassingTransponder(services, 9, kPassings), DWORD(100000 + kPassings));
    EXPECT_EQ(services.Count(DM_DEC_PASSING), size_t(kPassings) + 1);
    services.Digest();
    EXPECT_EQ(fast.GetBacklogBytes(), 0u);
    joinSender.Cancel();
    services.Hold(false);
    sender.join();
    EXPECT_TRUE(sent.load());
}

TEST_F(SocketThreadTest, P3DecoderAndADecoderThatAnswersInText) {
    services.AddP3TCPPort(decoder.Port());
    Connect(TcpSettings(decoder.Port()));
    ASSERT_TRUE(port->GetProtocol()->IsP3Protocol());

    const DWORD decoderId = 0x00012A3F;
    ASSERT_TRUE(decoder.Send(P3Frame(
        CP3Protocol::kRecordPassing,
        {{1, Le(DWORD(17))}, {3, Le(DWORD(4321))}, {4, Le(QRVTIME(45123000))}, {0x81, Le(decoderId)}})));
    EXPECT_EQ(PassingTransponder(), 4321u);

    port->PushMessage(Command(DM_DEC_VERSION, kPortID));
    std::unique_ptr<CP3Record> request = ReadP3Record(decoder);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetType(), CP3Protocol::kRecordVersion);

    // Seven bytes of text from '#': the decoder is told to speak P3, in the text framing.
    ASSERT_TRUE(decoder.Send(std::string("#;3;0;5")));
    const std::string expected = P98Command(std::string("?;;;37;2;") + kAccessCode + ";");
    EXPECT_EQ(decoder.Read(expected.size()), Bytes(expected.begin(), expected.end()));
}

TEST_F(SocketThreadTest, LostConnectionIsReportedOnceAndReopened) {
    Connect(TcpSettings(decoder.Port()));
    // The decoder goes away in the middle of a record.
    ASSERT_TRUE(decoder.Send(kVersion + PassingLine(54).substr(0, 12)));
    decoder.Disconnect();
    CMessage* lost = services.WaitForCode(DM_THREAD_CLOSE_PORT);
    ASSERT_NE(lost, nullptr);
    DWORD lostPort = 0;
    *lost >> lostPort;
    EXPECT_EQ(lostPort, kPortID);
    EXPECT_FALSE(port->IsConnected());
    EXPECT_TRUE(port->IsOpened());

    // The port list closes the lost port from its own thread; the port thread does the work.
    port->SetReconnectPending(true);
    port->ClosePort();
    EXPECT_FALSE(port->IsOpened());
    EXPECT_FALSE(port->IsReconnectPending());
    EXPECT_EQ(services.Count(DM_THREAD_CLOSE_PORT), 1u);

    // The automatic reconnection: a modify with Opened set.
    port->PushMessage(PortMessage(DM_PORT_MODIFY, kPortID, TcpSettings(decoder.Port())));
    ASSERT_TRUE(decoder.Accept());
    ASSERT_TRUE(services.WaitForWarning(Short(decoder.Port()) + " opened."));
    ASSERT_TRUE(decoder.Send(kVersion + PassingLine(55)));
    EXPECT_EQ(PassingTransponder(), 55u);
    EXPECT_EQ(services.Count(DM_DEC_PASSING), 1u);  // nothing of the broken record

    // The new connection's loss is news again.
    decoder.Disconnect();
    EXPECT_NE(services.WaitForCode(DM_THREAD_CLOSE_PORT, 2), nullptr);
}

TEST_F(SocketThreadTest, FailedOpensLeaveThePortClosed) {
    FakeTcpDecoder gone;
    const WORD closedPort = gone.Port();
    gone.StopListening();
    struct Case {
        const char* name;
        CPortSettings settings;
        std::string why;
    };
    const Case cases[] = {
        {"TCP port 0", TcpSettings(0), "TCP port 0"},
        {"no host name", TcpSettings(decoder.Port(), 1, ""), "host \"\" not found"},
        {"nobody listens", TcpSettings(closedPort),
         std::make_error_code(std::errc::connection_refused).message()},
    };
    DWORD portId = 20;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto other = std::make_unique<CSocketThread>(++portId, &services);
        other->Start();
        other->PushMessage(PortMessage(DM_PORT_ADD, portId, row.settings));
        CMessage* closed = services.WaitFor([&](CMessage& message) {
            return IsBroadcast(DM_PORT_MODIFY)(message) && ReadBroadcast(message).portId == portId;
        });
        ASSERT_NE(closed, nullptr);
        EXPECT_EQ(ReadBroadcast(*closed).settings.GetOpened(), 0);
        EXPECT_FALSE(other->IsConnected());
        // The operator's choice stays, for the settings file and the automatic retries.
        EXPECT_TRUE(other->IsOpenWanted());
        const std::string head =
            "Port " + std::to_string(portId) + " [TCP/IP " + std::to_string(row.settings.GetTcpPort()) + "]";
        EXPECT_EQ(services.Warnings().back(),
                  head + ": The decoder port cannot be opened (" + row.why + ").");
    }
    // No port claims to be open ("Port 21 [TCP/IP 5400] opened.").
    for (const std::string& warning : services.Warnings())
        EXPECT_EQ(warning.find("] opened."), std::string::npos) << warning;
}

TEST_F(SocketThreadTest, ModifyReconnectsOnlyForANewAddress) {
    CPortSettings settings = TcpSettings(decoder.Port());
    settings.SetTelephone("555");
    port->PushMessage(PortMessage(DM_PORT_ADD, kPortID, settings));
    ASSERT_TRUE(decoder.Accept());
    const std::string head = Short(decoder.Port()) + " (Tel: 555)";
    ASSERT_TRUE(services.WaitForWarning(head + " opened."));

    // Only the protocol mode changes: the same connection goes on, under a new protocol.
    settings.SetP98Mode(1);
    port->PushMessage(PortMessage(DM_PORT_MODIFY, kPortID, settings));
    ASSERT_NE(services.WaitFor(IsBroadcast(DM_PORT_MODIFY)), nullptr);
    ASSERT_TRUE(decoder.Send(kVersion + PassingLine(77)));
    EXPECT_EQ(PassingTransponder(), 77u);

    // A new address: the port leaves the first decoder for the second.
    FakeTcpDecoder second;
    settings.SetTcpPort(second.Port());
    port->PushMessage(PortMessage(DM_PORT_MODIFY, kPortID, settings));
    ASSERT_TRUE(second.Accept());
    EXPECT_TRUE(decoder.SeesEnd());
    ASSERT_NE(services.WaitFor(IsBroadcast(DM_PORT_MODIFY), 2), nullptr);

    // Closing, and closing a closed port again, which says nothing more.
    settings.SetOpened(0);
    port->PushMessage(PortMessage(DM_PORT_MODIFY, kPortID, settings));
    EXPECT_TRUE(second.SeesEnd());
    port->PushMessage(PortMessage(DM_PORT_MODIFY, kPortID, settings));
    ASSERT_NE(services.WaitFor(IsBroadcast(DM_PORT_MODIFY), 4), nullptr);
    const std::string secondHead = Short(second.Port()) + " (Tel: 555)";
    EXPECT_EQ(services.Warnings(),
              (std::vector<std::string>{head + " added.", head + " opened.", secondHead + " closed."}));
    EXPECT_EQ(services.Count(DM_THREAD_CLOSE_PORT), 0u);
}

TEST_F(SocketThreadTest, RefusedAndDamagedRecordsChangeNothing) {
    CPortSettings settings = TcpSettings(decoder.Port());
    Connect(settings);
    const std::string head = Short(decoder.Port());

    CPortSettings tooHigh = settings;
    tooHigh.SetTcpPort(70000);
    port->PushMessage(PortMessage(DM_PORT_MODIFY, kPortID, tooHigh));
    EXPECT_TRUE(services.WaitForWarning(head + " settings refused (TCP port 70000)."));
    CPortSettings serial = SerialSettings(3, 0);
    port->PushMessage(PortMessage(DM_PORT_MODIFY, kPortID, serial));
    EXPECT_TRUE(services.WaitForWarning(head + " settings refused (port type 0)."));
    // The consoles hear the port as it stayed.
    CMessage* stayed = services.WaitFor(IsBroadcast(DM_PORT_MODIFY), 2);
    ASSERT_NE(stayed, nullptr);
    EXPECT_EQ(ReadBroadcast(*stayed).settings.GetTcpPort(), decoder.Port());

    // A record cut short costs only itself.
    auto damaged = std::make_unique<CMessage>(DM_PORT_MODIFY, 0, 0, 0);
    *damaged << kPortID << BYTE(1) << DWORD(1);
    port->PushMessage(std::move(damaged));
    EXPECT_NE(services.WaitFor([&](CMessage& message) {
        return message.GetCode() == DM_THREAD_ADD_WARNING &&
               FakePortServices::Text(message).rfind(head + " dropped a message it could not read", 0) == 0;
    }),
              nullptr);
    ASSERT_TRUE(decoder.Send(kVersion + PassingLine(9)));
    EXPECT_EQ(PassingTransponder(), 9u);
    EXPECT_TRUE(port->IsConnected());
}

TEST_F(SocketThreadTest, AFloodingDecoderHoldsUpNeitherItsPortNorOthers) {
    Connect(TcpSettings(decoder.Port()));
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        const Bytes garbage(65536, 0x23);
        while (flooding.load() && decoder.Send(garbage)) {
        }
    });
    platform::ScopeGuard endFlood([&] {
        flooding.store(false);
        decoder.Connection().Shutdown();
        flood.join();
    });

    FakeTcpDecoder quiet;
    CSocketThread other(8, &services);
    other.Start();
    other.PushMessage(PortMessage(DM_PORT_ADD, 8, TcpSettings(quiet.Port())));
    ASSERT_TRUE(quiet.Accept());
    ASSERT_TRUE(quiet.Send(kVersion + PassingLine(31)));
    EXPECT_EQ(porttest::PassingTransponder(services, 8), 31u);

    // The flooded port still serves its queue.
    port->PushMessage(PortMessage(DM_PORT_MODIFY, kPortID, TcpSettings(decoder.Port(), 0)));
    EXPECT_TRUE(services.WaitForWarning(Short(decoder.Port()) + " closed."));
}

TEST_F(SocketThreadTest, QueuedBytesGoOutWholeToASlowDecoder) {
    Connect(TcpSettings(decoder.Port()));
    // More than the connection buffers: most of it waits in the queue while the decoder does not
    // read.
    Bytes bytes(8 * 1024 * 1024);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + i / 251);
    const size_t half = bytes.size() / 2;
    port->PushData(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(half)));
    port->PushData(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(half), bytes.end()));
    EXPECT_EQ(decoder.Read(bytes.size()), bytes);

    // A closed port takes nothing.
    port->ClosePort();
    port->PushData(Bytes{1, 2, 3});
    EXPECT_EQ(port->GetSendCount(), 0u);
}

}  // namespace socket_thread_test

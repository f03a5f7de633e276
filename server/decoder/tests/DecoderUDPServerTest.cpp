// The decoder UDP service with its real thread: fake decoders of both generations listen on
// loopback and answer the scan and the clock synchronisation; pseudo-terminals play decoders on
// serial lines for the probe and as decoder ports that get the synchronisation.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/IniFile.h"
#include "datamodel/DMDecoder.h"
#include "platform/ScopeGuard.h"
#include "platform/tests/PseudoTerminal.h"
#include "platform/tests/TempFolder.h"
#include "server/decoder/DecoderUDPServer.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/SerialThread.h"
#include "server/decoder/SocketThread.h"
#include "server/decoder/tests/PortTestSupport.h"

namespace decoder_udpserver_test {
using namespace porttest;

constexpr DWORD kDecoder2 = 0x00012A3F;

// A network decoder: a UDP socket on loopback that reads what the service sends and answers it.
class FakeUdpDecoder {
public:
    FakeUdpDecoder() { EXPECT_FALSE(m_socket.Open(platform::kIpv4Loopback, 0, false)); }
    WORD Port() const { return m_socket.GetLocalPort(); }

    // The next P3 record that arrives; null at the deadline.
    std::unique_ptr<CP3Record> Receive() {
        Bytes block(4096);
        platform::UdpDatagram datagram;
        if (m_socket.ReceiveFrom(block.data(), block.size(), datagram, 20000))
            return nullptr;
        m_peerPort = datagram.port;
        block.resize(datagram.size);
        auto records = m_reader.Add(block);
        return records.empty() ? nullptr : std::move(records.front());
    }
    // Answers the sender of the last datagram.
    bool Answer(const Bytes& bytes) {
        return !m_socket.SendTo(bytes.data(), bytes.size(), platform::kIpv4Loopback, m_peerPort, 20000);
    }
    // Sends to a service port without having heard from it.
    bool SendTo(WORD port, const Bytes& bytes) {
        m_peerPort = port;
        return Answer(bytes);
    }

private:
    platform::UdpSocket m_socket;
    P3Reader m_reader;
    WORD m_peerPort = 0;
};

template <class T>
T FieldValue(CP3Record& record, BYTE tag) {
    T value{};
    CP3Field* field = record.FieldFind(tag);
    if (field != nullptr && field->GetDataLength() == sizeof(T))
        std::memcpy(&value, field->GetData(), sizeof(T));
    return value;
}

Bytes FieldBytes(CP3Record& record, BYTE tag) {
    CP3Field* field = record.FieldFind(tag);
    return field == nullptr ? Bytes() : Bytes(field->GetData(), field->GetData() + field->GetDataLength());
}

class DecoderUDPServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.pulsor2Port = 0;
        settings.pulsor3Port = 0;
        settings.pulsor2DecoderPort = pulsor2.Port();
        settings.pulsor3DecoderPort = pulsor3.Port();
        settings.destination = platform::kIpv4Loopback;
        settings.lastSerialPort = 3;
        // The fake decoder behind a pseudo-terminal answers when the test thread gets to it.
        settings.probeAnswerMs = 20000;
        service = std::make_unique<CDecoderUDPServer>(&services, settings);
        service->Start();
        ASSERT_NE(service->GetPulsor2Port(), 0);
        ASSERT_NE(service->GetPulsor3Port(), 0);
    }

    void Push(WORD code) {
        auto message = std::make_unique<CMessage>(code, 0, 0, 0);
        *message << kUDPServicePortID << kAllDecoders;
        service->PushMessage(std::move(message));
    }

    // The types of the next `count` records a fake decoder receives.
    static std::vector<WORD> Types(FakeUdpDecoder& decoder, size_t count) {
        std::vector<WORD> types;
        while (types.size() < count) {
            std::unique_ptr<CP3Record> record = decoder.Receive();
            if (!record)
                break;
            types.push_back(record->GetType());
        }
        return types;
    }

    FakePortServices services;
    FakeUdpDecoder pulsor2;
    FakeUdpDecoder pulsor3;
    CDecoderUDPSettings settings;
    std::unique_ptr<CDecoderUDPServer> service;
};

TEST_F(DecoderUDPServerTest, ScanAsksBothGenerationsAndProbesTheSerialLines) {
    // COM1: a decoder that answers the probe in P98; COM2: a line a decoder port holds; COM3:
    // no device.
    PseudoTerminal answering;
    PseudoTerminal held;
    services.SetDevice(1, answering.Name());
    services.SetDevice(2, held.Name());
    CSerialThread holder(9, &services);
    holder.Start();
    holder.PushMessage(PortMessage(DM_PORT_ADD, 9, SerialSettings(2, 0)));
    ASSERT_TRUE(services.WaitForWarning("Port 9 [COM 2] opened."));
    answering.HoldTerminalEnd();
    std::string probe;
    std::thread decoder([&] {
        probe = answering.Read(CDecoderUDPServer::kSerialProbeSize);
        answering.Write(P98Line("$;4;0;33;\"ZEVrc\";\"2.4\";"));
    });
    // Whatever fails below, the decoder's thread ends before the test does.
    platform::ScopeGuard joinDecoder([&] {
        if (decoder.joinable())
            decoder.join();
    });

    Push(DM_THREAD_SCAN_NETWORK);
    std::unique_ptr<CP3Record> version = pulsor2.Receive();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetType(), CP3Protocol::kRecordVersion);
    const Bytes requestId = FieldBytes(*version, CP3Protocol::kTagRequestID);
    ASSERT_EQ(requestId.size(), 8u);
    EXPECT_EQ(Types(pulsor2, 2),
              (std::vector<WORD>{CP3Protocol::kRecordNetwork, CP3Protocol::kRecordTiming}));
    EXPECT_EQ(Types(pulsor3, 3),
              (std::vector<WORD>{CP3Protocol::kRecordVersion, CP3Protocol::kRecordNetworkV2,
                                 CP3Protocol::kRecordTiming}));

    // Answers count when they carry the request id.
    ASSERT_TRUE(pulsor2.Answer(
        P3Frame(CP3Protocol::kRecordVersion,
                {{1, Bytes{3}}, {2, decodertest::Text("Pulsor2")}, {0x81, Le(DWORD(0x111))}})));
    ASSERT_TRUE(
        pulsor2.Answer(P3Frame(CP3Protocol::kRecordVersion, {{1, Bytes{3}},
                                                             {2, decodertest::Text("Pulsor2")},
                                                             {0x81, Le(kDecoder2)},
                                                             {CP3Protocol::kTagRequestID, requestId}})));
    // (The serial line's answer may come first: the probe runs before the thread reads again.)
    auto versionOf = [](DWORD decoderId) {
        return [decoderId](CMessage& message) {
            return IsRecord(DM_DEC_VERSION, kUDPServicePortID)(message) &&
                   PostedMessage(message).DecoderID() == decoderId;
        };
    };
    ASSERT_NE(services.WaitFor(versionOf(kDecoder2)), nullptr);

    // The probe reaches the free line, and its answer comes with its COM number.
    decoder.join();
    EXPECT_EQ(probe, std::string(CDecoderUDPServer::kSerialProbe));
    CMessage* serial = services.WaitFor(versionOf(4));
    ASSERT_NE(serial, nullptr);
    PostedMessage answer(*serial);
    EXPECT_EQ(answer.Next<int>(), 1);
    EXPECT_EQ(answer.Next<std::string>(), "ZEVrc");
    answer.Next<std::string>();
    answer.Next<DWORD>();
    answer.Next<QRVTIME>();
    answer.Next<WORD>();
    answer.Next<DWORD>();
    EXPECT_EQ(answer.Next<DWORD>(), 1u);

    // Once the scan is over (the next message is handled after it), the held line has seen
    // nothing of it.
    Push(DM_DEC_RESET);
    EXPECT_EQ(Types(pulsor2, 1), (std::vector<WORD>{CP3Protocol::kRecordReset}));
    EXPECT_FALSE(held.HasData());
    EXPECT_EQ(services.Count(DM_DEC_VERSION), 2u);
}

TEST_F(DecoderUDPServerTest, SynchronisationTimesTheAnswersAndReachesEveryOpenPort) {
    // Ports: a serial line in P98 mode, a TCP decoder spoken to in P98 but not in P98 mode, and
    // a closed port.
    PseudoTerminal p98Line;
    services.SetDevice(1, p98Line.Name());
    CSerialThread serial(11, &services);
    serial.Start();
    serial.PushMessage(PortMessage(DM_PORT_ADD, 11, SerialSettings(1, 1)));
    FakeTcpDecoder tcpDecoder;
    CSocketThread tcp(12, &services);
    tcp.Start();
    tcp.PushMessage(PortMessage(DM_PORT_ADD, 12, TcpSettings(tcpDecoder.Port())));
    ASSERT_TRUE(tcpDecoder.Accept());
    CSocketThread closed(13, &services);
    closed.Start();
    closed.PushMessage(PortMessage(DM_PORT_ADD, 13, TcpSettings(0)));
    ASSERT_TRUE(services.WaitForWarning("Port 11 [COM 1] opened."));
    ASSERT_TRUE(
        services.WaitForWarning("Port 12 [TCP/IP " + std::to_string(tcpDecoder.Port()) + "] opened."));
    ASSERT_NE(services.WaitFor([](CMessage& message) {
        return IsBroadcast(DM_PORT_MODIFY)(message) && ReadBroadcast(message).portId == 13;
    }),
              nullptr);
    for (CCommunicationThread* port :
         {static_cast<CCommunicationThread*>(&serial), static_cast<CCommunicationThread*>(&tcp),
          static_cast<CCommunicationThread*>(&closed)})
        service->AddPortThread(port);

    // Before any synchronisation an answer carries no delay.
    const QRVTIME clock = 3600000000LL;
    ASSERT_TRUE(pulsor2.SendTo(service->GetPulsor2Port(),
                               P3Frame(CP3Protocol::kRecordGetTime,
                                       {{0x85, Le(QRVTIME(5))}, {1, Le(clock)}, {0x81, Le(kDecoder2)}})));
    CMessage* early = services.WaitForCode(DM_DEC_GET_TIME);
    ASSERT_NE(early, nullptr);
    PostedMessage earlyTime(*early);
    earlyTime.Next<QRVTIME>();
    earlyTime.Next<QRVTIME>();
    earlyTime.Next<QRVTIME>();
    earlyTime.Next<WORD>();
    EXPECT_EQ(earlyTime.Next<QRVTIME>(), QRVTIME_NONE);

    const QRVTIME now = 1700000000123000LL;
    services.SetNow(now);
    const INT64 pushed = NowMicroseconds();
    Push(DM_THREAD_SYNCHRONIZE);
    std::unique_ptr<CP3Record> request = pulsor2.Receive();
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->GetType(), CP3Protocol::kRecordGetTime);
    EXPECT_EQ(FieldValue<QRVTIME>(*request, 0x85), now);
    ASSERT_TRUE(pulsor2.Answer(
        P3Frame(CP3Protocol::kRecordGetTime, {{0x85, Le(now)}, {1, Le(clock)}, {0x81, Le(kDecoder2)}})));
    EXPECT_EQ(Types(pulsor3, 1), (std::vector<WORD>{CP3Protocol::kRecordGetTime}));

    CMessage* syncAt = services.WaitForCode(DM_THREAD_SYNC_AT);
    ASSERT_NE(syncAt, nullptr);
    QRVTIME syncTime = 0;
    *syncAt >> syncTime;
    EXPECT_EQ(syncTime, now);

    CMessage* answer = services.WaitForCode(DM_DEC_GET_TIME, 2);
    ASSERT_NE(answer, nullptr);
    const INT64 span = services.PostedAt(answer) - pushed;
    PostedMessage answerTime(*answer);
    EXPECT_EQ(answerTime.Next<QRVTIME>(), now);
    answerTime.Next<QRVTIME>();
    answerTime.Next<QRVTIME>();
    answerTime.Next<WORD>();
    const QRVTIME delay = answerTime.Next<QRVTIME>();
    // The delay lies within what the test saw from the push to the posting of the answer; an
    // answer that took the whole window or more carries none.
    if (span < CDecoderUDPServer::kSyncWindowMicroseconds) {
        EXPECT_GE(delay, 0);
        EXPECT_LE(delay, span);
    } else {
        EXPECT_TRUE(delay == QRVTIME_NONE || delay < CDecoderUDPServer::kSyncWindowMicroseconds) << delay;
    }

    // The ports: the P98 form for the port in P98 mode, the P3 form for the other, nothing for
    // the closed one.
    const std::string p98GetTime = P98Command("?;;;10;");
    EXPECT_EQ(p98Line.Read(p98GetTime.size()), p98GetTime);
    P3Reader reader;
    std::unique_ptr<CP3Record> tcpRequest;
    while (!tcpRequest) {
        Bytes byte = tcpDecoder.Read(1);
        ASSERT_EQ(byte.size(), 1u);
        auto records = reader.Add(byte);
        if (!records.empty())
            tcpRequest = std::move(records.front());
    }
    EXPECT_EQ(tcpRequest->GetType(), CP3Protocol::kRecordGetTime);
    EXPECT_EQ(FieldValue<QRVTIME>(*tcpRequest, 0x85), now);
    EXPECT_EQ(closed.GetSendCount(), 0u);

    // The clock has not moved: a second synchronisation sends nothing yet. A command for every
    // network decoder comes next.
    Push(DM_THREAD_SYNCHRONIZE);
    Push(DM_DEC_TIMING_SETTINGS);
    EXPECT_EQ(Types(pulsor2, 1), (std::vector<WORD>{CP3Protocol::kRecordTiming}));
    EXPECT_EQ(Types(pulsor3, 1), (std::vector<WORD>{CP3Protocol::kRecordTiming}));
    EXPECT_EQ(services.Count(DM_THREAD_SYNC_AT), 1u);
    // Once the clock moves on, the synchronisation that waited goes out under the new time.
    services.SetNow(now + 1000);
    CMessage* later = services.WaitForCode(DM_THREAD_SYNC_AT, 2);
    ASSERT_NE(later, nullptr);
    QRVTIME laterTime = 0;
    *later >> laterTime;
    EXPECT_EQ(laterTime, now + 1000);
    std::unique_ptr<CP3Record> laterRequest = pulsor2.Receive();
    ASSERT_NE(laterRequest, nullptr);
    EXPECT_EQ(laterRequest->GetType(), CP3Protocol::kRecordGetTime);
    EXPECT_EQ(FieldValue<QRVTIME>(*laterRequest, 0x85), now + 1000);

    for (CCommunicationThread* port :
         {static_cast<CCommunicationThread*>(&serial), static_cast<CCommunicationThread*>(&tcp),
          static_cast<CCommunicationThread*>(&closed)})
        service->RemovePortThread(port);
}

// A second service on the ports of the first (a second server of the computer) would share the
// decoders' answers and hear none: it is refused its ports and says so once for each, with the
// settings that move them.
TEST_F(DecoderUDPServerTest, ASecondServiceOnTheSamePortsIsRefusedAndSaysSo) {
    FakePortServices secondServices;
    CDecoderUDPSettings same = settings;
    same.pulsor2Port = service->GetPulsor2Port();
    same.pulsor3Port = service->GetPulsor3Port();
    CDecoderUDPServer second(&secondServices, same);
    second.Start();
    EXPECT_EQ(second.GetPulsor2Port(), 0);
    EXPECT_EQ(second.GetPulsor3Port(), 0);
    ASSERT_NE(secondServices.WaitForCode(DM_THREAD_ADD_WARNING, 2), nullptr);
    const std::vector<std::string> warnings = secondServices.Warnings();
    ASSERT_EQ(warnings.size(), 2u);
    for (const std::string& text : warnings) {
        EXPECT_EQ(text.rfind(kDecoderUDPUnavailableWarning, 0), 0u) << text;
        EXPECT_NE(text.find("Pulsor3Port in section [DecoderUDP] of Config/Server.ini"), std::string::npos)
            << text;
    }
    EXPECT_NE(warnings[0].find(std::to_string(same.pulsor2Port)), std::string::npos);
    EXPECT_TRUE(services.Warnings().empty());
}

TEST(DecoderUDPServerDelayTest, OnlyAnswersWithinTheWindowCarryTheirDelay) {
    struct Case {
        const char* name;
        INT64 receivedAt;
        std::optional<INT64> stamp;
        std::optional<INT64> delay;
    };
    const INT64 sent = 5000000;
    const Case cases[] = {
        {"no broadcast yet", sent, std::nullopt, std::nullopt},
        {"at once", sent, sent, 0},
        {"just inside", sent + 99999, sent, 99999},
        {"at the window", sent + 100000, sent, std::nullopt},
        {"far later", sent + 100000000000LL, sent, std::nullopt},
        {"stamp after the answer", sent, sent + 1, std::nullopt},
        {"stamp at the clock's start", 99999, 0, 99999},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CDecoderUDPServer::AnswerDelay(row.receivedAt, row.stamp), row.delay);
    }
}

TEST(DecoderUDPSettingsTest, SettingsOverrideTheDefaultsWhenUsable) {
    TempFolder temp;
    CIniFile file((temp.Path() / "DecoderManager.ini").string());
    CDecoderUDPSettings defaults = CDecoderUDPSettings::Read(file, "UDP");
    EXPECT_EQ(defaults.pulsor2Port, 5300);
    EXPECT_EQ(defaults.pulsor3Port, 5303);
    EXPECT_EQ(defaults.pulsor2DecoderPort, 5400);
    EXPECT_EQ(defaults.pulsor3DecoderPort, 5403);
    EXPECT_EQ(defaults.destination, platform::MakeIpv4(255, 255, 255, 255));
    EXPECT_EQ(defaults.firstSerialPort, 1);
    EXPECT_EQ(defaults.lastSerialPort, 8);

    file.Write("UDP", "Pulsor2Port", "6300");
    file.Write("UDP", "Pulsor3Port", "70000");
    file.Write("UDP", "Destination", "192.168.1.255");
    file.Write("UDP", "ProbeLastCOM", "4");
    file.Write("UDP", "ProbeFirstCOM", "0");
    CDecoderUDPSettings read = CDecoderUDPSettings::Read(file, "UDP");
    EXPECT_EQ(read.pulsor2Port, 6300);
    EXPECT_EQ(read.pulsor3Port, 5303);
    EXPECT_EQ(read.destination, platform::MakeIpv4(192, 168, 1, 255));
    EXPECT_EQ(read.firstSerialPort, 1);
    EXPECT_EQ(read.lastSerialPort, 4);
    file.Write("UDP", "Destination", "decoders.example");
    EXPECT_EQ(CDecoderUDPSettings::Read(file, "UDP").destination, platform::MakeIpv4(255, 255, 255, 255));
}

}  // namespace decoder_udpserver_test

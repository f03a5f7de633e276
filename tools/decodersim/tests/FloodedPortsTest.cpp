// A decoder that behaves loses no passing whatever its neighbours send: the real server with three
// decoder ports, A a P3 decoder that floods passings and status records, B a P3 decoder that
// passes every few tenths of a second, C a P98 line that registers 300 decoders by version records
// (more than the list takes) and then sends garbage and an oversized line, while datagrams of
// garbage reach the decoder UDP service. Every passing of B is in the passing file. (A's flood is
// kept below the 50,000 newest passings that one answer of the data manager carries.)
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "platform/Clock.h"
#include "platform/UdpSocket.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace flooded_ports_test {

using namespace simrace;

constexpr DWORD kA = 0x00A0000A;
constexpr DWORD kB = 0x00B0000B;

class FloodedPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        DecoderSettings a;
        a.decoderId = kA;
        m_a = SimStation::ListenLoopback(a, SimStation::kP3Port, error);
        ASSERT_NE(m_a, nullptr) << error;
        DecoderSettings b;
        b.decoderId = kB;
        m_b = SimStation::ListenLoopback(b, SimStation::kP3Port, error);
        ASSERT_NE(m_b, nullptr) << error;
        ASSERT_FALSE(m_c.Open(platform::kIpv4Loopback, 0));
        platform::UdpSocket probe;
        ASSERT_FALSE(probe.Open(platform::kIpv4Loopback, 0, false));
        m_udpPort = probe.GetLocalPort();
        probe.Close();
        const QRVTIME now = platform::GetUtcMicroseconds();
        m_a->RunClock(now, 1.0);
        m_b->RunClock(now, 1.0);
        auto tcp = [](int n, DWORD address, int port, int p98) {
            return "[DecoderManager:Port" + std::to_string(n) +
                   "]\r\nType=1\r\nHostname=" + platform::FormatIpv4(address) +
                   "\r\nTCPIPPort=" + std::to_string(port) +
                   "\r\nOpened=1\r\nAutoReconnect=1\r\nP98Mode=" + std::to_string(p98) + "\r\n";
        };
        WriteServerIni(Home(),
                       "[DecoderUDP]\r\nPulsor2Port=0\r\nPulsor3Port=" + std::to_string(m_udpPort) +
                           "\r\nPulsor2DecoderPort=0\r\nPulsor3DecoderPort=0\r\nDestination=127.0.0.1\r\n"
                           "ProbeLastCOM=0\r\n[DataManager]\r\nAcceptRemoteModules=1\r\n");
        std::ofstream(Home() / "Config" / "DecoderManager.ini", std::ios::binary)
            << "[DecoderManager]\r\nPortCount=3\r\n"
            << tcp(0, m_a->GetAddress(), SimStation::kP3Port, 0)
            << tcp(1, m_b->GetAddress(), SimStation::kP3Port, 0)
            << tcp(2, platform::kIpv4Loopback, m_c.GetLocalPort(), 1);
        DWORD port = 0;
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(servertest::StartServer(*m_server, Home(), m_folder.Path(), &port));
        ASSERT_NO_FATAL_FAILURE(
            m_console.Start(port, m_consoleFolder.Path(), {servicetest::ServiceInformation<kWire>()}));
    }
    void TearDown() override {
        m_console.Stop();
        StopServer(m_server.get());
        servicetest::ServiceRegistry::Get().Reset();
    }
    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    // The stored passings of the decoder, and their numbers in `numbers`.
    std::set<DWORD> numbers;
    size_t StoredOf(DWORD decoder) {
        numbers.clear();
        CKXBuffer ask(12);
        ask << QRV_NO_ID << DWORD{0} << QRV_NO_ID;
        const std::vector<BYTE> body = m_console.Ask(
            kWire, kDataManagerType, static_cast<DWORD>(m_server->GetPid()), DataMessage::kPassingsAll,
            std::vector<BYTE>(ask.GetData(), ask.GetData() + ask.GetDataLength()));
        if (body.size() < 8)
            return 0;
        CKXBuffer answer(static_cast<DWORD>(body.size()));
        answer.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        answer.Reset();
        int run = 0, count = 0;
        answer >> run >> count;
        size_t found = 0;
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            answer >> id;
            CBasePassing passing(id);
            passing.MessageToPassing(answer);
            if ((passing.GetDecoderID() & 0x00FFFFFF) == decoder) {
                ++found;
                numbers.insert(passing.GetDecoderPassingNr());
            }
        }
        return found;
    }
    bool WaitStored(DWORD decoder, size_t count, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (StoredOf(decoder) >= count)
                return true;
            // The file has no notice of its own; each look is one answer of the data manager.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return false;
    }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    std::unique_ptr<SimStation> m_a;
    std::unique_ptr<SimStation> m_b;
    platform::TcpListener m_c;
    WORD m_udpPort = 0;
    std::unique_ptr<TestHostProcess> m_server;
    TestConsole m_console;
};

TEST_F(FloodedPortsTest, EveryPassingOfTheDecoderThatBehavesIsStored) {
    m_b->Pass(5, m_b->Now());
    m_a->Pass(5, m_a->Now());
    ASSERT_TRUE(WaitStored(kB, 1, 60));
    ASSERT_TRUE(WaitStored(kA, 1, 60));
    std::atomic<bool> flooding{true};
    std::thread a([&] {
        for (int i = 0; i < 30000; ++i) {
            m_a->Pass(1000 + i % 50, m_a->Now());
            if (i % 2 == 0)
                m_a->SendStatus();
        }
    });
    std::thread c([&] {
        platform::TcpConnection line;
        if (m_c.Accept(line, 30000))
            return;
        std::string text;
        for (int n = 0; n < 300; ++n) {
            DecoderSettings one;
            one.protocol = Protocol::kP98;
            one.decoderNumber = n % 256;
            one.decoderId = 0x00C00000 + static_cast<DWORD>(n);
            SimDecoder decoder(one);
            SimLine simLine(Protocol::kP98, false);
            const std::vector<BYTE> hello = decoder.Hello(simLine);
            text.append(hello.begin(), hello.end());
        }
        std::mt19937 random(7);
        for (int i = 0; i < 2 * 1024 * 1024; ++i)
            text.push_back(static_cast<char>(random() % 2 == 0 ? 'x' : random()));
        text += std::string(300000, '@') + "\r\n";
        line.SendAll(text.data(), text.size(), 30000);
        // The line stays up while B passes, as a line that talks nonsense does.
        while (flooding)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    std::thread udp([&] {
        platform::UdpSocket socket;
        socket.Open(platform::kIpv4Loopback, 0, false);
        std::mt19937 random(9);
        for (int i = 0; i < 50000; ++i) {
            std::vector<BYTE> bytes(64 + random() % 400);
            for (BYTE& byte : bytes)
                byte = static_cast<BYTE>(random());
            bytes[0] = 0x8E;
            socket.SendTo(bytes.data(), bytes.size(), platform::kIpv4Loopback, m_udpPort, 1000);
        }
    });
    // B passes every 0.3 s throughout, as a decoder at a quiet line does.
    size_t sent = 1;
    while (flooding) {
        m_b->Pass(7, m_b->Now());
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (sent > 60)
            flooding = false;
    }
    a.join();
    udp.join();
    c.join();
    // B's last passings wait behind A's flood in the decoder manager's queue.
    const bool stored = WaitStored(kB, sent, 180);
    std::string missing;
    for (DWORD n = 1; n <= sent; ++n)
        if (numbers.count(n) == 0)
            missing += " " + std::to_string(n);
    EXPECT_TRUE(stored) << "B's passings missing:" << missing;
}

}  // namespace flooded_ports_test

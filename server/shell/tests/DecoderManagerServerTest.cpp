// End to end: the real timing server's decoder manager reads a decoder on loopback TCP. The port
// comes from "DecoderManager.ini" and opens once the data manager has handed over its session
// key; the decoder's passings reach a subscribed module of this test process and the passing
// file in the decoder's order; the ports, with their settings, go back into "DecoderManager.ini"
// when the server stops.
#include <gtest/gtest.h>

#include <fstream>

#include "common/IniFile.h"
#include "datamodel/BasePassing.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/Coding.h"
#include "platform/tests/TempFolder.h"
#include "server/decoder/DecoderManager.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/tests/PortTestSupport.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace decoder_manager_server_test {

using namespace servertest;
using porttest::FakeTcpDecoder;
using servicetest::ServiceInformation;

constexpr WORD kSubscriber = 0x30;
constexpr WORD kDecoderManager = CDecoderManager::kModuleType;

DWORD DwordOf(const std::vector<BYTE>& bytes, size_t at) {
    return at + 4 <= bytes.size() ? platform::LoadDword(bytes.data() + at) : 0xDEADBEEF;
}

std::string PassingLine(int number, int transponder) {
    return decodertest::P98Line("@;3;" + std::to_string(number) + ";" + std::to_string(transponder) +
                                ";45.123;12;90;69;");
}

class DecoderManagerServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteServerIni(Home(), kQuietDecoders);
        // Three sections: a TCP port to the fake decoder, one without a type, a closed serial port.
        // The TCP port is marked P98, so that the clock requests it gets are in the decoder's text form.
        std::ofstream(Home() / "Config" / "DecoderManager.ini", std::ios::binary)
            << "[DecoderManager]\r\nPortCount=3\r\n"
            << "[DecoderManager:Port0]\r\nType=1\r\nHostname=127.0.0.1\r\nTCPIPPort=" << m_decoder.Port()
            << "\r\nOpened=1\r\nAutoReconnect=0\r\nP98Mode=1\r\n"
            << "[DecoderManager:Port1]\r\nHostname=nowhere\r\n"
            << "[DecoderManager:Port2]\r\nType=0\r\nRS232Port=9\r\nBaudrate=19200\r\nOpened=0\r\n";
    }
    void TearDown() override {
        m_console.Stop();
        StopServer(m_server.get());
        servicetest::ServiceRegistry::Get().Reset();
    }

    void Start() {
        DWORD port = 0;
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(StartServer(*m_server, Home(), m_folder.Path(), &port));
        ASSERT_NO_FATAL_FAILURE(
            m_console.Start(port, m_consoleFolder.Path(), {ServiceInformation<kSubscriber>()}));
    }
    std::vector<BYTE> Ask(WORD code) {
        return m_console.Ask(kSubscriber, kDecoderManager, static_cast<DWORD>(m_server->GetPid()), code, {});
    }
    std::filesystem::path Home() const { return m_folder.Path() / "home"; }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    FakeTcpDecoder m_decoder;
    std::unique_ptr<TestHostProcess> m_server;
    TestConsole m_console;
};

TEST_F(DecoderManagerServerTest, ADecodersPassingsReachTheSubscriberAndThePassingFileInOrder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<BYTE> connected = Ask(DM_CONNECT);
    ASSERT_GE(connected.size(), 8u);
    EXPECT_EQ(DwordOf(connected, 0), 0u);

    // The port opens once the data manager runs; the decoder introduces itself.
    ASSERT_TRUE(m_decoder.Accept());
    ASSERT_TRUE(m_decoder.Send(decodertest::P98Line("$;3;0;33;\"ZEVrc\";\"2.4\";") +
                               decodertest::P98Line("#;3;0;55;0;20;13.5;0;0;")));
    auto record = servicetest::ServiceRegistry::Get().Record(kSubscriber);
    DWORD decoderId = 0;
    ASSERT_TRUE(record->Wait([&] {
        for (const servicetest::Incoming& in : record->incoming)
            if (in.code == DM_DECODER_ADD && in.body.size() >= 4) {
                decoderId = DwordOf(in.body, 0);
                return true;
            }
        return false;
    }));
    // The operator makes it the timebase; the clock request that follows reaches the decoder
    // after every question the decoder was asked on connection, its passings info among them.
    std::vector<BYTE> timebase;
    for (DWORD value : {decoderId, DWORD(0), DWORD(0xFFFFFFFF)})
        for (int shift = 0; shift < 32; shift += 8)
            timebase.push_back(static_cast<BYTE>(value >> shift));
    m_console.Ask(kSubscriber, kDecoderManager, static_cast<DWORD>(m_server->GetPid()), DM_TIMEBASE,
                  timebase);
    std::string asked;
    // The clock request, "?;<decoder>;;10;", comes after the version request "?;<decoder>;0;33;1;".
    while (asked.find(";10;") == std::string::npos) {
        decodertest::Bytes more = m_decoder.Read(1);
        ASSERT_EQ(more.size(), 1u) << asked;
        asked += static_cast<char>(more[0]);
    }
    // Its GPS then synchronises its clock, and it reports its passings.
    std::string bytes = decodertest::P98Line("#;3;0;55;0;20;13.5;0;1;");
    for (int i = 1; i <= 5; ++i)
        bytes += PassingLine(i, 100 + i);
    ASSERT_TRUE(m_decoder.Send(bytes));

    auto passings = [&] {
        std::vector<std::vector<BYTE>> bodies;
        for (const servicetest::Incoming& in : record->incoming)
            if (in.code == DM_PASSINGS_ADD && in.sourceType == kDecoderManager)
                bodies.push_back(in.body);
        return bodies;
    };
    ASSERT_TRUE(record->Wait([&] { return passings().size() >= 5; }));
    std::vector<std::vector<BYTE>> received;
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        received = passings();
    }
    ASSERT_EQ(received.size(), 5u);
    for (DWORD i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Run 0xFFFFFFFF, one passing: id, kind, transponder, ...
        EXPECT_EQ(DwordOf(received[i], 0), 0xFFFFFFFFu);
        EXPECT_EQ(DwordOf(received[i], 4), 1u);
        EXPECT_EQ(DwordOf(received[i], 13) & kTransponderMask, 101 + i);
    }

    // The ports: the TCP port and the serial port, numbered afresh in section order.
    std::vector<BYTE> ports = Ask(DM_PORTS_ALL);
    ASSERT_GE(ports.size(), 12u);
    EXPECT_EQ(DwordOf(ports, 0), 2u);
    EXPECT_EQ(DwordOf(ports, 4), 0u);
    const std::string opened = "Port 0 [TCP/IP " + std::to_string(m_decoder.Port()) + "] opened.";
    std::vector<BYTE> warnings = Ask(DM_WARNINGS_ALL);
    const std::string warningText(warnings.begin(), warnings.end());
    EXPECT_NE(warningText.find(" - " + opened), std::string::npos);

    m_console.Stop();
    StopServer(m_server.get());
    m_server.reset();

    // The passing file holds them in the same order, with the ids of their arrival.
    const std::string file = ReadText(Home() / "Data" / "Passings.data");
    const std::vector<BYTE> stored(file.begin(), file.end());
    ASSERT_EQ(stored.size(), 4 + 47u * 5);
    for (DWORD i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DwordOf(stored, 4 + 47 * i), i);
        EXPECT_EQ(DwordOf(stored, 4 + 47 * i + 13) & kTransponderMask, 101 + i);
    }

    // The ports went back as sections 0 and 1; the module log holds the warnings.
    CIniFile settings((Home() / "Config" / "DecoderManager.ini").string());
    settings.Load();
    DWORD count = 0;
    DWORD tcpPort = 0;
    BYTE serialType = 255;
    BYTE com = 0;
    DWORD baudrate = 0;
    settings.Read("DecoderManager", "PortCount", count, 0);
    settings.Read("DecoderManager:Port0", "TCPIPPort", tcpPort, 0);
    settings.Read("DecoderManager:Port1", "Type", serialType, 255);
    settings.Read("DecoderManager:Port1", "RS232Port", com, 0);
    settings.Read("DecoderManager:Port1", "Baudrate", baudrate, 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(tcpPort, m_decoder.Port());
    EXPECT_EQ(serialType, 0);
    EXPECT_EQ(com, 9);
    EXPECT_EQ(baudrate, 19200u);
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(Home() / "Log"))
        if (entry.path().filename().string().rfind("DecoderManager", 0) == 0)
            log += ReadText(entry.path());
    EXPECT_NE(log.find(" - " + opened + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("DecoderManager stopped."), std::string::npos) << log;
}

}  // namespace decoder_manager_server_test

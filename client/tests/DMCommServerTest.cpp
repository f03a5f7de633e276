// End to end: a decoder-manager client in a console process follows the real timing server's
// decoder manager. The console module (on the test thread while it pumps) owns a CDMComm and
// registers a journal callback before anything is connected.
//
// The decoder is the simulated one (tools/decodersim), a P3 decoder on a network: the server
// speaks P3 over TCP on the decoders' own port (5403), so the decoder listens there on a
// loopback address of its own, and the client adds the port that reaches it. The decoder
// becomes the time base the server's settings name once the client sets the time zone, and its
// GPS clock synchronises it; from then on its passings count.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "client/DMComm.h"
#include "client/DMLists.h"
#include "client/DMRecords.h"
#include "common/TimeZones.h"
#include "datamodel/BasePassing.h"
#include "datamodel/DMDecoder.h"
#include "datamodel/DMPort.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"
#include "tools/decodersim/SimStation.h"

namespace dmcomm_server_test {

using namespace servertest;

constexpr WORD kClientModule = 0x32;
constexpr DWORD kDecoderId = 0x00A51D01;
constexpr QRVTIME kSecond = 1000000;
constexpr QRVTIME kTen = 36000 * kSecond;
// What the passings and status records carry as the decoder: its id under the server's key.
constexpr DWORD kIdMask = 0x00FFFFFF;

struct SeenPassing {
    DWORD number;
    DWORD transponder;
    QRVTIME timeOfDay;
    DWORD decoder;
};

class Journal : public CDMCallback {
public:
    void OnDMConnect() override { lines.push_back("connect"); }
    void OnAllPorts() override { lines.push_back("all ports"); }
    void OnAllDecoders() override { lines.push_back("all decoders"); }
    void OnAllModems() override { lines.push_back("all modems"); }
    void OnAllTSUs() override { lines.push_back("all tsus"); }
    void OnAllWarnings() override { lines.push_back("all warnings"); }
    void OnAllPingBoxes() override { lines.push_back("all ping boxes"); }
    void OnGetTrackPicture(const std::vector<BYTE>&) override { lines.push_back("picture"); }
    void OnAddPort(CDMPort* port) override { lines.push_back("add port " + port->GetHostname()); }
    void OnModifyPort(CDMPort* port) override { lines.push_back("modify port " + port->GetHostname()); }
    void OnAddDecoder(CDMDecoder*) override { lines.push_back("add decoder"); }
    void OnDecoderSync(CDMDecoder* decoder) override {
        if (decoder->GetSyncByte() != 0)
            lines.push_back("utc sync");
    }
    void OnTimebase(DWORD decoderId, int utcOffset, DWORD timezoneIndex) override {
        lines.push_back("timebase " + std::to_string(decoderId) + " " + std::to_string(utcOffset) + " " +
                        std::to_string(timezoneIndex));
    }
    void OnAddPassings(const std::vector<std::unique_ptr<CBasePassing>>& added) override {
        for (const auto& passing : added)
            passings.push_back({passing->GetDecoderPassingNr(), passing->GetTransponderNr(),
                                passing->GetTimeOfDay(), passing->GetDecoderID()});
    }
    void OnAddStatus(CDMStatus* status) override {
        lines.push_back("status " + std::to_string(status->GetDecoderID() & kIdMask) + " gps " +
                        std::to_string(status->GetGPS()));
    }
    void OnAllRestoredPassings() override { lines.push_back("restored passings"); }
    void OnRestoreStatus(DWORD, DWORD restored, DWORD toRestore) override {
        lines.push_back("restore status " + std::to_string(restored) + "/" + std::to_string(toRestore));
    }
    size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }
    // Whether `later` came after the first `line`.
    bool After(const std::string& line, const std::string& later) const {
        auto first = std::find(lines.begin(), lines.end(), line);
        return first != lines.end() && std::find(first, lines.end(), later) != lines.end();
    }

    size_t PassingsNumbered(DWORD number) const {
        return std::count_if(passings.begin(), passings.end(),
                             [&](const SeenPassing& passing) { return passing.number == number; });
    }

    std::vector<std::string> lines;
    std::vector<SeenPassing> passings;
};

class ClientModule : public CBaseModule {
public:
    ClientModule() : m_client(this) { Slot() = this; }
    ~ClientModule() override {
        m_client.RemoveCallback(&journal);
        Slot() = nullptr;
    }
    static ClientModule*& Slot() {
        static ClientModule* slot = nullptr;
        return slot;
    }
    static CBaseModule* Create() { return new ClientModule; }

    void OnInitialize() override {
        m_client.AddCallback(&journal);
        m_client.OnInitialize();
    }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        m_client.OnModifyModule(moduleType, processId, computerAddress, running);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        m_client.ProcessMessage(message);
        return nullptr;
    }
    CDMComm& Client() { return m_client; }
    Journal journal;

private:
    CDMComm m_client;
};

class DMCommServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A P98 decoder at the far end of a serial line, the server's COM5.
        decodersim::DecoderSettings serial;
        serial.protocol = decodersim::Protocol::kP98;
        std::string error;
        m_line = decodersim::SimStation::OpenSerialLine(serial, error);
        ASSERT_NE(m_line, nullptr) << error;
        WriteServerIni(Home(),
                       std::string(kQuietDecoders) + "[SerialPorts]\r\nCOM5=" + m_line->LineName() + "\r\n");
        // The time base the operator chose before: the decoder of the test.
        std::ofstream(Home() / "Config" / "DecoderManager.ini", std::ios::binary)
            << "[Timebase]\r\nMACAddress=" << kDecoderId << "\r\n";
        DWORD port = 0;
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(StartServer(*m_server, Home(), m_folder.Path(), &port));
        ASSERT_NO_FATAL_FAILURE(
            m_console.Start(port, m_consoleFolder.Path(),
                            {MakeModuleInformation(0, kClientModule, "Client", kerneltest::kKernelVersion,
                                                   servicetest::kModuleVersion, 1, &ClientModule::Create)}));
    }
    void TearDown() override {
        m_console.Stop();
        StopServer(m_server.get());
    }
    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    ClientModule& Module() { return *ClientModule::Slot(); }
    Journal& Seen() { return Module().journal; }
    // What the decoder and the server's logs say, for a failure's message.
    std::string Diagnosis() {
        std::string text;
        if (m_decoder) {
            const decodersim::StationState state = m_decoder->State();
            text += " (decoder at " + m_decoder->Where() + ": " + std::to_string(state.connections) +
                    " connections, " + std::to_string(state.received) + " bytes, " +
                    std::to_string(state.counts.requests) + " requests)";
        }
        for (const std::string& line : Seen().lines)
            text += "\n  " + line;
        if (std::filesystem::exists(Home() / "Log"))
            for (const auto& entry : std::filesystem::directory_iterator(Home() / "Log"))
                text += "\n" + entry.path().filename().string() + ":\n" + ReadText(entry.path());
        return text;
    }
    void WaitForConnect() {
        PumpUntil(
            [&] {
                const Journal& journal = Module().journal;
                return ClientModule::Slot() != nullptr && journal.Count("all decoders") == 1 &&
                       journal.Count("all ports") == 1 && journal.Count("all tsus") == 1 &&
                       journal.Count("all warnings") == 1 && journal.Count("picture") == 1;
            },
            "the connect sequence did not complete");
    }
    // A P3 decoder on a network, reached through a port the client adds: it introduces itself,
    // the client sets the time zone of the time base it names, and its GPS clock synchronises it.
    void BringUpDecoder() {
        decodersim::DecoderSettings settings;
        settings.decoderId = kDecoderId;
        std::string error;
        m_decoder = decodersim::SimStation::ListenLoopback(settings, decodersim::SimStation::kP3Port, error);
        ASSERT_NE(m_decoder, nullptr) << error;
        m_decoder->SetClock(kTen);
        CDMComm& client = Module().Client();
        CModifyPort* port = client.PortGetNew();
        port->SetType(kPortTypeTcp);
        port->SetHostname(platform::FormatIpv4(m_decoder->GetAddress()));
        port->SetTcpPort(decodersim::SimStation::kP3Port);
        port->SetOpened(1);
        port->SetAutoReconnect(1);
        client.Synchronize();
        PumpUntil([&] { return client.PortGetHead() != nullptr; }, "the new port did not come back");
        PumpUntil(
            [&] {
                return client.DecoderFind(kDecoderId) != nullptr &&
                       client.DecoderFind(kDecoderId)->GetName() == "SimDecoder";
            },
            "the decoder was not made");
        EXPECT_EQ(Seen().Count("add decoder"), 1u);
        // The time zone of the time base: +1 h.
        const CTimeZoneEntry* zone = nullptr;
        for (const CTimeZoneEntry& entry : GetTimeZones())
            if (entry.utcOffset == 3600 && zone == nullptr)
                zone = &entry;
        ASSERT_NE(zone, nullptr);
        m_zone = zone->index;
        client.TimebaseSetTimezone(3600, m_zone);
        // Taking the new zone resets the decoder's synchronisation right after the echo, so the
        // synchronisation that counts is one after the echo (one before it may be there already):
        // passings before it would be read in the old zone.
        PumpUntil([&] { return Seen().Count(TimebaseLine()) >= 1; }, "the time base was not echoed");
        PumpUntil(
            [&] {
                return Seen().After(TimebaseLine(), "utc sync") &&
                       client.DecoderFind(kDecoderId)->GetSyncByte() != 0;
            },
            "the decoder was not synchronised");
        ASSERT_TRUE(m_decoder->WaitUntil([](const decodersim::StationState& state) {
            return state.counts.sessionSettings >= 1;
        })) << "the server did not give the decoder its session";
    }
    std::string TimebaseLine() const {
        return "timebase " + std::to_string(kDecoderId) + " 3600 " + std::to_string(m_zone);
    }
    void PumpUntil(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(m_console.Callback().PumpUntil(done)) << what << Diagnosis();
    }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    std::unique_ptr<TestHostProcess> m_server;
    TestConsole m_console;
    std::unique_ptr<decodersim::SimStation> m_decoder;
    std::unique_ptr<decodersim::SimStation> m_line;
    DWORD m_zone = 0;
};

TEST_F(DMCommServerTest, ConnectsMirrorsANewPortAndFollowsItsDecodersStatusTimeBaseAndPassings) {
    WaitForConnect();
    CDMComm& client = Module().Client();
    EXPECT_EQ(Seen().lines.front(), "connect");
    EXPECT_EQ(client.IsConnected(), 1);
    EXPECT_EQ(client.GetTimebaseDecoder(), kDecoderId) << "the time base of the server's settings";
    EXPECT_EQ(client.GetTimezoneIndex(), CDMComm::kNoTimezone);

    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NE(client.PortGetHead(), nullptr);
    EXPECT_EQ(client.PortGetHead()->GetHostname(), platform::FormatIpv4(m_decoder->GetAddress()));
    EXPECT_EQ(client.PortGetHead()->GetTcpPort(), decodersim::SimStation::kP3Port);
    EXPECT_EQ(Seen().Count(TimebaseLine()), 1u);
    EXPECT_EQ(client.GetUTCOffset(), 3600);
    EXPECT_EQ(client.GetTimezoneIndex(), m_zone);
    EXPECT_EQ(client.DecoderFind(kDecoderId)->GetFirmwareBuild(), 210);

    // Status: GPS synchronised (3), under the decoder's id.
    m_decoder->SendStatus();
    PumpUntil([&] { return Seen().Count("status " + std::to_string(kDecoderId) + " gps 3") >= 1; },
              "no status of the decoder");

    // Passings: the GPS time of each, in the time base's zone (+1 h), in the decoder's order.
    const std::vector<std::pair<DWORD, int>> crossings = {{101, 60}, {102, 62}, {103, 65}, {101, 120}};
    for (const auto& [transponder, second] : crossings)
        m_decoder->Pass(transponder, kTen + second * kSecond);
    PumpUntil([&] { return Seen().passings.size() >= crossings.size(); }, "the passings did not come");
    ASSERT_EQ(Seen().passings.size(), crossings.size());
    for (size_t i = 0; i < crossings.size(); ++i) {
        SCOPED_TRACE(i);
        const SeenPassing& passing = Seen().passings[i];
        EXPECT_EQ(passing.number, i + 1);
        EXPECT_EQ(passing.transponder, crossings[i].first);
        EXPECT_EQ(passing.timeOfDay, kTen + (crossings[i].second + 3600) * kSecond);
        EXPECT_EQ(passing.decoder & kIdMask, kDecoderId);
    }
    EXPECT_TRUE(client.GetRestoredPassings().empty());
}

TEST_F(DMCommServerTest, PassingsTheServerMissedAreOfferedAndRestoredOnce) {
    WaitForConnect();
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    CDMComm& client = Module().Client();
    m_decoder->Pass(101, kTen + 60 * kSecond);
    // Lost on the way: the decoder keeps them, the server does not see them.
    m_decoder->SetMuted(true);
    m_decoder->Pass(102, kTen + 62 * kSecond);
    m_decoder->Pass(103, kTen + 65 * kSecond);
    m_decoder->SetMuted(false);
    // The next one shows the gap; the server asks for the missing ones, which it holds back
    // for the operator.
    m_decoder->Pass(101, kTen + 120 * kSecond);
    PumpUntil([&] { return client.GetRestoredPassings().size() == 2; },
              "the missed passings were not offered");
    EXPECT_EQ(Seen().passings.size(), 2u) << "held back, not counted";
    EXPECT_EQ(m_decoder->State().counts.resent, 2u);
    EXPECT_GE(Seen().Count("restored passings"), 1u);
    EXPECT_GE(Seen().Count("restore status 2/2"), 1u);
    std::vector<DWORD> offered;
    for (const auto& passing : client.GetRestoredPassings())
        offered.push_back(passing->GetTransponderNr());
    EXPECT_EQ(offered, (std::vector<DWORD>{102, 103}));

    // The operator restores both: they come as passings, once, and leave the offer.
    std::vector<const CBasePassing*> chosen;
    for (const auto& passing : client.GetRestoredPassings())
        chosen.push_back(passing.get());
    for (const CBasePassing* passing : chosen)
        client.RestorePassing(passing);
    EXPECT_EQ(client.GetChosenPassings().size(), 2u);
    client.Synchronize();
    EXPECT_TRUE(client.GetChosenPassings().empty()) << "asked for once";
    PumpUntil([&] { return Seen().PassingsNumbered(2) == 1 && Seen().PassingsNumbered(3) == 1; },
              "the restored passings did not come");
    PumpUntil([&] { return client.GetRestoredPassings().empty(); }, "the offer was not emptied");
    EXPECT_EQ(Seen().passings[2].timeOfDay, kTen + (62 + 3600) * kSecond);

    // A second synchronisation asks for nothing more: a later passing finds each restored one
    // counted once.
    client.Synchronize();
    m_decoder->Pass(102, kTen + 125 * kSecond);
    PumpUntil([&] { return Seen().PassingsNumbered(5) == 1; }, "the last passing did not come");
    for (DWORD number = 1; number <= 5; ++number)
        EXPECT_EQ(Seen().PassingsNumbered(number), 1u) << number;
    EXPECT_EQ(m_decoder->State().counts.resendRequests, 1u);
}

TEST_F(DMCommServerTest, ThePassingsOfAP98DecoderOnASerialLineReachTheCallbacks) {
    WaitForConnect();
    CDMComm& client = Module().Client();
    CModifyPort* port = client.PortGetNew();
    port->SetType(kPortTypeSerial);
    port->SetSerialPort(5);
    port->SetBaudrate(9600);
    port->SetP98Mode(1);
    port->SetOpened(1);
    client.Synchronize();
    // The text protocol names a decoder by its number (3) and the id its version line gives.
    PumpUntil(
        [&] {
            return client.DecoderFind(kDecoderId) != nullptr &&
                   client.DecoderFind(kDecoderId)->GetName() == "SimDecoder";
        },
        "the decoder on the line was not made");
    // Its GPS status makes its clock count.
    PumpUntil([&] { return Seen().Count("status " + std::to_string(kDecoderId) + " gps 3") >= 1; },
              "no status of the decoder on the line");
    m_line->Pass(101, kTen + 60 * kSecond + 250000);
    m_line->Pass(102, kTen + 61 * kSecond);
    PumpUntil([&] { return Seen().passings.size() >= 2; }, "the passings on the line did not come");
    ASSERT_EQ(Seen().passings.size(), 2u);
    EXPECT_EQ(Seen().passings[0].transponder, 101u);
    EXPECT_EQ(Seen().passings[0].timeOfDay, kTen + 60 * kSecond + 250000);
    EXPECT_EQ(Seen().passings[1].transponder, 102u);
}

}  // namespace dmcomm_server_test

// End to end: a decoder-manager client in a console process follows the real timing server's
// decoder manager, and a loopback TCP listener stands in for a decoder. The console
// module (on the test thread while it pumps) owns a CDMComm and registers a journal callback
// before anything is connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "client/DMComm.h"
#include "client/DMRecords.h"
#include "datamodel/DMPort.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace {

using namespace servertest;

constexpr WORD kClientModule = 0x32;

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
    size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

    std::vector<std::string> lines;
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
        WriteServerIni(Home());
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
    void PumpUntil(const std::function<bool()>& done, const std::string& what) {
        ASSERT_TRUE(m_console.Callback().PumpUntil(done)) << what;
    }

    TempFolder m_folder;
    TempFolder m_consoleFolder;
    std::unique_ptr<TestHostProcess> m_server;
    TestConsole m_console;
};

TEST_F(DMCommServerTest, ConnectsAndMirrorsANewPortThatReachesItsDecoder) {
    PumpUntil(
        [&] {
            const Journal& journal = Module().journal;
            return ClientModule::Slot() != nullptr && journal.Count("all decoders") == 1 &&
                   journal.Count("all ports") == 1 && journal.Count("all tsus") == 1 &&
                   journal.Count("all warnings") == 1 && journal.Count("picture") == 1;
        },
        "the connect sequence did not complete");
    CDMComm& client = Module().Client();
    EXPECT_EQ(Module().journal.lines.front(), "connect");
    EXPECT_EQ(client.IsConnected(), 1);
    EXPECT_EQ(client.GetTimebaseDecoder(), CDMComm::kNoDecoder);

    // A decoder on a loopback port, reached through a port the client adds.
    platform::TcpListener decoder;
    ASSERT_FALSE(decoder.Open(platform::kIpv4Loopback, 0));
    CModifyPort* port = client.PortGetNew();
    port->SetType(kPortTypeTcp);
    port->SetHostname("127.0.0.1");
    port->SetTcpPort(decoder.GetLocalPort());
    port->SetOpened(1);
    client.Synchronize();
    PumpUntil([&] { return client.PortGetHead() != nullptr; }, "the new port did not come back");
    EXPECT_EQ(client.PortGetHead()->GetHostname(), "127.0.0.1");

    platform::TcpConnection connection;
    EXPECT_FALSE(decoder.Accept(connection, 20000)) << "the server did not connect to the decoder";
    // FIXME: a passing of this decoder reaching OnAddPassings. The server speaks P3 over TCP only
    // to ports 5400 and 5403, so a decoder on this port must speak the text protocol (P98 mode on
    // the port), say who it is, and be made the timebase and synchronised before its passings
    // count, as RaceServerTest does through the decoder manager's own messages.
}

}  // namespace

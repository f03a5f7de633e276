// Two kernels in two processes on 127.0.0.1: this test's kernel and the kernel test host.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "kernel/tests/ConnectionTestSupport.h"
#include "kernel/tests/KernelTestHost.h"
#include "kernel/tests/TestHostProcess.h"

namespace connection_process_test {

using namespace connectiontest;
namespace host = kerneltesthost;

class ConnectionProcessTest : public ConnectionEnvironment {
protected:
    // Starts the host; returns its process id once it is ready.
    DWORD StartHost(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"--home", (m_hostFolder.Path() / "home").string(), "--lock-folder",
                                        m_hostFolder.Path().string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        EXPECT_TRUE(m_host.Start(KERNEL_TEST_HOST, all));
        std::optional<std::string> pid = m_host.WaitForLine("PID ");
        EXPECT_TRUE(pid.has_value());
        EXPECT_TRUE(m_host.WaitForLine("READY"));
        return pid ? static_cast<DWORD>(std::stoul(*pid)) : 0;
    }

    bool ProbeHeardOf(WORD type, WORD moduleType, DWORD processId, int running) {
        return Probes::Get(type)->Wait([&](Probe& p) {
            for (const ModifyEvent& event : p.modified)
                if (event.moduleType == moduleType && event.processId == processId &&
                    event.computerAddress == Local() && event.running == running)
                    return true;
            return false;
        });
    }

    // A synchronous request from probe 5 to the host's echo module, and one from the echo module
    // back to probe 5 (whose answer the echo module reports to probe 5 as a note).
    void RouteBothWays(DWORD hostProcess) {
        auto ask = std::make_unique<CMessage>(kAsk, 5, 0, 0);
        ask->SetSpecial(0x7F, OwnProcess(), Local(), 0, 0, 0);
        *ask << host::kEchoModuleType << hostProcess << Local() << 41;
        m_kernel->PushMessage(std::move(ask));
        EXPECT_TRUE(Probes::Get(5)->Wait([](Probe& p) { return !p.asked.empty(); }));
        {
            auto probe = Probes::Get(5);
            std::lock_guard<std::mutex> lock(probe->mutex);
            ASSERT_FALSE(probe->asked.empty());
            EXPECT_TRUE(probe->asked.back().hasReply);
            EXPECT_EQ(probe->asked.back().value, 42);
        }

        Bytes body;
        PutWord(body, 5);
        PutDword(body, OwnProcess());
        PutDword(body, Local());
        PutDword(body, 7);
        PushFromModule(host::kAsk, 5, host::kEchoModuleType, hostProcess, Local(), body);
        EXPECT_TRUE(Probes::Get(5)->Wait([](Probe& p) {
            for (const Received& received : p.received)
                if (received.code == host::kNote && received.sourceType == host::kEchoModuleType &&
                    received.value == 8)
                    return true;
            return false;
        }));
        EXPECT_TRUE(m_host.WaitForLine("ASKED 8"));
    }

    TempFolder m_hostFolder;
    TestHostProcess m_host;
};

TEST_F(ConnectionProcessTest, ConsoleProcessConnectsToThisServer) {
    MakeServer();
    DWORD hostProcess = StartHost({"--role", "console", "--port", std::to_string(m_port)});
    ASSERT_NE(hostProcess, 0u);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened));
    EXPECT_EQ(m_kernel->GetLocalConnectionCount(), 1);
    // Each side has the other's configuration: the console reports the server's (code 8), and
    // this kernel's modules hear of the console's running echo module.
    EXPECT_TRUE(m_host.WaitForLine("CODE 8 127.0.0.1"));
    EXPECT_TRUE(ProbeHeardOf(5, host::kEchoModuleType, hostProcess, 1));
    EXPECT_TRUE(m_host.WaitForLine(fmt::format("MODULE 5 {} 127.0.0.1 1", OwnProcess())));
    RouteBothWays(hostProcess);

    // The console ends: its connection closes here, and its modules count as stopped.
    EXPECT_EQ(m_host.Stop(std::chrono::seconds(20)), 0);
    EXPECT_EQ(m_host.Count("STOPPED"), 1u);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionClosed));
    EXPECT_TRUE(ProbeHeardOf(5, host::kEchoModuleType, hostProcess, 0));
    EXPECT_EQ(m_kernel->IsConnected(), 0);
}

TEST_F(ConnectionProcessTest, ThisConsoleConnectsToAServerProcessWithAPassword) {
    DWORD hostProcess = StartHost({"--role", "server", "--password", "secret"});
    std::optional<std::string> port = m_host.WaitForLine("PORT ");
    ASSERT_TRUE(port);
    m_package.SetPort(static_cast<DWORD>(std::stoul(*port)));
    MakeConsole();
    m_kernel->OpenConnection(Local());
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened));
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeServerConfiguration));
    EXPECT_EQ(m_kernel->IsServerPasswordSet(), 1);
    EXPECT_TRUE(m_host.WaitForLine("CODE 2 127.0.0.1"));
    EXPECT_TRUE(ProbeHeardOf(5, host::kEchoModuleType, hostProcess, 1));
    // A console on the server's own computer is not asked for the password.
    RouteBothWays(hostProcess);

    m_kernel->CloseAllConnections();
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionClosed));
    EXPECT_TRUE(m_host.WaitForLine("CODE 3 0"));
    EXPECT_EQ(m_host.Stop(std::chrono::seconds(20)), 0);
}

}  // namespace connection_process_test

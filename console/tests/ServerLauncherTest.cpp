// Finding or starting the timing server, against a stand-in server program: one that runs already,
// one that is started and gets ready while the console waits, one that is never ready, one that
// ends at once, and no program at all.
#include "console/shell/ServerLauncher.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "console/tests/ConsoleTestSupport.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/InstanceLock.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"

namespace server_launcher_test {

constexpr const char* kLockName = "QRV_TARVEX3_PROGRAM";

// Waits until `done` holds or the deadline passes; the result of the last check.
template <class Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ServerLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Home());
        platform::InstanceLock::SetFolder(m_folder.Path());
        m_settings.program = TARVEX_FAKE_SERVER;
        m_settings.home = Home();
        m_settings.port = FreePort();
        m_settings.address = platform::kIpv4Loopback;
        m_settings.lockName = kLockName;
        m_settings.loopbackOnly = true;
        m_settings.readyTimeout = std::chrono::seconds(20);
        m_settings.pollInterval = std::chrono::milliseconds(10);
    }
    void TearDown() override {
        for (pid_t pid : m_started) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            testhost::RemoveChild(pid);
        }
        ::unsetenv("TARVEX_FAKE_SERVER_MODE");
    }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }

    CServerLauncher::Result Launch(const char* mode) {
        ::setenv("TARVEX_FAKE_SERVER_MODE", mode, 1);
        CServerLauncher::Result result = CServerLauncher(m_settings).FindOrStartServer();
        Track(result.process);
        return result;
    }
    void Track(pid_t pid) {
        if (pid > 0) {
            testhost::AddChild(pid);
            m_started.push_back(pid);
        }
    }
    std::string RecordedArguments() const {
        std::ifstream in(Home() / "arguments");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TempFolder m_folder;
    CServerLaunchSettings m_settings;
    std::vector<pid_t> m_started;
};

TEST_F(ServerLauncherTest, UsesTheServerThatHoldsTheLockAndAnswers) {
    // This test is the running server: it holds the lock and listens on the port.
    auto lock = platform::InstanceLock::TryAcquire(kLockName);
    ASSERT_TRUE(lock);
    platform::TcpListener listener;
    ASSERT_FALSE(listener.Open(platform::kIpv4Any, 0));
    m_settings.port = listener.GetLocalPort();
    m_settings.program = m_folder.Path() / "no-such-server";

    CServerLauncher::Result result = Launch("ready");
    EXPECT_EQ(result.outcome, CServerLauncher::Outcome::Running);
    EXPECT_EQ(result.process, -1);
    EXPECT_FALSE(std::filesystem::exists(Home() / "arguments"));
}

TEST_F(ServerLauncherTest, StartsTheServerAndWaitsUntilItIsReady) {
    // The server takes its lock at once but listens only when told: the launcher must wait for
    // both.
    ::setenv("TARVEX_FAKE_SERVER_MODE", "wait-file", 1);
    CServerLauncher launcher(m_settings);
    auto waiting = std::async(std::launch::async, [&] { return launcher.FindOrStartServer(); });
    ASSERT_TRUE(WaitUntil([&] { return platform::InstanceLock::IsHeld(kLockName); }));
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_FALSE(launcher.IsPortAnswering());
    std::ofstream(Home() / "listen") << "now";

    CServerLauncher::Result result = waiting.get();
    Track(result.process);
    EXPECT_EQ(result.outcome, CServerLauncher::Outcome::Started);
    EXPECT_GT(result.process, 0);
    EXPECT_TRUE(launcher.IsPortAnswering());
    EXPECT_EQ(RecordedArguments(), "--home\n" + Home().string() + "\n--port\n" +
                                       std::to_string(m_settings.port) + "\n--lock-folder\n" +
                                       m_folder.Path().string() + "\n--loopback\n");
}

TEST_F(ServerLauncherTest, ReportsAServerThatIsNeverReady) {
    m_settings.readyTimeout = std::chrono::milliseconds(300);
    CServerLauncher::Result result = Launch("never");
    EXPECT_EQ(result.outcome, CServerLauncher::Outcome::Failed);
    EXPECT_EQ(result.failure, CServerLauncher::Failure::NotReady);
    // It is left running, like any server that was started.
    EXPECT_GT(result.process, 0);
    EXPECT_TRUE(WaitUntil([] { return platform::InstanceLock::IsHeld(kLockName); }));
    EXPECT_EQ(::waitpid(result.process, nullptr, WNOHANG), 0);
}

TEST_F(ServerLauncherTest, ReportsAServerThatEndsBeforeItIsReady) {
    CServerLauncher::Result result = Launch("exit");
    EXPECT_EQ(result.outcome, CServerLauncher::Outcome::Failed);
    EXPECT_EQ(result.failure, CServerLauncher::Failure::Ended);
    EXPECT_EQ(result.error, "exit status 4");
    EXPECT_EQ(result.process, -1);
}

// A server that is ending when the console starts holds its lock a little longer but no longer
// answers: once the lock is free, the launcher starts a server of its own and waits for it.
TEST_F(ServerLauncherTest, StartsTheServerWhenTheOneFoundWasEnding) {
    auto ending = platform::InstanceLock::TryAcquire(kLockName);
    ASSERT_TRUE(ending);
    ::setenv("TARVEX_FAKE_SERVER_MODE", "ready", 1);
    CServerLauncher launcher(m_settings);
    auto waiting = std::async(std::launch::async, [&] { return launcher.FindOrStartServer(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "the ending server is waited for";
    ending.reset();
    CServerLauncher::Result result = waiting.get();
    Track(result.process);
    EXPECT_EQ(result.outcome, CServerLauncher::Outcome::Started);
    EXPECT_GT(result.process, 0);
    EXPECT_TRUE(launcher.IsPortAnswering());
}

TEST_F(ServerLauncherTest, ReportsAMissingServerProgram) {
    for (const std::filesystem::path& program : {m_folder.Path() / "no-such-server", m_folder.Path()}) {
        SCOPED_TRACE(program.string());
        m_settings.program = program;
        CServerLauncher::Result result = Launch("ready");
        EXPECT_EQ(result.outcome, CServerLauncher::Outcome::Failed);
        EXPECT_EQ(result.failure, CServerLauncher::Failure::ProgramMissing);
    }
}

}  // namespace server_launcher_test

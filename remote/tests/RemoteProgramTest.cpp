// The remote console as its user starts it: the program TarvexRemote as a process, under the
// offscreen platform, beside a real timing server that holds an event. Its windows are answered
// through the window script on its standard input (controls/WindowScript.h): the server's address
// typed and Connect pressed, the password given where the server has one; then the page selector
// shows the registration page, and its labels bring the result post-processing and championship
// pages.
//
// The server listens on every address of its computer; a console that reaches it at another
// address than the one the server knows itself by (127.0.0.3 for a server on 127.0.0.1) must be
// served all the same.
//
// TARVEX_SHOTS=DIR saves each page there (rp-<case>-<page>.png).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "datamodel/Event.h"
#include "datamodel/Track.h"
#include "kernel/BaseModule.h"
#include "kernel/ModuleInformation.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace remote_program_test {

using namespace std::chrono_literals;

constexpr auto kWait = 60s;
constexpr WORD kMakerType = 0x31;
constexpr WORD kResultManagerType = 5;

// A module of this test process that makes the event through a result-manager client.
class EventMaker : public CBaseModule {
public:
    EventMaker() : m_results(this) { Slot() = this; }
    ~EventMaker() override { Slot() = nullptr; }
    static EventMaker*& Slot() {
        static EventMaker* slot = nullptr;
        return slot;
    }
    static CBaseModule* Create() { return new EventMaker; }

    void OnInitialize() override { m_results.OnInitialize(1); }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        m_results.OnModifyModule(moduleType, processId, computerAddress, running);
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        if (message.GetSourceType() == kResultManagerType)
            m_results.ProcessMessage(message);
        return nullptr;
    }
    CRMComm& Results() { return m_results; }

private:
    CRMComm m_results;
};

struct Case {
    const char* name;
    const char* password;
    // The remote console's own address ("" for the one --loopback gives, 127.0.0.1).
    const char* ownAddress;
    const char* typed;
    std::vector<std::string> entries;
};

class RemoteProgramTest : public ::testing::Test {
protected:
    void TearDown() override { servertest::StopServer(m_server.get()); }

    // Each case on folders of its own.
    void NewCase(const Case& c) {
        servertest::StopServer(m_server.get());
        m_server.reset();
        m_case = m_folder.Path() / c.name;
        m_remote = std::make_unique<TestHostProcess>();
    }

    void StartServer(const std::string& password) {
        const std::string system = password.empty() ? "" : "[System]\r\nRemote=" + password + "\r\n";
        servertest::WriteServerIni(ServerHome(), system + servertest::kQuietDecoders);
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(servertest::StartServer(*m_server, ServerHome(), m_case, &m_port));
    }

    // The event "Remote Cup", made by a console of this process that then ends.
    void MakeEvent() {
        servertest::TestConsole console;
        ASSERT_NO_FATAL_FAILURE(
            console.Start(m_port, m_case / "maker",
                          {MakeModuleInformation(0, kMakerType, "Event maker", kerneltest::kKernelVersion,
                                                 servicetest::kModuleVersion, 1, &EventMaker::Create)}));
        auto results = [] { return &EventMaker::Slot()->Results(); };
        ASSERT_TRUE(console.Callback().PumpUntil([&] { return results()->GetDefaultTrack() != nullptr; }));
        CModifyEvent* event = results()->EventGetNew();
        event->SetName("Remote Cup");
        event->SetStartDate(1743508800);
        event->SetEndDate(1743508800);
        event->SetTrackID(results()->GetDefaultTrack()->GetID());
        results()->Synchronize();
        ASSERT_TRUE(console.Callback().PumpUntil([&] {
            for (CBaseEvent* e = results()->EventGetHead(); e != nullptr; e = results()->EventGetNext())
                if (e->GetName() == "Remote Cup")
                    return true;
            return false;
        }));
        console.Stop();
    }

    void StartRemote(const Case& c) {
        const std::filesystem::path home = m_case / "remote";
        servertest::ApplyQuietSettings(home);
        const std::filesystem::path locks = m_case / "remote-locks";
        std::filesystem::create_directories(locks);
        std::vector<std::string> arguments = {
            "--home",        home.string(),  "--port",    std::to_string(m_port),
            "--lock-folder", locks.string(), "--loopback"};
        if (*c.ownAddress != '\0')
            arguments.insert(arguments.end(), {"--loopback-address", c.ownAddress});
        ::setenv("TARVEX_WINDOW_SCRIPT", "1", 1);
        // Run by hand, too: the windows are offscreen unless a platform is chosen.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ASSERT_TRUE(m_remote->Start(TARVEX_REMOTE, arguments));
        ::unsetenv("TARVEX_WINDOW_SCRIPT");
    }

    // Waits for the n-th line that starts with `prefix`.
    bool WaitForCount(const std::string& prefix, size_t count) {
        return m_remote->WaitFor(
            [&](const std::vector<std::string>&) { return m_remote->Count(prefix) >= count; }, kWait);
    }
    std::string Said() const {
        std::string text;
        for (const std::string& line : m_remote->Lines())
            text += "\n  " + line;
        return text;
    }
    void Shot(const Case& c, const std::string& page) {
        const char* folder = std::getenv("TARVEX_SHOTS");
        if (folder == nullptr)
            return;
        const std::string file =
            (std::filesystem::path(folder) / ("rp-" + std::string(c.name) + "-" + page + ".png")).string();
        m_remote->Send("grab " + file);
        EXPECT_TRUE(m_remote->WaitForLine("grabbed: " + file, kWait).has_value()) << Said();
    }

    std::filesystem::path ServerHome() const { return m_case / "server"; }

    TempFolder m_folder;
    std::filesystem::path m_case;
    std::unique_ptr<TestHostProcess> m_server;
    DWORD m_port = 0;
    std::unique_ptr<TestHostProcess> m_remote;
};

TEST_F(RemoteProgramTest, TheProgramShowsItsThreePagesAfterTheServerChoice) {
    const Case cases[] = {
        {"own-address", "", "", "127.0.0.1", {}},
        {"other-address", "", "", "127.0.0.3", {}},
        {"password", "secret", "127.0.0.2", "127.0.0.3", {"Secret", "secret"}},
        // On the server's own computer the password is checked all the same.
        {"password-own-computer", "secret", "", "127.0.0.1", {"wrongpass", "secret"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewCase(c);
        ASSERT_NO_FATAL_FAILURE(StartServer(c.password));
        ASSERT_NO_FATAL_FAILURE(MakeEvent());
        ASSERT_NO_FATAL_FAILURE(StartRemote(c));

        ASSERT_TRUE(m_remote->WaitForLine("window: Tarvex", kWait).has_value()) << Said();
        m_remote->Send("fill 226 " + std::string(c.typed));
        m_remote->Send("click Connect");
        for (size_t i = 0; i < c.entries.size(); ++i) {
            ASSERT_TRUE(m_remote->WaitForLine("window: Enter the Password", kWait).has_value()) << Said();
            if (i > 0) {
                // The refusal of the one before, answered.
                ASSERT_TRUE(WaitForCount(
                    "message: The password is not correct. Type the timing server's password again.", i))
                    << Said();
                m_remote->Send("click OK");
            }
            m_remote->Send("fill 236 " + c.entries[i]);
            m_remote->Send("click OK");
        }

        m_remote->Send("wait CSchedulePage");
        ASSERT_TRUE(m_remote->WaitForLine("shown: CSchedulePage", kWait).has_value()) << Said();
        Shot(c, "registration");
        // The event the server holds is the one selected, so the other pages open; the timing
        // label keeps the page that shows.
        m_remote->Send("click PageLabel2");
        m_remote->Send("wait CAdministratorPage");
        ASSERT_TRUE(m_remote->WaitForLine("shown: CAdministratorPage", kWait).has_value()) << Said();
        Shot(c, "results");
        m_remote->Send("click PageLabel3");
        m_remote->Send("wait CChampionshipPage");
        ASSERT_TRUE(m_remote->WaitForLine("shown: CChampionshipPage", kWait).has_value()) << Said();
        Shot(c, "championship");
        m_remote->Send("click PageLabel1");
        m_remote->Send("wait CChampionshipPage");
        ASSERT_TRUE(WaitForCount("shown: CChampionshipPage", 2)) << Said();
        m_remote->Send("click PageLabel0");
        m_remote->Send("wait CSchedulePage");
        ASSERT_TRUE(WaitForCount("shown: CSchedulePage", 2)) << Said();
        EXPECT_EQ(m_remote->Count("message: "), c.entries.empty() ? 0u : c.entries.size() - 1) << Said();
        EXPECT_EQ(m_remote->Count("missing: "), 0u) << Said();

        ::kill(m_remote->GetPid(), SIGTERM);
        EXPECT_EQ(m_remote->Stop(kWait), 0) << Said();
        // Both program folders held their settings before the first start, and got the shipped
        // files all the same.
        EXPECT_TRUE(std::filesystem::exists(m_case / "remote" / "Languages" / "Deutsch.lang"));
        EXPECT_TRUE(std::filesystem::exists(m_case / "remote" / "Help" / "index.html"));
        EXPECT_TRUE(std::filesystem::exists(ServerHome() / "Documents" / "A4" / "Race.pmt"));
    }
}

TEST_F(RemoteProgramTest, AStopWhileTheNewEventWizardIsOpenEndsTheProgramInOrder) {
    // A server without events: the page selector opens the new-event wizard by itself.
    const Case c{"wizard", "", "", "127.0.0.1", {}};
    NewCase(c);
    ASSERT_NO_FATAL_FAILURE(StartServer(c.password));
    ASSERT_NO_FATAL_FAILURE(StartRemote(c));
    ASSERT_TRUE(m_remote->WaitForLine("window: Tarvex", kWait).has_value()) << Said();
    m_remote->Send("fill 226 " + std::string(c.typed));
    m_remote->Send("click Connect");
    ASSERT_TRUE(m_remote->WaitForLine("window: Event Wizard", kWait).has_value()) << Said();
    ::kill(m_remote->GetPid(), SIGTERM);
    EXPECT_EQ(m_remote->Stop(kWait), 0) << Said();
}

// A server that stops ends the remote console without a question, on the main window and under
// the password question alike; the program says so under its own name, on its error output and
// (once its console module runs) in its own log.
TEST_F(RemoteProgramTest, AServerThatStopsEndsTheProgramUnderItsOwnName) {
    const std::string ended = "TarvexRemote: the connection to the timing server has ended";
    const Case cases[] = {
        {"stop-on-pages", "", "", "127.0.0.1", {}},
        {"stop-under-password", "secret", "", "127.0.0.1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewCase(c);
        ASSERT_NO_FATAL_FAILURE(StartServer(c.password));
        ASSERT_NO_FATAL_FAILURE(MakeEvent());
        m_remote->SetMergeErrorOutput(true);
        ASSERT_NO_FATAL_FAILURE(StartRemote(c));
        ASSERT_TRUE(m_remote->WaitForLine("window: Tarvex", kWait).has_value()) << Said();
        m_remote->Send("fill 226 " + std::string(c.typed));
        m_remote->Send("click Connect");
        const bool asked = *c.password != '\0';
        if (asked) {
            ASSERT_TRUE(m_remote->WaitForLine("window: Enter the Password", kWait).has_value()) << Said();
        } else {
            m_remote->Send("wait CSchedulePage");
            ASSERT_TRUE(m_remote->WaitForLine("shown: CSchedulePage", kWait).has_value()) << Said();
        }
        servertest::StopServer(m_server.get());
        ASSERT_TRUE(m_remote->WaitForLine(ended, kWait).has_value()) << Said();
        EXPECT_EQ(m_remote->Stop(kWait), 0) << Said();
        EXPECT_EQ(m_remote->Count("Tarvex: "), 0u) << Said();
        if (asked)
            continue;
        std::string log;
        for (const auto& entry : std::filesystem::directory_iterator(m_case / "remote" / "Log"))
            if (entry.path().filename().string().rfind("TarvexRemote", 0) == 0)
                log += servertest::ReadText(entry.path());
        EXPECT_NE(log.find(ended), std::string::npos) << log;
    }
}

// The operator reads each refusal in its box; after the third the program ends by itself.
TEST_F(RemoteProgramTest, ThreeWrongPasswordsShowThreeBoxesThenTheProgramEnds) {
    const Case c{"three-refusals", "secret", "", "127.0.0.1", {"one", "two", "three"}};
    NewCase(c);
    ASSERT_NO_FATAL_FAILURE(StartServer(c.password));
    m_remote->SetMergeErrorOutput(true);
    ASSERT_NO_FATAL_FAILURE(StartRemote(c));
    ASSERT_TRUE(m_remote->WaitForLine("window: Tarvex", kWait).has_value()) << Said();
    m_remote->Send("fill 226 " + std::string(c.typed));
    m_remote->Send("click Connect");
    const std::string refusal =
        "message: The password is not correct. Type the timing server's password again.";
    // The third box says what follows: no further attempt, the program ends.
    const std::string last =
        "message: The password is not correct, and the timing server allows no further "
        "attempt: the remote console ends now.";
    for (size_t i = 0; i < c.entries.size(); ++i) {
        ASSERT_TRUE(m_remote->WaitForLine("window: Enter the Password", kWait).has_value()) << Said();
        if (i > 0)
            m_remote->Send("click OK");
        m_remote->Send("fill 236 " + c.entries[i]);
        m_remote->Send("click OK");
        if (i + 1 < c.entries.size())
            ASSERT_TRUE(WaitForCount(refusal, i + 1)) << Said();
        else
            ASSERT_TRUE(WaitForCount(last, 1)) << Said();
    }
    Shot(c, "third-refusal");
    m_remote->Send("click OK");
    ASSERT_TRUE(
        m_remote->WaitForLine("TarvexRemote: the server password was refused 3 times", kWait).has_value())
        << Said();
    EXPECT_EQ(m_remote->Stop(kWait), 0) << Said();
    EXPECT_EQ(m_remote->Count("message: "), 3u) << Said();
    EXPECT_EQ(m_remote->Count("TarvexRemote: the connection to the timing server has ended"), 0u) << Said();
}

}  // namespace remote_program_test

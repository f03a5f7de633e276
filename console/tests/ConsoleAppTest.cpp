// The console program in this process against a real timing server in another (own program
// folder, free port, own lock folder): it starts the server or finds it, connects, builds its
// menus, and ends when the server ends or the operator exits; and the starts that cannot go on
// say why. With TARVEX_SHOTS set (and a real display, QT_QPA_PLATFORM=xcb under
// xvfb-run) it saves the screen with the connected main window as "MainFrame.png".
#include "console/shell/ConsoleApp.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <cstdlib>
#include <fstream>

#include "common/Package.h"
#include "console/shell/FrameMenus.h"
#include "console/shell/MainFrame.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/Profile.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/InstanceLock.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace console_app_test {

using consoletest::TestApplication;

constexpr int kWaitMs = 60000;

// The console with what it would show recorded instead.
class RecordingConsole : public CConsoleApp {
public:
    using CConsoleApp::CConsoleApp;
    std::vector<std::string> startErrors;
    std::vector<std::vector<std::string>> reports;
    // The frame's state each time the operator was told that the server went away.
    std::vector<bool> endNoticesWhileShown;
    using CConsoleApp::OnRunException;

    void TellConnectionEnded() override {
        endNoticesWhileShown.push_back(GetMainFrame() != nullptr && GetMainFrame()->isVisible());
    }

protected:
    void ShowStartError(const std::string& text) override { startErrors.push_back(text); }
    void OnShowError(const std::vector<std::string>& trace) override { reports.push_back(trace); }
};

// An object whose handling of an event fails, the first time.
class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (++handled == 1)
            ThrowQRVException("Thrower::event()");
        return true;
    }
};

class ConsoleAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        // The server the console starts and the console itself share the program folder.
        servertest::ApplyQuietSettings(Home());
        platform::ProgramFolder::Set(Home());
        m_options.kernelPort = FreePort();
        m_options.lockFolder = m_folder.Path();
        m_options.loopbackOnly = true;
        m_options.splashTime = std::chrono::milliseconds(100);
        m_options.serverProgram = TARVEX_SERVER;
        m_options.serverReadyTimeout = std::chrono::seconds(60);
    }
    void TearDown() override {
        for (pid_t pid : m_servers) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            testhost::RemoveChild(pid);
        }
        ::unsetenv("TARVEX_FAKE_SERVER_MODE");
        consoletest::ClearQuitRequest();
    }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }

    // The server the console started, killed at the end of the test whatever happens.
    pid_t TrackServer(const RecordingConsole& console) {
        pid_t pid = console.GetLaunchResult().process;
        if (pid > 0) {
            testhost::AddChild(pid);
            m_servers.push_back(pid);
        }
        return pid;
    }
    // Stops a server the console started in order and returns its exit status.
    int StopServer(pid_t pid) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        testhost::RemoveChild(pid);
        m_servers.erase(std::remove(m_servers.begin(), m_servers.end(), pid), m_servers.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The frame's File, Tools and Help with the console module's Decoder, Scoreboard and online
    // service popups between them.
    static bool MenusBuilt(const RecordingConsole& console) {
        return console.GetMainFrame()->menuBar()->actions().size() == 6;
    }
    static QStringList BarTexts(const RecordingConsole& console) {
        QStringList texts;
        for (QAction* action : console.GetMainFrame()->menuBar()->actions())
            texts << action->text();
        return texts;
    }

    TempFolder m_folder;
    CConsoleOptions m_options;
    std::vector<pid_t> m_servers;
};

TEST_F(ConsoleAppTest, StartsTheServerConnectsAndEndsWithTheServer) {
    RecordingConsole console(m_options);
    ASSERT_TRUE(console.InitInstance()) << (console.startErrors.empty() ? "" : console.startErrors[0]);
    pid_t server = TrackServer(console);
    EXPECT_EQ(console.GetLaunchResult().outcome, CServerLauncher::Outcome::Started);
    ASSERT_GT(server, 0);
    EXPECT_TRUE(platform::InstanceLock::IsHeld("QRV_TARVEX3_PROGRAM"));

    CMainFrame* frame = console.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return MenusBuilt(console); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->menuBar()->height() > 0; }, kWaitMs));
    EXPECT_TRUE(frame->IsConnected());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(BarTexts(console), (QStringList{"File", "Decoder", "Scoreboard", "Vexola", "Tools", "Help"}));
    EXPECT_TRUE(frame->GetMenus().FindCommand(FrameCommand::kHelpContents)->isEnabled());
    EXPECT_TRUE(frame->GetMenus().FindCommand(FrameCommand::kChangeLanguage)->isEnabled());
    EXPECT_TRUE(frame->GetMenus().FindCommand(FrameCommand::kSetPassword)->isEnabled());
    EXPECT_TRUE(frame->GetMenus().FindCommand(FrameCommand::kAbout)->isEnabled());
    EXPECT_EQ(console.GetIniName(), "Tarvex.ini");
    EXPECT_EQ(CProfile::GetProgramProfile()->GetFileName(), (Home() / "Config" / "Tarvex.ini").string());
    EXPECT_EQ(console.GetHelpFolder(), Home() / "Help");

    const QString shots = qEnvironmentVariable("TARVEX_SHOTS");
    if (!shots.isEmpty()) {
        // Xvfb has no window manager to maximise the window: the frame takes the screen itself.
        QScreen* screen = QGuiApplication::primaryScreen();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return frame->width() >= screen->availableGeometry().width() - 64; }, kWaitMs));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        frame->repaint();
        QDir().mkpath(shots);
        screen->grabWindow(0).save(shots + "/MainFrame.png");
        QMenu* help = frame->GetMenus().GetPopup(4);
        const QRect title = frame->menuBar()->actionGeometry(help->menuAction());
        help->popup(frame->menuBar()->mapToGlobal(title.bottomLeft()));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(help));
        help->repaint();
        screen->grabWindow(0).save(shots + "/MainFrameHelpMenu.png");
        help->hide();
        // The about box as Help, About opens it over the frame.
        QTimer::singleShot(0, [&] {
            QWidget* about = QApplication::activeModalWidget();
            if (about == nullptr)
                return;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(about));
            screen->grabWindow(0).save(shots + "/MainFrameAbout.png");
            QTest::keyClick(about, Qt::Key_Space);
        });
        frame->GetMenus().FindCommand(FrameCommand::kAbout)->trigger();
    }

    // The server ends: the console follows without a question, once it has told the operator in
    // its window.
    EXPECT_EQ(StopServer(server), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.IsFrameClosed(); }, kWaitMs));
    EXPECT_EQ(console.endNoticesWhileShown, std::vector<bool>{true});
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(console.HaveAllModulesStopped());
    EXPECT_TRUE(console.startErrors.empty());
    EXPECT_TRUE(console.reports.empty());
    console.ExitInstance();
    EXPECT_EQ(CPackage::GetProgramPackage(), nullptr);
    EXPECT_EQ(CProfile::GetProgramProfile(), nullptr);
    // Its log says why it ended, under its name.
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(Home() / "Log"))
        if (entry.path().filename().string().rfind("Tarvex", 0) == 0 &&
            entry.path().filename().string().rfind("TarvexServer", 0) != 0)
            log += servertest::ReadText(entry.path());
    EXPECT_NE(log.find("Tarvex: the connection to the timing server has ended"), std::string::npos) << log;
}

TEST_F(ConsoleAppTest, UsesTheRunningServerAndLeavesItRunningWhenTheOperatorExits) {
    TestHostProcess server;
    ASSERT_TRUE(servertest::LaunchServer(server, Home(), m_folder.Path(), m_options.kernelPort));

    RecordingConsole console(m_options);
    ASSERT_TRUE(console.InitInstance()) << (console.startErrors.empty() ? "" : console.startErrors[0]);
    EXPECT_EQ(console.GetLaunchResult().outcome, CServerLauncher::Outcome::Running);
    EXPECT_EQ(console.GetLaunchResult().process, -1);
    CMainFrame* frame = console.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return MenusBuilt(console); }, kWaitMs));

    int asked = 0;
    frame->SetExitPrompter([&](const std::string&, const std::string&) {
        ++asked;
        return true;
    });
    frame->GetMenus().FindCommand(FrameCommand::kExit)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.IsFrameClosed(); }, kWaitMs));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CProfile::GetProgramProfile()->GetProfileInt("Frame", "Status", -1), 3);
    console.ExitInstance();

    // The server stays for the consoles that come back.
    EXPECT_TRUE(server.WaitForLine("TarvexServer: no console of this computer is connected").has_value());
    EXPECT_TRUE(platform::InstanceLock::IsHeld("QRV_TARVEX3_PROGRAM"));
    ASSERT_EQ(::kill(server.GetPid(), SIGTERM), 0);
    EXPECT_EQ(server.Stop(std::chrono::seconds(30)), 0);
}

TEST_F(ConsoleAppTest, EndsInOrderWithoutAQuestionOnSigterm) {
    TestHostProcess server;
    ASSERT_TRUE(server.Start(TARVEX_SERVER,
                             {"--home", Home().string(), "--port", std::to_string(m_options.kernelPort),
                              "--lock-folder", m_folder.Path().string(), "--loopback"}));
    ASSERT_TRUE(server.WaitForLine("TarvexServer: running").has_value());

    RecordingConsole console(m_options);
    ASSERT_TRUE(console.InitInstance()) << (console.startErrors.empty() ? "" : console.startErrors[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MenusBuilt(console); }, kWaitMs));
    int asked = 0;
    console.GetMainFrame()->SetExitPrompter([&](const std::string&, const std::string&) {
        ++asked;
        return false;
    });

    // Ctrl+C in the terminal, or the run script stopping the console.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.IsFrameClosed(); }, kWaitMs));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(console.HaveAllModulesStopped());
    EXPECT_EQ(CProfile::GetProgramProfile()->GetProfileInt("Frame", "Status", -1), 3);
    console.ExitInstance();
    // What the windows saved as they closed is in the file once the console has ended.
    EXPECT_EQ(CProfile((Home() / "Config" / "Tarvex.ini").string()).GetProfileInt("Frame", "Status", -1), 3);

    ASSERT_EQ(::kill(server.GetPid(), SIGTERM), 0);
    EXPECT_EQ(server.Stop(std::chrono::seconds(30)), 0);
}

TEST_F(ConsoleAppTest, SaysWhyItCannotStartWithoutAServerProgram) {
    m_options.serverProgram = m_folder.Path() / "NoServerHere";
    RecordingConsole console(m_options);
    EXPECT_FALSE(console.InitInstance());
    ASSERT_EQ(console.startErrors.size(), 1u);
    EXPECT_NE(console.startErrors[0].find("NoServerHere was not found"), std::string::npos)
        << console.startErrors[0];
    EXPECT_FALSE(console.GetMainFrame()->isVisible());
    console.ExitInstance();
    EXPECT_EQ(CPackage::GetProgramPackage(), nullptr);
}

TEST_F(ConsoleAppTest, SaysSoWhenTheConnectionDoesNotOpen) {
    // A "server" that holds the lock and listens, but never answers the kernel's handshake.
    ::setenv("TARVEX_FAKE_SERVER_MODE", "ready", 1);
    m_options.serverProgram = TARVEX_FAKE_SERVER;
    m_options.connectionTimeout = std::chrono::milliseconds(500);
    RecordingConsole console(m_options);
    ASSERT_TRUE(console.InitInstance());
    TrackServer(console);
    ASSERT_TRUE(QTest::qWaitFor([&] { return console.IsFrameClosed(); }, kWaitMs));
    ASSERT_EQ(console.startErrors.size(), 1u);
    EXPECT_EQ(console.startErrors[0],
              "The console could not connect to the timing server at 127.0.0.1, port " +
                  std::to_string(m_options.kernelPort) + ".");
    EXPECT_FALSE(console.GetMainFrame()->IsConnected());
    console.ExitInstance();
}

TEST_F(ConsoleAppTest, ReportsAnExceptionFromAHandlerAndGoesOn) {
    RecordingConsole console(m_options);
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower);
    ASSERT_EQ(console.reports.size(), 1u);
    EXPECT_EQ(console.reports[0], (std::vector<std::string>{"Thrower::event()", "CConsoleApp::Run()"}));

    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower);
    EXPECT_EQ(thrower.handled, 2);
    EXPECT_EQ(console.reports.size(), 1u);
}

}  // namespace console_app_test

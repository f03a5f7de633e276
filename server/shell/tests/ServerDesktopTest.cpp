// The server's desktop side on the offscreen platform (no system tray there): the tray menu as
// the connections make it, its commands, the exit question and what the answer does, the error
// report window, the console started without a shell, and the message window without a desktop.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/TarvexPackage.h"
#include "controls/ErrorReport.h"
#include "controls/TextCodec.h"
#include "kernel/KernelCallback.h"
#include "kernel/tests/NullKernel.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"
#include "server/shell/ServerDesktop.h"

// Leaks that are not ours: fontconfig keeps its configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its unmangled name, hence the C linkage, and ignores a leak
    // when a frame of its allocation stack matches the pattern after "leak:".
    return "leak:libfontconfig.so\n";
}

namespace server_desktop_test {

// The window takes kernel codes shifted by a common base, while its own messages such as
// kStopRequest are posted as they are.
constexpr DWORD kCodeConnectionClosed =
    CKernelCallback::kWindowMessageBase + CKernelCallback::kWindowCodeConnectionClosed;
constexpr DWORD kCodeAllStopped =
    CKernelCallback::kWindowMessageBase + CKernelCallback::kWindowCodeAllModulesStopped;

// Creates the application on first use and leaves it alive until the process ends, because Qt
// allows one QApplication at a time and all the tests of this process share it.
QApplication& TestApplication() {
    static QApplication* application = [] {
        // A platform chosen from outside is kept, so the tests can also be run on a visible
        // desktop.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps a reference to argc and uses argv for its whole life, so these must
        // be static and not locals of the lambda.
        static int argc = 1;
        static char name[] = "servershell_desktop_tests";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        // With Qt's default, closing the last window could end the event loop. Here the loop has
        // to outlive the question and the report window and end through the window's own messages.
        QApplication::setQuitOnLastWindowClosed(false);
        return made;
    }();
    return *application;
}

// A missing file yields an empty string, so a caller's search for expected text fails as a normal
// test failure.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A kernel that only counts connections and shutdown requests. A shutdown posts what the real
// kernel posts while it stops: a connection closing, then "every module stopped".
class FakeKernel : public CNullKernel {
public:
    int local = 0;
    int remote = 0;
    int shutdowns = 0;
    // While this is null a shutdown is merely counted. A test that runs the message loop has to
    // set it, because the loop ends on the "all stopped" code that RequestShutdown posts.
    CKernelMessageWindow* window = nullptr;

    BOOL RequestShutdown() override {
        ++shutdowns;
        if (window != nullptr) {
            // The closing comes first on purpose: it reaches the window after the shutdown was
            // requested but before the loop ends, at a moment when no local console is left, and
            // so shows whether the window would ask a second time.
            window->Post(kCodeConnectionClosed, 0);
            window->Post(kCodeAllStopped, 0);
        }
        return 1;
    }
    int GetLocalConnectionCount() override { return local; }
    int GetRemoteConnectionCount() override { return remote; }
};

// The real desktop, with the notes at the tray icon recorded (there is no tray to show them).
class RecordingDesktop : public CQtServerDesktop {
public:
    std::vector<std::pair<std::string, std::string>> trayMessages;
    void ShowTrayMessage(const std::string& title, const std::string& text) override {
        trayMessages.emplace_back(title, text);
    }
};

// Answers every modal window that opens while it lives, as the operator would: records the
// window's title and text and presses `answer` (a message box) or closes it.
class Operator {
public:
    struct Seen {
        QString title;
        QString text;
        bool noIsDefault = false;
        bool errorReport = false;
    };

    explicit Operator(QMessageBox::StandardButton answer, std::function<void()> whileOpen = {})
        : m_answer(answer), m_whileOpen(std::move(whileOpen)) {
        // The timer also fires inside the nested event loop of a modal window. That is how the
        // answer can come from the same thread that is blocked in the window. The timer is a
        // member, so the connection ends with this object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }

    const std::vector<Seen>& GetSeen() const { return m_seen; }

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        // The mark on the widget keeps later ticks from recording or answering the same window
        // again, for example while a box without a pressed button stays open.
        if (modal == nullptr || modal->property("answered").toBool())
            return;
        modal->setProperty("answered", true);
        Seen seen{modal->windowTitle(), {}, false, dynamic_cast<CErrorReportDialog*>(modal) != nullptr};
        // Runs while the window is still open and before any answer, so whatever it posts arrives
        // during the question.
        if (m_whileOpen)
            m_whileOpen();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.noIsDefault =
                static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
            m_seen.push_back(seen);
            // With NoButton there is nothing to press and the box stays open. Something else then
            // has to end it, or the nested loop goes on.
            if (QAbstractButton* button = box->button(m_answer))
                button->click();
            return;
        }
        m_seen.push_back(seen);
        modal->close();
    }

    QMessageBox::StandardButton m_answer;
    std::function<void()> m_whileOpen;
    QTimer m_timer;
    std::vector<Seen> m_seen;
};

// Gives each test its own temporary home and bin folders and makes home the program folder. The
// folder and the program package are process-wide settings, so TearDown puts back the former
// folder and clears the package pointer before the members it refers to are destroyed.
class ServerDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(Bin());
        platform::ProgramFolder::Set(Home());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
    }
    void TearDown() override {
        CPackage::SetProgramPackage(nullptr);
        platform::ProgramFolder::Set(m_previousFolder);
    }

    std::filesystem::path Home() const { return m_folder.Path() / "home"; }
    // Kept apart from home so that a test can tell the folder a program is found in from the
    // folder it runs in.
    std::filesystem::path Bin() const { return m_folder.Path() / "bin"; }
    std::filesystem::path Output() const { return m_folder.Path() / "started.txt"; }

    // A stand-in console: writes what it was started with, then ends.
    void WriteConsole() {
        std::filesystem::path script = Bin() / CKernelMessageWindow::kConsoleProgram;
        std::ofstream out(script, std::ios::binary);
        // The script joins its arguments with $*, so a start without arguments gives the bare line
        // "args=". The output path stands in single quotes to survive spaces.
        out << "#!/bin/sh\n"
               "{ echo \"args=$*\"; echo \"pwd=$(pwd)\"; echo \"home=$TARVEX_HOME\"; } > '"
            << Output().string() << "'\n";
        // The text must be written out before the script is run, and Linux can refuse to execute a
        // file that is still open for writing.
        out.close();
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }

    // Waits for the one program this process started and returns what it wrote.
    std::string WaitForStartedProgram() {
        int status = 0;
        // Blocks until a child ends, so the output is complete when it is read. This needs the
        // program to be a direct child that nobody else has reaped, and no other child to be
        // running.
        pid_t pid = ::waitpid(-1, &status, 0);
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return ReadText(Output());
    }

    TempFolder m_folder;
    // Initialized when the fixture is constructed, which is before SetUp changes the folder.
    std::filesystem::path m_previousFolder = platform::ProgramFolder::Get();
    CTarvexPackage m_package;
    FakeKernel m_kernel;
};

TEST_F(ServerDesktopTest, TrayMenuFollowsTheConsolesOfThisComputer) {
    RecordingDesktop desktop;
    CKernelMessageWindow window(&m_kernel, &desktop);
    desktop.NotifyTrayIcon(&window);
    EXPECT_EQ(window.GetTrayTip(), "Tarvex 3 Server");

    struct Row {
        const char* name;
        int local;
        int remote;
        bool enabled;
    } rows[] = {
        {"no console connected", 0, 0, true},
        {"only remote consoles", 0, 3, true},
        {"a local console connected", 1, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_kernel.local = row.local;
        m_kernel.remote = row.remote;
        // The same menu serves all rows. Emitting aboutToShow stands for opening it and makes it
        // follow the current counts. Three remote consoles leave both commands enabled, while one
        // local console disables both and removes the default action.
        QMenu* menu = desktop.GetTrayMenu().GetMenu();
        emit menu->aboutToShow();
        QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 3);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("&Start Tarvex Console"));
        EXPECT_TRUE(actions[1]->isSeparator());
        EXPECT_EQ(actions[2]->text(), QStringLiteral("&Exit Tarvex Server"));
        EXPECT_EQ(actions[0]->isEnabled(), row.enabled);
        EXPECT_EQ(actions[2]->isEnabled(), row.enabled);
        EXPECT_EQ(menu->defaultAction(), row.enabled ? actions[0] : nullptr);
    }
    // The window is declared after the desktop and is destroyed first, so the desktop is detached
    // from it while both still exist.
    desktop.NotifyTrayIcon(nullptr);
}

TEST_F(ServerDesktopTest, ExitCommandAsksAndOnlyNoKeepsTheServer) {
    struct Row {
        const char* name;
        int remote;
        QMessageBox::StandardButton answer;
        const char* textStart;
        int shutdowns;
    } rows[] = {
        {"no remote, No", 0, QMessageBox::No, "Close the server?", 0},
        {"no remote, Yes", 0, QMessageBox::Yes, "Close the server?", 1},
        {"two remote, No", 2, QMessageBox::No, "There is 2 remote computer connected.\n\nClose server?", 0},
        {"two remote, Yes", 2, QMessageBox::Yes, "There is 2 remote computer connected.\n\nClose server?", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a new kernel and window, since a window that has accepted a Yes does not
        // ask again.
        FakeKernel kernel;
        kernel.remote = row.remote;
        RecordingDesktop desktop;
        CKernelMessageWindow window(&kernel, &desktop);
        desktop.NotifyTrayIcon(&window);
        emit desktop.GetTrayMenu().GetMenu()->aboutToShow();
        QAction* exit = desktop.GetTrayMenu().FindCommand(CKernelMessageWindow::kCommandExitServer);
        ASSERT_NE(exit, nullptr);

        // Must exist before the trigger: trigger returns after the question has been answered, so
        // the answer has to come from the timer.
        Operator person(row.answer);
        exit->trigger();
        ASSERT_EQ(person.GetSeen().size(), 1u);
        // This reference points into the operator's vector. The second trigger below can append to
        // that vector and move its elements, so the box is checked before it.
        const Operator::Seen& box = person.GetSeen()[0];
        EXPECT_EQ(box.title, QStringLiteral("Tarvex Server"));
        EXPECT_TRUE(box.text.startsWith(QString::fromLatin1(row.textStart))) << box.text.toStdString();
        EXPECT_TRUE(box.noIsDefault);
        EXPECT_EQ(kernel.shutdowns, row.shutdowns);

        // Once the server stops, nothing asks again.
        exit->trigger();
        // After No the server still runs and the second command asks again, which makes two
        // windows. After Yes the count stays at one.
        EXPECT_EQ(person.GetSeen().size(), row.shutdowns == 1 ? 1u : 2u);
        desktop.NotifyTrayIcon(nullptr);
    }
}

TEST_F(ServerDesktopTest, LastLocalConsoleGoneAsksOnceAndYesStopsTheLoop) {
    RecordingDesktop desktop;
    CKernelMessageWindow window(&m_kernel, &desktop);
    // Lets the requested shutdown post its codes back, without which RunMessageLoop would not
    // return here.
    m_kernel.window = &window;
    Operator person(QMessageBox::Yes);

    // A connection closes while a local console stays: no question. Then the last one goes.
    m_kernel.local = 1;
    window.Post(kCodeConnectionClosed, 0);
    // The count changes through the queue, between the two closings, so the first is handled with
    // one local console and the second with none. A direct assignment would take effect before the
    // loop runs, and both would see zero.
    desktop.Post([&] { m_kernel.local = 0; });
    window.Post(kCodeConnectionClosed, 0);
    // The shutdown closes further connections: they ask nothing, and code 7 ends the loop.
    window.RunMessageLoop();

    // Three closings are handled in all, two posted above and one by the shutdown, and just the
    // second leads to a question.
    EXPECT_EQ(person.GetSeen().size(), 1u);
    EXPECT_EQ(m_kernel.shutdowns, 1);
}

TEST_F(ServerDesktopTest, StopRequestWhileAskingStopsOnceAndEndsTheQuestion) {
    RecordingDesktop desktop;
    CKernelMessageWindow window(&m_kernel, &desktop);
    m_kernel.window = &window;
    // NoButton leaves the question unanswered, so the stop request posted while it is open is what
    // has to end it. If it did not, the test would hang.
    Operator person(QMessageBox::NoButton, [&] { window.Post(CKernelMessageWindow::kStopRequest, 0); });
    window.Post(kCodeConnectionClosed, 0);
    window.RunMessageLoop();

    EXPECT_EQ(person.GetSeen().size(), 1u);
    // One shutdown means that the question ended by the stop request was not also taken as a Yes.
    EXPECT_EQ(m_kernel.shutdowns, 1);
}

TEST_F(ServerDesktopTest, ConsoleStartsFromTheTrayWithoutAShell) {
    WriteConsole();
    RecordingDesktop desktop;
    CKernelMessageWindow window(&m_kernel, &desktop);
    // The console is looked up in bin, yet the checks below expect it to run in the home folder
    // and to get that folder in its environment.
    window.SetProgramFolder(Bin());
    desktop.NotifyTrayIcon(&window);
    const std::string home = m_package.GetProgramFolder();

    emit desktop.GetTrayMenu().GetMenu()->aboutToShow();
    desktop.GetTrayMenu().FindCommand(CKernelMessageWindow::kCommandStartConsole)->trigger();
    std::string started = WaitForStartedProgram();
    EXPECT_NE(started.find("args=\n"), std::string::npos) << started;
    EXPECT_NE(started.find("home=" + home + "\n"), std::string::npos) << started;
    // The temporary folder may be reached through a symbolic link, while the shell reports the
    // resolved path, so the expected path is resolved too.
    std::string pwd = std::filesystem::canonical(home).string();
    EXPECT_NE(started.find("pwd=" + pwd + "\n"), std::string::npos) << started;

    // The double click starts it even while a local console is connected.
    std::filesystem::remove(Output());
    // With this count the menu command would be disabled, so the start below shows that the double
    // click does not depend on the menu's state. The earlier output was removed first, so an old
    // file cannot pass for the new one.
    m_kernel.local = 1;
    desktop.OnTrayDoubleClick();
    EXPECT_NE(WaitForStartedProgram().find("home=" + home), std::string::npos);
    EXPECT_TRUE(desktop.trayMessages.empty());
    desktop.NotifyTrayIcon(nullptr);
}

TEST_F(ServerDesktopTest, MissingConsoleIsReportedAtTheTrayAndOnStandardError) {
    RecordingDesktop desktop;
    CKernelMessageWindow window(&m_kernel, &desktop);
    window.SetProgramFolder(Bin());
    // A file that is there but cannot run counts as missing.
    std::ofstream(Bin() / "NotRunnable") << "data";

    // WriteConsole was not called, so the first name does not exist at all. The second exists but
    // has no execute permission, because a file made by ofstream gets none.
    for (const char* name : {CKernelMessageWindow::kConsoleProgram, "NotRunnable"}) {
        SCOPED_TRACE(name);
        // Each round expects exactly one note, so the note of the round before must go.
        desktop.trayMessages.clear();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(window.StartProgram(name));
        std::string error = testing::internal::GetCapturedStderr();
        std::string path = (Bin() / name).string();
        EXPECT_NE(error.find("cannot start " + path + ": The program file was not found"), std::string::npos)
            << error;
        ASSERT_EQ(desktop.trayMessages.size(), 1u);
        EXPECT_EQ(desktop.trayMessages[0].first, "Tarvex 3 Server");
        EXPECT_EQ(desktop.trayMessages[0].second, "The program file was not found: " + path);
    }
}

TEST_F(ServerDesktopTest, ErrorReportOfAModuleThreadShowsTheServerReport) {
    RecordingDesktop desktop;
    CKernelMessageWindow window(&m_kernel, &desktop);
    m_kernel.window = &window;
    Operator person(QMessageBox::NoButton);

    CQRVException failure;
    failure.AddTrace("CDataManager::OnTimer()");
    std::atomic<bool> returned{false};
    std::thread module;
    // Starts the thread from inside the running loop, because the report window needs the loop to
    // show it. Calling ShowError without a loop is the separate case at the end of this test.
    QTimer::singleShot(0, [&] {
        module = std::thread([&] {
            desktop.ShowError(failure);
            returned = true;
            // Posted after ShowError has returned, so the loop cannot end before the report has
            // been handled.
            window.Post(CKernelMessageWindow::kStopRequest, 0);
        });
    });
    window.RunMessageLoop();
    // Safe to join here, since the loop ends through the stop request that this thread posts,
    // which means the thread was started.
    module.join();

    EXPECT_TRUE(returned);
    ASSERT_EQ(person.GetSeen().size(), 1u);
    EXPECT_TRUE(person.GetSeen()[0].errorReport);
    EXPECT_EQ(person.GetSeen()[0].title, QStringLiteral("Tarvex Server Rescue System."));
    std::string report = ReadText(Home() / CErrorReport::kFileName);
    EXPECT_NE(report.find("Tarvex Server Exception Report"), std::string::npos) << report;
    EXPECT_NE(report.find("CDataManager::OnTimer()"), std::string::npos) << report;

    // After the loop has ended nothing can show a window: a late report only reaches its file.
    CQRVException lateFailure;
    lateFailure.AddTrace("CResultManager::OnStop()");
    // Another thread again, but now with no loop to serve it. ShowError must return by itself, or
    // the join below would wait forever.
    std::thread late([&] { desktop.ShowError(lateFailure); });
    late.join();
    EXPECT_NE(ReadText(Home() / CErrorReport::kFileName).find("CResultManager::OnStop()"), std::string::npos);
}

TEST_F(ServerDesktopTest, WithoutADesktopAStopRightAfterTheConsoleCloseIsNotCalledWaiting) {
    CKernelMessageWindow window(&m_kernel);
    m_kernel.window = &window;
    testing::internal::CaptureStdout();
    // Both messages are queued before the loop starts, so the stop request is already waiting when
    // the closing is handled. The output must then speak of stopping and not of waiting for a
    // console.
    window.Post(kCodeConnectionClosed, 0);
    window.Post(CKernelMessageWindow::kStopRequest, 0);
    window.RunMessageLoop();
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(m_kernel.shutdowns, 1);  // the stop request, not the question
    EXPECT_NE(out.find("stopping every module"), std::string::npos) << out;
    EXPECT_EQ(out.find("waiting for a console"), std::string::npos) << out;
}

}  // namespace server_desktop_test

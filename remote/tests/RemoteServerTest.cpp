// End to end: the remote console in this process, with its own program folder and the address
// 127.0.0.2, so that a real timing server on 127.0.0.1 (another process, its own folder, a free
// port, the quiet settings) takes it for another computer. The test answers the server choice and
// the password dialog as an operator would; the server decides on the password.
//
// TARVEX_SHOTS=DIR (under xvfb-run, QT_QPA_PLATFORM=xcb) saves the server choice, the password
// dialog and the main window with each of its three pages there (rc1-*.png).
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <deque>
#include <functional>

#include "client/RMComm.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "console/shell/ConnectServerDlg.h"
#include "console/shell/FrameMenus.h"
#include "console/shell/MainFrame.h"
#include "console/shell/Tarvex.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/shell/TarvexDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "datamodel/Event.h"
#include "datamodel/Track.h"
#include "kernel/KernelInterface.h"
#include "kernel/ModuleContainer.h"
#include "platform/Socket.h"
#include "remote/RemoteApp.h"
#include "remote/RemoteAreas.h"
#include "remote/RemotePassword.h"
#include "server/shell/tests/ServerTestSupport.h"

namespace remote_server_test {

constexpr int kWaitMs = 60000;

class RemoteServerTest : public ::testing::Test {
protected:
    void SetUp() override { consoletest::TestApplication(); }
    void TearDown() override {
        m_closer.stop();
        servertest::StopServer(m_server.get());
        consoletest::ClearQuitRequest();
    }

    // The server, with that password in its settings ("" for none).
    void StartServer(const std::string& password) {
        const std::string system = password.empty() ? "" : "[System]\r\nRemote=" + password + "\r\n";
        servertest::WriteServerIni(ServerHome(), system + servertest::kQuietDecoders);
        m_server = std::make_unique<TestHostProcess>();
        ASSERT_NO_FATAL_FAILURE(servertest::StartServer(*m_server, ServerHome(), m_folder.Path(), &m_port));
        servertest::ApplyQuietSettings(RemoteHome());
        platform::ProgramFolder::Set(RemoteHome());
        m_options.kernelPort = m_port;
        m_options.lockFolder = m_folder.Path() / "remote-locks";
        std::filesystem::create_directories(m_options.lockFolder);
        m_options.loopbackOnly = true;
        m_options.loopbackAddress = platform::MakeIpv4(127, 0, 0, 2);
    }

    // The remote console, its dialogs answered: the server's address typed and Connect pressed,
    // then each password dialog given the next of `entries`.
    // `cancel`: the server choice is cancelled instead, by the Cancel button or by Escape.
    enum class Cancel { No, Button, Escape };
    std::unique_ptr<CRemoteApp> MakeRemote(Cancel cancel = Cancel::No) {
        auto app = std::make_unique<CRemoteApp>(m_options);
        app->SetAreaRegistration(&RegisterRemoteAreas);
        app->SetPageFactory(&m_pages);
        app->SetConnectHook([this, cancel](CConnectServerDialog& dialog) {
            dialog.SetNotice(
                [this](QWidget*, NoticeIcon, const std::string& caption, const std::string& text) {
                    m_connectNotices.push_back(caption + ": " + text);
                });
            QTimer::singleShot(0, &dialog, [this, cancel, &dialog] {
                if (cancel == Cancel::Button) {
                    dialog.GetCancelButton()->click();
                    return;
                }
                if (cancel == Cancel::Escape) {
                    QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
                    return;
                }
                Shot(dialog, "rc1-connect.png");
                dialog.GetComputerBox()->setEditText(QStringLiteral("127.0.0.1"));
                dialog.OnConnectBtn();
            });
        });
        app->SetPasswordHook([this](CPasswordDialog& dialog) {
            ++m_passwordDialogs;
            if (!m_realBoxes)
                dialog.SetNotice(
                    [this, &dialog](QWidget*, NoticeIcon, const std::string&, const std::string& text) {
                        m_refusals.push_back(text);
                        QTimer::singleShot(0, &dialog, [this, &dialog] { Enter(dialog); });
                    });
            if (m_onPasswordDialog)
                m_onPasswordDialog(dialog);
            QTimer::singleShot(0, &dialog, [this, &dialog] {
                Shot(dialog, "rc1-password.png");
                Enter(dialog);
            });
        });
        return app;
    }
    void Enter(CPasswordDialog& dialog) {
        if (m_entries.empty())
            return;
        dialog.GetPasswordBox()->setText(QString::fromStdString(m_entries.front()));
        m_entries.pop_front();
        dialog.OnOK();
        if (m_onSent)
            m_onSent(dialog);
    }

    // An empty server's page selector opens the new-event wizard 100 ms after it connects; these
    // tests make their event through the client instead, so its timer is stopped when it starts.
    void KeepTheNewEventWizardShut(CRemoteApp& app) {
        m_closer.setInterval(10);
        QObject::connect(&m_closer, &QTimer::timeout, [&app] {
            if (CTarvexDialog* pages = Pages(app))
                for (QTimer* timer : pages->findChildren<QTimer*>())
                    if (timer->isSingleShot() && timer->interval() == CTarvexDialog::kNewEventDelayMs)
                        timer->stop();
        });
        m_closer.start();
    }

    static CTarvex* Module(CRemoteApp& app) {
        CModuleContainer* container = app.GetKernel()->ModuleFind(CTarvex::kModuleType);
        return container != nullptr ? dynamic_cast<CTarvex*>(container->GetModule()) : nullptr;
    }
    static CTarvexDialog* Pages(CRemoteApp& app) {
        CTarvex* module = Module(app);
        CTarvexChildWnd* window = module != nullptr ? module->GetChildWnd() : nullptr;
        return window != nullptr ? window->GetTarvexDialog() : nullptr;
    }
    static QStringList Texts(const QList<QAction*>& actions) {
        QStringList texts;
        for (const QAction* action : actions)
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    static void Shot(QWidget& window, const std::string& file) {
        const char* folder = std::getenv("TARVEX_SHOTS");
        if (folder == nullptr)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // What the page switch laid out and scheduled is painted before the screen is read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        window.repaint();
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QString::fromStdString((std::filesystem::path(folder) / file).string()));
    }

    // Connected with the password step passed (or none): the menus, an event made through the
    // remote console's own client coming back, and the three pages.
    void ExpectTheConsoleWorks(CRemoteApp& app) {
        CMainFrame* frame = app.GetMainFrame();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                CTarvexDialog* pages = Pages(app);
                return pages != nullptr && pages->isVisible();
            },
            kWaitMs))
            << "the page selector did not show: module " << (Module(app) != nullptr) << " window "
            << (Module(app) != nullptr && Module(app)->GetChildWnd() != nullptr) << " pages "
            << (Pages(app) != nullptr) << " connected " << app.GetKernel()->IsConnected() << " remote "
            << app.GetKernel()->GetRemoteConnectionCount() << " local "
            << app.GetKernel()->GetLocalConnectionCount() << " registered "
            << (app.GetKernel()->ModuleFind(CTarvex::kModuleType) != nullptr);
        EXPECT_TRUE(app.IsPasswordPassed());
        // Another computer for the server: no connection of this computer.
        EXPECT_EQ(app.GetKernel()->GetLocalConnectionCount(), 0);
        EXPECT_EQ(app.GetKernel()->GetRemoteConnectionCount(), 1);
        EXPECT_EQ(Texts(frame->menuBar()->actions()), (QStringList{"File", "Vexola", "Help"}));
        EXPECT_EQ(Texts(frame->GetMenus().GetPopup(0)->actions()), (QStringList{"Exit"}));
        EXPECT_EQ(Texts(frame->GetMenus().GetPopup(4)->actions()),
                  (QStringList{"Contents", "-", "About Tarvex..."}));
        EXPECT_EQ(frame->GetMenus().GetPopup(3), nullptr);
        const std::string label = CPackage::GetProgramPackage()->GetReleaseLabel();
        EXPECT_EQ(label, "Release 3 Remote");

        CRMComm& client = *Module(app)->GetResultManagerClient();
        CModifyEvent* event = client.EventGetNew();
        event->SetName("Remote Cup");
        event->SetStartDate(1743508800);
        event->SetEndDate(1743508800);
        event->SetTrackID(client.GetDefaultTrack()->GetID());
        client.Synchronize();
        CTarvexDialog* pages = Pages(app);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->GetEventList()->count() > 0; }, kWaitMs))
            << "the event did not come back";
        m_closer.stop();
        CBaseEvent* made = nullptr;
        for (CBaseEvent* e = client.EventGetHead(); e != nullptr; e = client.EventGetNext())
            if (e->GetName() == "Remote Cup")
                made = e;
        ASSERT_NE(made, nullptr);
        Module(app)->GetChildWnd()->SelectEvent(made);

        // The timing label does nothing, with an event selected too; the three pages show.
        pages->SetActivePage(CTarvexPageFactory::kTiming);
        EXPECT_EQ(pages->GetActivePage(), CTarvexPageFactory::kRegistration);
        EXPECT_EQ(pages->GetPage(CTarvexPageFactory::kTiming), nullptr);
        EXPECT_EQ(pages->GetPageLabel(1)->GetFGColor(), RGB(192, 192, 192));
        const std::pair<int, const char*> shown[] = {
            {CTarvexPageFactory::kRegistration, "rc1-registration.png"},
            {CTarvexPageFactory::kResultPostProcessing, "rc1-results.png"},
            {CTarvexPageFactory::kChampionship, "rc1-championship.png"}};
        for (const auto& [index, file] : shown) {
            pages->SetActivePage(index);
            EXPECT_EQ(pages->GetActivePage(), index);
            EXPECT_TRUE(pages->GetPage(index)->isVisible());
            EXPECT_EQ(pages->GetPageLabel(1)->GetFGColor(), RGB(192, 192, 192));
            Shot(*frame, file);
        }

        frame->SetExitPrompter([](const std::string&, const std::string&) { return true; });
        frame->GetMenus().FindCommand(FrameCommand::kExit)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.IsFrameClosed(); }, kWaitMs));
    }

    TempFolder m_folder;
    std::filesystem::path ServerHome() const { return m_folder.Path() / "server"; }
    std::filesystem::path RemoteHome() const { return m_folder.Path() / "remote"; }
    std::unique_ptr<TestHostProcess> m_server;
    DWORD m_port = 0;
    CRemoteOptions m_options;
    CRemotePageFactory m_pages;
    std::deque<std::string> m_entries;
    std::vector<std::string> m_refusals;
    std::vector<std::string> m_connectNotices;
    int m_passwordDialogs = 0;
    // The refusals shown as the program shows them, in message boxes of their own.
    bool m_realBoxes = false;
    QTimer m_closer;
    QPointer<QMessageBox> m_lastBox;
    // Called on each password dialog as it opens, and after each password it sent.
    std::function<void(CPasswordDialog&)> m_onPasswordDialog;
    std::function<void(CPasswordDialog&)> m_onSent;
};

// The check module, watched: whether the dialog is inside the server's answer.
class AnswerWatch : public CPasswordChecker {
public:
    explicit AnswerWatch(CRemoteApp& app) : m_app(app) {}
    void Check(std::string typed, Callback callback) override {
        CRemotePasswordModule* module = CRemotePasswordModule::Find(*m_app.GetKernel());
        if (module == nullptr) {
            // Not started yet: looked for again shortly, as the dialog itself does.
            QTimer::singleShot(CPasswordDialog::kLookMs, [this, typed, callback]() mutable {
                Check(std::move(typed), std::move(callback));
            });
            return;
        }
        module->Check(std::move(typed), [this, callback](Answer answer) {
            inAnswer = true;
            callback(answer);
            inAnswer = false;
        });
    }
    bool inAnswer = false;

private:
    CRemoteApp& m_app;
};

TEST_F(RemoteServerTest, WithoutAPasswordNoDialogShows) {
    ASSERT_NO_FATAL_FAILURE(StartServer(""));
    std::unique_ptr<CRemoteApp> app = MakeRemote();
    KeepTheNewEventWizardShut(*app);
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(app->GetKernel()->IsConnected(), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectTheConsoleWorks(*app));
    EXPECT_EQ(m_passwordDialogs, 0);
    app->ExitInstance();
}

TEST_F(RemoteServerTest, TheRightPasswordAtTheSecondTryOpensTheConsole) {
    ASSERT_NO_FATAL_FAILURE(StartServer("secret"));
    m_entries = {"Secret", "secret"};
    std::unique_ptr<CRemoteApp> app = MakeRemote();
    KeepTheNewEventWizardShut(*app);
    ASSERT_TRUE(app->InitInstance());
    ASSERT_NO_FATAL_FAILURE(ExpectTheConsoleWorks(*app));
    EXPECT_EQ(m_passwordDialogs, 1);
    EXPECT_EQ(
        m_refusals,
        (std::vector<std::string>{"The password is not correct. Type the timing server's password again."}));
    app->ExitInstance();
    // The server keeps its password protected, never in the clear.
    const std::string settings = servertest::ReadText(ServerHome() / "Config" / "Server.ini");
    EXPECT_EQ(settings.find("Remote=secret"), std::string::npos);
}

TEST_F(RemoteServerTest, EscapeInTheServerChoiceSaysThatTheProgramEndsAndEndsItWithoutThePasswordStep) {
    ASSERT_NO_FATAL_FAILURE(StartServer("secret"));
    std::unique_ptr<CRemoteApp> app = MakeRemote(Cancel::Escape);
    ASSERT_TRUE(app->InitInstance());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsFrameClosed(); }, kWaitMs));
    EXPECT_EQ(m_connectNotices,
              (std::vector<std::string>{
                  "Not Connected: No timing server was chosen, so the remote console ends now. "
                  "Start it again to connect to a timing server."}));
    EXPECT_EQ(app->GetKernel()->IsConnected(), 0);
    EXPECT_EQ(m_passwordDialogs, 0);
    EXPECT_EQ(Module(*app), nullptr);
    app->ExitInstance();
}

// While the server takes its time over a wrong password (a delay that doubles with each), the
// dialog says that it is checking; each refusal is told as the server's answer arrives, from the
// answer itself, and the field and OK come back with it. The right password then opens the console.
TEST_F(RemoteServerTest, EachRefusalIsToldOnTheServersAnswerWhileTheDialogSaysItIsChecking) {
    ASSERT_NO_FATAL_FAILURE(StartServer("secret"));
    m_entries = {"one", "two", "secret"};
    std::unique_ptr<CRemoteApp> app = MakeRemote();
    KeepTheNewEventWizardShut(*app);
    AnswerWatch watch(*app);
    struct Told {
        bool inAnswer, waiting, checkingShown, boxEnabled;
    };
    std::vector<Told> told;
    std::vector<std::string> whileWaiting;
    m_onPasswordDialog = [&](CPasswordDialog& dialog) {
        dialog.SetChecker(&watch);
        dialog.SetNotice([&](QWidget*, NoticeIcon, const std::string&, const std::string&) {
            told.push_back({watch.inAnswer, dialog.IsWaiting(), dialog.GetCheckingLabel()->isVisible(),
                            dialog.GetPasswordBox()->isEnabled()});
            QTimer::singleShot(0, &dialog, [this, &dialog] { Enter(dialog); });
        });
    };
    m_onSent = [&](CPasswordDialog& dialog) {
        whileWaiting.push_back(FromQString(dialog.GetCheckingLabel()->text()) + " " +
                               (dialog.GetCheckingLabel()->isVisible() ? "shown" : "hidden") + " " +
                               (dialog.GetOKButton()->isEnabled() ? "OK" : "no OK"));
        if (whileWaiting.size() == 2)
            Shot(dialog, "rc1-password-checking.png");
    };
    ASSERT_TRUE(app->InitInstance());
    ASSERT_NO_FATAL_FAILURE(ExpectTheConsoleWorks(*app));
    const std::string waiting = CProgramContext::Translate("lgLabel_Checking_Password") + " shown no OK";
    EXPECT_EQ(waiting.find("lgLabel_"), std::string::npos) << "a text of its own, not the key";
    EXPECT_EQ(whileWaiting, (std::vector<std::string>{waiting, waiting, waiting}));
    ASSERT_EQ(told.size(), 2u);
    for (const Told& refusal : told) {
        EXPECT_TRUE(refusal.inAnswer) << "told from the server's answer, not later";
        EXPECT_FALSE(refusal.waiting);
        EXPECT_FALSE(refusal.checkingShown);
        EXPECT_TRUE(refusal.boxEnabled);
    }
    app->ExitInstance();
}

TEST_F(RemoteServerTest, ThreeWrongPasswordsEndTheProgram) {
    ASSERT_NO_FATAL_FAILURE(StartServer("secret"));
    m_entries = {"one", "two", "three"};
    std::unique_ptr<CRemoteApp> app = MakeRemote();
    ASSERT_TRUE(app->InitInstance());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsFrameClosed(); }, kWaitMs));
    EXPECT_EQ(m_passwordDialogs, 1);
    EXPECT_EQ(m_refusals.size(), 3u);
    EXPECT_FALSE(app->IsPasswordPassed());
    // The console module never started.
    EXPECT_EQ(Module(*app), nullptr);
    app->ExitInstance();
}

// As the operator sees it: each refusal in its box, and the program ends only after the third box
// has been read, although the server ends the connection right after its third answer.
TEST_F(RemoteServerTest, ThreeWrongPasswordsShowThreeBoxesThenTheProgramEnds) {
    ASSERT_NO_FATAL_FAILURE(StartServer("secret"));
    m_entries = {"one", "two", "three"};
    m_realBoxes = true;
    std::unique_ptr<CRemoteApp> app = MakeRemote();
    std::vector<std::string> boxes;
    bool endedUnderTheBox = false;
    bool endSeenUnderTheBox = false;
    QTimer reader;
    reader.setInterval(5);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        auto* dialog = qobject_cast<CPasswordDialog*>(box->parentWidget());
        if (boxes.size() < 3 && (boxes.empty() || box != m_lastBox)) {
            boxes.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
            m_lastBox = box;
            if (boxes.size() == 3)
                Shot(*box, "rc1-third-refusal.png");
        }
        if (boxes.size() == 3) {
            // The server has ended the connection meanwhile; the box stays until it is read.
            if (app->GetKernel()->IsConnected() != 0)
                return;
            endSeenUnderTheBox = true;
            endedUnderTheBox = app->IsFrameClosed() || app->GetMainFrame()->IsShutdownRequested();
        }
        box->button(QMessageBox::Ok)->click();
        if (dialog != nullptr && boxes.size() < 3)
            QTimer::singleShot(0, dialog, [this, dialog] { Enter(*dialog); });
    });
    reader.start();
    ASSERT_TRUE(app->InitInstance());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsFrameClosed(); }, kWaitMs)) << boxes.size() << " boxes";
    reader.stop();
    const std::string refusal =
        "Wrong Password: The password is not correct. Type the timing server's password again.";
    const std::string last =
        "Wrong Password: The password is not correct, and the timing server allows no further attempt: "
        "the remote console ends now.";
    EXPECT_EQ(boxes, (std::vector<std::string>{refusal, refusal, last}));
    EXPECT_TRUE(endSeenUnderTheBox);
    EXPECT_FALSE(endedUnderTheBox);
    EXPECT_FALSE(app->IsPasswordPassed());
    EXPECT_EQ(Module(*app), nullptr);
    app->ExitInstance();
}

}  // namespace remote_server_test

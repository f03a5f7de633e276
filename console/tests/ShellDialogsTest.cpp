// The server connection, language, server password dialogs and the docking bars: their
// decisions without a window, then each dialog offscreen against a kernel that records what it
// is asked and answers as a test tells it.
//
// TARVEX_SHOTS=DIR saves pictures of the dialogs there (m6b-*.png).
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cstdlib>
#include <filesystem>

#include "common/ProgramContext.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/ConnectServer.h"
#include "console/shell/ConnectServerDlg.h"
#include "console/shell/DockableDialog.h"
#include "console/shell/LanguageDlg.h"
#include "console/shell/LanguagePassword.h"
#include "console/tests/ConsoleTestSupport.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/P3Record.h"
#include "platform/Socket.h"

namespace fs = std::filesystem;

namespace shell_dialogs_test {

// Upper limit for the waits on dialog events. QTest::qWaitFor returns as soon as its condition
// holds, so the full five seconds pass just when an expectation is about to fail.
constexpr int kWaitMs = 5000;

// A discovery answer; by default a timing server (type 1) of the product's package number 5.
CAvailableServer MakeServer(const std::string& name, DWORD address, DWORD productVersion, BYTE package = 5,
                            DWORD programType = 1) {
    // Goes through a real record and RecordToServer rather than setting members, so the field
    // numbers here have to match the ones RecordToServer reads: 1 name, 2 address, 4 package, 7
    // product version, 8 program type.
    CP3Record record;
    *record.AddField(1) << name;
    *record.AddField(2) << address;
    *record.AddField(4) << package;
    *record.AddField(7) << productVersion;
    *record.AddField(8) << programType;
    // The fields were just written to, so each is set back to its start before RecordToServer
    // reads it from there.
    for (CP3Field* field = record.FieldGetHead(); field != nullptr; field = record.FieldGetNext())
        field->SetPosition(0);
    CAvailableServer server;
    server.RecordToServer(record);
    return server;
}

// What the dialogs ask of the kernel, and the answers a test sets.
class RecordingKernel : public consoletest::FakeKernel {
public:
    // The walk below hands out pointers into this vector, so assigning to it or growing it can
    // leave earlier pointers dangling. Tests change it between two refreshes of a dialog, not
    // during a walk.
    std::vector<CAvailableServer> servers;
    // Index of the next server to hand out. There is one position for the whole kernel, so two
    // walks cannot be nested: a second GetHead restarts the first walk.
    size_t walk = 0;
    std::vector<DWORD> opened;
    std::vector<DWORD> languages;
    std::vector<std::string> passwords;
    // The test's switch for the connection. OpenConnection leaves it alone, so a request stays
    // unanswered until a test sets this to 1, and the dialog sees it on its next timer tick.
    int connected = 0;
    // What the kernel says about a server password. It is separate from the password held by
    // m_package, and the tests set one or the other to make the password dialog ask for the
    // current one.
    int passwordSet = 0;

    // Returns 1 for a request that was taken, not for a connection that stands. That lets a test
    // drive the waiting, the giving up and the success separately.
    BOOL OpenConnection(DWORD address) override {
        opened.push_back(address);
        return 1;
    }
    int IsConnected() override { return connected; }
    int IsServerPasswordSet() override { return passwordSet; }
    BOOL ModifyLanguage(DWORD id) override {
        languages.push_back(id);
        return 1;
    }
    BOOL ModifyPassword(const std::string& password) override {
        passwords.push_back(password);
        return 1;
    }
    CAvailableServer* AvailableServerGetHead() override {
        walk = 0;
        return AvailableServerGetNext();
    }
    // Past the end this gives nullptr without moving the index, which also makes GetHead on an
    // empty list return nullptr. With two servers the calls give servers[0], servers[1], then
    // nullptr.
    CAvailableServer* AvailableServerGetNext() override {
        return walk < servers.size() ? &servers[walk++] : nullptr;
    }
};

// One message a dialog wanted to show, kept in place of a message box that would wait for a click.
struct Notice {
    NoticeIcon icon;
    std::string caption;
    std::string text;
};

class ShellDialogsTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_look.Initialize();
    }
    // The returned function holds the fixture's address and adds to notices, so a dialog must not
    // outlive the fixture. Dialogs are locals of the test bodies, which end first. The widget
    // argument is dropped.
    ShellNotice Recorder() {
        return [this](QWidget*, NoticeIcon icon, const std::string& caption, const std::string& text) {
            notices.push_back({icon, caption, text});
        };
    }
    // Makes a dialog without a parent, so the unique_ptr is its sole owner. It is shown with
    // show() and not exec(): control comes back at once and the test drives the handlers itself.
    // Kernel state and package passwords that the dialog reads while opening must be set before
    // this call.
    template <class Dialog>
    std::unique_ptr<Dialog> Open() {
        auto dialog = std::make_unique<Dialog>(nullptr, &kernel, Recorder());
        dialog->Initialize(&m_look);
        dialog->show();
        return dialog;
    }
    DWORD OwnVersion() const { return m_package.GetProductVersion(); }

    CQRVInterface m_look;
    RecordingKernel kernel;
    std::vector<Notice> notices;
};

// ---- Notices --------------------------------------------------------------------------------

TEST_F(ShellDialogsTest, AnUnaskedWarningShowsWithoutAModalLoopOrTheFocus) {
    // An active window of the program stands in for the one the operator is working in. The
    // warning must neither block it nor take activation from it.
    QWidget owner;
    owner.show();
    owner.activateWindow();
    CMessageBoxPrompter prompter;
    // Back at once: a modal loop here would wait for OK and take the operator's next click.
    prompter.Notify("Connection Lost", "The connection to the decoder is lost.");
    // The test has no pointer to the box, so it is looked up among the visible top-level widgets.
    QMessageBox* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible())
            shown = box;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), QStringLiteral("The connection to the decoder is lost."));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Connection Lost"));
    EXPECT_FALSE(shown->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(shown->testAttribute(Qt::WA_ShowWithoutActivating));
    // A QPointer becomes null when its object is deleted, whereas shown would dangle after the
    // click.
    QPointer<QMessageBox> watched(shown);
    shown->button(QMessageBox::Ok)->click();
    // Deferred deletion is carried out by a posted event, and no event loop runs here to deliver
    // it. Without this call the box would still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "OK closes and deletes it";
}

// ---- Connection -----------------------------------------------------------------------------

TEST_F(ShellDialogsTest, AFoundServerGivesItsAddressOrAVersionConflict) {
    const DWORD address = platform::MakeIpv4(192, 168, 1, 20);
    struct Row {
        const char* name;
        DWORD version;
        std::string text;
        std::string conflict;
    };
    // The versions are relative to the package's own, so the rows stay right when the product
    // version changes. The last word of the key speaks of this console, not of the server: a
    // server at own + 1 gives the "Older" text, one at own - 1 the "Newer" text.
    const DWORD own = OwnVersion();
    const Row rows[] = {
        {"same version", own, "192.168.1.20", ""},
        {"server newer", own + 1, "",
         m_package.GetTranslation("lgMsgGeneral_Version_Conflict_Older", "Tarvex", "TIMING", "Tarvex",
                                  "Tarvex")},
        {"server older", own - 1, "",
         m_package.GetTranslation("lgMsgGeneral_Version_Conflict_Newer", "Tarvex", "TIMING", "Tarvex",
                                  "Tarvex", "TIMING")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ConnectServer::Choice choice =
            ConnectServer::ChooseServer(MakeServer("TIMING", address, row.version), m_package);
        EXPECT_EQ(choice.text, row.text);
        EXPECT_EQ(choice.conflict, row.conflict);
    }
    // The expected texts come from the same translation call as the actual ones, so a text without
    // the server's name filled in would match on both sides. This checks that the name really was
    // inserted.
    EXPECT_NE(rows[1].conflict.find("[TIMING]"), std::string::npos);
}

TEST_F(ShellDialogsTest, AnAttemptGivesUpAtTheFiftyFirstTickAndRefusesUnknownNames) {
    // Knows one name and otherwise accepts dotted addresses, so the test does not depend on the
    // name service of the machine it runs on.
    auto resolver = [](const std::string& text) -> std::optional<DWORD> {
        if (text == "timing-pc")
            return platform::MakeIpv4(10, 0, 0, 7);
        return platform::ParseIpv4(text);
    };
    CConnectAttempt attempt;
    EXPECT_EQ(attempt.Begin("", resolver), CConnectAttempt::Start::Nothing);
    EXPECT_EQ(attempt.Begin("timing-pc", resolver), CConnectAttempt::Start::Requested);
    EXPECT_EQ(attempt.GetServerAddress(), platform::MakeIpv4(10, 0, 0, 7));
    // Ticks 1 to 50 wait and tick 51 gives up. The limit is a count of ticks, not a clock, which
    // is why it can be tested without waiting.
    for (int tick = 1; tick <= 50; ++tick)
        ASSERT_EQ(attempt.OnTick(false), CConnectAttempt::Tick::Wait) << tick;
    EXPECT_EQ(attempt.OnTick(false), CConnectAttempt::Tick::GaveUp);
    EXPECT_FALSE(attempt.IsWaiting());
    // A connection reported after giving up is not taken: the attempt is over, and a tick does
    // nothing until Begin accepts a new one.
    EXPECT_EQ(attempt.OnTick(true), CConnectAttempt::Tick::Idle);

    // A name that resolves to nothing is refused; the address from before is not used.
    EXPECT_EQ(attempt.Begin("no-such-host", resolver), CConnectAttempt::Start::Unresolvable);
    EXPECT_FALSE(attempt.IsWaiting());
    // The old address can still be read after a refusal, so a caller has to go by the result of
    // Begin and not by GetServerAddress.
    EXPECT_EQ(attempt.GetServerAddress(), platform::MakeIpv4(10, 0, 0, 7));

    // Connected on a later tick of a new attempt: the count starts again.
    ASSERT_EQ(attempt.Begin("127.0.0.1", resolver), CConnectAttempt::Start::Requested);
    // If the count had been carried over from the attempt that gave up, this first tick would give
    // up as well.
    EXPECT_EQ(attempt.OnTick(false), CConnectAttempt::Tick::Wait);
    EXPECT_EQ(attempt.OnTick(true), CConnectAttempt::Tick::Connected);
}

TEST_F(ShellDialogsTest, ConnectionDialogListsFoundServersAndTakesOnlyMatchingVersions) {
    // MakeServer uses package 5 by default. With another package number the dialog would filter
    // out the servers this test expects to see.
    ASSERT_EQ(m_package.GetPackageNumber(), 5);
    // Found in address order; listed are the timing servers of the own package, by their texts.
    kernel.servers = {MakeServer("TIMING", platform::MakeIpv4(192, 168, 1, 20), OwnVersion()),
                      MakeServer("CONSOLE-PC", platform::MakeIpv4(192, 168, 1, 21), OwnVersion(), 5, 8),
                      MakeServer("OTHER-PRODUCT", platform::MakeIpv4(192, 168, 1, 22), OwnVersion(), 6, 1),
                      MakeServer("OLD-PC", platform::MakeIpv4(192, 168, 1, 30), OwnVersion() - 1)};
    auto dialog = Open<CConnectServerDialog>();
    QComboBox* box = dialog->GetComputerBox();
    EXPECT_EQ(FromQString(dialog->windowTitle()), "TarvexRemote Connection");
    // Two of the four remain: CONSOLE-PC has program type 8 and OTHER-PRODUCT has package 6.
    // OLD-PC is listed in spite of its version, which is judged when it is selected. It was found
    // last but sorts before TIMING.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "OLD-PC   \n(192.168.1.30)");
    EXPECT_EQ(box->itemText(1), "TIMING   \n(192.168.1.20)");
    EXPECT_TRUE(box->currentText().isEmpty());
    consoletest::SaveShot(*dialog, "m6b-connect.png");
    consoletest::ExpectNothingClipped(*dialog);
    // Runs just when pictures are asked for. The open list is a window of its own and would be
    // missing from a picture of the dialog, so the whole screen is grabbed once the list is
    // exposed and repainted.
    if (const char* folder = std::getenv("TARVEX_SHOTS")) {
        // The list open, as the operator sees it: each server's name over its address.
        box->showPopup();
        QWidget* list = box->view()->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
        list->repaint();
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(folder) +
                                                             "/m6b-connect-list.png");
        box->hidePopup();
    }

    // Index 1 is a position in the sorted list, where TIMING stands, although it is the first
    // server in the kernel's order. The box's text may change after the handler returns, so events
    // are run until it shows the plain address.
    dialog->OnSelChangeServerCombo(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->currentText() == "192.168.1.20"; }, kWaitMs));
    EXPECT_TRUE(notices.empty());
    // Connect then asks for that address.
    dialog->SetResolver([](const std::string& text) { return platform::ParseIpv4(text); });
    dialog->OnConnectBtn();
    EXPECT_EQ(kernel.opened, (std::vector<DWORD>{platform::MakeIpv4(192, 168, 1, 20)}));
    // With the real timer stopped, the calls below are the only ticks. They run the attempt to its
    // end, giving one notice and leaving the dialog ready for the next selection.
    dialog->GetTimer()->stop();
    for (int tick = 1; tick <= ConnectServer::kGiveUpTick; ++tick)
        dialog->OnTimer();
    ASSERT_EQ(notices.size(), 1u);
    notices.clear();
    kernel.opened.clear();

    // A server with another version leaves the box empty, so Connect has no address to ask for.
    // The checks at the end of this test rely on that.
    dialog->OnSelChangeServerCombo(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->currentText().isEmpty(); }, kWaitMs));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].icon, NoticeIcon::Error);
    EXPECT_EQ(notices[0].caption, "Version Conflict");
    EXPECT_NE(notices[0].text.find("[OLD-PC] is older"), std::string::npos);

    // An empty box: Connect does nothing.
    dialog->OnConnectBtn();
    EXPECT_TRUE(kernel.opened.empty());
    EXPECT_TRUE(dialog->GetConnectButton()->isEnabled());
}

// Discovery answers after the dialog opened: a server found later joins the list at its place,
// and what the operator typed stays. Escape tells that the program ends.
TEST_F(ShellDialogsTest, ConnectionDialogTakesServersFoundLaterAndEscapeSaysTheProgramEnds) {
    auto dialog = Open<CConnectServerDialog>();
    QComboBox* box = dialog->GetComputerBox();
    EXPECT_EQ(box->count(), 0);
    // A half-typed address, which neither the refresh called here nor the one from the dialog's
    // timer may replace.
    box->setEditText("10.0.");
    kernel.servers = {MakeServer("TIMING", platform::MakeIpv4(127, 0, 0, 1), OwnVersion())};
    dialog->RefreshServers();
    kernel.servers.push_back(MakeServer("ANNEX", platform::MakeIpv4(192, 168, 1, 9), OwnVersion()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->count() == 2; }, kWaitMs));  // the dialog's own timer
    // ANNEX was found second but sorts first, so a late server is inserted at its place and not
    // appended.
    EXPECT_EQ(box->itemText(0), "ANNEX   \n(192.168.1.9)");
    EXPECT_EQ(box->itemText(1), "TIMING   \n(127.0.0.1)");
    EXPECT_EQ(box->currentText(), "10.0.");
    // A refresh with nothing new must not add the same servers again.
    dialog->RefreshServers();
    EXPECT_EQ(box->count(), 2);

    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].caption, "Not Connected");
    EXPECT_EQ(notices[0].text,
              "No timing server was chosen, so the remote console ends now. Start it again to "
              "connect to a timing server.");
}

TEST_F(ShellDialogsTest, ConnectionDialogRefusesAnUnknownComputer) {
    auto dialog = Open<CConnectServerDialog>();
    dialog->SetResolver([](const std::string&) { return std::nullopt; });
    dialog->GetComputerBox()->setEditText("no-such-host");
    dialog->OnConnectBtn();
    // The name is refused before the kernel is asked and before the timer starts, so there is no
    // wait to end and the operator can correct the name at once.
    EXPECT_TRUE(kernel.opened.empty());
    EXPECT_FALSE(dialog->GetTimer()->isActive());
    EXPECT_TRUE(dialog->GetConnectButton()->isEnabled());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].caption, "Unable to Connect");
    EXPECT_NE(notices[0].text.find("no-such-host"), std::string::npos);
}

TEST_F(ShellDialogsTest, ConnectionDialogWaitsFiftyOneTicksThenLetsTheOperatorTryAgain) {
    auto dialog = Open<CConnectServerDialog>();
    dialog->GetComputerBox()->setEditText("10.0.0.7");
    dialog->OnConnectBtn();
    ASSERT_EQ(kernel.opened, (std::vector<DWORD>{platform::MakeIpv4(10, 0, 0, 7)}));
    EXPECT_FALSE(dialog->GetConnectButton()->isEnabled());
    EXPECT_TRUE(dialog->GetTimer()->isActive());
    // At 100 ms a tick, the 51 ticks before giving up take about 5.1 seconds.
    EXPECT_EQ(dialog->GetTimer()->interval(), 100);

    // The ticks are driven here, not waited for.
    dialog->GetTimer()->stop();
    for (int tick = 1; tick <= 50; ++tick)
        dialog->OnTimer();
    EXPECT_TRUE(notices.empty());
    // The button stays disabled while an attempt is waiting, which keeps a second request from
    // being sent on top of the first. The next tick, the 51st, enables it again.
    EXPECT_FALSE(dialog->GetConnectButton()->isEnabled());
    dialog->OnTimer();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text,
              "The timing server did not answer. Check the computer's name or address and that the timing "
              "server runs there, then connect again.");
    EXPECT_TRUE(dialog->GetConnectButton()->isEnabled());
    EXPECT_TRUE(dialog->isVisible());

    // Again, and the kernel connects: the dialog ends with OK on the timer's own tick.
    dialog->OnConnectBtn();
    // Connect has started the timer again after it was stopped above, so a real tick finds this
    // value. Two recorded requests at the end show that the second click asked the kernel anew.
    kernel.connected = 1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, kWaitMs));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->GetTimer()->isActive());
    EXPECT_EQ(kernel.opened.size(), 2u);
}

// ---- Language -------------------------------------------------------------------------------

TEST_F(ShellDialogsTest, InTheShippedGermanTheButtonsHoldTheirTexts) {
    // The program folder gets the language file the program ships, as the operator's has it.
    const fs::path shipped = fs::path(QCoreApplication::applicationDirPath().toStdString()) / "Languages";
    fs::create_directories(m_folder.Path() / "Languages");
    ASSERT_TRUE(fs::copy_file(shipped / "Deutsch.lang", m_folder.Path() / "Languages" / "Deutsch.lang"));
    m_package.LoadLanguages();
    // 7 is the language id in the shipped Deutsch.lang. The switch comes before the dialog is
    // opened, so its buttons are laid out for the German texts.
    m_package.SwitchLanguage(7);

    auto dialog = Open<CSetPasswordDialog>();
    QPushButton* cancel = nullptr;
    // The button's text carries the "&" that marks its shortcut letter. The width below is
    // measured without it, since the mark is not drawn.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Abbrechen"))
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    consoletest::SaveShot(*dialog, "q2-german-password.png");
    consoletest::ExpectNothingClipped(*dialog);
    // Its text keeps clear of the button's edges as the English one does.
    EXPECT_GE(cancel->width(), cancel->fontMetrics().horizontalAdvance(QStringLiteral("Abbrechen")) +
                                   2 * CQRVDialog::kButtonTextMargin);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        EXPECT_LE(button->geometry().right(), dialog->width()) << button->text().toStdString();
}

TEST_F(ShellDialogsTest, LanguageDialogListsThePackageOrderSelectsTheCurrentAndSendsTheChoice) {
    fs::create_directories(m_folder.Path() / "Languages");
    // File names decide the package's order, not the language names.
    ASSERT_TRUE(WriteLanguageFile((m_folder.Path() / "Languages" / "a.lang").string(),
                                  {1, 12, "Zulu", {{"lgButton_OK", "Ok"}}}));
    ASSERT_TRUE(WriteLanguageFile((m_folder.Path() / "Languages" / "b.lang").string(),
                                  {1, 7, "Deutsch", {{"lgButton_OK", "OK"}}}));
    m_package.LoadLanguages();

    auto dialog = Open<CLanguageDialog>();
    QComboBox* list = dialog->GetList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), "English");
    EXPECT_EQ(list->itemText(1), "Zulu");
    EXPECT_EQ(list->itemText(2), "Deutsch");
    // English is the current language and is offered without a file of its own. After it comes
    // Zulu from a.lang, then Deutsch from b.lang, where sorting by name would put Deutsch first.
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(FromQString(dialog->windowTitle()), "Select a Language");
    EXPECT_TRUE(dialog->GetOKButton()->isEnabled());
    consoletest::SaveShot(*dialog, "m6b-language.png");
    consoletest::ExpectNothingClipped(*dialog);

    // No selection: OK is disabled and sends nothing.
    list->setCurrentIndex(-1);
    EXPECT_FALSE(dialog->GetOKButton()->isEnabled());
    // Called directly, because a click on the disabled button would not reach the handler. The
    // handler has to check for a selection itself.
    dialog->OnOK();
    EXPECT_TRUE(kernel.languages.empty());
    EXPECT_TRUE(dialog->isVisible());

    list->setCurrentIndex(2);
    dialog->OnOK();
    // What is sent is the language's id, 7, and not its position in the list, 2.
    EXPECT_EQ(kernel.languages, (std::vector<DWORD>{7}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].icon, NoticeIcon::Information);
    EXPECT_EQ(notices[0].caption, "Restart Needed");
    EXPECT_EQ(notices[0].text, "Please restart Tarvex to apply the new language (Deutsch).");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The console's own texts change only after the restart.
    EXPECT_EQ(m_package.GetCurrentLanguageId(), kLanguageEnglish);
}

// ---- Server password ------------------------------------------------------------------------

TEST_F(ShellDialogsTest, PasswordDecisions) {
    // The input's values are, in order: a password is set, connected, box ticked, current password
    // typed, new password, new password repeated. Outcomes other than Send give an empty password.
    struct Row {
        const char* name;
        PasswordEntry::Input input;
        PasswordEntry::Outcome outcome;
        std::string password;
    };
    // Stands in for the package's check and heeds case, so "olD" is wrong. It rejects an empty
    // text too, yet the rows without a set password still give Send: the current password counts
    // just when one is set.
    auto right = [](const std::string& typed) { return typed == "old"; };
    const Row rows[] = {
        {"ticked, equal", {false, true, true, "", "new", "new"}, PasswordEntry::Outcome::Send, "new"},
        {"ticked, both empty", {false, true, true, "", "", ""}, PasswordEntry::Outcome::Send, ""},
        {"ticked, differing", {false, true, true, "", "new", "New"}, PasswordEntry::Outcome::Mismatch, ""},
        {"unticked, entries not compared",
         {false, true, false, "", "a", "b"},
         PasswordEntry::Outcome::Send,
         ""},
        {"not connected", {false, false, true, "", "new", "new"}, PasswordEntry::Outcome::NotConnected, ""},
        {"set, wrong current",
         {true, true, true, "olD", "new", "new"},
         PasswordEntry::Outcome::WrongCurrent,
         ""},
        {"set, right current", {true, true, true, "old", "new", "new"}, PasswordEntry::Outcome::Send, "new"},
        {"set, removed", {true, true, false, "old", "", ""}, PasswordEntry::Outcome::Send, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PasswordEntry::Result result = PasswordEntry::Decide(row.input, right);
        EXPECT_EQ(result.outcome, row.outcome);
        EXPECT_EQ(result.password, row.password);
    }
}

TEST_F(ShellDialogsTest, PasswordDialogWithoutPasswordSendsOnlyMatchingEntriesOrNone) {
    kernel.connected = 1;
    auto dialog = Open<CSetPasswordDialog>();
    EXPECT_EQ(FromQString(dialog->windowTitle()), "Specify Password");
    EXPECT_EQ(FromQString(dialog->GetCheck()->text()), "Enable password protection for Tarvex Remote");
    EXPECT_FALSE(dialog->GetCheck()->isChecked());
    EXPECT_FALSE(dialog->GetCurrent()->isVisible());
    for (QLineEdit* box : {dialog->GetPassword(), dialog->GetConfirmation()}) {
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    }

    QTest::mouseClick(dialog->GetCheck(), Qt::LeftButton);
    EXPECT_TRUE(dialog->GetPassword()->isEnabled());
    EXPECT_TRUE(dialog->GetConfirmation()->isEnabled());
    // The entries differ in the case of one letter, which is enough for a mismatch. Both stay in
    // their boxes so that the operator can correct them.
    QTest::keyClicks(dialog->GetPassword(), "secret");
    QTest::keyClicks(dialog->GetConfirmation(), "secreT");
    consoletest::SaveShot(*dialog, "m6b-password.png");
    dialog->OnOK();
    EXPECT_TRUE(kernel.passwords.empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->GetPassword()->text(), "secret");
    EXPECT_EQ(dialog->GetConfirmation()->text(), "secreT");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].icon, NoticeIcon::Warning);
    EXPECT_EQ(notices[0].text,
              "The two passwords are not the same. Type the new password in both boxes again.");

    // Unticked: the empty password, whatever the entries hold.
    QTest::mouseClick(dialog->GetCheck(), Qt::LeftButton);
    dialog->OnOK();
    EXPECT_EQ(kernel.passwords, (std::vector<std::string>{""}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_package.GetServerPassword().empty());
}

TEST_F(ShellDialogsTest, PasswordDialogAsksForTheCurrentPasswordAndNeverShowsIt) {
    kernel.connected = 1;
    // The package's password alone makes the dialog ask for the current one; kernel.passwordSet
    // stays 0 here.
    m_package.SetServerPassword("old");
    auto dialog = Open<CSetPasswordDialog>();
    EXPECT_TRUE(dialog->GetCheck()->isChecked());
    EXPECT_TRUE(dialog->GetCurrent()->isVisible());
    for (QLineEdit* box : {dialog->GetCurrent(), dialog->GetPassword(), dialog->GetConfirmation()})
        EXPECT_TRUE(box->text().isEmpty());
    consoletest::SaveShot(*dialog, "m6b-password-set.png");
    consoletest::ExpectNothingClipped(*dialog);

    QTest::keyClicks(dialog->GetCurrent(), "wrong");
    QTest::keyClicks(dialog->GetPassword(), "new");
    QTest::keyClicks(dialog->GetConfirmation(), "new");
    dialog->OnOK();
    EXPECT_TRUE(kernel.passwords.empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, CProgramContext::Translate("lgMsgGeneral_Current_Password_Wrong"));

    // The new password and its repetition are still in their boxes after the refusal, so
    // correcting the current one is enough to send "new".
    dialog->GetCurrent()->setText("old");
    dialog->OnOK();
    EXPECT_EQ(kernel.passwords, (std::vector<std::string>{"new"}));
    // The console keeps only the protected form.
    EXPECT_TRUE(CPackage::IsProtectedPassword(m_package.GetServerPassword()));
    EXPECT_TRUE(m_package.CheckServerPassword("new"));
}

TEST_F(ShellDialogsTest, PasswordDialogSendsNothingWithoutAServer) {
    kernel.passwordSet = 1;  // as the server's configuration said before it went
    // The package holds no password and connected is 0. The kernel's flag is what brings up the
    // box for the current password, and the missing connection is what stops the sending.
    auto dialog = Open<CSetPasswordDialog>();
    EXPECT_TRUE(dialog->GetCurrent()->isVisible());
    QTest::mouseClick(dialog->GetCheck(), Qt::LeftButton);
    dialog->OnOK();
    EXPECT_TRUE(kernel.passwords.empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, CProgramContext::Translate("lgMsgGeneral_Password_Not_Connected"));
    EXPECT_TRUE(dialog->isVisible());
}

// ---- Docking bars ---------------------------------------------------------------------------

TEST_F(ShellDialogsTest, DockingBarHostsTheModuleDialogAndItsCloseBoxCancelsIt) {
    QMainWindow frame;
    frame.setCentralWidget(new QWidget);
    frame.resize(800, 600);
    auto* dialog = new QDialog;
    dialog->setWindowTitle("Decoders");
    auto* content = new QLabel("Decoder 1: connected\nDecoder 2: no signal", dialog);
    content->move(10, 10);
    int rejected = 0;
    QObject::connect(dialog, &QDialog::rejected, [&] { ++rejected; });
    // The dialog is passed to the bar by a number instead of a pointer. The number is good for one
    // use: creating the bar takes the dialog out, and a second take gives nullptr.
    const DWORD handle = CDockableDialog::AddModuleDialog(dialog);
    EXPECT_NE(handle, 0u);

    CDockableDialog* bar = CDockableDialog::CreateDockableWindow(&frame, "Decoder status", handle, 4711, 240,
                                                                 160, CDockableDialog::kDockLeft);
    ASSERT_NE(bar, nullptr);
    frame.show();
    EXPECT_EQ(bar->widget(), dialog);
    EXPECT_EQ(bar->GetDialog(), dialog);
    EXPECT_EQ(FromQString(bar->windowTitle()), "Decoder status");
    EXPECT_EQ(frame.dockWidgetArea(bar), Qt::LeftDockWidgetArea);
    EXPECT_EQ(bar->allowedAreas(), Qt::AllDockWidgetAreas);
    EXPECT_EQ(bar->property(CDockableDialog::kDialogIdProperty).toUInt(), 4711u);
    EXPECT_TRUE(dialog->isVisible());
    consoletest::SaveShot(frame, "m6b-dock.png");
    // The handle was used up.
    EXPECT_EQ(CDockableDialog::TakeModuleDialog(handle), nullptr);

    // The close box: the dialog is cancelled (later, as a posted command), and its end hides
    // the bar.
    EXPECT_TRUE(bar->close() == false);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rejected == 1; }, kWaitMs));
    EXPECT_FALSE(bar->isVisible());

    // The bar never deletes the module's dialog.
    QPointer<QDialog> kept(dialog);
    // A dock widget is the parent of the widget it hosts, and Qt deletes children with their
    // parent. The bar therefore has to release the dialog first, which the null parent shows, and
    // the test deletes the dialog itself.
    delete bar;
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept->parent(), nullptr);
    delete dialog;
}

TEST_F(ShellDialogsTest, DockingBarWithoutItsDialogAndTheSides) {
    QMainWindow frame;
    auto* gone = new QDialog;
    const DWORD handle = CDockableDialog::AddModuleDialog(gone);
    // The dialog goes away between being registered and being taken. The bar is still made, but
    // empty, so the handle must not lead to the deleted object.
    delete gone;
    CDockableDialog* bar = CDockableDialog::CreateDockableWindow(&frame, "Empty", handle, 1, 0, 0, 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetDialog(), nullptr);
    // Side 0 puts the bar at the top, the same area as kDockTop.
    EXPECT_EQ(frame.dockWidgetArea(bar), Qt::TopDockWidgetArea);
    // Without a dialog there is nothing to cancel, and the close is refused all the same.
    EXPECT_FALSE(bar->close());
    EXPECT_EQ(CDockableDialog::CreateDockableWindow(nullptr, "No frame", 0, 1, 0, 0, 0), nullptr);

    EXPECT_EQ(CDockableDialog::ToDockArea(CDockableDialog::kDockRight), Qt::RightDockWidgetArea);
    EXPECT_EQ(CDockableDialog::ToDockArea(CDockableDialog::kDockBottom), Qt::BottomDockWidgetArea);
    EXPECT_EQ(CDockableDialog::ToDockArea(CDockableDialog::kDockTop), Qt::TopDockWidgetArea);
}

}  // namespace shell_dialogs_test

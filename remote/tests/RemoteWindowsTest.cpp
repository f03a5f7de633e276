// The remote console's windows offscreen, without a server: the password dialog over a checker
// that answers as the test says, the page selector without a timing page, the smaller menu plans
// and the commands that do nothing.
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <deque>

#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/FrameMenus.h"
#include "console/shell/TarvexDialog.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/LaunchedWindows.h"
#include "controls/QRVInterface.h"
#include "controls/QRVStatic.h"
#include "controls/TextCodec.h"
#include "platform/Socket.h"
#include "remote/RemoteApp.h"
#include "remote/RemoteAreas.h"
#include "remote/RemotePassword.h"

namespace remote_windows_test {

// Only an upper bound: the wait returns as soon as its condition holds, so a passing run doesn't
// spend this time.
constexpr int kWaitMs = 5000;

// Answers each check with the next of `answers` (true: accepted), later, from the event loop, as
// the server's answer arrives; keeps what it was given.
class ScriptedChecker : public CPasswordChecker {
public:
    // The answer is chosen here but delivered only when the event loop runs, so the caller gets
    // back from the call still waiting. That gap is what lets the test look at the dialog between
    // the question and the answer.
    void Check(std::string typed, Callback callback) override {
        typedTexts.push_back(typed);
        // A script that has run out refuses, so a check beyond the planned ones can't pass as
        // accepted.
        const bool accepted = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        ++checks;
        // The attempts left are worked out while the lambda is made, after the count went up: the
        // first check reports 2, the second 1, the third 0. Everything is captured by value, so
        // the delayed call doesn't read the checker again.
        QTimer::singleShot(0, [callback, accepted, left = 3 - checks] { callback({accepted, left}); });
    }
    std::deque<bool> answers;
    std::vector<std::string> typedTexts;
    int checks = 0;
};

// A page that keeps the keys it was given.
class KeyPage : public CPlaceholderPage {
public:
    using CPlaceholderPage::CPlaceholderPage;
    void ProcessKeyboardMessage(DWORD key, QRVTIME) override { keys.push_back(key); }
    std::vector<DWORD> keys;
};

// The remote console's pages as placeholders: none for the timing page.
class RemotePlaceholders : public CTarvexPageFactory {
public:
    CTarvexPage* CreatePage(int index) override {
        if (index == kTiming)
            return nullptr;
        auto* page = new KeyPage(index);
        pages[index] = page;
        return page;
    }
    // Plain pointers by page index, kept for looking into the pages. Reading an index that was not
    // created would insert a null pointer, so the tests ask only for pages that were made.
    std::map<int, KeyPage*> pages;
};

class RemoteWindowsTest : public consoletest::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_look.Initialize();
    }
    CQRVInterface m_look;
};

// Each row plays one dialog through to its end, typing a new guess as long as the dialog stays
// open. The number of tries isn't in the table: it comes from the loop and must match what the
// checker counted.
TEST_F(RemoteWindowsTest, ThePasswordDialogGivesThreeAttempts) {
    struct Case {
        const char* name;
        std::deque<bool> answers;
        int result;
        // The number of notices expected; zero also picks the row that takes the screenshot.
        size_t refusals;
    };
    const Case cases[] = {
        {"right at once", {true}, QDialog::Accepted, 0},
        {"right at the second", {false, true}, QDialog::Accepted, 1},
        {"right at the third", {false, false, true}, QDialog::Accepted, 2},
        {"three wrong", {false, false, false}, QDialog::Rejected, 3},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Declared before the dialog, as are the notices, so that both outlive it: the dialog is
        // given a pointer to the one and a callback writing to the other.
        ScriptedChecker checker;
        checker.answers = row.answers;
        std::vector<std::string> notices;
        CPasswordDialog dialog(nullptr, nullptr);
        dialog.Initialize(&m_look);
        dialog.SetChecker(&checker);
        dialog.SetNotice([&](QWidget*, NoticeIcon icon, const std::string& caption, const std::string& text) {
            EXPECT_EQ(icon, NoticeIcon::Error);
            notices.push_back(caption + "|" + text);
        });
        dialog.show();
        EXPECT_EQ(FromQString(dialog.windowTitle()), "Enter the Password");
        EXPECT_EQ(dialog.GetPasswordBox()->echoMode(), QLineEdit::Password);
        if (row.refusals == 0) {
            consoletest::SaveShot(dialog, "rc1-password.png");
            consoletest::ExpectNothingClipped(dialog);
        }
        int tries = 0;
        // With answers false and true, the first pass leaves the dialog open and the second closes
        // it, so tries ends at 2. The limit of 3 stops the loop if the dialog never closes, and
        // the visibility check after it then fails.
        while (dialog.isVisible() && tries < 3) {
            ++tries;
            // The number in the guess shows later that the checker's last text came from the last
            // try and not from an earlier one.
            dialog.GetPasswordBox()->setText(QStringLiteral("guess%1").arg(tries));
            dialog.OnOK();
            // The typed text leaves the box at once; nothing more is taken until the answer.
            EXPECT_TRUE(dialog.GetPasswordBox()->text().isEmpty());
            EXPECT_TRUE(dialog.IsWaiting());
            EXPECT_FALSE(dialog.GetOKButton()->isEnabled());
            // A second OK while the answer is pending must not reach the checker; if it did,
            // checks would run ahead of tries.
            dialog.OnOK();
            // Waiting also runs the event loop, without which the checker's answer would never
            // arrive. On a timeout the assertion leaves the whole test, not just this row.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsWaiting(); }, kWaitMs));
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), row.result);
        EXPECT_EQ(checker.checks, tries);
        EXPECT_EQ(checker.typedTexts.back(), "guess" + std::to_string(tries));
        ASSERT_EQ(notices.size(), row.refusals);
        // Only the third refusal, at index 2, has the closing text. The row accepted at the third
        // try has two refusals, so both of its notices invite another attempt.
        for (size_t i = 0; i < notices.size(); ++i)
            EXPECT_EQ(notices[i], i + 1 == 3
                                      ? "Wrong Password|The password is not correct, and the timing server "
                                        "allows no further attempt: the remote console ends now."
                                      : "Wrong Password|The password is not correct. Type the timing "
                                        "server's password again.");
    }
}

TEST_F(RemoteWindowsTest, ThePageSelectorWithoutATimingPage) {
    RemotePlaceholders factory;
    CTarvexDialog dialog;
    dialog.Initialize(nullptr, &m_look, nullptr, &factory);
    std::vector<std::string> notices;
    // This callback takes the text before the caption, the reverse of the password dialog's
    // notice; both tests record the caption first.
    dialog.SetNotifier([&](const std::string& text, const std::string& caption) {
        notices.push_back(caption + "|" + text);
    });
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.GetActivePage(), 0);
    ASSERT_EQ(dialog.GetPage(CTarvexPageFactory::kTiming), nullptr);
    // The label stays although its page is missing. Labels count from 1, so index 1 reads "2.
    // Timing".
    EXPECT_EQ(dialog.GetPageLabel(1)->text(), "2. Timing");
    EXPECT_EQ(dialog.GetPageLabel(1)->GetFGColor(), RGB(192, 192, 192));

    // The timing label does nothing, not even ask for an event; the others still ask.
    dialog.SetActivePage(1);
    EXPECT_EQ(dialog.GetActivePage(), 0);
    EXPECT_TRUE(notices.empty());
    dialog.SetActivePage(2);
    EXPECT_EQ(dialog.GetActivePage(), 0);
    // Comparing the whole list shows that the request for page 2 gave exactly one notice and the
    // one for page 1 still none.
    EXPECT_EQ(notices,
              (std::vector<std::string>{"Select an Event|Select an event in the event list first."}));
    // Three colours are told apart after the refused changes: light grey for the label without a
    // page, white for the active page, darker grey for a page that exists but isn't active.
    EXPECT_EQ(dialog.GetPageLabel(1)->GetFGColor(), RGB(192, 192, 192));
    EXPECT_EQ(dialog.GetPageLabel(0)->GetFGColor(), RGB(255, 255, 255));
    EXPECT_EQ(dialog.GetPageLabel(2)->GetFGColor(), RGB(128, 128, 128));

    // Keys reach the registration page, and only it.
    dialog.ProcessKeyboardMessage(0x72, 0);
    EXPECT_EQ(factory.pages[0]->keys, (std::vector<DWORD>{0x72}));
    EXPECT_TRUE(factory.pages[2]->keys.empty());
    EXPECT_TRUE(factory.pages[3]->keys.empty());
    // A change of the running run changes nothing.
    dialog.OnActiveRunChanged(nullptr);
    EXPECT_EQ(dialog.GetActivePage(), 0);
}

TEST_F(RemoteWindowsTest, TheSmallerMenusAndTheIdleCommands) {
    std::vector<std::string> bar;
    for (const CFrameMenuPopup& popup : GetRemoteFramePopups(m_package)) {
        // Each popup becomes one string of slot, caption and entries, each entry closed by a
        // semicolon and command 0 written as a dash. One comparison thus covers slots, order and
        // separators.
        std::string entries;
        for (const CFrameMenuEntry& entry : popup.entries)
            entries += (entry.command == 0 ? std::string("-") : entry.text) + ";";
        bar.push_back(std::to_string(popup.slot) + " " + popup.text + ": " + entries);
    }
    EXPECT_EQ(bar, (std::vector<std::string>{"0 File: Exit;", "4 Help: Contents;-;About Tarvex...;"}));

    const CConsoleMenuPlan plan = GetRemoteConsoleMenus(m_package, "Vexola");
    EXPECT_TRUE(plan.backup.entries.empty());
    EXPECT_TRUE(plan.decoder.entries.empty());
    EXPECT_TRUE(plan.scoreboard.entries.empty());
    EXPECT_TRUE(plan.tools.empty());
    EXPECT_EQ(plan.fileCaption, "File");
    // The caption is the name passed in as the second argument above.
    EXPECT_EQ(plan.onlineService.caption, "Vexola");
    std::vector<DWORD> commands;
    for (const CConsoleMenuEntry& entry : plan.onlineService.entries)
        commands.push_back(entry.command);
    EXPECT_EQ(commands, (std::vector<DWORD>{ConsoleCommand::kHomepage, ConsoleCommand::kUpload,
                                            ConsoleCommand::kAccountSettings}));

    // The four commands are registered over the shell's and do nothing; the others stay.
    CDialogFactory dialogs;
    CConsoleCommandTable table;
    CConsolePageTable pageTable;
    RegisterRemoteAreas({dialogs, table, pageTable});
    CRemotePageFactory pages;
    EXPECT_EQ(pages.CreatePage(CTarvexPageFactory::kTiming), nullptr);
    for (DWORD command : kRemoteIdleCommands)
        EXPECT_TRUE(table.IsRegistered(command)) << command;
    EXPECT_TRUE(table.IsRegistered(ConsoleCommand::kGeneralSettings));
    // Every command of the remote plan has its area's handler, every page but the timing page its
    // area's page, and every dialog the launchers open is there.
    for (const CConsoleMenuEntry& entry : plan.onlineService.entries)
        EXPECT_TRUE(entry.command == 0 || table.IsRegistered(entry.command)) << entry.command;
    // Compares both ways: a page registered for the timing index fails just as a missing one
    // elsewhere does.
    for (int index = 0; index < CTarvexPageFactory::kPageCount; ++index)
        EXPECT_EQ(pageTable.IsRegistered(index), index != CTarvexPageFactory::kTiming) << index;
    for (const std::string& name : consoletest::EveryLaunchedWindow())
        EXPECT_TRUE(dialogs.IsRegistered(name)) << name;
}

TEST(RemoteOptionsTest, TheOwnLoopbackAddressAndTheConsolesOptions) {
    struct Case {
        std::vector<std::string> arguments;
        bool parsed;
        // Stays 0 when no address is given, even if loopback is on.
        DWORD address;
        DWORD port;
        bool loopback;
    };
    // The third row shows that an own address turns loopback on without the separate switch. The
    // refused rows include an address outside 127.x.x.x, one that is no address and an option
    // lacking its value; their zeros are never compared.
    const Case cases[] = {
        {{}, true, 0, 0, false},
        {{"--port", "51700", "--loopback"}, true, 0, 51700, true},
        {{"--loopback-address", "127.0.0.2", "--port", "51700"},
         true,
         platform::MakeIpv4(127, 0, 0, 2),
         51700,
         true},
        {{"--loopback-address", "10.0.0.2"}, false, 0, 0, false},
        {{"--loopback-address", "no address"}, false, 0, 0, false},
        {{"--loopback-address"}, false, 0, 0, false},
        {{"--splash"}, false, 0, 0, false},
    };
    for (const Case& row : cases) {
        std::vector<std::string> words = {"TarvexRemote"};
        words.insert(words.end(), row.arguments.begin(), row.arguments.end());
        SCOPED_TRACE(words.size() > 1 ? words[1] : "nothing");
        std::vector<char*> argv;
        // The loop must go by reference: the pointers lead into the strings held by words, which
        // has to stay unchanged until parsing is done.
        for (std::string& word : words)
            argv.push_back(word.data());
        CRemoteOptions options;
        std::string error;
        ASSERT_EQ(CRemoteOptions::Parse(static_cast<int>(argv.size()), argv.data(), options, error),
                  row.parsed)
            << error;
        if (!row.parsed) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options.loopbackAddress, row.address);
        EXPECT_EQ(options.kernelPort, row.port);
        EXPECT_EQ(options.loopbackOnly, row.loopback);
    }
}

}  // namespace remote_windows_test

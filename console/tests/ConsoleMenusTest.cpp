// What the console's menus hold and what their commands decide, without a window: the popups and
// entries in their order with the English texts, the enable and check states, the hold toggle,
// the backup modes, the caption lookup and the online service's settings.
#include "console/shell/ConsoleMenus.h"

#include <gtest/gtest.h>

#include "common/TarvexPackage.h"
#include "controls/Profile.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace console_menus_test {

using namespace ConsoleCommand;

// "-" for a separator, else "text=command" (with "@picture" when it has one).
std::vector<std::string> Describe(const std::vector<CConsoleMenuEntry>& entries) {
    // One line per entry, in the order given, so that a failed comparison prints the whole popup
    // and a moved entry shows as clearly as a changed one.
    std::vector<std::string> lines;
    for (const CConsoleMenuEntry& entry : entries) {
        // Command 0 marks a separator; its text and picture are not looked at.
        if (entry.command == 0) {
            lines.push_back("-");
            continue;
        }
        // Text "Upload", command 31014 and picture 2 give "Upload=31014@2".
        std::string line = entry.text + "=" + std::to_string(entry.command);
        // A negative picture means none; 0 counts as a picture and would be written as "@0".
        if (entry.picture >= 0)
            line += "@" + std::to_string(entry.picture);
        lines.push_back(line);
    }
    return lines;
}

// Gives each test its own program folder and an initialised package. The package is handed to
// GetConsoleMenus directly and is not installed as the program's own, so there is nothing to take
// back in a TearDown.
class ConsoleMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
    }

    TempFolder m_folder;
    CTarvexPackage m_package;
};

TEST_F(ConsoleMenusTest, EveryPopupHoldsItsEntriesInOrderWithTheirEnglishTexts) {
    // The plan is plain data, so the popups can be compared without building a Qt menu.
    const CConsoleMenuPlan plan = GetConsoleMenus(m_package, "Results Online");
    EXPECT_EQ(plan.fileCaption, "File");
    EXPECT_EQ(plan.backup.caption, "Backup");
    // The command numbers are written out here, not taken from the ConsoleCommand constants, so
    // renumbering a constant fails this test.
    EXPECT_EQ(Describe(plan.backup.entries), (std::vector<std::string>{"Restore=31010", "Create=31011", "-",
                                                                       "Restore Tarvex 1 Backup=31009"}));
    // The service's caption is taken as given, not translated.
    EXPECT_EQ(plan.onlineService.caption, "Results Online");
    // The "&" of a shortcut letter stays in the entry's text and is part of the comparison.
    EXPECT_EQ(Describe(plan.onlineService.entries),
              (std::vector<std::string>{"Homepage=31013", "Upload=31014@2", "&Account Settings=31015", "-",
                                        "Live Upload=31016"}));
    EXPECT_EQ(plan.decoder.caption, "Decoder");
    EXPECT_EQ(Describe(plan.decoder.entries), (std::vector<std::string>{"Decoder Settings...=31000"}));
    EXPECT_EQ(plan.scoreboard.caption, "Scoreboard");
    EXPECT_EQ(Describe(plan.scoreboard.entries),
              (std::vector<std::string>{"Hold=31002", "Refresh=31003", "Reset=31004", "-",
                                        "Scoreboard Settings...=31001"}));

    std::vector<std::string> tools;
    // Each insertion is described as a list of one; Describe returns a line for every entry, so
    // front() exists. Position 2 with the translation table gives "2 Translation Table...=31012".
    for (const CConsoleMenuInsertion& insertion : plan.tools)
        tools.push_back(std::to_string(insertion.position) + " " + Describe({insertion.entry}).front());
    // The positions rise from 1 to 6 without a gap and none of them is 0.
    EXPECT_EQ(tools, (std::vector<std::string>{"1 -", "2 Translation Table...=31012", "3 -",
                                               "4 Track Simulator...=31017", "5 -", "6 Options...=31008"}));
}

TEST_F(ConsoleMenusTest, ScoreboardEntriesFollowTheFeedAndLiveUploadThePlugIn) {
    struct Row {
        const char* name;
        DWORD command;
        CConsoleMenuState state;
        bool enabled;
        bool checked;
    };
    // The states are filled by position: the feed runs, the scoreboard is held, the plug-in is
    // there. Reordering the fields of CConsoleMenuState would silently change what the rows test.
    const CConsoleMenuState off{false, false, false};
    const CConsoleMenuState heldButOff{false, true, false};
    const CConsoleMenuState running{true, false, false};
    const CConsoleMenuState held{true, true, false};
    const CConsoleMenuState plugIn{false, false, true};
    // Enabled and checked are independent: hold with {false, true, false} is greyed but keeps its
    // check mark, while refresh and reset look at the feed alone. Settings, upload and homepage
    // stay enabled with all three flags off.
    const Row rows[] = {
        {"hold, feed off", kScoreboardHold, off, false, false},
        {"hold, held but feed off", kScoreboardHold, heldButOff, false, true},
        {"hold, feed on", kScoreboardHold, running, true, false},
        {"hold, held", kScoreboardHold, held, true, true},
        {"refresh, feed off", kScoreboardRefresh, off, false, false},
        {"refresh, held", kScoreboardRefresh, held, true, false},
        {"reset, feed off", kScoreboardReset, heldButOff, false, false},
        {"reset, feed on", kScoreboardReset, running, true, false},
        {"live upload, no plug-in", kLiveUpload, held, false, false},
        {"live upload, plug-in", kLiveUpload, plugIn, true, false},
        {"scoreboard settings, feed off", kScoreboardSettings, off, true, false},
        {"upload, nothing", kUpload, off, true, false},
        {"homepage, nothing", kHomepage, off, true, false},
        {"options, nothing", kGeneralSettings, off, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CCommandUI ui = GetCommandUI(row.command, row.state);
        EXPECT_EQ(ui.enabled, row.enabled);
        EXPECT_EQ(ui.checked, row.checked);
    }
}

TEST_F(ConsoleMenusTest, HandlerDecisions) {
    // "Decoder" stands at 1 and 4 to show that the first match wins, and the empty caption at 2 to
    // show that it is found like another.
    const std::vector<std::string> captions = {"File", "Decoder", "", "Tools", "Decoder"};
    EXPECT_EQ(FindMenuItem(captions, "Decoder"), 1);
    EXPECT_EQ(FindMenuItem(captions, ""), 2);
    // The match is exact: neither another case nor a mere beginning such as "Tool" counts, and -1
    // means not found.
    EXPECT_EQ(FindMenuItem(captions, "decoder"), -1);
    EXPECT_EQ(FindMenuItem(captions, "Tool"), -1);
    EXPECT_EQ(FindMenuItem({}, "File"), -1);
}

TEST_F(ConsoleMenusTest, TheOnlineServiceIsNamedAndFoundBySettings) {
    // A null profile is allowed and gives the built-in caption and homepage.
    EXPECT_EQ(OnlineService::GetCaption(nullptr), "Vexola");
    EXPECT_EQ(OnlineService::GetHomepage(nullptr), "https://www.vexola.example/");

    CProfile profile((m_folder.Path() / "Tarvex.ini").string());
    // The profile exists but has no such entry yet, so the default still applies.
    EXPECT_EQ(OnlineService::GetCaption(&profile), "Vexola");
    profile.WriteProfileString("OnlineService", "Caption", "Results Online");
    profile.WriteProfileString("OnlineService", "Homepage", "http://results.test/club");
    EXPECT_EQ(OnlineService::GetCaption(&profile), "Results Online");
    EXPECT_EQ(OnlineService::GetHomepage(&profile), "http://results.test/club");
    // An empty caption counts as unset, so the popup cannot end up without a name.
    profile.WriteProfileString("OnlineService", "Caption", "");
    EXPECT_EQ(OnlineService::GetCaption(&profile), "Vexola");

    struct Row {
        const char* address;
        bool web;
    };
    const Row rows[] = {
        {"https://www.vexola.example/", true},
        {"HTTP://results.test", true},
        {"http://results.test?club=1", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"http://a b/", false},
        {"ftp://results.test/", false},
        {"", false},
    };
    for (const Row& row : rows) {
        // The address labels a failure, since the loop runs the same check for each row.
        SCOPED_TRACE(row.address);
        EXPECT_EQ(OnlineService::IsWebAddress(row.address), row.web);
    }
}

}  // namespace console_menus_test

// Every window that the areas' launch headers open by name (the areas' commands and the
// championship manager included), every command of the console's menu plan, keys and notices,
// and every page of the page selector is registered by the console's areas at start. A name or
// number missing here would open nothing when the operator clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/areas/ConsoleAreas.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/ConsoleApp.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/tests/ConsoleTestSupport.h"
#include "console/tests/LaunchedWindows.h"
#include "kernel/ErrorReporter.h"

namespace launcheddialogs_test {

TEST(LaunchedDialogs, TheConsoleRegistersEveryNameItOpens) {
    consoletest::TestApplication();
    CDialogFactory factory;
    RegisterConsoleAreas(factory);

    const std::vector<std::string> names = consoletest::EveryLaunchedWindow();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(factory.IsRegistered(name));
        EXPECT_NE(factory.Create(name), nullptr);
    }
}

// Every command the console's menus put into the menu bar, the F2 key's refresh and the datafeed
// client's tie notice.
std::vector<DWORD> PlannedCommands(const CConsoleMenuPlan& plan) {
    std::vector<DWORD> commands = {ConsoleCommand::kScoreboardRefresh, CTarvexChildWnd::kTieDetectedCommand};
    for (const CConsolePopup* popup : {&plan.backup, &plan.onlineService, &plan.decoder, &plan.scoreboard})
        for (const CConsoleMenuEntry& entry : popup->entries)
            commands.push_back(entry.command);
    for (const CConsoleMenuInsertion& insertion : plan.tools)
        commands.push_back(insertion.entry.command);
    std::erase(commands, DWORD{0});
    return commands;
}

using LaunchedCommands = consoletest::ProgramTest;

TEST_F(LaunchedCommands, TheConsoleRegistersEveryCommandOfItsMenusAndEveryPage) {
    CDialogFactory dialogs;
    CConsoleCommandTable commands;
    CConsolePageTable pages;
    RegisterConsoleAreas({dialogs, commands, pages});

    const std::vector<DWORD> planned = PlannedCommands(GetConsoleMenus(m_package, "Vexola"));
    EXPECT_GE(planned.size(), 16u);
    for (DWORD command : planned)
        EXPECT_TRUE(commands.IsRegistered(command)) << command;
    for (int index = 0; index < CTarvexPageFactory::kPageCount; ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(pages.IsRegistered(index));
        std::unique_ptr<CTarvexPage> page(pages.CreatePage(index));
        EXPECT_NE(page, nullptr);
    }
}

// The page table: set-ups run on the page in the order they came, whether before or after its
// maker; a withdrawn page is not made and not missed, a page nobody registered is logged.
TEST_F(LaunchedCommands, ThePageTableRunsSetUpsAndLogsAMissingPage) {
    CConsolePageTable pages;
    std::vector<std::string> ran;
    pages.AddSetUp(CTarvexPageFactory::kTiming, [&ran](CTarvexPage&) { ran.push_back("early"); });
    pages.Register(CTarvexPageFactory::kTiming,
                   [] { return new CPlaceholderPage(CTarvexPageFactory::kTiming); });
    pages.AddSetUp(CTarvexPageFactory::kTiming, [&ran](CTarvexPage&) { ran.push_back("late"); });
    std::unique_ptr<CTarvexPage> page(pages.CreatePage(CTarvexPageFactory::kTiming));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "late"}));

    struct Problems : CErrorReporter {
        void ReportException(const std::string& what, const CQRVException&) override {
            lines.push_back(what);
        }
        void ReportProblem(const std::string& text) override { lines.push_back(text); }
        std::vector<std::string> lines;
    } problems;
    SetErrorReporter(&problems);
    pages.Unregister(CTarvexPageFactory::kTiming);
    EXPECT_EQ(pages.CreatePage(CTarvexPageFactory::kTiming), nullptr);
    EXPECT_EQ(pages.CreatePage(CTarvexPageFactory::kChampionship), nullptr);
    EXPECT_EQ(pages.CreatePage(CTarvexPageFactory::kPageCount), nullptr);
    SetErrorReporter(nullptr);
    EXPECT_EQ(problems.lines.size(), 2u) << "the withdrawn page is not missed";
    EXPECT_EQ(ran.size(), 2u);
}

}  // namespace launcheddialogs_test

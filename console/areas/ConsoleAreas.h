// The console's areas above the shell (setup, lists, timing, ...), registered at start.
//
// Each area is a library of its own under console/ whose entry file, <Area>Area.h, declares the
// one function that registers it, Register<Area>Area, through SConsoleAreaRegistry
// (console/shell/ConsoleCommands.h): its dialogs and wizard frames with the dialog factory under
// the name constants of its own header, its commands with the command table, its page or the
// set-ups it adds to another area's page with the page table. Print, below the shell, hands its
// dialogs to the registry's factory alone. The shell library never links an area: the program
// hands RegisterConsoleAreas to CConsoleApp::SetAreaRegistration before start-up, and a test that
// needs an area calls that area's own function.
#pragma once

#include "console/launch/LauncherServices.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsolePages.h"

// Every area, one call each; called once on the user-interface thread.
void RegisterConsoleAreas(const SConsoleAreaRegistry& registry);
// Every area's dialogs alone (their commands and pages go to tables of no one).
void RegisterConsoleAreas(CDialogFactory& factory);
// Every area's commands alone, into `table` (tests give the program's table to windows they make
// without a console program).
void RegisterConsoleCommands(CConsoleCommandTable& table);

// The pages every area registers, in a table of its own (for tests that make page selectors
// without a console program).
class CConsolePageFactory : public CTarvexPageFactory {
public:
    CConsolePageFactory();
    CTarvexPage* CreatePage(int index) override { return m_pages.CreatePage(index); }

private:
    CDialogFactory m_dialogs;
    CConsoleCommandTable m_commands;
    CConsolePageTable m_pages;
};

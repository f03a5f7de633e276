// The console's areas above the shell (setup, lists, timing, ...), registered at start.
//
// Each area is a library of its own under console/ with one function that puts its dialogs and
// wizard frames into a CDialogFactory by class name, and where it has commands of its own, one
// that puts them into the console's command table (console/shell/ConsoleCommands.h). The shell
// library never links an area: the program hands RegisterConsoleAreas to
// CConsoleApp::SetAreaRegistration before start-up, and a test that needs an area calls that
// area's own function on the factory or table it uses.
//
// The pages of the page selector come from CConsolePageFactory, which the program makes and hands
// to CConsoleApp::SetPageFactory: an area's page where one is built, the shell's placeholder
// elsewhere.
#pragma once

#include "console/shell/TarvexPage.h"

class CDialogFactory;
struct SConsoleAreaRegistry;

// Every area's dialogs, in one place; called once on the user-interface thread.
void RegisterConsoleAreas(CDialogFactory& factory);
// Every area's dialogs (the function above) and commands; what start-up calls.
void RegisterConsoleAreas(const SConsoleAreaRegistry& registry);

class CConsolePageFactory : public CTarvexPageFactory {
public:
    CTarvexPage* CreatePage(int index) override;
};

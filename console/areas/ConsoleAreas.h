// The console's areas above the shell (setup, lists, timing, ...), registered at start.
//
// Each area is a library of its own under console/ with one function that puts its dialogs and
// wizard frames into a CDialogFactory by class name. The shell library never links an area: the
// program hands RegisterConsoleAreas to CConsoleApp::SetAreaRegistration before start-up, and a
// test that needs an area calls that area's own function on the factory it uses.
//
// The pages of the page selector come from CConsolePageFactory, which the program makes and hands
// to CConsoleApp::SetPageFactory: an area's page where one is built, the shell's placeholder
// elsewhere.
#pragma once

#include "console/shell/TarvexPage.h"

class CDialogFactory;

// Every area's registration, in one place; called once on the user-interface thread.
void RegisterConsoleAreas(CDialogFactory& factory);

class CConsolePageFactory : public CTarvexPageFactory {
public:
    CTarvexPage* CreatePage(int index) override;
};

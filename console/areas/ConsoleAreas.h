// The console's areas above the shell (setup, lists, timing, ...), registered at start.
//
// Each area is a library of its own under console/ with one function that puts its dialogs and
// wizard frames into a CDialogFactory by class name (and, where it has one, its page into the
// console's page factory). The shell library never links an area: the program hands
// RegisterConsoleAreas to CConsoleApp::SetAreaRegistration before start-up, and a test that needs
// an area calls that area's own function on the factory it uses.
#pragma once

class CDialogFactory;

// Every area's registration, in one place; called once on the user-interface thread.
void RegisterConsoleAreas(CDialogFactory& factory);

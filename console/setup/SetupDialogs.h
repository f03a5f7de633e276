// The setup area of the console: the dialogs that create and edit tracks and their records (and
// the event, group, run and class dialogs and wizards beside them), put into the program's dialog
// factory by their class names when the console starts.
#pragma once

class CDialogFactory;

// Registers every dialog of the area with `factory`; called once on the user-interface thread.
void RegisterSetupDialogs(CDialogFactory& factory);

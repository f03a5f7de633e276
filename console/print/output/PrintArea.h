// The print area of the console: the print dialog and the column selection (PrintDialogs.h),
// which open by class name. Print sits below the shell (the shell prints through it) and the area
// registry is the shell's, so the entry takes the registry's dialog factory alone: the area has
// no commands and no page of its own.
#pragma once

class CDialogFactory;

// The area's dialogs; called once at start on the user-interface thread.
void RegisterPrintArea(CDialogFactory& dialogs);

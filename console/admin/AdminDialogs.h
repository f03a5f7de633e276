// The administration area's dialogs for the launchers: the kept correction dialog
// ("CPenaltyDialog") and the penalties overview ("CPenaltiesDialog"). The administrator page
// itself is made by the console's page factory.
#pragma once

class CDialogFactory;

// Called once at start by RegisterAdminArea (AdminArea.h) on the user-interface thread.
void RegisterAdminDialogs(CDialogFactory& factory);

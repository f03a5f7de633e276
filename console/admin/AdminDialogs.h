// The administration area's dialogs for the launchers: the kept correction dialog
// ("CPenaltyDialog") and the penalties overview ("CPenaltiesDialog"). The administrator page
// itself is made by the console's page factory.
#pragma once

struct SConsoleAreaRegistry;

class CDialogFactory;

void RegisterAdminDialogs(CDialogFactory& factory);
// The area's dialogs (above) and its page, result post-processing (page 2); called once at start
// on the user-interface thread.
void RegisterAdminArea(const SConsoleAreaRegistry& registry);

// The administration area of the console: result post-processing, page 2 of the page selector
// (CAdministratorPage), and its dialogs that open by class name: the kept correction dialog and
// the penalties overview (AdminDialogs.h).
#pragma once

struct SConsoleAreaRegistry;

// The area's dialogs and page; called once at start on the user-interface thread.
void RegisterAdminArea(const SConsoleAreaRegistry& registry);

// The general settings area of the console: the general settings dialog (GeneralSettingsDlg.h)
// and the Tools menu's command that opens it (31008).
#pragma once

struct SConsoleAreaRegistry;

// The area's dialog and command; called once at start on the user-interface thread.
void RegisterSettingsArea(const SConsoleAreaRegistry& registry);

// The backup area of the console: the backup dialog (RestoreBackupDlg.h) and the File menu's
// backup commands that open it creating a backup (31011), restoring one (31010) or restoring
// first-generation files (31009).
#pragma once

#include <optional>

#include "platform/Types.h"
struct SConsoleAreaRegistry;

// The backup dialog's mode (SetMode(restore, first generation)) of a backup command; none for
// another command.
struct CBackupMode {
    int restore = 0;
    int firstGeneration = 0;
};
std::optional<CBackupMode> GetBackupMode(DWORD command);

// The area's dialog and commands; called once at start on the user-interface thread.
void RegisterBackupArea(const SConsoleAreaRegistry& registry);

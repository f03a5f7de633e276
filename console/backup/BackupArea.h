// The backup area of the console: the backup dialog (RestoreBackupDlg.h) and the File menu's
// backup commands that open it creating a backup (31011), restoring one (31010) or restoring
// first-generation files (31009).
#pragma once

struct SConsoleAreaRegistry;

// The area's dialog and commands; called once at start on the user-interface thread.
void RegisterBackupArea(const SConsoleAreaRegistry& registry);

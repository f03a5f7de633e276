// The names the backup area's dialog are registered and opened by (the class names the dialog
// factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace BackupDialogName {
inline constexpr const char* kRestoreBackup = "CRestoreBackupDialog";
}  // namespace BackupDialogName

#include "console/backup/BackupArea.h"

#include <optional>

#include "console/backup/BackupLaunch.h"
#include "console/backup/RestoreBackupDlg.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/TarvexChildWnd.h"
#include "kernel/QRVException.h"

namespace {

void OpenBackupDialog(CTarvexChildWnd& window, DWORD command) {
    QRV_TRY {
        const std::optional<CBackupMode> mode = GetBackupMode(command);
        if (!mode)
            return;
        using backuplaunch::EBackupTask;
        const EBackupTask task = mode->restore == 0           ? EBackupTask::kCreate
                                 : mode->firstGeneration != 0 ? EBackupTask::kRestoreFirstGeneration
                                                              : EBackupTask::kRestore;
        backuplaunch::OpenBackup(*window.GetLauncher(), task);
    }
    QRV_CATCH("OpenBackupDialog()")
}

}  // namespace

void RegisterBackupArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        CRestoreBackupDialog::Register(registry.dialogs);
        for (DWORD command :
             {ConsoleCommand::kCreateBackup, ConsoleCommand::kRestoreBackup, ConsoleCommand::kRestoreTarvex1})
            registry.commands.Register(
                command, [command](CTarvexChildWnd& window) { OpenBackupDialog(window, command); });
    }
    QRV_CATCH("RegisterBackupArea()")
}

/*
 * Ties the File menu's backup commands to the one dialog that serves them. RegisterBackupArea
 * hands the dialog and a handler for each command to the registries. A chosen command then passes
 * through GetBackupMode to OpenBackupDialog, which turns the mode into a launcher task.
 */
#include "console/backup/BackupArea.h"

#include <optional>

#include "console/backup/BackupLaunch.h"
#include "console/backup/RestoreBackupDlg.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "kernel/QRVException.h"

// kRestoreTarvex1 gives {1, 1}: a restore, and of first-generation files. An unknown command gives
// no mode, which OpenBackupDialog takes as nothing to open.
std::optional<CBackupMode> GetBackupMode(DWORD command) {
    switch (command) {
        case ConsoleCommand::kCreateBackup:
            return CBackupMode{0, 0};
        case ConsoleCommand::kRestoreBackup:
            return CBackupMode{1, 0};
        case ConsoleCommand::kRestoreTarvex1:
            return CBackupMode{1, 1};
        default:
            return std::nullopt;
    }
}

namespace {

void OpenBackupDialog(const SConsoleCommandContext& context, DWORD command) {
    QRV_TRY {
        const std::optional<CBackupMode> mode = GetBackupMode(command);
        if (!mode)
            return;
        using backuplaunch::EBackupTask;
        const EBackupTask task = mode->restore == 0           ? EBackupTask::kCreate
                                 : mode->firstGeneration != 0 ? EBackupTask::kRestoreFirstGeneration
                                                              : EBackupTask::kRestore;
        backuplaunch::OpenBackup(context.launcher, task);
    }
    QRV_CATCH("OpenBackupDialog()")
}

}  // namespace

// The dialog is registered here because the launcher opens it by name.
void RegisterBackupArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        CRestoreBackupDialog::Register(registry.dialogs);
        for (DWORD command :
             {ConsoleCommand::kCreateBackup, ConsoleCommand::kRestoreBackup, ConsoleCommand::kRestoreTarvex1})
            registry.commands.Register(command, [command](const SConsoleCommandContext& context) {
                // The command is captured by value, as the loop variable is gone when the handler
                // runs.
                OpenBackupDialog(context, command);
            });
    }
    QRV_CATCH("RegisterBackupArea()")
}

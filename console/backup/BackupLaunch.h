// How the console opens the backup area's dialog, under the name the area registers it
// (RestoreBackupDlg.h), for one of its three tasks; the values a request carries are private to
// this header and the area's adapter. A dialog nobody registered opens nothing and is told
// (CLauncher). Threads: the user-interface thread; blocks until the dialog closes.
#pragma once

#include <array>

#include "console/launch/Launcher.h"
#include "kernel/QRVException.h"

namespace backuplaunch {

inline constexpr const char* kRestoreBackup = "CRestoreBackupDialog";
inline constexpr std::array<const char*, 1> kWindows = {kRestoreBackup};

namespace detail {
// 1: restore (else create); 1 with kRestore: restore first-generation files from a folder.
inline constexpr const char* kRestore = "Restore";
inline constexpr const char* kFirstGeneration = "FirstGeneration";
}  // namespace detail

enum class EBackupTask { kCreate, kRestore, kRestoreFirstGeneration };

inline void OpenBackup(CLauncher& launcher, EBackupTask task) {
    QRV_TRY {
        launcher.Open(kRestoreBackup,
                      {{detail::kRestore, task == EBackupTask::kCreate ? 0 : 1},
                       {detail::kFirstGeneration, task == EBackupTask::kRestoreFirstGeneration ? 1 : 0}},
                      CLauncher::EPictures::kNone);
    }
    QRV_CATCH("OpenBackup()")
}

}  // namespace backuplaunch

// What the File menu's backup commands open the backup dialog with.
#include "console/backup/BackupArea.h"

#include <gtest/gtest.h>

#include <string>

#include "console/shell/ConsoleMenus.h"

namespace backup_area_test {

using namespace ConsoleCommand;

TEST(BackupAreaTest, EachBackupCommandHasItsDialogModeAndNoOtherCommandHasOne) {
    auto mode = [](DWORD command) {
        std::optional<CBackupMode> found = GetBackupMode(command);
        // The two flags are written as digits, restore first, so "11" is a restore with
        // firstGeneration set. A command without a mode gives "none", which keeps an empty
        // optional apart from the valid mode "00".
        return found ? std::to_string(found->restore) + std::to_string(found->firstGeneration) : "none";
    };
    EXPECT_EQ(mode(kCreateBackup), "00");
    EXPECT_EQ(mode(kRestoreBackup), "10");
    EXPECT_EQ(mode(kRestoreTarvex1), "11");
    EXPECT_EQ(mode(kGeneralSettings), "none");
}

}  // namespace backup_area_test

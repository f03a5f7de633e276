// How the console opens the general settings area's dialog, under the name the area registers it
// (GeneralSettingsDlg.h). A dialog nobody registered opens nothing and is told (CLauncher).
// Threads: the user-interface thread; blocks until the dialog closes.
#pragma once

#include <array>

#include "console/launch/Launcher.h"
#include "kernel/QRVException.h"

namespace settingslaunch {

inline constexpr const char* kGeneralSettings = "CGeneralSettingsDialog";
inline constexpr std::array<const char*, 1> kWindows = {kGeneralSettings};

inline void EditGeneralSettings(CLauncher& launcher) {
    QRV_TRY {
        launcher.Open(kGeneralSettings, {}, CLauncher::EPictures::kNone);
    }
    QRV_CATCH("EditGeneralSettings()")
}

}  // namespace settingslaunch

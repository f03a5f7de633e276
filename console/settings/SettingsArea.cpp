/*
 * Ties the console command to its dialog: registration enters the dialog and the command handler
 * in the registry, and the handler opens the dialog by name through the context's launcher, so it
 * depends on that dialog registration.
 */
#include "console/settings/SettingsArea.h"

#include "console/settings/GeneralSettingsDlg.h"
#include "console/settings/SettingsLaunch.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "kernel/QRVException.h"

namespace {

void OnGeneralSettings(const SConsoleCommandContext& context) {
    QRV_TRY {
        settingslaunch::EditGeneralSettings(context.launcher);
    }
    QRV_CATCH("OnGeneralSettings()")
}

}  // namespace

void RegisterSettingsArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        RegisterGeneralSettingsDialog(registry.dialogs);
        registry.commands.Register(ConsoleCommand::kGeneralSettings, &OnGeneralSettings);
    }
    QRV_CATCH("RegisterSettingsArea()")
}

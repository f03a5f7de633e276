#include "console/settings/SettingsArea.h"

#include <memory>

#include "console/launch/LauncherServices.h"
#include "console/settings/GeneralSettingsDlg.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "kernel/QRVException.h"

namespace {

void OnGeneralSettings(const SConsoleCommandContext& context) {
    QRV_TRY {
        const char* name = SettingsDialogName::kGeneralSettings;
        std::unique_ptr<CLaunchedDialog> dialog = CDialogFactory::GetProgramFactory().Create(name);
        if (!dialog) {
            TellNotRegistered(CMessageBoxPrompter::GetProgramPrompter(), name);
            return;
        }
        CLaunchRequest request;
        request.services = context.services;
        CParameters reply;
        dialog->DoModal(request, reply);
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

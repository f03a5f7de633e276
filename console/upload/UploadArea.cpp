#include "console/upload/UploadArea.h"

#include <string>

#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/upload/UploadDialogs.h"
#include "console/upload/UploadLaunch.h"
#include "controls/Profile.h"
#include "datamodel/BaseEvent.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

void OnVexolaHomepage(const SConsoleCommandContext& context) {
    QRV_TRY {
        const std::string address = OnlineService::GetHomepage(CProfile::GetProgramProfile());
        // The address comes from a file anyone may edit; only a web page is handed to the desktop.
        if (!OnlineService::IsWebAddress(address)) {
            ReportProblem("Tarvex: the online service's home page is no web address: " + address);
            return;
        }
        context.opener.OpenWebPage(address);
    }
    QRV_CATCH("OnVexolaHomepage()")
}

void OnVexolaUpload(const SConsoleCommandContext& context) {
    QRV_TRY {
        if (const CBaseEvent* event = context.selection.event)
            uploadlaunch::Upload(context.launcher, event->GetID());
    }
    QRV_CATCH("OnVexolaUpload()")
}

void OnVexolaRegister(const SConsoleCommandContext& context) {
    QRV_TRY {
        uploadlaunch::EditUploadSettings(context.launcher);
    }
    QRV_CATCH("OnVexolaRegister()")
}

void OnVexolaLiveUpload(const SConsoleCommandContext& context) {
    QRV_TRY {
        uploadlaunch::ShowLiveUpload(context.launcher);
    }
    QRV_CATCH("OnVexolaLiveUpload()")
}

}  // namespace

void RegisterUploadArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        RegisterUploadDialogs(registry.dialogs);
        registry.commands.Register(ConsoleCommand::kHomepage, &OnVexolaHomepage);
        registry.commands.Register(ConsoleCommand::kUpload, &OnVexolaUpload);
        registry.commands.Register(ConsoleCommand::kAccountSettings, &OnVexolaRegister);
        registry.commands.Register(ConsoleCommand::kLiveUpload, &OnVexolaLiveUpload);
    }
    QRV_CATCH("RegisterUploadArea()")
}

#include "console/upload/UploadArea.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <string>

#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/TarvexChildWnd.h"
#include "console/upload/UploadDialogs.h"
#include "console/upload/UploadLaunch.h"
#include "controls/Profile.h"
#include "controls/TextCodec.h"
#include "datamodel/BaseEvent.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

void OnVexolaHomepage(CTarvexChildWnd& window) {
    QRV_TRY {
        const std::string address = OnlineService::GetHomepage(CProfile::GetProgramProfile());
        // The address comes from a file anyone may edit; only a web page is handed to the desktop.
        if (!OnlineService::IsWebAddress(address)) {
            ReportProblem("Tarvex: the online service's home page is no web address: " + address);
            return;
        }
        if (const CTarvexChildWnd::UrlOpener& opener = window.GetUrlOpener())
            opener(address);
        else
            QDesktopServices::openUrl(QUrl(ToQString(address)));
    }
    QRV_CATCH("OnVexolaHomepage()")
}

void OnVexolaUpload(CTarvexChildWnd& window) {
    QRV_TRY {
        if (const CBaseEvent* event = window.GetSelectedEvent())
            uploadlaunch::Upload(*window.GetLauncher(), event->GetID());
    }
    QRV_CATCH("OnVexolaUpload()")
}

void OnVexolaRegister(CTarvexChildWnd& window) {
    QRV_TRY {
        uploadlaunch::EditUploadSettings(*window.GetLauncher());
    }
    QRV_CATCH("OnVexolaRegister()")
}

void OnVexolaLiveUpload(CTarvexChildWnd& window) {
    QRV_TRY {
        uploadlaunch::ShowLiveUpload(*window.GetLauncher());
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

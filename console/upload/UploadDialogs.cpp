#include "console/upload/UploadDialogs.h"

#include <memory>

#include "console/shell/ConsoleMenus.h"
#include "console/shell/LauncherServices.h"
#include "console/upload/UploadSettingsDialog.h"
#include "console/upload/UploadWizardPages.h"
#include "controls/Profile.h"
#include "kernel/QRVException.h"

namespace {

std::string ReadProgramSetting(const std::string& key) {
    const CProfile* profile = CProfile::GetProgramProfile();
    return profile != nullptr ? profile->GetProfileString(CVexolaService::kSection, key) : std::string();
}

class CLaunchedUploadSettings : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CUploadSettingsDialog dialog;
        dialog.Initialize(request.client, request.look);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

class CLaunchedUploadWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CUploadWizardServices services;
        services.service = ProgramVexolaService();
        services.key = ProgramAccountKey();
        services.serviceName = OnlineService::GetCaption(CProfile::GetProgramProfile());
        services.prompter = request.prompter;
        CUploadDialog wizard(services);
        wizard.Initialize(request.client, request.decoderClient, request.look);
        if (request.pictureStrip > 0)
            wizard.SetPictureStrip(request.pictureStrip);
        if (request.values.IsEnabled(LaunchValue::kEventID))
            wizard.SetEventID(static_cast<DWORD>(request.values.GetValue(LaunchValue::kEventID)));
        wizard.exec();
        return kIDOK;
    }
};

}  // namespace

CVexolaService ProgramVexolaService() {
    return CVexolaService::FromSettings(ReadProgramSetting);
}

CVexolaAccount::Key ProgramAccountKey() {
    return CVexolaAccount::KeyFromSettings(ReadProgramSetting);
}

void RegisterUploadDialogs(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register("CUploadSettingsDialog", [] { return std::make_unique<CLaunchedUploadSettings>(); });
        factory.Register("CUploadDialog", [] { return std::make_unique<CLaunchedUploadWizard>(); });
    }
    QRV_CATCH("RegisterUploadDialogs()")
}

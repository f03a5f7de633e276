#include "console/upload/UploadDialogs.h"

#include <memory>

#include "console/launch/LauncherServices.h"
#include "console/shell/ConsoleMenus.h"
#include "console/upload/LiveUploadDialog.h"
#include "console/upload/UploadLaunch.h"
#include "console/upload/UploadSettingsDialog.h"
#include "console/upload/UploadWizardPages.h"
#include "controls/Profile.h"
#include "kernel/QRVException.h"

namespace {

class CLaunchedUploadSettings : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CUploadSettingsDialog dialog;
        dialog.Initialize(request.services.client, request.services.look);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

// The live upload window, made on the first command and shown again on every later one.
class CLaunchedLiveUpload : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        ShowModeless(request);
        return kIDOK;
    }
    bool ShowModeless(const CLaunchRequest& request) override {
        if (!m_dialog) {
            m_dialog =
                std::make_unique<CLiveUploadDialog>(ProgramVexolaService(), ProgramLiveUploadSettings());
            m_dialog->Initialize(request.services.look, request.services.client);
        }
        const bool visible = m_dialog->isVisible();
        m_dialog->show();
        m_dialog->raise();
        m_dialog->activateWindow();
        return visible;
    }
    CLiveUploadDialog* GetDialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<CLiveUploadDialog> m_dialog;
};

class CLaunchedUploadWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CUploadWizardServices services;
        services.service = ProgramVexolaService();
        services.key = ProgramAccountKey();
        services.cipher = ProgramUploadCipher();
        services.serviceName = OnlineService::GetCaption(CProfile::GetProgramProfile());
        services.prompter = request.services.prompter;
        CUploadDialog wizard(services);
        wizard.Initialize(request.services.client, request.services.decoderClient, request.services.look);
        if (request.pictureStrip > 0)
            wizard.SetPictureStrip(request.pictureStrip);
        if (request.values.IsEnabled(uploadlaunch::detail::kEventID))
            wizard.SetEventID(static_cast<DWORD>(request.values.GetValue(uploadlaunch::detail::kEventID)));
        wizard.exec();
        return kIDOK;
    }
};

}  // namespace

LiveUploadControlSettings ProgramLiveUploadSettings() {
    return LiveUploadControlSettings::FromSettings(CProfile::ProgramSectionReader(CVexolaService::kSection));
}

CLiveUploadDialog* FindLiveUploadDialog(CLaunchedDialog* launched) {
    auto* live = dynamic_cast<CLaunchedLiveUpload*>(launched);
    return live != nullptr ? live->GetDialog() : nullptr;
}

CVexolaService ProgramVexolaService() {
    return CVexolaService::FromSettings(CProfile::ProgramSectionReader(CVexolaService::kSection));
}

CVexolaAccount::Key ProgramAccountKey() {
    return CVexolaAccount::KeyFromSettings(CProfile::ProgramSectionReader(CVexolaService::kSection));
}

CUploadCipher ProgramUploadCipher() {
    return CUploadCipher::FromSettings(CProfile::ProgramSectionReader(CVexolaService::kSection));
}

void RegisterUploadDialogs(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(uploadlaunch::kUploadSettings,
                         [] { return std::make_unique<CLaunchedUploadSettings>(); });
        factory.Register(uploadlaunch::kLiveUpload, [] { return std::make_unique<CLaunchedLiveUpload>(); });
        factory.Register(uploadlaunch::kUpload, [] { return std::make_unique<CLaunchedUploadWizard>(); });
    }
    QRV_CATCH("RegisterUploadDialogs()")
}

#include "console/upload/UploadDialogs.h"

#include <memory>

#include "console/shell/LauncherServices.h"
#include "console/upload/UploadSettingsDialog.h"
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
    }
    QRV_CATCH("RegisterUploadDialogs()")
}

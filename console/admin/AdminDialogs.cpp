#include "console/admin/AdminDialogs.h"
#include "console/admin/AdminArea.h"

#include <memory>

#include "console/admin/AdminLaunch.h"
#include "console/admin/AdministratorPage.h"
#include "console/admin/PenaltiesDialog.h"
#include "console/admin/PenaltyDialog.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsolePages.h"
#include "kernel/QRVException.h"

namespace {

// Kept by the launcher for its whole life: the queue survives between showings.
class CLaunchedPenaltyDialog : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        m_dialog.Initialize(request.services.client, request.services.look);
        const char* name = adminlaunch::detail::kRunID;
        const DWORD runId =
            request.values.IsEnabled(name) ? static_cast<DWORD>(request.values.GetValue(name)) : 0xFFFFFFFF;
        m_dialog.SetRunID(runId);
        m_dialog.Connect(runId);
        return m_dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
    void Queue(const std::string& what, const CParameters& values) override {
        if (what == adminlaunch::detail::kAddCompetitor &&
            values.IsEnabled(adminlaunch::detail::kCompetitorID))
            m_dialog.AddCompetitor(static_cast<DWORD>(values.GetValue(adminlaunch::detail::kCompetitorID)));
    }

private:
    CPenaltyDialog m_dialog;
};

class CLaunchedPenaltiesDialog : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CPenaltiesDialog dialog;
        dialog.Initialize(request.services.look, request.services.client, request.services.launcher);
        const char* name = adminlaunch::detail::kRunID;
        dialog.SetRunID(request.values.IsEnabled(name) ? static_cast<DWORD>(request.values.GetValue(name))
                                                       : 0xFFFFFFFF);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

void RegisterAdminDialogs(CDialogFactory& factory) {
    QRV_TRY {
        factory.Register(adminlaunch::kPenalty, [] { return std::make_unique<CLaunchedPenaltyDialog>(); });
        factory.Register(adminlaunch::kPenalties,
                         [] { return std::make_unique<CLaunchedPenaltiesDialog>(); });
    }
    QRV_CATCH("RegisterAdminDialogs()")
}

void RegisterAdminArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        RegisterAdminDialogs(registry.dialogs);
        registry.pages.Register(CTarvexPageFactory::kResultPostProcessing,
                                [] { return new CAdministratorPage(); });
    }
    QRV_CATCH("RegisterAdminArea()")
}

/*
 * Puts the setup area's windows into the console's dialog factory and adapts two of them to the
 * launcher. An adapter unpacks the request's values, runs its Qt dialog modally and turns the
 * outcome into kIDOK or kIDCANCEL. The wizard's adapter also fills the reply, which AddEvent in
 * setuplaunch reads to decide which wizard follows.
 */
#include "console/setup/SetupArea.h"

#include <memory>

#include "console/launch/LauncherServices.h"
#include "console/setup/ClassDialog.h"
#include "console/setup/CopyGroupWizardDialog.h"
#include "console/setup/EventDialog.h"
#include "console/setup/EventWizardDialog.h"
#include "console/setup/GroupWizardDialog.h"
#include "console/setup/RunDialog.h"
#include "console/setup/RunScheduleDialog.h"
#include "console/setup/SetupLaunch.h"
#include "console/setup/TrackDialog.h"
#include "console/setup/TrackRecordsDialog.h"
#include "console/shell/ConsoleCommands.h"
#include "kernel/QRVException.h"

namespace {

// EditEvent sends an event id with parent -1, AddGroupEvent sends -1 with the parent's id; both
// ids go to the dialog unchanged.
class CLaunchedEventDialog : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CEventDialog dialog;
        dialog.Initialize(request.services.client, request.services.look);
        dialog.SetEventID(ReadID(request, setuplaunch::detail::kEventID),
                          ReadID(request, setuplaunch::detail::kParentEventID));
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }

private:
    // A value the request does not carry reads as -1, the same "none" the launch functions send.
    static int ReadID(const CLaunchRequest& request, const char* name) {
        if (!request.values.IsEnabled(name))
            return -1;
        return static_cast<int>(request.values.GetValue(name));
    }
};

// The launcher reads the created event's id and, only for an event it knows, the follow-up.
class CLaunchedEventWizard : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& reply) override {
        CEventWizardDialog wizard;
        wizard.Initialize(request.services.client, request.services.look, request.services.launcher);
        const int result = wizard.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
        // The item belongs to the wizard, so it is read while the wizard is still in scope.
        const CEventItem& item = wizard.GetItem();
        const int created = item.GetCreatedEventID();
        // Written after a cancel too: the caller learns from this id, not from the result, whether
        // an event was made.
        reply.Add(setuplaunch::detail::kEventID, created);
        if (created != -1) {
            reply.Add(setuplaunch::detail::kStartGroupWizard, item.startGroupWizard ? 1 : 0);
            reply.Add(setuplaunch::detail::kStartCopyEventWizard, item.startCopyGroupWizard ? 1 : 0);
        }
        return result;
    }
};

}  // namespace

// The names must be those setuplaunch opens, since an unregistered window counts as missing. An
// exception in one registration skips those after it.
void RegisterSetupArea(const SConsoleAreaRegistry& registry) {
    CDialogFactory& factory = registry.dialogs;
    QRV_TRY {
        RegisterTrackDialog(factory);
        RegisterTrackRecordsDialog(factory);
        factory.Register(setuplaunch::kEvent, [] { return std::make_unique<CLaunchedEventDialog>(); });
        factory.Register(setuplaunch::kEventWizard, [] { return std::make_unique<CLaunchedEventWizard>(); });
        RegisterRunDialog(factory);
        RegisterClassDialog(factory);
        RegisterRunScheduleDialog(factory);
        RegisterGroupWizardDialog(factory);
        RegisterCopyGroupWizardDialog(factory);
    }
    QRV_CATCH("RegisterSetupArea()")
}

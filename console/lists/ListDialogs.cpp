/*
 * Makes the lists area's dialogs openable by name. At start RegisterListsArea registers four
 * wrappers with the factory and one menu command. Opening a name later makes a fresh wrapper,
 * whose DoModal builds the real dialog on the stack, gives it the services and values of the
 * request and blocks until it closes. The caller learns only kIDOK or kIDCANCEL, as the reply
 * stays unfilled.
 */
#include "console/lists/ListDialogs.h"
#include "console/lists/ListsArea.h"

#include <memory>

#include "console/launch/LauncherServices.h"
#include "console/lists/AnnouncementsDialog.h"
#include "console/lists/CopyCompetitorsDlg.h"
#include "console/lists/ListsLaunch.h"
#include "console/lists/TranslationDialog.h"
#include "console/lists/TranslationsDialog.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "kernel/QRVException.h"

namespace {

class CLaunchedTranslationsDialog : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CTranslationsDialog dialog;
        dialog.Initialize(request.services.look, request.services.client, request.services.launcher);
        dialog.SetPrompter(request.services.prompter);
        // Every result but Accepted counts as kIDCANCEL, so a caller need not tell other ways of
        // closing apart.
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

class CLaunchedTranslationDialog : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CTranslationDialog dialog;
        dialog.Initialize(request.services.client, request.services.look, request.services.decoderClient);
        const char* name = listslaunch::detail::kTransponder;
        // -1 stands for a new translation: AddTxTranslation sends it outright, and a request
        // without the value ends up the same. EditTxTranslation sends the number to change.
        dialog.SetTransponderNr(
            request.values.IsEnabled(name) ? static_cast<int>(request.values.GetValue(name)) : -1);
        dialog.SetPrompter(request.services.prompter);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

class CLaunchedAnnouncementsDialog : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CAnnouncementsDialog dialog;
        dialog.Initialize(request.services.look, request.services.client);
        const char* name = listslaunch::detail::kRunID;
        // ShowAnnouncements puts the run id in as an int, so it is cast back here; a request
        // without one gives QRV_NO_ID.
        dialog.SetContainerID(
            request.values.IsEnabled(name) ? static_cast<DWORD>(request.values.GetValue(name)) : QRV_NO_ID);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

class CLaunchedCopyCompetitorsDialog : public CLaunchedDialog {
public:
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CCopyCompetitorsDialog dialog;
        dialog.Initialize(request.services.look, request.services.client, request.services.launcher);
        // No IsEnabled check as in the wrappers above: CopyCompetitors adds all four values before
        // it runs the dialog.
        dialog.SetSource(static_cast<DWORD>(request.values.GetValue(listslaunch::detail::kEventID)),
                         static_cast<DWORD>(request.values.GetValue(listslaunch::detail::kSourceID)),
                         request.values.GetString(listslaunch::detail::kViewName), "");
        // The ids arrive as one text, so "12 15 40" ticks three competitors and an empty selection
        // ticks none.
        dialog.SetSelectedCompetitors(
            listslaunch::detail::IDsFromText(request.values.GetString(listslaunch::detail::kSelectedIDs)));
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }
};

}  // namespace

// Must run before a launcher opens one of these names. The factory gets makers, not dialogs, so
// nothing is built until then and no state carries over between openings.
void RegisterListDialogs(CDialogFactory& factory) {
    QRV_TRY {
        // The question dialog, the event tree and the lists are made by their owners; the
        // translation table's, the announcements' and the copy-competitors dialogs open by name.
        factory.Register(listslaunch::kTranslations,
                         [] { return std::make_unique<CLaunchedTranslationsDialog>(); });
        factory.Register(listslaunch::kTranslation,
                         [] { return std::make_unique<CLaunchedTranslationDialog>(); });
        factory.Register(listslaunch::kAnnouncements,
                         [] { return std::make_unique<CLaunchedAnnouncementsDialog>(); });
        factory.Register(listslaunch::kCopyCompetitors,
                         [] { return std::make_unique<CLaunchedCopyCompetitorsDialog>(); });
    }
    QRV_CATCH("RegisterListDialogs()")
}

namespace {

// Blocks the command until the table is closed.
void OnTranslationWindow(const SConsoleCommandContext& context) {
    QRV_TRY {
        listslaunch::ShowTxTranslations(context.launcher);
    }
    QRV_CATCH("OnTranslationWindow()")
}

}  // namespace

void RegisterListsArea(const SConsoleAreaRegistry& registry) {
    QRV_TRY {
        RegisterListDialogs(registry.dialogs);
        registry.commands.Register(ConsoleCommand::kTranslationTable, &OnTranslationWindow);
    }
    QRV_CATCH("RegisterListsArea()")
}

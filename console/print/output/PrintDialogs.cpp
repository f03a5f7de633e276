/*
 * Adapts the print dialog and the column selection to the console's launcher, so that they can be
 * opened by name. Registration stores a maker for each name, and a maker builds a fresh launched
 * object whenever it is called. That object's DoModal copies what the dialog needs out of the
 * launch request, runs the dialog and turns its outcome into a result code. For the print dialog
 * the request's list is first reduced to a plain description by ListOf.
 */
#include "console/print/output/PrintDialogs.h"
#include "console/print/output/PrintArea.h"

#include <memory>

#include "client/RMView.h"
#include "console/launch/LauncherServices.h"
#include "console/print/editor/ColumnSelectionDlg.h"
#include "console/print/output/PrintLaunch.h"
#include "console/print/output/PrintTemplateDialog.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "kernel/QRVException.h"

namespace {

// The list's view and its visible columns as they are now, for the tables that print its rows.
SPrintList ListOf(CRMListCtrl* list) {
    SPrintList printed;
    if (list == nullptr)
        return printed;
    printed.view = list->GetView();
    // Without a view the sort fields keep their defaults, but the columns are still read from the
    // list.
    if (printed.view != nullptr) {
        printed.sortColumn = printed.view->GetSortColumn();
        printed.ascending = printed.view->GetAscending();
    }
    list->GetSelectedColumnWidths(printed.widths, false);
    list->GetSelectedColumnNames(printed.keys, true);
    list->GetSelectedColumnNames(printed.titles);
    // Widths, keys and titles go together or not at all.
    if (printed.keys.size() != printed.titles.size() || printed.widths.size() < printed.keys.size()) {
        // With 5 keys, 5 titles and 6 widths all three stay, as spare widths do no harm; with 5
        // keys and 4 titles all three are emptied. The view and its sorting are kept either way.
        printed.keys.clear();
        printed.titles.clear();
        printed.widths.clear();
    }
    return printed;
}

class CLaunchedPrintTemplate : public CLaunchedDialog {
public:
    explicit CLaunchedPrintTemplate(std::function<void(CPrintTemplateDialog&)> prepare)
        : m_prepare(std::move(prepare)) {}

    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CPrintTemplateDialog dialog;
        const CParameters none;
        dialog.Initialize(request.services.client, request.services.look, request.services.preview,
                          request.values.GetString(printlaunch::detail::kTemplateName),
                          request.printParameters != nullptr ? *request.printParameters : none,
                          ListOf(request.list));
        // Runs after Initialize and before exec, so it can still change what the dialog was given.
        if (m_prepare)
            m_prepare(dialog);
        return dialog.exec() == QDialog::Accepted ? kIDOK : kIDCANCEL;
    }

private:
    std::function<void(CPrintTemplateDialog&)> m_prepare;
};

// A console list's columns, changed while the dialog is open.
class CLaunchedColumnsSelection : public CLaunchedDialog {
public:
    // The answer is kIDOK however the dialog was closed.
    int DoModal(const CLaunchRequest& request, CParameters& /*reply*/) override {
        CColumnsSelectionDlg dialog;
        dialog.Initialize(request.services.client, request.services.look);
        dialog.SetListCtrl(request.list, request.view);
        dialog.exec();
        return kIDOK;
    }
};

}  // namespace

// The maker holds its own copy of `prepare`, so the caller's may go once this returns.
void RegisterPrintDialogs(CDialogFactory& factory, std::function<void(CPrintTemplateDialog&)> prepare) {
    QRV_TRY {
        factory.Register(printlaunch::kPrintTemplate,
                         [prepare] { return std::make_unique<CLaunchedPrintTemplate>(prepare); });
        factory.Register(printlaunch::kColumnsSelection,
                         [] { return std::make_unique<CLaunchedColumnsSelection>(); });
    }
    QRV_CATCH("RegisterPrintDialogs()")
}

void RegisterPrintArea(CDialogFactory& dialogs) {
    RegisterPrintDialogs(dialogs);
}

// How any part of the console opens the print area's windows: their names (the class names the
// dialog factory knows them by) and typed functions over the console's launcher for a list's
// columns and the print dialog.
//
// The value keys in `detail` are shared with the area's own windows that read the request; no
// other code uses them. Threads: the user-interface thread; every function blocks until its
// window closes.
#pragma once

#include <array>
#include <string>

#include "console/launch/Launcher.h"
#include "kernel/QRVException.h"

class CRMListCtrl;
class CRMView;

namespace printlaunch {

inline constexpr const char* kPrintTemplate = "CPrintTemplateDialog";
inline constexpr const char* kColumnsSelection = "CColumnsSelectionDlg";

// Every window the area registers.
inline constexpr std::array<const char*, 2> kWindows = {kPrintTemplate, kColumnsSelection};

namespace detail {

inline constexpr const char* kTemplateName = "TemplateName";

}  // namespace detail

// The columns of a console list over its view, changed while the dialog is open.
inline void EditColumns(CLauncher& launcher, CRMListCtrl* list, CRMView* view) {
    QRV_TRY {
        CLaunchRequest request = launcher.MakeRequest();
        request.list = list;
        request.view = view;
        CParameters reply;
        launcher.Run(kColumnsSelection, request, reply);
    }
    QRV_CATCH("EditColumns()")
}

// The print dialog with a template name (empty: the operator chooses) and the print request's
// parameters; a list that prints its own rows passes itself.
inline void Print(CLauncher& launcher, const CParameters& parameters, const std::string& templateName,
                  CRMListCtrl* list = nullptr) {
    QRV_TRY {
        CLaunchRequest request = launcher.MakeRequest();
        request.printParameters = &parameters;
        request.list = list;
        request.values.Add(detail::kTemplateName, templateName);
        CParameters reply;
        launcher.Run(kPrintTemplate, request, reply);
    }
    QRV_CATCH("Print()")
}

}  // namespace printlaunch

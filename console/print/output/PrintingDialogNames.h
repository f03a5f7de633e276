// The names the print area's dialogs are registered and opened by (the class names the dialog
// factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace PrintingDialogName {
inline constexpr const char* kPrintTemplate = "CPrintTemplateDialog";
inline constexpr const char* kColumnsSelection = "CColumnsSelectionDlg";
}  // namespace PrintingDialogName

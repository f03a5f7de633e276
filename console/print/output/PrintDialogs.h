// The print dialogs as the console opens them: the print dialog ("CPrintTemplateDialog"), put into the
// program's dialog factory by its class name when the console starts. It opens for the print
// parameters, the template name ("TemplateName", empty: the operator chooses) and the list of a
// print request, and hands the request it builds to the console's print preview.
#pragma once

#include <functional>

class CDialogFactory;
class CPrintTemplateDialog;

// Registers every dialog of the area with `factory` (RegisterPrintArea, PrintArea.h, at start);
// called on the user-interface thread. `prepare`, when given, sees each print dialog before it
// opens (tests give it their printers).
void RegisterPrintDialogs(CDialogFactory& factory,
                          std::function<void(CPrintTemplateDialog&)> prepare = nullptr);

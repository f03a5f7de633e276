// CPrintJob: one print request as the print dialog makes it and the preview keeps it with the
// template document: the template's name, the view parameters, the printer and its settings, the
// copies and the options of the print-out.
#pragma once

#include <string>
#include <vector>

#include "common/Parameters.h"
#include "console/print/layout/Paper.h"

class CRMView;

// The on-screen list a request prints from: its own view, its visible columns in screen order and
// its view's sorting (column name, empty for none, and direction) as they were when the request
// was made. The view is the list's; it must outlive the request.
struct SPrintList {
    CRMView* view = nullptr;
    std::vector<int> widths;
    std::vector<std::string> keys;
    std::vector<std::string> titles;
    std::string sortColumn;
    int ascending = 1;
};

struct CPrintJob {
    std::string templateName;
    CParameters parameters;
    std::string printerName;
    SPrinterSettings printerSettings;
    int copies = 1;
    // The header rows of tables printed white on black.
    int blackHeader = 0;
    // Tables take the printing list's own visible columns.
    int useCurrentColumns = 0;
    // The list printed from; none without a view.
    SPrintList list;
};

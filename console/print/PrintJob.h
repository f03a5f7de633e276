// CPrintJob: one print request as the print dialog makes it and the preview keeps it with the
// template document: the template's name, the view parameters, the printer and its settings, the
// copies and the options of the print-out.
#pragma once

#include <string>

#include "common/Parameters.h"
#include "console/print/Paper.h"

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
};

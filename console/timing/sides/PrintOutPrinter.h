// CPrintOutPrinter: where the automatic print-outs send their print requests: the report
// template, its named parameters and the chosen printer, printed at once or shown as a preview.
// Unless the page is given another, the print-outs print through the console window's print
// preview.
//
// Threads: the user-interface thread.
#pragma once

struct CPrintJob;

class CPrintOutPrinter {
public:
    virtual ~CPrintOutPrinter() = default;
    virtual void Print(const CPrintJob& job, bool preview) = 0;
};

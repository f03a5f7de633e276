// CPrintOutPrinter: where the automatic print-outs send their print requests: the report
// template, its named parameters and the chosen printer, printed at once or shown as a preview.
// The console's print preview implements it once the report printing exists; until then no
// printer is set and a request goes nowhere.
//
// Threads: the user-interface thread.
#pragma once

struct CPrintJob;

class CPrintOutPrinter {
public:
    virtual ~CPrintOutPrinter() = default;
    virtual void Print(const CPrintJob& job, bool preview) = 0;
};

// CPrintOutPrinter: where the automatic print-outs send their print requests: the report
// template, its named parameters and the chosen printer, printed at once or shown as a preview.
// CPreviewPrintOutPrinter hands them to the console's print preview (CPrintPreview), which reads
// the template from the server's folder of the printer's paper, binds it to the run's views and
// prints it; tests put a recording printer in its place.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>

class CPrintPreview;
struct CPrintJob;

class CPrintOutPrinter {
public:
    virtual ~CPrintOutPrinter() = default;
    virtual void Print(const CPrintJob& job, bool preview) = 0;
};

class CPreviewPrintOutPrinter : public CPrintOutPrinter {
public:
    // Asked at each request, since the page learns its print preview only when it is initialised;
    // none: the request goes nowhere.
    explicit CPreviewPrintOutPrinter(std::function<CPrintPreview*()> preview)
        : m_preview(std::move(preview)) {}
    void Print(const CPrintJob& job, bool preview) override;

private:
    std::function<CPrintPreview*()> m_preview;
};

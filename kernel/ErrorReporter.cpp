/*
 * Routes a failure report to whichever reporter is installed, read from one atomic pointer, with
 * standard error as the fallback. The free functions look the reporter up anew for each report, so
 * a replacement takes effect with the next one. If the reporter throws, the report is repeated on
 * standard error, followed by the reporter's own failure.
 */
#include "kernel/ErrorReporter.h"

#include <unistd.h>

#include <atomic>

namespace {

CStandardErrorReporter g_standardError;
std::atomic<CErrorReporter*> g_reporter{nullptr};

void WriteStandardError(const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written <= 0)
            return;
        // A write may take only part: if 60 of 100 bytes went out, the next starts at byte 60 with
        // 40 left.
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace

void CStandardErrorReporter::ReportException(const std::string& what, const CQRVException& exception) {
    WriteStandardError(what + ":\n" + exception.ReportText());
}

void CStandardErrorReporter::ReportProblem(const std::string& text) {
    WriteStandardError(text + "\n");
}

void SetErrorReporter(CErrorReporter* reporter) {
    g_reporter.store(reporter, std::memory_order_release);
}

CErrorReporter& GetErrorReporter() {
    // Loaded once, so the null test and the dereference use the same pointer even if another
    // thread swaps it.
    CErrorReporter* reporter = g_reporter.load(std::memory_order_acquire);
    return reporter != nullptr ? *reporter : g_standardError;
}

void ReportException(const std::string& what, const CQRVException& exception) {
    try {
        GetErrorReporter().ReportException(what, exception);
    } catch (...) {
        const std::string failure = ConsumeCurrentException();
        g_standardError.ReportException(what, exception);
        g_standardError.ReportProblem("The report above could not be delivered: " + failure);
    }
}

void ReportException(const std::string& what, CQRVExceptionPtr exception) {
    // An empty pointer reports nothing, not even `what`.
    if (exception)
        ReportException(what, *exception);
}

void ReportProblem(const std::string& text) {
    try {
        GetErrorReporter().ReportProblem(text);
    } catch (...) {
        const std::string failure = ConsumeCurrentException();
        g_standardError.ReportProblem(text);
        g_standardError.ReportProblem("The line above could not be delivered: " + failure);
    }
}

// The error seam: how a failure that no caller can take reaches a person. A message a module
// thread dropped, a service thread that ended, a destructor that could not finish its work, a
// setting that could not be used: each is handed to the program's reporter, which decides where
// it goes, by the kind of program:
//   - the timing server: the standard error output (its terminal, or the service journal);
//   - a program with windows: the error report window (controls/WindowErrorReporter.h), which
//     also keeps the report in "ErrorReport.txt";
//   - a program or a test may install a reporter of its own (a log, a list a test reads).
// Until a program installs one, and after it removed it, reports go to the standard error output.
//
// Where an exception reaches the top of a thread, an event loop or a destructor, end it there
// through the seam instead of deleting it:
//     CFoo::~CFoo() {
//         QRVRunOutermost("CFoo::~CFoo()", [this] { Save(); }, ReportTo("Settings not saved"));
//     }
//     catch (CQRVException* e) { ReportException("Message dropped", CQRVExceptionPtr(e)); }
// Errors that the user must act on (a file that cannot be read, a refused password) stay the
// caller's: they are answered, logged or shown where they happen.
//
// Ownership: the program owns its reporter; it installs it before it starts threads that may
// report and removes it (SetErrorReporter(nullptr)) after they ended.
// Threads: the Report functions and the reporters run on any thread, several at once.
#pragma once

#include <string>

#include "kernel/QRVException.h"

class CErrorReporter {
public:
    virtual ~CErrorReporter() = default;
    // A failure with its exception. `what` says in a few words what was lost or not done
    // ("Kernel message dropped"). The exception stays with the caller.
    virtual void ReportException(const std::string& what, const CQRVException& exception) = 0;
    // A problem without an exception, as one line ("Web server: cannot listen on port 80.").
    virtual void ReportProblem(const std::string& text) = 0;
};

// Writes each report to the standard error output in one write, so that the reports of several
// threads do not interleave: "<what>:\n" followed by the exception's ReportText, or the line.
class CStandardErrorReporter : public CErrorReporter {
public:
    void ReportException(const std::string& what, const CQRVException& exception) override;
    void ReportProblem(const std::string& text) override;
};

// Installs the program's reporter; null puts the standard error output back.
void SetErrorReporter(CErrorReporter* reporter);
CErrorReporter& GetErrorReporter();

// Through the installed reporter. These never throw: a reporter that fails is answered by a
// report on the standard error output.
void ReportException(const std::string& what, const CQRVException& exception);
void ReportException(const std::string& what, CQRVExceptionPtr exception);
void ReportProblem(const std::string& text);

// The report function for QRVRunOutermost: reports the exception as `what`.
inline auto ReportTo(std::string what) {
    return
        [what = std::move(what)](CQRVExceptionPtr exception) { ReportException(what, std::move(exception)); };
}

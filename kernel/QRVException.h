// The one exception type of the system, and the handler frame every method runs its body in.
//
// A CQRVException lives on the heap and is thrown and caught by pointer. On its way out each
// method adds its own name ("CClass::Method()"), so the outermost handler gets the call path,
// innermost first. Whoever holds the pointer owns it; the outermost handler deletes it
// (DeleteException or a std::unique_ptr) after handing it to the program's reporter
// (kernel/ErrorReporter.h) or to the error report window.
//
// Usage:
//     void CFoo::Bar() {
//         QRV_TRY {
//             ...body...
//         }
//         QRV_CATCH("CFoo::Bar()")
//     }
// A CQRVException* leaving the body gets the text appended and is thrown on; any other
// exception is replaced by a new CQRVException whose trace starts with the text and whose reason
// keeps what the other exception said (std::exception::what()). The text names the function the
// frame stands in; `make test` checks that (scripts/check_frame_texts.py, with an allow list for
// the few texts the system fixes otherwise).
//
// Rendering: TraceText (one entry a line) is what the error report shows; TraceLine (one line)
// goes into log lines; ReportText (the trace and the reason) is what reporters write.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CQRVException {
public:
    CQRVException() = default;

    void AddTrace(const std::string& text) { m_trace.push_back(text); }
    const std::vector<std::string>& GetTrace() const { return m_trace; }

    // What the exception that started the trace said (its what()), for one that was not a
    // CQRVException; empty otherwise.
    void SetReason(std::string reason) { m_reason = std::move(reason); }
    const std::string& GetReason() const { return m_reason; }

    // The trace as lines, innermost first, each ended by "\r\n".
    std::string TraceText() const;
    // The trace on one line, innermost first: "CKXBuffer::operator>>(DWORD) <- CFoo::Read()",
    // followed by ": <reason>" when there is one.
    std::string TraceLine() const;
    // The lines a report shows: the trace entries, then "Reason: <reason>" when there is one.
    std::vector<std::string> GetReportLines() const;
    // GetReportLines as text, each line ended by "\r\n".
    std::string ReportText() const;

private:
    std::vector<std::string> m_trace;
    std::string m_reason;
};

using CQRVExceptionPtr = std::unique_ptr<CQRVException>;

// Starts a new trace: for code that detects a fault itself rather than catching one.
[[noreturn]] void ThrowQRVException(const char* text);

// Inside a catch block: a new CQRVException for the exception being handled, with its reason
// (what() of a std::exception, else empty) and `text` as the first trace entry.
CQRVException* WrapCurrentException(const char* text);
// Inside a catch block that ends the exception: what it says (the trace line of a
// CQRVException*, which is deleted here; what() of a std::exception; else "unknown exception").
// For handlers that turn a failure into a message or a log line of their own; the handler must
// not throw the exception on afterwards.
std::string ConsumeCurrentException();

#define QRV_TRY try

#define QRV_CATCH(text)                      \
    catch (CQRVException * qrvException__) { \
        qrvException__->AddTrace(text);      \
        throw;                               \
    }                                        \
    catch (...) {                            \
        throw WrapCurrentException(text);    \
    }

// The top of a worker thread or of an event loop: runs `body`; a CQRVException* (or any other
// exception, wrapped) that leaves it gets `text` added and is handed to `report`, which owns it
// from then on. Returns false when an exception was caught.
template <class Body, class Report>
bool QRVRunOutermost(const char* text, Body&& body, Report&& report) {
    CQRVException* caught = nullptr;
    try {
        body();
        return true;
    } catch (CQRVException* e) {
        caught = e;
        caught->AddTrace(text);
    } catch (...) {
        caught = WrapCurrentException(text);
    }
    report(CQRVExceptionPtr(caught));
    return false;
}

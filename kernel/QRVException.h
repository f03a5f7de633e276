// The one exception type of the system, and the handler frame every method runs its body in.
//
// A CQRVException lives on the heap and is thrown and caught by pointer. On its way out each
// method adds its own name ("CClass::Method()"), so the outermost handler gets the call path,
// innermost first. Whoever holds the pointer owns it; the outermost handler deletes it
// (DeleteException or a std::unique_ptr).
//
// Usage:
//     void CFoo::Bar() {
//         QRV_TRY {
//             ...body...
//         }
//         QRV_CATCH("CFoo::Bar()")
//     }
// A CQRVException* leaving the body gets the text appended and is thrown on; any other
// exception is dropped and replaced by a new CQRVException whose trace starts with the text.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CQRVException {
public:
    CQRVException() = default;

    void AddTrace(const std::string& text) { m_trace.push_back(text); }
    const std::vector<std::string>& GetTrace() const { return m_trace; }

    // The trace as lines, innermost first, each ended by "\r\n".
    std::string TraceText() const;

private:
    std::vector<std::string> m_trace;
};

using CQRVExceptionPtr = std::unique_ptr<CQRVException>;

// Starts a new trace: for code that detects a fault itself rather than catching one.
[[noreturn]] void ThrowQRVException(const char* text);

#define QRV_TRY try

#define QRV_CATCH(text)                           \
    catch (CQRVException * qrvException__) {      \
        qrvException__->AddTrace(text);           \
        throw;                                    \
    }                                             \
    catch (...) {                                 \
        auto* qrvException__ = new CQRVException; \
        qrvException__->AddTrace(text);           \
        throw qrvException__;                     \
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
    } catch (...) {
        caught = new CQRVException;
    }
    caught->AddTrace(text);
    report(CQRVExceptionPtr(caught));
    return false;
}

/*
 * Renders an exception's trace as text, and turns the exception being handled into a new
 * CQRVException or a plain string. The functions that inspect the current exception do so with a
 * bare throw, which outside a handler ends in std::terminate.
 */
#include "kernel/QRVException.h"

#include <exception>

std::string CQRVException::TraceText() const {
    std::string text;
    for (const auto& entry : m_trace) {
        text += entry;
        text += "\r\n";
    }
    return text;
}

std::string CQRVException::TraceLine() const {
    std::string text;
    for (const auto& entry : m_trace) {
        // Entries "A" and "B" with reason "x" give "A <- B: x".
        if (!text.empty())
            text += " <- ";
        text += entry;
    }
    if (!m_reason.empty())
        text += ": " + m_reason;
    return text;
}

std::vector<std::string> CQRVException::GetReportLines() const {
    // Works on a copy, so the reason line never enters the stored trace.
    std::vector<std::string> lines = m_trace;
    if (!m_reason.empty())
        lines.push_back("Reason: " + m_reason);
    return lines;
}

std::string CQRVException::ReportText() const {
    std::string text;
    for (const auto& line : GetReportLines()) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void ThrowQRVException(const char* text) {
    auto* e = new CQRVException;
    e->AddTrace(text);
    throw e;
}

namespace {

// What the exception being handled says about itself; empty when it does not say.
std::string CurrentReason() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return std::string();
    }
}

}  // namespace

CQRVException* WrapCurrentException(const char* text) {
    auto* e = new CQRVException;
    e->SetReason(CurrentReason());
    e->AddTrace(text);
    return e;
}

std::string ConsumeCurrentException() {
    try {
        throw;
    } catch (CQRVException* e) {
        // Owned before TraceLine builds its string, so the exception is deleted even if that
        // throws.
        CQRVExceptionPtr owned(e);
        return owned->TraceLine();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

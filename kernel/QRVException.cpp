#include "kernel/QRVException.h"

std::string CQRVException::TraceText() const {
    std::string text;
    for (const auto& entry : m_trace) {
        text += entry;
        text += "\r\n";
    }
    return text;
}

void ThrowQRVException(const char* text) {
    auto* e = new CQRVException;
    e->AddTrace(text);
    throw e;
}

#include "server/decoder/Warning.h"

#include <ctime>

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

namespace {

// Decoder ids have 24 bits; the top byte of a decoder key is its override id.
constexpr DWORD kDecoderIdMask = 0x00FFFFFF;

}  // namespace

CWarning::CWarning(BYTE kind, DWORD decoderId, const std::string& body, DWORD localSeconds)
    : m_kind(kind),
      m_decoderId(decoderId & kDecoderIdMask),
      m_text(TimeOfDayText(localSeconds) + " - " + body) {}

void CWarning::WarningToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_kind << m_decoderId << m_text;
    }
    QRV_CATCH("CWarning::WarningToMessage()")
}

std::string CWarning::TimeOfDayText(DWORD localSeconds) {
    // The seconds are local time already: broken down without a further zone shift.
    const std::time_t local = static_cast<std::time_t>(localSeconds);
    std::tm parts{};
    gmtime_r(&local, &parts);
    char text[16];
    const size_t length = std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return std::string(text, length);
}

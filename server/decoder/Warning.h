// CWarning: one entry of the decoder manager's warning list. Everything the decoder side reports
// to the operators (ports opened and lost, missed passings, synchronisation) becomes a warning,
// which the decoder manager stores, broadcasts (DM_WARNING_ADD) and writes to its module log.
//
// Warning record in messages: BYTE kind, DWORD decoder id, string text.
//
// Threads: a plain value, made and read on the decoder manager's thread.
#pragma once

#include <string>

#include "platform/Types.h"

class CKXBuffer;

class CWarning {
public:
    // `kind` 0 or 1, as the code that raises it chooses (the server does not interpret it);
    // `decoderId` the 24-bit id of the decoder, 0 for none; `body` the message, a decoder's prefix
    // included. The text becomes the local time of day of `localSeconds` (local seconds since
    // 1970) as "%H:%M:%S", " - ", then the body.
    CWarning(BYTE kind, DWORD decoderId, const std::string& body, DWORD localSeconds);

    void WarningToMessage(CKXBuffer& message) const;

    BYTE GetKind() const { return m_kind; }
    DWORD GetDecoderID() const { return m_decoderId; }
    const std::string& GetText() const { return m_text; }

    // "%H:%M:%S" of local seconds since 1970.
    static std::string TimeOfDayText(DWORD localSeconds);

private:
    BYTE m_kind;
    DWORD m_decoderId;
    std::string m_text;
};

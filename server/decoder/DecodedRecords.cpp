/*
 * Turns decoder messages into passing, status and ping-box records, and writes the last two back
 * out for the clients. The caller must already have taken the leading ids off the buffer, and for
 * a ping box the code too, because the parsers start at the first field after them. Parsers and
 * writers hand back the buffer they were given, so the caller can go on with it.
 */
#include "server/decoder/DecodedRecords.h"

#include <fmt/format.h>

#include <ctime>

#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

namespace {

// Moves a kind number up to the bits it takes in a passing's kind byte; the cast drops what the
// shift pushes beyond eight bits.
BYTE KindByte(BYTE kind) {
    return static_cast<BYTE>(kind << kPassingKindShift);
}

}  // namespace

// ---- CDecPassing ---------------------------------------------------------------------------------

CDecPassing::CDecPassing(DWORD id) : CBasePassing(id) {}

CDecPassing::~CDecPassing() = default;

CKXBuffer& CDecPassing::ParserMessageToPassing(CKXBuffer& message) {
    QRV_TRY {
        message >> m_decoderPassingNr >> m_loopId >> m_transponder >> m_decoderRtcTime >> m_decoderUtcTime >>
            m_hits >> m_strength >> m_flags >> m_userFlags;
        switch (m_transponder) {
            case kTransponderPhotocell:
                m_kind = KindByte(kPassingKindPhotocell1);
                m_transponder = 0;
                break;
            case kTransponderFlag:
                m_kind = KindByte(kPassingKindFlag);
                m_status = 1;
                m_transponder = 0;
                break;
            case kTransponderFlagState:
                m_kind = KindByte(kPassingKindFlag);
                m_status = static_cast<BYTE>(m_userFlags);
                m_transponder = 0;
                break;
            case kTransponderManual:
                m_kind = KindByte(kPassingKindManual);
                m_transponder = 0;
                break;
            default:
                // Loop id 3 with bit 0 of the flags set gives 3 * 2 + 1 = 7. The kind keeps the
                // value the record had before, as this branch sets the bits alone.
                m_status = static_cast<BYTE>((m_loopId << 1) | (m_flags & 0x0001));
                break;
        }
        m_derived = m_status;
        return message;
    }
    QRV_CATCH("CDecPassing::ParserMessageToPassing()")
}

// ---- CStatus -------------------------------------------------------------------------------------

CKXBuffer& CStatus::ParserMessageToStatus(CKXBuffer& message) {
    QRV_TRY {
        m_wire.BodyFromMessage(message);
        return message;
    }
    QRV_CATCH("CStatus::ParserMessageToStatus()")
}

CKXBuffer& CStatus::StatusToMessage(CKXBuffer& message) const {
    QRV_TRY {
        m_wire.ToMessage(message);
        return message;
    }
    QRV_CATCH("CStatus::StatusToMessage()")
}

// ---- CPingBox ------------------------------------------------------------------------------------

CPingBox::CPingBox(const std::string& code, DWORD decoderId) {
    // Code and decoder id are set here because ParserMessageToPingBox reads neither.
    m_wire.code = code;
    m_wire.decoderId = decoderId;
}

// Leaves the time offset alone, so a value from SetTimeOffset outlives new reports.
CKXBuffer& CPingBox::ParserMessageToPingBox(CKXBuffer& message) {
    QRV_TRY {
        return message >> m_wire.clockTime >> m_wire.utcTime >> m_wire.flags >> m_wire.strength >>
               m_wire.temperature >> m_wire.activity >> m_wire.count >> m_wire.loopId >> m_wire.act;
    }
    QRV_CATCH("CPingBox::ParserMessageToPingBox()")
}

CKXBuffer& CPingBox::PingBoxToMessage(CKXBuffer& message) const {
    QRV_TRY {
        m_wire.ToMessage(message);
        return message;
    }
    QRV_CATCH("CPingBox::PingBoxToMessage()")
}

// Temperatures are kept in tenths and divided as integers, so 234 is shown as 23.
std::string CPingBox::PingBoxToString() const {
    QRV_TRY {
        const QRVTIME chosen = m_wire.utcTime != 0 ? m_wire.utcTime : m_wire.clockTime;
        std::string date;
        QRVTIME shown = QRVTIME_NONE;
        // A box that has reported no time yet shows the dashes of "no time" and no date.
        if (chosen != QRVTIME_NONE) {
            // Times count microseconds while gmtime_r takes whole seconds: 2500000 becomes 2.
            const std::time_t seconds = static_cast<std::time_t>(chosen / 1000000);
            std::tm parts{};
            char text[128];
            // If the year does not fit, gmtime_r returns null; the date then stays empty and the
            // time is still shown.
            if (gmtime_r(&seconds, &parts) != nullptr &&
                std::strftime(text, sizeof text, "%d-%m-%Y", &parts) > 0)
                date = text;
            // Added as unsigned numbers, where a sum out of range wraps; signed overflow would be
            // undefined.
            shown =
                static_cast<QRVTIME>(static_cast<UINT64>(chosen) + static_cast<UINT64>(m_wire.timeOffset));
        }
        // The code is the box's own text of any length: the line grows with it.
        return fmt::format("C={}, T={} ({}), S={}, T={}", m_wire.code, TimeToString(shown, true, 0), date,
                           m_wire.strength, m_wire.temperature / 10);
    }
    QRV_CATCH("CPingBox::PingBoxToString()")
}

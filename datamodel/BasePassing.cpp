/*
 * Converts a passing to and from a fixed record of 61 bytes and works out its time of day from the
 * decoder's clock values. Writer and reader share one table of offsets, so a layout change means
 * editing the table and both methods together. The id is set by the constructor and written out,
 * but never read back here. CalculateTimeOfDay uses the decoder times and the offset, so it has to
 * run after these are set, and before writing if its result is to be sent.
 */
#include "datamodel/BasePassing.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"

CBasePassing::CBasePassing(DWORD id) : m_passingId(id) {}

CBasePassing::~CBasePassing() = default;

// Written and read as one record with plain stores and loads: a run's reply to its first
// listener holds every passing of the run, often a million.
namespace {

// Where each field sits in the wire record, counted from the id.
constexpr DWORD kAtKind = 4;
// Each offset is the previous one plus that field's width, without padding: the kind is one byte
// at 4, so this is 5, and four bytes later the time of day starts at 9. Many fields are therefore
// unaligned and go through the Load and Store helpers.
constexpr DWORD kAtTransponder = 5;
constexpr DWORD kAtTimeOfDay = 9;
constexpr DWORD kAtHits = 17;
constexpr DWORD kAtStrength = 19;
constexpr DWORD kAtNoise = 21;
constexpr DWORD kAtStatus = 22;
constexpr DWORD kAtTimeline = 23;
constexpr DWORD kAtCompetitor = 24;
constexpr DWORD kAtDerived = 28;
constexpr DWORD kAtDecoderPassingNr = 29;
constexpr DWORD kAtDecoderId = 33;
constexpr DWORD kAtRtcTime = 37;
constexpr DWORD kAtUtcTime = 45;
constexpr DWORD kAtTimebaseOffset = 53;
// Checks only that the last field ends the record, 53 + 8 = 61. The offsets in between have to be
// kept right by hand.
static_assert(kAtTimebaseOffset + 8 == CBasePassing::kMessageSize);

}  // namespace

// The stores must cover all 61 bytes between them, so a new field needs its own store here. Signed
// values are cast to unsigned of the same width, which keeps their bits: a competitor id of -1
// goes out as 0xFFFFFFFF and comes back as -1.
CKXBuffer& CBasePassing::PassingToMessage(CKXBuffer& message) const {
    QRV_TRY {
        using namespace platform;
        BYTE* at = message.WriteRecord(kMessageSize);
        StoreDword(at, m_passingId);
        at[kAtKind] = m_kind;
        StoreDword(at + kAtTransponder, m_transponder);
        StoreQword(at + kAtTimeOfDay, static_cast<UINT64>(m_timeOfDay));
        StoreWord(at + kAtHits, m_hits);
        StoreWord(at + kAtStrength, m_strength);
        at[kAtNoise] = m_noise;
        at[kAtStatus] = m_status;
        at[kAtTimeline] = m_timelineId;
        StoreDword(at + kAtCompetitor, static_cast<DWORD>(m_competitorId));
        at[kAtDerived] = m_derived;
        StoreDword(at + kAtDecoderPassingNr, m_decoderPassingNr);
        StoreDword(at + kAtDecoderId, m_decoderId);
        StoreQword(at + kAtRtcTime, static_cast<UINT64>(m_decoderRtcTime));
        StoreQword(at + kAtUtcTime, static_cast<UINT64>(m_decoderUtcTime));
        StoreQword(at + kAtTimebaseOffset, static_cast<UINT64>(m_timebaseOffset));
        return message;
    }
    QRV_CATCH("CBasePassing::PassingToMessage()")
}

// Takes 57 bytes, 61 less the id. The small lambda shifts the table's offsets by 4 to fit, so the
// transponder, at 5 in the full record, is found at body + 1.
CKXBuffer& CBasePassing::MessageToPassing(CKXBuffer& message) {
    QRV_TRY {
        using namespace platform;
        // The record without its id, which the caller has read.
        const BYTE* body = message.ReadRecord(kMessageSize - kAtKind);
        auto at = [body](DWORD field) { return body + (field - kAtKind); };
        m_kind = *at(kAtKind);
        m_transponder = LoadDword(at(kAtTransponder));
        m_timeOfDay = static_cast<QRVTIME>(LoadQword(at(kAtTimeOfDay)));
        m_hits = LoadWord(at(kAtHits));
        m_strength = LoadWord(at(kAtStrength));
        m_noise = *at(kAtNoise);
        m_status = *at(kAtStatus);
        m_timelineId = *at(kAtTimeline);
        m_competitorId = static_cast<int>(LoadDword(at(kAtCompetitor)));
        m_derived = *at(kAtDerived);
        m_decoderPassingNr = LoadDword(at(kAtDecoderPassingNr));
        m_decoderId = LoadDword(at(kAtDecoderId));
        m_decoderRtcTime = static_cast<QRVTIME>(LoadQword(at(kAtRtcTime)));
        m_decoderUtcTime = static_cast<QRVTIME>(LoadQword(at(kAtUtcTime)));
        m_timebaseOffset = static_cast<INT64>(LoadQword(at(kAtTimebaseOffset)));
        return message;
    }
    QRV_CATCH("CBasePassing::MessageToPassing()")
}

// A clock value of 1000 with an offset of -200 gives 800, as the unsigned sum wraps round. In UTC
// mode a decoder time of 0 counts as not available, and the result is then 0 instead of the bare
// offset. The other mode makes no such check.
void CBasePassing::CalculateTimeOfDay(bool useUtc) {
    QRV_TRY {
        // Wrapping addition: a hostile offset must not be undefined behaviour.
        auto add = [](QRVTIME a, INT64 b) {
            return static_cast<QRVTIME>(static_cast<UINT64>(a) + static_cast<UINT64>(b));
        };
        if (!useUtc)
            m_timeOfDay = add(m_decoderRtcTime, m_timebaseOffset);
        else if (m_decoderUtcTime != 0)
            m_timeOfDay = add(m_decoderUtcTime, m_timebaseOffset);
        else
            m_timeOfDay = 0;
    }
    QRV_CATCH("CBasePassing::CalculateTimeOfDay()")
}

// QRV_NO_ID is tested before masking, because the mask would turn it into something that looks
// like an ordinary number.
DWORD CBasePassing::GetTransponderNr(bool raw) const {
    QRV_TRY {
        if (raw || m_transponder == QRV_NO_ID)
            return m_transponder;
        return m_transponder & kTransponderMask;
    }
    QRV_CATCH("CBasePassing::GetTransponderNr()")
}

CModifyPassing::CModifyPassing() : CBasePassing(0) {}

CModifyPassing::~CModifyPassing() = default;

// Leaves m_timeOfDay itself alone. With both clocks equal and no offset, the next
// CalculateTimeOfDay yields the given time in either mode.
void CModifyPassing::SetTimeOfDay(QRVTIME time) {
    QRV_TRY {
        m_decoderRtcTime = time;
        m_decoderUtcTime = time;
        m_timebaseOffset = 0;
    }
    QRV_CATCH("CModifyPassing::SetTimeOfDay()")
}

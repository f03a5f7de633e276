#include "datamodel/BasePassing.h"

#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

CBasePassing::CBasePassing(DWORD id) : m_passingId(id) {}

CBasePassing::~CBasePassing() = default;

CKXBuffer& CBasePassing::PassingToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_passingId << m_kind << m_transponder << m_timeOfDay << m_hits << m_strength << m_noise
                << m_status << m_timelineId << m_competitorId << m_derived << m_decoderPassingNr
                << m_decoderId << m_decoderRtcTime << m_decoderUtcTime << m_timebaseOffset;
        return message;
    }
    QRV_CATCH("CBasePassing::PassingToMessage()")
}

CKXBuffer& CBasePassing::MessageToPassing(CKXBuffer& message) {
    QRV_TRY {
        message >> m_kind >> m_transponder >> m_timeOfDay >> m_hits >> m_strength >> m_noise >> m_status >>
            m_timelineId >> m_competitorId >> m_derived >> m_decoderPassingNr >> m_decoderId >>
            m_decoderRtcTime >> m_decoderUtcTime >> m_timebaseOffset;
        return message;
    }
    QRV_CATCH("CBasePassing::MessageToPassing()")
}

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

void CModifyPassing::SetTimeOfDay(QRVTIME time) {
    QRV_TRY {
        m_decoderRtcTime = time;
        m_decoderUtcTime = time;
        m_timebaseOffset = 0;
    }
    QRV_CATCH("CModifyPassing::SetTimeOfDay()")
}

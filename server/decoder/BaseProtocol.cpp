/*
 * Supplies the defaults a decoder protocol falls back on: input is ignored, no command is encoded
 * and no losses are reported. It also holds the helpers derived protocols use to start a record
 * message, post it and read the clock. Posting and the clock both go through the services object
 * when one was given.
 */
#include "server/decoder/BaseProtocol.h"

#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

QRVTIME CProtocolServices::GetCurrentTime() {
    QRV_TRY {
        return GetQRVTimeOfDay();
    }
    QRV_CATCH("CProtocolServices::GetCurrentTime()")
}

// `module` may be null: Post then discards its message and GetCurrentTime falls back to
// GetQRVTimeOfDay.
CBaseProtocol::CBaseProtocol(DWORD portId, CProtocolServices* module) : m_module(module), m_portId(portId) {}

CBaseProtocol::~CBaseProtocol() = default;

void CBaseProtocol::AddData(const BYTE* /*bytes*/, DWORD /*count*/) {}

// `time` is set even though nothing is encoded, so a caller that gets false still finds a valid
// time in it.
bool CBaseProtocol::ProcessMessage(CMessage& /*message*/, std::vector<BYTE>& /*output*/, QRVTIME& time) {
    QRV_TRY {
        time = GetCurrentTime();
        return false;
    }
    QRV_CATCH("CBaseProtocol::ProcessMessage()")
}

bool CBaseProtocol::IsP3Protocol() const {
    return false;
}

void CBaseProtocol::ClearBuffer() {}

CReceiveLosses CBaseProtocol::TakeLosses() {
    return {};
}

std::unique_ptr<CMessage> CBaseProtocol::NewDecoderMessage(WORD code, DWORD decoderId) const {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(code, 0, 0, 0);
        *message << m_portId << decoderId;
        return message;
    }
    QRV_CATCH("CBaseProtocol::NewDecoderMessage()")
}

void CBaseProtocol::Post(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        // A protocol made only to encode a command (the port thread's switch-protocol encoder)
        // has nobody to post to.
        if (m_module != nullptr)
            m_module->PostDecoderMessage(std::move(message));
    }
    QRV_CATCH("CBaseProtocol::Post()")
}

QRVTIME CBaseProtocol::GetCurrentTime() const {
    QRV_TRY {
        return m_module != nullptr ? m_module->GetCurrentTime() : GetQRVTimeOfDay();
    }
    QRV_CATCH("CBaseProtocol::GetCurrentTime()")
}

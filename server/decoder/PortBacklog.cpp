#include "server/decoder/PortBacklog.h"

#include <algorithm>
#include <utility>

#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/Socket.h"
#include "server/decoder/DecoderPortServices.h"

namespace {

// A posted record that gives its bytes back to its port's backlog when it is destroyed: after
// the decoder manager handled it, or wherever it was dropped on the way.
class CBacklogMessage : public CMessage {
public:
    CBacklogMessage(const CMessage& record, std::shared_ptr<CPortBacklog> backlog)
        : CMessage(record.GetCode(), record.GetDestinationType(), record.GetDestinationProcess(),
                   record.GetDestinationComputer()),
          m_backlog(std::move(backlog)) {
        CMessage::operator=(record);
        m_bytes = sizeof(CBacklogMessage) + GetCapacity();
    }
    ~CBacklogMessage() override { m_backlog->Release(m_bytes); }

    std::size_t GetCharge() const { return m_bytes; }

private:
    std::shared_ptr<CPortBacklog> m_backlog;
    std::size_t m_bytes = 0;
};

}  // namespace

CPortBacklog::CPortBacklog(CDecoderPortServices* module, std::size_t limit)
    : m_module(module), m_limit(std::max<std::size_t>(limit, 1)) {}

void CPortBacklog::PostDecoderMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (!message)
            return;
        auto counted = std::make_unique<CBacklogMessage>(*message, shared_from_this());
        message.reset();
        m_waiting.fetch_add(counted->GetCharge());
        m_module->PostDecoderMessage(std::move(counted));
    }
    QRV_CATCH("CPortBacklog::PostDecoderMessage()")
}

QRVTIME CPortBacklog::GetCurrentTime() {
    QRV_TRY {
        return m_module->GetCurrentTime();
    }
    QRV_CATCH("CPortBacklog::GetCurrentTime()")
}

bool CPortBacklog::MayRead() {
    if (!m_paused.load()) {
        if (m_waiting.load() < m_limit)
            return true;
        // Set before the second look: a give-back after it finds the flag and wakes the port.
        m_paused.store(true);
    }
    if (m_waiting.load() > ResumeLevel())
        return false;
    m_paused.store(false);
    return true;
}

void CPortBacklog::Release(std::size_t bytes) {
    const std::size_t before = m_waiting.fetch_sub(bytes);
    if (before - bytes > ResumeLevel() || !m_paused.exchange(false))
        return;
    platform::MutexLock lock(m_wakeMutex);
    if (m_poller != nullptr)
        m_poller->Wake();
}

void CPortBacklog::Attach(platform::SocketPoller* poller) {
    platform::MutexLock lock(m_wakeMutex);
    m_poller = poller;
}

#include "kernel/TimeClient.h"

#include "kernel/KernelMessageId.h"
#include "kernel/QRVException.h"

CTimeClient::CTimeClient(WORD moduleType, DWORD processId, DWORD computerAddress)
    : m_moduleType(moduleType), m_processId(processId), m_computerAddress(computerAddress) {}

std::unique_ptr<CMessage> CTimeClient::CheckTimer() {
    QRV_TRY {
        m_elapsed += kTickMilliseconds;
        if (m_elapsed <= m_period)
            return nullptr;
        m_elapsed = 0;
        return std::make_unique<CMessage>(KernelMessage::TimerEvent, m_moduleType, m_processId,
                                          m_computerAddress);
    }
    QRV_CATCH("CTimeClient::CheckTimer()")
}

bool CTimeClient::Matches(WORD moduleType, DWORD processId, DWORD computerAddress) const {
    return m_moduleType == moduleType && m_processId == processId && m_computerAddress == computerAddress;
}

/*
 * Keeps the subscribers in one vector and finds them by walking it, comparing the address and the
 * three values in separate checks. The overloads that take a message use its source fields as the
 * address, so a module is known by what it sends. Adding goes through the same search as finding,
 * which keeps an address with the same values from being entered twice. A broadcast walks the
 * vector and hands the owner one new message for each match.
 */
#include "server/clientlist/ClientList.h"

#include "kernel/BaseModule.h"
#include "kernel/QRVException.h"

CClient::CClient(WORD moduleType, DWORD processId, DWORD computerAddress, int value1, int value2, int value3)
    : m_moduleType(moduleType),
      m_processId(processId),
      m_computerAddress(computerAddress),
      m_value1(value1),
      m_value2(value2),
      m_value3(value3) {}

bool CClient::CheckClient(WORD moduleType, DWORD processId, DWORD computerAddress) const {
    return m_moduleType == moduleType && m_processId == processId && m_computerAddress == computerAddress;
}

bool CClient::CheckClientData(int value1, int value2, int value3) const {
    return m_value1 == value1 && m_value2 == value2 && m_value3 == value3;
}

// The address goes in through the constructor and the content through the assignment after it, so
// the result depends on CMessage's assignment leaving the address alone.
std::unique_ptr<CMessage> CClient::CopyMessage(const CMessage& message) const {
    QRV_TRY {
        auto copy =
            std::make_unique<CMessage>(message.GetCode(), m_moduleType, m_processId, m_computerAddress);
        *copy = message;
        return copy;
    }
    QRV_CATCH("CClient::CopyMessage()")
}

CClientList::CClientList(CBaseModule* owner) : m_owner(owner) {}

CClientList::~CClientList() {
    DeleteAllClients();
}

// The pointer is borrowed and holds until that subscriber is removed or the list is cleared.
// Growth of the vector does not move the CClient, since the vector holds only pointers to it.
CClient* CClientList::FindClient(WORD moduleType, DWORD processId, DWORD computerAddress, int value1,
                                 int value2, int value3) {
    QRV_TRY {
        for (auto& client : m_clients)
            if (client->CheckClient(moduleType, processId, computerAddress) &&
                client->CheckClientData(value1, value2, value3))
                return client.get();
        return nullptr;
    }
    QRV_CATCH("CClientList::FindClient()")
}

CClient* CClientList::FindClient(const CMessage& message, int value1, int value2, int value3) {
    QRV_TRY {
        return FindClient(message.GetSourceType(), message.GetSourceProcess(), message.GetSourceComputer(),
                          value1, value2, value3);
    }
    QRV_CATCH("CClientList::FindClient()")
}

// One module may hold several entries with different values: adding 0, 0, 0 and then 1, 0, 0 makes
// two, while adding 0, 0, 0 again returns the first.
CClient* CClientList::AddClient(const CMessage& message, int value1, int value2, int value3) {
    QRV_TRY {
        if (CClient* found = FindClient(message, value1, value2, value3))
            return found;
        m_clients.push_back(std::make_unique<CClient>(message.GetSourceType(), message.GetSourceProcess(),
                                                      message.GetSourceComputer(), value1, value2, value3));
        return m_clients.back().get();
    }
    QRV_CATCH("CClientList::AddClient()")
}

int CClientList::RemoveClient(WORD moduleType, DWORD processId, DWORD computerAddress, int value1, int value2,
                              int value3) {
    QRV_TRY {
        for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
            if ((*it)->CheckClient(moduleType, processId, computerAddress) &&
                (*it)->CheckClientData(value1, value2, value3)) {
                // The erase invalidates the iterator, so the loop must be left at once. Later
                // entries move up and keep their order.
                m_clients.erase(it);
                return 1;
            }
        return 0;
    }
    QRV_CATCH("CClientList::RemoveClient()")
}

int CClientList::RemoveClient(const CMessage& message, int value1, int value2, int value3) {
    QRV_TRY {
        return RemoveClient(message.GetSourceType(), message.GetSourceProcess(), message.GetSourceComputer(),
                            value1, value2, value3);
    }
    QRV_CATCH("CClientList::RemoveClient()")
}

int CClientList::GetSpecialClientCount(int value1, int value2, int value3) const {
    QRV_TRY {
        int count = 0;
        for (const auto& client : m_clients)
            if (client->CheckClientData(value1, value2, value3))
                ++count;
        return count;
    }
    QRV_CATCH("CClientList::GetSpecialClientCount()")
}

// The loop runs over the live vector, so nothing called from it may add or remove subscribers.
// Without an owner nothing is sent.
void CClientList::BroadcastMessage(const CMessage& message, int value1, int value2, int value3) {
    QRV_TRY {
        for (const auto& client : m_clients)
            if (client->CheckClientData(value1, value2, value3) && m_owner != nullptr)
                m_owner->Send(client->CopyMessage(message));
    }
    QRV_CATCH("CClientList::BroadcastMessage()")
}

// Exclusion looks at the address alone, but only among entries whose values match, so it skips at
// most one entry.
void CClientList::BroadcastMessageExcept(const CMessage& message, WORD moduleType, DWORD processId,
                                         DWORD computerAddress, int value1, int value2, int value3) {
    QRV_TRY {
        for (const auto& client : m_clients)
            if (client->CheckClientData(value1, value2, value3) &&
                !client->CheckClient(moduleType, processId, computerAddress) && m_owner != nullptr)
                m_owner->Send(client->CopyMessage(message));
    }
    QRV_CATCH("CClientList::BroadcastMessageExcept()")
}

// Pointers obtained earlier from FindClient or AddClient are invalid after this.
void CClientList::DeleteAllClients() {
    m_clients.clear();
}

// Subscriber lists of the server's modules. A subscriber (CClient) is a module address plus three
// values that qualify the subscription (0, 0, 0 for a plain subscription to the module). A
// broadcast gives every subscriber with matching values its own copy of a message, sent through
// the module that owns the list, in the order in which they subscribed.
//
// Ownership: the list owns its subscribers; the owner module outlives the list.
// Threads: the owner module's thread only; no locks. Send only queues, so a broadcast never
// re-enters the list.
#pragma once

#include <memory>
#include <vector>

#include "kernel/Message.h"
#include "platform/Types.h"

class CBaseModule;

class CClient {
public:
    CClient(WORD moduleType, DWORD processId, DWORD computerAddress, int value1, int value2, int value3);

    bool CheckClient(WORD moduleType, DWORD processId, DWORD computerAddress) const;
    bool CheckClientData(int value1, int value2, int value3) const;
    // A new message with the code and a copy of the body of `message`, addressed to this
    // subscriber and positioned at the start of the body.
    std::unique_ptr<CMessage> CopyMessage(const CMessage& message) const;

    WORD GetModuleType() const { return m_moduleType; }
    DWORD GetProcessId() const { return m_processId; }
    DWORD GetComputerAddress() const { return m_computerAddress; }

private:
    WORD m_moduleType;
    DWORD m_processId;
    DWORD m_computerAddress;
    int m_value1;
    int m_value2;
    int m_value3;
};

class CClientList {
public:
    explicit CClientList(CBaseModule* owner);
    virtual ~CClientList();

    CClientList(const CClientList&) = delete;
    CClientList& operator=(const CClientList&) = delete;

    // The first subscriber with that address and values, or null.
    CClient* FindClient(WORD moduleType, DWORD processId, DWORD computerAddress, int value1, int value2,
                        int value3);
    // The same with the sender of `message`.
    CClient* FindClient(const CMessage& message, int value1, int value2, int value3);
    // The subscriber of the sender with these values: the one there, or a new one at the end.
    CClient* AddClient(const CMessage& message, int value1, int value2, int value3);
    // Removes the first match; 1 when one was removed, else 0.
    int RemoveClient(WORD moduleType, DWORD processId, DWORD computerAddress, int value1, int value2,
                     int value3);
    int RemoveClient(const CMessage& message, int value1, int value2, int value3);
    // The number of subscribers with these values, whatever their address.
    int GetSpecialClientCount(int value1, int value2, int value3) const;
    int GetCount() const { return static_cast<int>(m_clients.size()); }
    // A copy to every subscriber with these values; the caller keeps `message`.
    void BroadcastMessage(const CMessage& message, int value1, int value2, int value3);
    // The same, skipping the subscribers with the given address.
    void BroadcastMessageExcept(const CMessage& message, WORD moduleType, DWORD processId,
                                DWORD computerAddress, int value1, int value2, int value3);
    void DeleteAllClients();

private:
    std::vector<std::unique_ptr<CClient>> m_clients;
    CBaseModule* m_owner;
};

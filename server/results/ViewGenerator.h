// CViewGenerator: the result manager's view catalogue. Clients ask it for named views (0x8020 the
// list of names, 0x8021 connect, 0x8022 disconnect); it shares one view among the clients that
// ask for the same name with equal parameters and deletes a view when its last client leaves.
//
// The result manager hands it every view message of a registered client and returns its reply,
// tells it when a client module stops (ClientDisconnect with the client view id -1: the first
// connection of that address in every view goes) and empties it when the data manager is lost or
// the custom fields change (ClearData).
//
// FIXME: the catalogue holds no views yet; every request goes unanswered.
//
// Ownership: the result manager owns the generator; the module and the data root outlive it.
// Threads: the result manager's thread; no locks.
#pragma once

#include <memory>

#include "platform/Types.h"

class CBaseModule;
class CData;
class CMessage;

class CViewGenerator {
public:
    CViewGenerator(CBaseModule* module, CData* data);
    virtual ~CViewGenerator();
    CViewGenerator(const CViewGenerator&) = delete;
    CViewGenerator& operator=(const CViewGenerator&) = delete;

    // A client's view message (0x8020-0x8022); the reply to send, or null.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);
    // Deletes every view.
    void ClearData();
    // Removes that address's connection from every view (its first one there when the client view
    // id is -1) and deletes the views left without clients.
    void ClientDisconnect(WORD moduleType, DWORD processId, DWORD computerAddress, int clientViewId);

    int GetViewCount() const { return 0; }

private:
    CBaseModule* m_module;
    CData* m_data;
};

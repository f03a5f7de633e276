// CViewGenerator: the result manager's view catalogue. Clients ask it for named views (0x8020 the
// list of names, 0x8021 connect, 0x8022 disconnect; wire forms in datamodel/ViewWire.h); it
// shares one view among the clients that ask for the same name with equal parameters (names,
// parameter names and values compared byte for byte) and deletes a view when its last client
// leaves, so the next request builds it afresh.
//
// A connect for a name outside the catalogue is refused with 0x8022 (the name and the client
// view id echoed), and so is a connect beyond kMaxConnectionsPerClient connections of one client
// module: a client cannot make the server build views without end. A disconnect removes the
// sender's first connection with that client view id in every view, whatever name it gives, and
// is always answered with 0x8022.
//
// The result manager hands it every view message of a registered client and returns its reply,
// tells it when a client module stops (ClientDisconnect with the client view id -1: every
// connection of that address goes, in every view) and empties it when the data manager is lost
// or the custom fields change (ClearData, which tells nobody).
//
// The views computed from result and merge tables live in a library above this one: it hands
// their creators in with RegisterCreator before the first generator is made (the server does so
// at its start). FIXME: a catalogued name whose creator was never registered is refused with
// 0x8022, as for a name outside the catalogue.
//
// Ownership: the result manager owns the generator; the generator owns its views; the module and
// the data root outlive it.
// Threads: the result manager's thread; no locks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseModule;
class CBaseView;
class CData;
class CMessage;
class CParameters;

class CViewGenerator {
public:
    // Makes one view of its class, not initialised yet.
    using Creator = std::unique_ptr<CBaseView> (*)(CBaseModule* module, CData* data);

    static constexpr int kMaxConnectionsPerClient = 256;

    CViewGenerator(CBaseModule* module, CData* data);
    virtual ~CViewGenerator();
    CViewGenerator(const CViewGenerator&) = delete;
    CViewGenerator& operator=(const CViewGenerator&) = delete;

    // A client's view message (0x8020-0x8022); the reply to send, or null.
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message);
    // Deletes every view.
    void ClearData();
    // Removes that address's connection with that client view id from every view (every
    // connection of the address when the id is -1) and deletes the views left without clients.
    void ClientDisconnect(WORD moduleType, DWORD processId, DWORD computerAddress, int clientViewId);

    // The first view with that name and equal parameters, or null.
    CBaseView* FindView(const std::string& name, const CParameters& parameters) const;
    int GetViewCount() const { return static_cast<int>(m_views.size()); }
    // The catalogue's names in byte order, as the reply to 0x8020 lists them.
    std::vector<std::string> GetViewNames() const;

    // Makes every generator made from now on create the views of a catalogued name with
    // `creator`; false (and nothing kept) for a name outside the catalogue. Process-wide.
    static bool RegisterCreator(const std::string& name, Creator creator);

protected:
    std::unique_ptr<CMessage> OnAllViews(const CMessage& message) const;
    void ViewConnect(CMessage& message);
    void ViewDisconnect(CMessage& message);
    // 0x8022 with the view name and the client view id to that address.
    void SendDisconnect(const std::string& name, WORD moduleType, DWORD processId, DWORD computerAddress,
                        DWORD clientViewId);

private:
    int CountConnections(WORD moduleType, DWORD processId, DWORD computerAddress) const;

    CBaseModule* m_module;
    CData* m_data;
    // In creation order.
    std::vector<std::unique_ptr<CBaseView>> m_views;
    // std::string orders by unsigned bytes, a prefix before its extensions. A null creator is a
    // view not built yet.
    std::map<std::string, Creator> m_viewTypes;
};

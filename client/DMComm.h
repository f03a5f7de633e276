// CDMComm: a console's client of the server's decoder manager (module type 3). The console
// module builds it beside its result-manager client, initialises it once, hands it every module
// notice and every message whose sender is a decoder manager, and deletes it in its destructor.
//
// FIXME: only the hosting module's calls are here; the hardware lists (ports, decoders, modems,
// TSUs), ping boxes, warnings, log, time base, restoring and the notification objects are not
// built yet, so the handlers below keep nothing.
//
// Ownership: the hosting module owns the client; the module is not owned.
// Threads: the thread that runs the hosting module; no locks.
#pragma once

#include "platform/Types.h"

class CBaseModule;
class CMessage;

class CDMComm {
public:
    explicit CDMComm(CBaseModule* module);
    virtual ~CDMComm();
    CDMComm(const CDMComm&) = delete;
    CDMComm& operator=(const CDMComm&) = delete;

    // ---- the hosting module's calls ----
    // Loads the computer's time zones.
    void OnInitialize();
    // Connects to an appearing decoder manager, forgets a vanished one. Returns 0.
    int OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int appeared);
    void ProcessMessage(CMessage& message);
    // Nonzero from the decoder manager's connect reply until the link is lost.
    int IsConnected() const { return m_connected; }

    CBaseModule* GetModule() const { return m_module; }

private:
    CBaseModule* m_module;
    int m_connected = 0;
};

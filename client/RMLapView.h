// CRMLapView: the client's copy of the lap rows of one run (one row per passing, flag or manual
// entry), kept by the result-manager client under the run id.
//
// FIXME: only what the client needs to keep, address and tear down lap views is here; the lap
// rows, their observers, the attach and detach requests and the queues of new and changed rows
// are not built yet, so the handlers below read nothing and Synchronize sends nothing.
//
// Ownership: the result-manager client owns its lap views; the run, the data root and the module
// are not owned (the run may go before the lap view: only its id is kept).
// Threads: the thread that runs the hosting module; no locks.
#pragma once

#include "platform/Types.h"

class CBaseModule;
class CMessage;
class CRMData;
class CRun;

class CRMLapView {
public:
    CRMLapView(CRun* run, int option, CRMData* data, CBaseModule* module);
    virtual ~CRMLapView();
    CRMLapView(const CRMLapView&) = delete;
    CRMLapView& operator=(const CRMLapView&) = delete;

    // The server's lap-row messages, read on from behind the run id.
    void OnAllPassings(CMessage& message);
    void OnAddLapRow(CMessage& message);
    void OnModifyLapRows(CMessage& message);
    // Every row of the run is gone (the run's passings were cleared or the link was lost).
    void OnClearAllPassings();
    // Sends the queued new and changed rows.
    void Synchronize();

    DWORD GetRunID() const { return m_runId; }
    int GetOption() const { return m_option; }
    CRMData* GetData() const { return m_data; }
    CBaseModule* GetModule() const { return m_module; }

private:
    DWORD m_runId;
    int m_option;
    CRMData* m_data;
    CBaseModule* m_module;
};

// COperatorPageController: which run the timing window shows (the current run), decided without a
// display. While the current run is being timed, a run chosen in the page selector does not take
// the window away from it, but the timing panel's own choice and a change of event do. When the
// server starts timing a run, the window follows it, first selecting its top-level event when
// another is selected. A removed current run is let go, a changed one refreshed, and a change of
// "Enable Oval" in the default run record is told once per change.
//
// Runs and events are kept and passed as ids, looked up by the host on use (a reconnect replaces
// every record). A run the client does not hold is never connected.
//
// Threads: the user-interface thread only.
#pragma once

#include "datamodel/NotifyKind.h"
#include "platform/Types.h"

class COperatorPageHost {
public:
    virtual ~COperatorPageHost() = default;

    // ---- what the client holds ----
    // The run being timed; QRV_NO_ID when none.
    virtual DWORD GetActiveRunID() = 0;
    virtual bool HoldsRun(DWORD runId) = 0;
    virtual bool IsRunActive(DWORD runId) = 0;
    // The id of the event or group that holds the run; QRV_NO_ID when unknown.
    virtual DWORD GetRunEventID(DWORD runId) = 0;
    // The parent of an event (QRV_NO_ID for a top-level event); false when the client has none.
    virtual bool FindEventParent(DWORD eventId, DWORD& parentId) = 0;
    // The event selected in the page selector; QRV_NO_ID when none.
    virtual DWORD GetSelectedEventID() = 0;
    virtual bool IsDefaultRun(DWORD runId) = 0;
    // The default run record's "Enable Oval" as stored (0x7FFFFFFFFFFFFFFF when absent); false
    // without a default run record.
    virtual bool ReadDefaultOval(INT64& value) = 0;

    // ---- what the page does ----
    // The timing panel, the unrelated-transponder dialog and the run control, in this order.
    virtual void ConnectDialogs(DWORD runId) = 0;
    virtual void DisconnectDialogs() = 0;
    virtual void UpdateRun() = 0;
    // Through the console's selection callback; QRV_NO_ID: none.
    virtual void SelectEvent(DWORD eventId) = 0;
    virtual void SelectRun(DWORD runId) = 0;
    virtual void OvalChanged() = 0;
};

class COperatorPageController {
public:
    explicit COperatorPageController(COperatorPageHost& host) : m_host(host) {}

    void Connect(DWORD runId);
    void Disconnect();
    // The page selector's choice.
    void OnRunChanged(DWORD runId);
    // The timing panel's choice: also switches away from a run being timed.
    void OnTreeRunChanged(DWORD runId);
    void SelectRunningRun();
    void OnEventChanged();
    // Kinds of the data model (ENotifyKind::Add, ENotifyKind::Modify, ENotifyKind::Remove, ...).
    void OnModifyRun(ENotifyKind kind, DWORD runId);
    // Reads "Enable Oval" without telling anybody (the complete data has arrived).
    void ReadOval();
    // The connection is gone: the current run with it.
    void OnDisconnectResultManager();

    DWORD GetCurrentRunID() const { return m_currentRunId; }
    int GetOvalEnabled() const { return m_ovalEnabled; }

    // The stored value as the page counts it: its low 32 bits, all ones (absent) counting as 0.
    static int OvalFromParameter(INT64 value);

private:
    int ReadOvalValue();

    COperatorPageHost& m_host;
    DWORD m_currentRunId = QRV_NO_ID;
    int m_ovalEnabled = 0;
};

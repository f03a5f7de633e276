// CActiveRunFollower: follows the run that the server marks as being timed (run flag 0x0002), for
// the tools around the timing window that react to each passing of that run (the passing
// counter, the prompts, the automatic finish, the automatic print-outs...). It observes the
// result-manager client and, while a run is followed, that run's lap view, and tells its
// listener (CActiveRunListener) what happens: a run followed or let go, lap rows loaded, added,
// changed, removed or cleared.
//
// Which run: the client tells of every change of a run that is active (with that run) and of a
// run that stopped being active (without one). The follower follows the run the client names;
// told of none, it follows the client's active run if it still has one (another run may have
// started before the first stopped), else lets go. A change to another active run lets the old
// run go and follows the new one, so that no tool keeps watching a run nobody times. A listener
// may refuse a run (AcceptsRun): the follower then follows none.
//
// A lap view that announces its end is forgotten at once and never touched again (a clear is
// reported first); the next notice of the client follows the run afresh. A lost link lets the
// run go.
//
// Ownership: the client and the listener are lent and outlive the follower (a client that goes
// first is forgotten by the observer base). Threads: the user-interface thread only.
#pragma once

#include <vector>

#include "client/RMComm.h"
#include "client/RMLapView.h"

class CRun;

// What a tool hears of the run being timed. Every operation does nothing by default.
class CActiveRunListener {
public:
    virtual ~CActiveRunListener() = default;
    // Whether the tool follows this run at all (default: every run).
    virtual bool AcceptsRun(const CRun& /*run*/) { return true; }
    // A run is followed; its lap view (none when the client has none for it) is observed.
    virtual void OnRunConnected(CRun* /*run*/, CRMLapView* /*lapView*/) {}
    // The run is let go; its lap view is no longer observed.
    virtual void OnRunDisconnected() {}
    // The followed run was changed (it stays active).
    virtual void OnRunModified(CRun* /*run*/) {}
    virtual void OnLapRowsLoaded(CRMLapView* /*lapView*/) {}
    virtual void OnLapRowAdded(CRMLapView* /*lapView*/, CRMLapViewRow* /*row*/) {}
    virtual void OnLapRowsModified(CRMLapView* /*lapView*/, const std::vector<CRMLapViewRow*>& /*rows*/) {}
    virtual void OnLapRowRemoved(CRMLapView* /*lapView*/, CRMLapViewRow* /*row*/) {}
    // Every lap row is gone (cleared, or the lap view ended).
    virtual void OnLapRowsCleared() {}
};

// What the follower does on a notice, decided from ids only.
class CActiveRunDecision {
public:
    enum class Action { Nothing, Connect, Disconnect, Reconnect, Modified };
    // `followed`: the run followed (QRV_NO_ID none); `hasLapView`: whether its lap view still
    // lives; `target`: the run to follow now (QRV_NO_ID none; a refused run counts as none).
    static Action Decide(DWORD followed, bool hasLapView, DWORD target);
};

class CActiveRunFollower : public CRMCommObserver, public CRMLapViewObserver {
public:
    explicit CActiveRunFollower(CActiveRunListener& listener);
    ~CActiveRunFollower() override;

    // Observes the client (once); follows its active run at once when it has one.
    void Initialize(CRMComm* client);
    // Lets the run go and stops observing the client.
    void Shutdown();

    DWORD GetRunID() const { return m_runId; }
    // None while no run is followed or its lap view ended.
    CRMLapView* GetLapView() const { return m_lapView; }
    CRun* GetRun() const;
    CRMComm* GetClient() const { return m_client; }

    // ---- the client ----
    void OnDisconnect() override;
    void OnActiveRunChanged(CRun* run) override;

    // ---- the lap view ----
    void OnNotifyAll(CRMLapView* lapView) override;
    void OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyModify(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) override;
    void OnNotifyRemove(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnNotifyClear(CRMLapView* lapView) override;
    void OnSubjectRemoved(CRMLapView* lapView) override;

private:
    void Follow(CRun* run);
    void LetGo();

    CActiveRunListener& m_listener;
    CRMComm* m_client = nullptr;
    DWORD m_runId = QRV_NO_ID;
    CRMLapView* m_lapView = nullptr;
};

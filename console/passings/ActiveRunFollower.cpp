/*
 * Keeps a listener connected to the client's active run and passes on the notices of that run's
 * lap view. OnActiveRunChanged picks the target run, CActiveRunDecision compares it with what is
 * followed, and Follow and LetGo carry out the result. A set m_runId means a run is followed;
 * m_lapView can be null even then, after its view was removed. Nothing happens before Initialize,
 * and Shutdown allows a new Initialize.
 */
#include "console/passings/ActiveRunFollower.h"

#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// With run 5 followed: target 5 gives Modified, or Reconnect if its lap view is gone; target 7
// gives Reconnect; no target gives Disconnect. With nothing followed, target 5 gives Connect.
CActiveRunDecision::Action CActiveRunDecision::Decide(DWORD followed, bool hasLapView, DWORD target) {
    if (target == QRV_NO_ID)
        return followed == QRV_NO_ID ? Action::Nothing : Action::Disconnect;
    if (followed == QRV_NO_ID)
        return Action::Connect;
    if (followed != target || !hasLapView)
        return Action::Reconnect;
    return Action::Modified;
}

CActiveRunFollower::CActiveRunFollower(CActiveRunListener& listener) : m_listener(listener) {}

// Detaches without calling the listener, which may itself be half destroyed by now. An owner that
// needs OnRunDisconnected calls Shutdown first.
CActiveRunFollower::~CActiveRunFollower() {
    QRVRunOutermost(
        "CActiveRunFollower::~CActiveRunFollower()",
        [this] {
            CRMLapViewObserver::Detach(m_lapView, 1);
            m_lapView = nullptr;
            if (m_client != nullptr)
                CRMCommObserver::Detach(m_client);
        },
        ReportTo("Tarvex: error"));
}

// A null client or a second call is ignored. A run that is already active is taken up here, since
// its change was told before this object was attached.
void CActiveRunFollower::Initialize(CRMComm* client) {
    QRV_TRY {
        if (m_client != nullptr || client == nullptr)
            return;
        m_client = client;
        CRMCommObserver::Attach(client);
        if (client->IsConnected() != 0)
            if (CRun* active = client->GetActiveRun())
                OnActiveRunChanged(active);
    }
    QRV_CATCH("CActiveRunFollower::Initialize()")
}

void CActiveRunFollower::Shutdown() {
    QRV_TRY {
        LetGo();
        if (m_client != nullptr)
            CRMCommObserver::Detach(m_client);
        m_client = nullptr;
    }
    QRV_CATCH("CActiveRunFollower::Shutdown()")
}

// Looked up by ID on each call; no run pointer is kept that could outlive its run.
CRun* CActiveRunFollower::GetRun() const {
    if (m_client == nullptr || m_runId == QRV_NO_ID)
        return nullptr;
    return m_client->RunFind(m_runId);
}

// The client stays attached, so a run that becomes active later is followed again.
void CActiveRunFollower::OnDisconnect() {
    QRV_TRY {
        LetGo();
    }
    QRV_CATCH("CActiveRunFollower::OnDisconnect()")
}

void CActiveRunFollower::OnActiveRunChanged(CRun* run) {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        // Told of none: another run may have become active before this one stopped (the data
        // root still names the stopped run while its change is told).
        CRun* target = run;
        if (target == nullptr) {
            // A run that is named but lacks the running flag is the one just stopped, so the
            // target stays null and the run is let go.
            CRun* active = m_client->GetActiveRun();
            if (active != nullptr && (active->GetFlags() & kRunFlagRunning) != 0)
                target = active;
        }
        if (target != nullptr && !m_listener.AcceptsRun(*target))
            target = nullptr;
        switch (CActiveRunDecision::Decide(m_runId, m_lapView != nullptr,
                                           target != nullptr ? target->GetID() : QRV_NO_ID)) {
            case CActiveRunDecision::Action::Nothing:
                break;
            case CActiveRunDecision::Action::Connect:
                Follow(target);
                break;
            case CActiveRunDecision::Action::Disconnect:
                LetGo();
                break;
            case CActiveRunDecision::Action::Reconnect:
                // In this order the listener is told that the old run is gone before it hears of
                // the new one.
                LetGo();
                Follow(target);
                break;
            case CActiveRunDecision::Action::Modified:
                m_listener.OnRunModified(target);
                break;
        }
    }
    QRV_CATCH("CActiveRunFollower::OnActiveRunChanged()")
}

void CActiveRunFollower::Follow(CRun* run) {
    // Set before OnRunConnected, so the listener can already call GetRun from there. The run must
    // not be null; Decide asks for a connection only when there is a target.
    m_runId = run->GetID();
    m_lapView = m_client->CreateLapView(m_runId, 0);
    m_listener.OnRunConnected(run, m_lapView);
    // Attached last: a lap view that has its rows tells at once.
    CRMLapViewObserver::Attach(m_lapView);
}

// Tests the run ID, not the view, so a run whose view was removed is still reported as
// disconnected.
void CActiveRunFollower::LetGo() {
    if (m_runId == QRV_NO_ID)
        return;
    CRMLapView* lapView = m_lapView;
    // Cleared before the detach and the callback: a late notice no longer matches the view, and
    // the listener sees no run.
    m_lapView = nullptr;
    m_runId = QRV_NO_ID;
    CRMLapViewObserver::Detach(lapView, 1);
    m_listener.OnRunDisconnected();
}

// ---- the lap view -----------------------------------------------------------------------------

void CActiveRunFollower::OnNotifyAll(CRMLapView* lapView) {
    // The notices are matched against the current view, so rows of a view already let go never
    // reach the listener.
    QRV_TRY {
        if (lapView == m_lapView)
            m_listener.OnLapRowsLoaded(lapView);
    }
    QRV_CATCH("CActiveRunFollower::OnNotifyAll()")
}

void CActiveRunFollower::OnNotifyAdd(CRMLapView* lapView, CRMLapViewRow* row) {
    QRV_TRY {
        if (lapView == m_lapView)
            m_listener.OnLapRowAdded(lapView, row);
    }
    QRV_CATCH("CActiveRunFollower::OnNotifyAdd()")
}

void CActiveRunFollower::OnNotifyModify(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) {
    QRV_TRY {
        if (lapView == m_lapView)
            m_listener.OnLapRowsModified(lapView, rows);
    }
    QRV_CATCH("CActiveRunFollower::OnNotifyModify()")
}

void CActiveRunFollower::OnNotifyRemove(CRMLapView* lapView, CRMLapViewRow* row) {
    QRV_TRY {
        if (lapView == m_lapView)
            m_listener.OnLapRowRemoved(lapView, row);
    }
    QRV_CATCH("CActiveRunFollower::OnNotifyRemove()")
}

void CActiveRunFollower::OnNotifyClear(CRMLapView* lapView) {
    QRV_TRY {
        if (lapView == m_lapView)
            m_listener.OnLapRowsCleared();
    }
    QRV_CATCH("CActiveRunFollower::OnNotifyClear()")
}

void CActiveRunFollower::OnSubjectRemoved(CRMLapView* lapView) {
    // The run ID is kept, so the next notice for the same run decides on Reconnect and creates a
    // new view.
    QRV_TRY {
        if (lapView != m_lapView)
            return;
        // Gone: the observer base has already let it go.
        m_lapView = nullptr;
        m_listener.OnLapRowsCleared();
    }
    QRV_CATCH("CActiveRunFollower::OnSubjectRemoved()")
}

/*
 * Turns run and event notifications into calls on COperatorPageHost, with m_currentRunId and the
 * last oval value read as its state. Connect and Disconnect are where the current run changes; the
 * handlers go through them. Both store the id before they call SelectRun, so an OnRunChanged that
 * comes back with the same id during that call finds nothing to do.
 */
#include "console/timing/OperatorPageController.h"

#include <set>

#include "datamodel/Subjects.h"
#include "kernel/QRVException.h"

// The absent value 0x7FFFFFFFFFFFFFFF has all ones in its low half and gives 0; 0x0000000100000001
// gives 1, as the upper half is dropped.
int COperatorPageController::OvalFromParameter(INT64 value) {
    const auto low = static_cast<DWORD>(static_cast<UINT64>(value) & 0xFFFFFFFFu);
    return low == 0xFFFFFFFFu ? 0 : static_cast<int>(low);
}

int COperatorPageController::ReadOvalValue() {
    INT64 value = 0;
    if (!m_host.ReadDefaultOval(value))
        return 0;
    return OvalFromParameter(value);
}

void COperatorPageController::ReadOval() {
    QRV_TRY {
        m_ovalEnabled = ReadOvalValue();
    }
    QRV_CATCH("COperatorPageController::ReadOval()")
}

// The old run is let go before the new id is checked, so QRV_NO_ID or a run the host does not hold
// leaves the page without a run.
void COperatorPageController::Connect(DWORD runId) {
    QRV_TRY {
        if (m_currentRunId != QRV_NO_ID)
            Disconnect();
        if (runId == QRV_NO_ID || !m_host.HoldsRun(runId))
            return;
        m_currentRunId = runId;
        m_host.ConnectDialogs(runId);
        m_host.SelectRun(runId);
    }
    QRV_CATCH("COperatorPageController::Connect()")
}

void COperatorPageController::Disconnect() {
    QRV_TRY {
        m_host.DisconnectDialogs();
        m_currentRunId = QRV_NO_ID;
        m_host.SelectRun(QRV_NO_ID);
    }
    QRV_CATCH("COperatorPageController::Disconnect()")
}

void COperatorPageController::OnRunChanged(DWORD runId) {
    QRV_TRY {
        if (runId == m_currentRunId)
            return;
        if (m_currentRunId != QRV_NO_ID && m_host.IsRunActive(m_currentRunId))
            return;
        if (m_currentRunId != QRV_NO_ID)
            Disconnect();
        Connect(runId);
    }
    QRV_CATCH("COperatorPageController::OnRunChanged()")
}

void COperatorPageController::OnTreeRunChanged(DWORD runId) {
    QRV_TRY {
        if (runId == QRV_NO_ID || runId == m_currentRunId)
            return;
        if (m_currentRunId != QRV_NO_ID)
            Disconnect();
        Connect(runId);
    }
    QRV_CATCH("COperatorPageController::OnTreeRunChanged()")
}

// The event is selected before the run: OnEventChanged lets go of the current run, so an event
// change raised after connecting would undo the connection. If the walk finds no event, the
// selection stays as it is and the run is still connected.
void COperatorPageController::SelectRunningRun() {
    QRV_TRY {
        const DWORD active = m_host.GetActiveRunID();
        if (active == QRV_NO_ID || active == m_currentRunId)
            return;
        // Climb from the run's group to its top-level event; a record the client lacks (or a
        // loop of parents) ends the walk without an event.
        DWORD event = m_host.GetRunEventID(active);
        std::set<DWORD> seen;
        while (event != QRV_NO_ID) {
            DWORD parent = QRV_NO_ID;
            // With 7 under 3 and 3 at the top, the walk ends on 3. If 3 named 7 as its parent, the
            // second insert of 7 would fail and no event would be chosen.
            if (!m_host.FindEventParent(event, parent) || !seen.insert(event).second) {
                event = QRV_NO_ID;
                break;
            }
            if (parent == QRV_NO_ID)
                break;
            event = parent;
        }
        if (event != QRV_NO_ID && event != m_host.GetSelectedEventID())
            m_host.SelectEvent(event);
        OnTreeRunChanged(active);
    }
    QRV_CATCH("COperatorPageController::SelectRunningRun()")
}

void COperatorPageController::OnEventChanged() {
    QRV_TRY {
        if (m_currentRunId != QRV_NO_ID)
            Disconnect();
    }
    QRV_CATCH("COperatorPageController::OnEventChanged()")
}

// m_ovalEnabled is stored before OvalChanged, so GetOvalEnabled already gives the new value during
// that call.
void COperatorPageController::OnModifyRun(ENotifyKind kind, DWORD runId) {
    QRV_TRY {
        if (kind == ENotifyKind::Remove) {
            if (runId != QRV_NO_ID && runId == m_currentRunId)
                Disconnect();
            return;
        }
        if (kind != ENotifyKind::Modify)
            return;
        if (runId != QRV_NO_ID && runId == m_currentRunId) {
            m_host.UpdateRun();
            return;
        }
        if (!m_host.IsDefaultRun(runId))
            return;
        const int oval = ReadOvalValue();
        if (oval == m_ovalEnabled)
            return;
        m_ovalEnabled = oval;
        m_host.OvalChanged();
    }
    QRV_CATCH("COperatorPageController::OnModifyRun()")
}

void COperatorPageController::OnDisconnectResultManager() {
    QRV_TRY {
        Disconnect();
    }
    QRV_CATCH("COperatorPageController::OnDisconnectResultManager()")
}

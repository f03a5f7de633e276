#include "console/timing/RunControl.h"

#include "common/ProgramContext.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/RunFlags.h"
#include "kernel/QRVException.h"

namespace {

// Reopens the request guard however the request ends.
class RequestGuard {
public:
    explicit RequestGuard(bool& open) : m_open(open) { m_open = false; }
    ~RequestGuard() { m_open = true; }
    RequestGuard(const RequestGuard&) = delete;
    RequestGuard& operator=(const RequestGuard&) = delete;

private:
    bool& m_open;
};

}  // namespace

bool CRunControl::StartsTiming(int colour, int kind) {
    return colour >= kWarmUp && colour <= kYellowNC && kind != kFinish && kind != kStop;
}

void CRunControl::Connect(DWORD runId) {
    m_runId = runId;
    m_rowsComplete = false;
}

void CRunControl::Disconnect() {
    m_runId = QRV_NO_ID;
    m_rowsComplete = false;
}

void CRunControl::ProcessKeyboardMessage(DWORD key) {
    QRV_TRY {
        switch (key) {
            case kKeyF5:
                RequestFlag(kGreen, kColourFlag);
                break;
            case kKeyF6:
                RequestFlag(kYellow, kColourFlag);
                break;
            case kKeyF7:
                RequestFlag(kRed, kColourFlag);
                break;
            case kKeyF8:
                RequestFlag(kWarmUp, kFinish);
                break;
            case kKeyF10:
                RequestManualPassing();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CRunControl::ProcessKeyboardMessage()")
}

void CRunControl::RequestFlag(int colour, int kind) {
    QRV_TRY {
        // A key pressed while a question of an earlier request is open lands here again.
        if (!m_requestOpen)
            return;
        RequestGuard guard(m_requestOpen);
        AddFlag(colour, kind, QRVTIME_NONE);
    }
    QRV_CATCH("CRunControl::RequestFlag()")
}

void CRunControl::AddFlag(int colour, int kind, QRVTIME time) {
    QRV_TRY {
        GiveFlag(colour, kind, time, QRV_NO_ID);
    }
    QRV_CATCH("CRunControl::AddFlag()")
}

void CRunControl::GiveFlag(int colour, int kind, QRVTIME time, DWORD stoppedRunId) {
    QRV_TRY {
        if (m_runId == QRV_NO_ID || !m_rowsComplete)
            return;
        WORD flags = 0;
        std::string name;
        if (!m_host.FindRun(m_runId, flags, name))
            return;
        const bool starts = StartsTiming(colour, kind);
        const bool stop = kind == kStop;
        if (time == QRVTIME_NONE)
            time = m_host.Now();
        DWORD active = m_host.GetActiveRunID();
        // The run just stopped for this one may still read as timed until its change comes back.
        if (active == stoppedRunId)
            active = QRV_NO_ID;
        const bool timed = (flags & kRunFlagHasData) != 0;
        const bool isActive = active == m_runId;
        // While a run is being timed, flags go to that run only; a flag that starts timing here
        // offers to stop that run first.
        if (active != QRV_NO_ID && !isActive) {
            if (starts)
                StopAndStart(active, name, colour, kind, time);
            return;
        }
        if (!isActive && !starts)
            return;

        if (timed && starts && active == QRV_NO_ID) {
            if (!m_host.Confirm(CProgramContext::Translate("lgTitle_Confirm_Restart_Run"),
                                CProgramContext::Translate("lgMsgGeneral_Restart_Timing_Of_Run", name), true))
                return;
            m_host.QueueRunFlags(m_runId, static_cast<WORD>(flags | kRunFlagRunning));
        }
        if (!timed && starts) {
            WORD started = static_cast<WORD>((flags & ~kRunFlagSynchronisedTime) | kRunFlagRunning);
            if (m_host.IsReferenceDecoderSynchronised())
                started = static_cast<WORD>(started | kRunFlagSynchronisedTime);
            m_host.QueueRunFlags(m_runId, started);
        }
        if (isActive && stop) {
            if (!m_host.Confirm(CProgramContext::Translate("lgTitle_Confirm_Stop_Run"),
                                CProgramContext::Translate("lgMsgGeneral_Stop_Timing_Of_Run", name), false))
                return;
            if (!m_host.QueueFlagRow(m_runId, colour, kind, time))
                return;
            m_host.Synchronize();
            // The run stays active until the stop row is back, so that passings up to it count.
            m_stopPending = true;
            m_stopRunId = m_runId;
            m_host.StartStopTimer(kStopTimerMs);
            return;
        }
        // The server must have the run active before its flag row arrives.
        m_host.Synchronize();
        if (m_host.QueueFlagRow(m_runId, colour, kind, time))
            m_host.Synchronize();
    }
    QRV_CATCH("CRunControl::GiveFlag()")
}

void CRunControl::StopAndStart(DWORD activeRunId, const std::string& name, int colour, int kind,
                               QRVTIME time) {
    QRV_TRY {
        WORD activeFlags = 0;
        std::string activeName;
        if (!m_host.FindRun(activeRunId, activeFlags, activeName))
            return;
        if (!m_host.Confirm(
                CProgramContext::Translate("lgTitle_Confirm_Stop_Run"),
                CProgramContext::Translate("lgMsgGeneral_Stop_Run_And_Start_This_Run", activeName, name),
                false))
            return;
        // All at once, in this order on the one connection: the old run stops being timed, gets
        // its stop row at the moment of the flag (without a lap view of that run it stops all the
        // same), and this run starts with the flag. While the old run still counted as timed,
        // every change of it would draw the page back to it, away from the run the operator chose.
        if ((activeFlags & kRunFlagRunning) != 0) {
            m_host.QueueRunFlags(activeRunId, static_cast<WORD>(activeFlags & ~kRunFlagRunning));
            m_host.Synchronize();
        }
        if (m_host.QueueFlagRow(activeRunId, kWarmUp, kStop, time))
            m_host.Synchronize();
        GiveFlag(colour, kind, time, activeRunId);
    }
    QRV_CATCH("CRunControl::StopAndStart()")
}

void CRunControl::AddManualPassing(QRVTIME time) {
    QRV_TRY {
        if (m_runId == QRV_NO_ID)
            return;
        WORD flags = 0;
        std::string name;
        if (!m_host.FindRun(m_runId, flags, name))
            return;
        if ((flags & kRunFlagHasData) == 0 || m_host.GetActiveRunID() != m_runId)
            return;
        if (time == QRVTIME_NONE)
            time = m_host.Now();
        if (m_host.QueueManualPassing(m_runId, time))
            m_host.Synchronize();
    }
    QRV_CATCH("CRunControl::AddManualPassing()")
}

void CRunControl::OnRowAdded(int rowKind, int colour, int kind) {
    QRV_TRY {
        if (!m_stopPending || m_runId != m_stopRunId)
            return;
        if (rowKind != SLapRowWire::kRowFlag || colour != kWarmUp || kind != kStop)
            return;
        m_host.KillStopTimer();
        EndStop();
    }
    QRV_CATCH("CRunControl::OnRowAdded()")
}

void CRunControl::OnStopTimer() {
    QRV_TRY {
        m_host.KillStopTimer();
        if (m_stopPending)
            EndStop();
    }
    QRV_CATCH("CRunControl::OnStopTimer()")
}

void CRunControl::EndStop() {
    const DWORD runId = m_stopRunId;
    m_stopPending = false;
    m_stopRunId = QRV_NO_ID;
    WORD flags = 0;
    std::string name;
    if (!m_host.FindRun(runId, flags, name) || (flags & kRunFlagRunning) == 0)
        return;
    m_host.QueueRunFlags(runId, static_cast<WORD>(flags & ~kRunFlagRunning));
    m_host.Synchronize();
}

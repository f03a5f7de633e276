/*
 * Keeps the set of runs that still owe a flag row. Stops and starts add to it, flag rows take from
 * it, and timer passes bound the wait. A stop row is remembered outside a wait too, for a stop
 * that follows it.
 */
#include "server/datamanager/DMAwaitedRows.h"

#include "datamodel/BasePassing.h"
#include "server/datamanager/DMPassing.h"

namespace {

constexpr DWORD kNoRun = 0xFFFFFFFF;
// The flag code of a flag row: the colour in bits 0-2, the kind in bits 3-5.
constexpr BYTE kColourMask = 0x07;
constexpr int kKindShift = 3;
constexpr BYTE kStopKind = 3;

}  // namespace

bool CDMAwaitedRows::IsStopRow(const CDMPassing& passing) {
    const BYTE code = passing.GetDerivedBits();
    // Code 0x18 passes: its low three bits are 0 and 0x18 >> 3 is 3; bits 6 and 7 are ignored.
    return passing.GetKind() == kPassingKindFlag && (code & kColourMask) == 0 &&
           ((code >> kKindShift) & kColourMask) == kStopKind;
}

void CDMAwaitedRows::OnRunStopped(DWORD runId, bool deleted) {
    const bool rowCame = m_stoppedByRow == runId;
    m_stoppedByRow = kNoRun;
    if (deleted || (rowCame && !m_waiting))
        return;
    if (!m_waiting) {
        m_waiting = true;
        m_started = false;
        m_passes = 0;
        m_awaited.clear();
    }
    if (!rowCame)
        m_awaited.insert(runId);
}

void CDMAwaitedRows::OnRunStarted(DWORD runId) {
    m_stoppedByRow = kNoRun;
    if (!m_waiting)
        return;
    m_started = true;
    m_awaited.insert(runId);
}

void CDMAwaitedRows::OnRows(DWORD runId, const std::vector<CDMPassing>& passings) {
    for (const CDMPassing& passing : passings) {
        if (IsStopRow(passing))
            m_stoppedByRow = runId;
        if (m_waiting && passing.GetKind() == kPassingKindFlag)
            m_awaited.erase(runId);
    }
    // An empty set alone does not end the wait: it can be empty between the stop row and the next
    // run's start.
    if (m_waiting && m_started && m_awaited.empty())
        Clear();
}

bool CDMAwaitedRows::OnTimerPass() {
    if (!m_waiting || ++m_passes < kMaxTimerPasses)
        return false;
    Clear();
    return true;
}

// Leaves m_stoppedByRow as it is, so a stop row already seen still counts.
void CDMAwaitedRows::Clear() {
    m_waiting = false;
    m_started = false;
    m_passes = 0;
    m_awaited.clear();
}

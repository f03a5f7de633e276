/*
 * Turns lap rows and elapsed-time reports into at most one lap to print per call. New lead laps
 * are recorded in every mode, because OnElapsed and PreviewLap rely on them. With "next
 * completed", m_pendingLap carries the decision from OnElapsed to a later OnLapRow.
 */
#include "console/timing/sides/PrintScheduler.h"

void CPrintScheduler::SetMode(Mode mode) {
    if (mode != m_mode)
        m_periodsDone.reset();
    m_mode = mode;
}

std::optional<int> CPrintScheduler::OnLapRow(WORD leadLap, int lapsCount) {
    if (leadLap == kNoLap || leadLap <= m_lastLeadLap)
        return std::nullopt;
    m_lastLeadLap = leadLap;
    const int completed = static_cast<int>(leadLap) - 1;
    if (m_mode == Mode::kLaps)
        return lapsCount >= 1 && completed % lapsCount == 0 ? std::optional<int>(completed) : std::nullopt;
    if (m_mode == Mode::kMinutes && m_pendingLap == completed) {
        m_pendingLap = kNoPendingLap;
        return completed;
    }
    return std::nullopt;
}

std::optional<int> CPrintScheduler::OnElapsed(INT64 elapsed, int minutes, bool nextCompleted) {
    if (m_mode != Mode::kMinutes || elapsed <= 0 || minutes < 1)
        return std::nullopt;
    const INT64 period = static_cast<INT64>(minutes) * 60;
    if (period != m_periodSeconds) {
        m_periodSeconds = period;
        m_periodsDone.reset();
    }
    const INT64 seconds = elapsed / 1000000;
    // With 30 minutes the period is 1800 seconds. A first report at 1805 gives one period but a
    // remainder of 5, so nothing prints; at 3601 there are two, and one is due.
    const INT64 periods = seconds / period;
    bool due = false;
    if (!m_periodsDone)
        due = periods >= 1 && seconds % period == 0;
    else
        due = periods > *m_periodsDone;
    // A run timed again from its start counts its periods afresh.
    m_periodsDone = periods;
    if (!due)
        return std::nullopt;
    if (nextCompleted) {
        // With lead lap 12 seen, lap 12 is under way; the row bringing 13 completes it and prints
        // 12.
        m_pendingLap = m_lastLeadLap;
        return std::nullopt;
    }
    return m_lastLeadLap == 0 ? 0 : static_cast<int>(m_lastLeadLap) - 1;
}

void CPrintScheduler::OnAllRows(WORD highestLeadLap) {
    if (highestLeadLap != kNoLap)
        m_lastLeadLap = highestLeadLap;
}

void CPrintScheduler::OnClear() {
    m_lastLeadLap = 0;
}

void CPrintScheduler::Reset() {
    m_lastLeadLap = 0;
    m_pendingLap = kNoPendingLap;
    m_periodsDone.reset();
}

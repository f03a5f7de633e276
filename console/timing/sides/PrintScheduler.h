// CPrintScheduler: when the automatic print-outs print, decided without a window. Every N laps of
// the leader (the lap trigger) or every M minutes of the race's elapsed time (the time trigger),
// at most one of them on; the lap a print-out shows ("LeadLap") is the leader's completed laps.
//
// Lap trigger: a lap row whose lead lap L is new (greater than any seen, 0xFFFF none) prints lap
// L - 1 when (L - 1) is a multiple of N (N of 0 or less never prints).
// Time trigger: each new whole period of elapsed time (the period in whole seconds) prints once:
// at once with the last completed lap (the lead lap seen last, less one, 0 before the first), or,
// with "next completed", when the leader completes the lap under way (the next new lead lap).
// A period is new when the elapsed time's whole periods exceed those already printed, so that two
// reports in one second print once and a report that skips the period's exact second still
// prints. The first report after the trigger is switched on, or after its period changes, starts
// the count: it prints only when it falls on the period's exact second (as the operator expects of
// a period that just ended), not for periods that ended before the trigger was on.
//
// Threads: the user-interface thread only.
#pragma once

#include <optional>

#include "platform/Types.h"

class CPrintScheduler {
public:
    enum class Mode { kOff, kLaps, kMinutes };
    static constexpr WORD kNoLap = 0xFFFF;
    static constexpr INT64 kNoPendingLap = 0x7FFFFFFFFFFFFFFFLL;

    void SetMode(Mode mode);
    Mode GetMode() const { return m_mode; }

    // A new lap row; `lapsCount` is N as the operator typed it. The lap to print, if any.
    std::optional<int> OnLapRow(WORD leadLap, int lapsCount);
    // The run-information view's elapsed time (microseconds); `minutes` is M as typed;
    // `nextCompleted`: print the lap under way once it is completed. The lap to print now, if any.
    std::optional<int> OnElapsed(INT64 elapsed, int minutes, bool nextCompleted);
    // All lap rows anew: the highest lead lap among them (kNoLap: none).
    void OnAllRows(WORD highestLeadLap);
    // The rows are gone.
    void OnClear();
    // The run is connected afresh.
    void Reset();

    // What a preview shows: the last completed lap (-1 before the leader's first lap).
    int PreviewLap() const { return static_cast<int>(m_lastLeadLap) - 1; }
    WORD GetLastLeadLap() const { return m_lastLeadLap; }
    INT64 GetPendingLap() const { return m_pendingLap; }

private:
    Mode m_mode = Mode::kOff;
    WORD m_lastLeadLap = 0;
    INT64 m_pendingLap = kNoPendingLap;
    // Whole periods already printed (none: the next report starts the count), for that period.
    std::optional<INT64> m_periodsDone;
    INT64 m_periodSeconds = 0;
};

// CDMAwaitedRows: a take-over of the timing, which the data manager stores as one change.
//
// A console hands the timing from the run being timed to the next in four messages sent back to
// back: the run stopped, its stop row, the next run timed, its first flag. The two run changes
// reach the data manager straight away; the rows are made into new passings by the result
// manager and come through the decoder manager's queue, after them. Stored and told one by one,
// a crash between them left neither the state before nor the one after: a run stopped without
// its stop row, a run timed without its flag.
//
// So a stop of the run being timed that comes before its stop row opens a wait, which ends once a
// flag row of the stopped run has come, a run was timed and a flag row of that run has come too,
// in whatever order (without the decoder manager the rows come in the console's order). While it
// waits, the data manager stores nothing (its save timer writes no list either) and tells nothing
// (CDMHeldChanges holds every broadcast and answer); when the rows have come, everything goes to
// the disk in one pass, the runs written ahead of the rows they name (CDMRunList::
// JournalChanges), and only then is it told. The wait also ends at the second timer pass after it
// opened (a stop that no run's start follows: the console stopped a run whose stop row's echo was
// late; a console without a lap view sends no row), when the passings gathered meanwhile reach
// the passing store's bound, and when the subscribers are let go; what came is then stored as it
// stands.
//
// A stop whose stop row came while the run was still timed (the console's stop of one run) opens
// no wait, nor does the stop of a deleted run.
//
// Ownership: a value of the data manager. Threads: the data manager's module thread only.
#pragma once

#include <set>
#include <vector>

#include "platform/Types.h"

class CDMPassing;

class CDMAwaitedRows {
public:
    // Timer passes after which a wait ends although its rows did not come.
    static constexpr int kMaxTimerPasses = 2;

    // The run being timed stopped by a console's change (a deleted run: `deleted`).
    void OnRunStopped(DWORD runId, bool deleted);
    // A run is timed now.
    void OnRunStarted(DWORD runId);
    // New passings were placed in the run (gathered, not yet stored).
    void OnRows(DWORD runId, const std::vector<CDMPassing>& passings);
    // A timer pass; true when it ended a wait whose rows did not come.
    bool OnTimerPass();
    // The wait ends now, whatever came.
    void Clear();

    bool IsWaiting() const { return m_waiting; }

    // Whether the passing is the stop of the timing: a flag of colour 0 and kind 3.
    static bool IsStopRow(const CDMPassing& passing);

private:
    bool m_waiting = false;
    // The runs whose flag row is awaited.
    std::set<DWORD> m_awaited;
    // A run was timed during the wait.
    bool m_started = false;
    int m_passes = 0;
    // The run being timed whose stop row came while it was.
    DWORD m_stoppedByRow = 0xFFFFFFFF;
};

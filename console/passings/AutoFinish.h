// CAutoFinish: what the automatic finish decides, without a window. A run carries a finish time
// (the run ends when its elapsed time reaches it; a race ends when the leader completes the lap
// under way at that moment), a finish lap count (the run ends when the leader completes that
// lap), both (when the time has run out, the lap under way and then that many laps more), or
// neither. Fed with the run's lap rows and the remaining time the server computes, it tells its
// owner (CAutoFinishActions) when to show the countdown and what it shows, when to arm and fire
// the lap finish, and where to put the finish flag row.
//
// It never adds a second finish flag: a finish flag row seen on the run (the operator's own, or
// the one it sent coming back) stops every automatic finishing until the run is let go. A
// practice or qualifying run that finishes on time gets its flag once, the moment the remaining
// time reaches 0, whether the countdown was on the screen or not; its time of day is the moment
// the elapsed time reached the finish time, interpolated from the last passing before it.
//
// Passings that arrive late (restored from a decoder's memory after the server was down) are
// inserted before the newest and change the laps of the rows after them: once such a row came,
// the leader's lap of the newest row arms the lap finish as well, so that the finish flag lies
// where it would have lain live.
//
// Threads: any one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/Types.h"

// The facts of one lap row that the automatic finish reads.
struct SAutoFinishRow {
    DWORD flags = 0;
    int leadLap = 0;
    QRVTIME timeOfDay = QRVTIME_NONE;
    QRVTIME elapsed = QRVTIME_NONE;
};

// The run's lap rows, oldest first; looked at from the newest end.
class CAutoFinishRows {
public:
    virtual ~CAutoFinishRows() = default;
    virtual size_t Count() const = 0;
    virtual SAutoFinishRow At(size_t index) const = 0;
};

// What the owner does when told.
class CAutoFinishActions {
public:
    virtual ~CAutoFinishActions() = default;
    virtual bool IsShown() const = 0;
    // Shows the countdown when it is hidden (with `captionKey`'s text as the caption), labels it
    // with `labelKey`'s text, and shows or hides the plus and minus buttons.
    virtual void ShowCountdown(const std::string& captionKey, const std::string& labelKey,
                               bool lapButtons) = 0;
    virtual void SetDisplay(const std::string& text) = 0;
    virtual void Hide() = 0;
    // Sends a finish flag row at that time of day; false when the run has no lap rows to add to.
    virtual bool InsertFinishFlag(QRVTIME timeOfDay) = 0;
    // The finish has been given: the countdown says so and hides itself a while later.
    virtual void ShowFinished() = 0;
    // The run's own setting becomes a finish on `laps` laps without a finish time.
    virtual void ChangeRunToLaps(int laps) = 0;
    // Arms the pause before the lap finish; when it ends the owner calls OnLapTimer.
    virtual void StartLapTimer() = 0;
};

class CAutoFinish {
public:
    static constexpr QRVTIME kCountdownTime = 30000000;  // 30 s
    static constexpr int kLapFinishDelayMs = 500;
    static constexpr int kHideDelayMs = 5000;
    static constexpr QRVTIME kBeforePassing = 1000;  // the lap finish flag lies 1 ms before it
    static constexpr int kCancelled = -1;

    CAutoFinish(CAutoFinishActions& actions, std::function<QRVTIME()> now);

    // Whether a run of these flags finishes automatically at all (not staggered, not single-car).
    static bool Finishes(WORD runFlags);
    // A flag row of kind finish that is not deleted.
    static bool IsFinishFlag(DWORD flags);

    // A run is taken up with its rows (none: the run has no lap rows).
    void Connect(const CAutoFinishRows* rows, BYTE runType, WORD raceLaps, QRVTIME raceTime);
    // The run's setting changed; what was given stays given.
    void UpdateRun(BYTE runType, WORD raceLaps, QRVTIME raceTime);
    void Disconnect();

    // Every row was loaded anew.
    void OnRowsLoaded();
    void OnRowAdded(const SAutoFinishRow& row);
    // Rows changed (their laps among them). Once a row earlier than the newest was added, the
    // leader's lap of the newest row arms the lap finish as a new row would have.
    void OnRowsModified();
    // The rows were cleared or ended: the countdown hides, nothing else changes.
    void OnRowsCleared();
    // The remaining time the server computes (QRVTIME_NONE: not set).
    void OnTimeToGo(QRVTIME remaining);
    void OnLapTimer();

    void OnPlus();
    void OnMinus();
    void OnCancel();

    bool IsConnected() const { return m_connected; }
    bool IsFinished() const { return m_finished; }
    int GetFinishLaps() const { return m_finishLaps; }
    QRVTIME GetFinishTime() const { return m_finishTime; }

    // The leader's lap at an elapsed time: the lead lap of the newest row before it, else of the
    // oldest row; -1 without rows.
    int GetLeadLapAtTime(QRVTIME elapsed) const;
    // The time of day at which the elapsed time reached the finish time, from the newest row
    // before it; QRVTIME_NONE without one.
    QRVTIME GetFinishTimeOfDay() const;

private:
    size_t Count() const { return m_rows != nullptr ? m_rows->Count() : 0; }
    void ShowLapsLeft();
    void NoteTime(const SAutoFinishRow& row);
    // The highest lead lap of the rows: the leader's, whatever order the rows are in.
    int GetLeaderLap() const;
    void InsertFinishFlag(QRVTIME timeOfDay);
    // Where the time finish goes when no passing lies before it: the green flag plus the finish
    // time, else now.
    QRVTIME FallbackFinishTime() const;

    CAutoFinishActions& m_actions;
    std::function<QRVTIME()> m_now;
    const CAutoFinishRows* m_rows = nullptr;
    bool m_connected = false;
    BYTE m_runType = 0;
    QRVTIME m_finishTime = 0;
    int m_finishLaps = 0;
    bool m_finished = false;
    bool m_flagSeen = false;
    // A row earlier than the newest was added since the run was taken up.
    bool m_lateRows = false;
    // The latest time of day of the rows seen (QRVTIME_NONE: none).
    QRVTIME m_newestTime = QRVTIME_NONE;
};

// CRunInfoView ("lgView_RunInfo", parameter "UniqueID" = a run id): one row that describes the
// state of a run: track and length, event and its top-level event, the run's name, type letter
// and id, the time of day, elapsed time and time to go, the leader's laps, name and average
// speed, laps to go, the margin of victory, the best lap with its speed and driver, the current
// flag, the number of competitors and whether the start is staggered.
//
// Besides the run's results it follows the run's track, the lists of events and runs (only
// changes of the run's own event or of the run itself count) and the result manager's timer,
// whose ticks advance the clock cells while the run is the one being timed. A results change
// that touches neither the leader nor the holder of the best lap sends nothing.
//
// The row is created with the first computation (at once when the table is not loading, else
// with its first notification) and sent as an all-rows message after a kind-0 notification, an
// added row otherwise; afterwards every refresh is a modified row. It is never removed.
//
// The clock (time of day, and the elapsed time of a running race) is a seam: GetQRVTimeOfDay
// unless SetClock gives another. Times shown carry no fractions of a second.
//
// Ownership and threads: see CBaseResultView. The track observer stays with the track the run
// had when the view was initialised.
#pragma once

#include <functional>

#include "datamodel/Subjects.h"
#include "server/views/BaseResultView.h"

class CRunInfoView;

class CRunInfoView : public CBaseResultView {
public:
    using Clock = std::function<QRVTIME()>;
    // Run type letters by type byte.
    static constexpr const char* kRunTypeLetters[] = {"P", "Q", "R", "N"};

    CRunInfoView(CBaseModule* module, CData* data);
    ~CRunInfoView() override;

    void SetClock(Clock clock);
    QRVTIME Now() const { return m_clock(); }

    void OnNotify(ENotifyKind kind, CResultsSubject* subject) override;
    // Recomputes the row when the change concerns it, and sends it.
    void UpdateResultVector(ENotifyKind kind);

protected:
    int OnInitialize() override;

private:
    struct STrackWatch : CTrackObserver {
        CRunInfoView* view = nullptr;
        void OnNotify(CTrackSubject* subject) override;
    };
    struct SEventsWatch : CEventsObserver {
        CRunInfoView* view = nullptr;
        void OnNotify(ENotifyKind kind, CBaseEvent* event) override;
    };
    struct SRunsWatch : CRunsObserver {
        CRunInfoView* view = nullptr;
        void OnNotify(ENotifyKind kind, CBaseRun* run) override;
    };
    struct STimerWatch : CTimerObserver {
        CRunInfoView* view = nullptr;
        void OnNotify(CTimerSubject* subject) override;
    };

    // Refills the row, when there is one, and sends it as a modified row.
    void Refresh();
    void BroadcastMessage(ENotifyKind kind);

    STrackWatch m_track;
    SEventsWatch m_events;
    SRunsWatch m_runs;
    STimerWatch m_timer;
    Clock m_clock;
};

class CRunInfoViewRow : public CBaseViewRow {
public:
    CRunInfoViewRow(CResultTable* run, const CRunInfoView* view);
    void UpdateRow(CData* data) override;

    // The race clock of the run at `now`; none before the clock started.
    QRVTIME GetElapsedTime(QRVTIME now) const;

private:
    CResultTable* m_run;
    const CRunInfoView* m_view;
};

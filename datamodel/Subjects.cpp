/*
 * Turns each family's notify call into a walk over its observers, one macro line per family. The
 * lambda built from the macro's last argument captures its values by reference, which holds
 * because the walk ends before the notify method returns. The results family also edits its
 * observer list here, because TObserver leaves that step to a subject with its own attach and
 * detach methods.
 */
#include "datamodel/Subjects.h"

// Each notify operation runs the shared walk with the family's OnNotify arguments.
#define TARVEX_NOTIFY(Subject, Method, Params, Call)   \
    void Subject::Method Params {                      \
        QRV_TRY {                                      \
            auto each = [&](auto* observer) { Call; }; \
            NotifyEach(each);                          \
        }                                              \
        QRV_CATCH(#Subject "::" #Method "()")          \
    }

// TracksNotify(kind, track), for example, calls OnNotify(kind, track) on the observers, and its
// trace text is "CTracksSubject::TracksNotify()".
TARVEX_NOTIFY(CTracksSubject, TracksNotify, (ENotifyKind kind, CBaseTrack* track),
              observer->OnNotify(kind, track))
TARVEX_NOTIFY(CEventsSubject, EventsNotify, (ENotifyKind kind, CBaseEvent* event),
              observer->OnNotify(kind, event))
TARVEX_NOTIFY(CRunsSubject, RunsNotify, (ENotifyKind kind, CBaseRun* run), observer->OnNotify(kind, run))
TARVEX_NOTIFY(CMergesSubject, MergesNotify, (ENotifyKind kind, CBaseMerge* merge),
              observer->OnNotify(kind, merge))
TARVEX_NOTIFY(CChampionshipsSubject, ChampionshipsNotify, (ENotifyKind kind, CBaseChampionship* championship),
              observer->OnNotify(kind, championship))
TARVEX_NOTIFY(CTxTranslationsSubject, TxTranslationsNotify,
              (ENotifyKind kind, CBaseTxTranslation* translation), observer->OnNotify(kind, translation))
TARVEX_NOTIFY(CTrackRecordsSubject, TrackRecordsNotify, (ENotifyKind kind, CBaseTrackRecord* record),
              observer->OnNotify(kind, record))
TARVEX_NOTIFY(CCompetitorsSubject, CompetitorsNotify, (ENotifyKind kind), observer->OnNotify(kind, this))
TARVEX_NOTIFY(CAnnouncementsSubject, AnnouncementsNotify, (ENotifyKind kind), observer->OnNotify(kind, this))
TARVEX_NOTIFY(CMergeRowsSubject, MergeRowsNotify, (ENotifyKind kind), observer->OnNotify(kind, this))
TARVEX_NOTIFY(CResultsSubject, ResultsNotify, (ENotifyKind kind), observer->OnNotify(kind, this))
TARVEX_NOTIFY(CTrackSubject, TrackNotify, (), observer->OnNotify(this))
TARVEX_NOTIFY(CEventSubject, EventNotify, (), observer->OnNotify(this))
TARVEX_NOTIFY(CRunSubject, RunNotify, (), observer->OnNotify(this))
TARVEX_NOTIFY(CMergeSubject, MergeNotify, (), observer->OnNotify(this))
TARVEX_NOTIFY(CTimerSubject, TimerNotify, (), observer->OnNotify(this))

#undef TARVEX_NOTIFY

void CResultsSubject::AttachObserver(CResultsObserver* observer) {
    // The second argument must be the CResultsObserver pointer itself: it is stored untyped, and
    // NotifyEach casts it back to exactly that type.
    QRV_TRY {
        AddObserver(observer, observer);
    }
    QRV_CATCH("CResultsSubject::AttachObserver()")
}

// TObserver::Detach calls this after the observer has dropped the subject from its own list, so
// IsAttached is already false while the subject still lists the observer.
void CResultsSubject::DetachObserver(CResultsObserver* observer) {
    QRV_TRY {
        RemoveObserver(observer);
    }
    QRV_CATCH("CResultsSubject::DetachObserver()")
}

// The notification families of the data model: one subject class and one observer class each.
//
// Who holds which subject:
//   data root: CTracksSubject, CEventsSubject, CRunsSubject, CMergesSubject,
//              CChampionshipsSubject, CTxTranslationsSubject, CTimerSubject
//   each track: CTrackSubject, CTrackRecordsSubject     each event: CEventSubject, CCompetitorsSubject
//   each run: CRunSubject, CCompetitorsSubject, CAnnouncementsSubject, CResultsSubject
//   each merge: CMergeSubject, CMergeRowsSubject, CAnnouncementsSubject
//
// What OnNotify receives:
//   list families with an element: (kind, the added, changed or removed element);
//   list families without an element (competitors, announcements, merge rows, results):
//       (kind, the notifying subject): the observer learns which list changed and reads the
//       holder's lists of changed or removed elements during the call;
//   record families (track, event, run, merge, timer): (the notifying subject).
// Kind All passes a null element; observers must not read it.
//
// Linking, ordering and lifetime rules are those of SubjectCore.h. Every operation runs in the
// system's handler frame; an exception from an observer ends the walk (later observers are not
// called) and reaches the notifier with the notify operation's trace text added.
//
// Threads: no locks; one thread per data model.
#pragma once

#include "datamodel/NotifyKind.h"
#include "datamodel/SubjectCore.h"
#include "kernel/QRVException.h"

class CBaseTrack;
class CBaseEvent;
class CBaseRun;
class CBaseMerge;
class CBaseChampionship;
class CBaseTxTranslation;
class CBaseTrackRecord;

template <class Observer>
class TSubject : public CSubjectCore {
protected:
    // Calls `each(observer)` for every observer (see CSubjectCore::Walk).
    template <class Each>
    void NotifyEach(Each& each) {
        Walk([](void* observer,
                void* context) { (*static_cast<Each*>(context))(static_cast<Observer*>(observer)); },
             &each);
    }
};

// Names: a struct with the trace texts kAttach, kDetach and kRemoveSubject of the family.
template <class Subject, class Observer, class Names>
class TObserver : public CObserverCore {
public:
    // Links this observer and the subject in both lists; repeating it changes nothing.
    void Attach(Subject* subject) {
        QRV_TRY {
            if (subject == nullptr)
                return;
            Observer* self = static_cast<Observer*>(this);
            if (!LinkSubject(subject, subject, self, kSubjectLinks))
                return;
            if constexpr (kSubjectLinks) {
                if (!SubjectHolds(subject, this))
                    subject->AttachObserver(self);
                // A subject that refused must not stay on this side either: the observer would
                // keep a pointer the subject never tells it to drop.
                if (!SubjectHolds(subject, this))
                    ForgetSubject(subject);
            }
        }
        QRV_CATCH(Names::kAttach)
    }

    // Unlinks both lists; calls nothing. A pair that is not linked is left alone.
    void Detach(Subject* subject) {
        QRV_TRY {
            if (subject == nullptr)
                return;
            if (UnlinkSubject(subject, kSubjectLinks)) {
                if constexpr (kSubjectLinks)
                    subject->DetachObserver(static_cast<Observer*>(this));
            }
        }
        QRV_CATCH(Names::kDetach)
    }

    // Called by a departing subject only: forgets it, then OnSubjectRemoved (also when it was
    // not listed).
    void RemoveSubject(Subject* subject) {
        QRV_TRY {
            ForgetSubject(subject);
            OnSubjectRemoved(subject);
        }
        QRV_CATCH(Names::kRemoveSubject)
    }

    // The subject is being destroyed; it is no longer any of the derived classes, so only its
    // address may be used (to forget it).
    virtual void OnSubjectRemoved(Subject* subject) { (void)subject; }

    bool IsAttached(const Subject* subject) const { return HoldsSubject(subject); }

protected:
    void SubjectDeparting(void* typedSubject) override { RemoveSubject(static_cast<Subject*>(typedSubject)); }

private:
    // A subject that declares AttachObserver/DetachObserver edits its own list (CResultsSubject).
    static constexpr bool kSubjectLinks = requires(Subject * s, Observer* o) {
        s->AttachObserver(o);
        s->DetachObserver(o);
    };
};

#define TARVEX_OBSERVER_NAMES(Family)                                                         \
    struct S##Family##ObserverNames {                                                         \
        static constexpr const char* kAttach = "C" #Family "Observer::Attach()";              \
        static constexpr const char* kDetach = "C" #Family "Observer::Detach()";              \
        static constexpr const char* kRemoveSubject = "C" #Family "Subject::RemoveSubject()"; \
    }

TARVEX_OBSERVER_NAMES(Tracks);
TARVEX_OBSERVER_NAMES(Events);
TARVEX_OBSERVER_NAMES(Runs);
TARVEX_OBSERVER_NAMES(Merges);
TARVEX_OBSERVER_NAMES(Championships);
TARVEX_OBSERVER_NAMES(TxTranslations);
TARVEX_OBSERVER_NAMES(Timer);
TARVEX_OBSERVER_NAMES(TrackRecords);
TARVEX_OBSERVER_NAMES(Track);
TARVEX_OBSERVER_NAMES(Event);
TARVEX_OBSERVER_NAMES(Competitors);
TARVEX_OBSERVER_NAMES(Run);
TARVEX_OBSERVER_NAMES(Announcements);
TARVEX_OBSERVER_NAMES(Results);
TARVEX_OBSERVER_NAMES(Merge);
TARVEX_OBSERVER_NAMES(MergeRows);

#undef TARVEX_OBSERVER_NAMES

// ---- lists of the data root, notified with the element ----

class CTracksObserver;
class CTracksSubject : public TSubject<CTracksObserver> {
public:
    void TracksNotify(ENotifyKind kind, CBaseTrack* track);
};
class CTracksObserver : public TObserver<CTracksSubject, CTracksObserver, STracksObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CBaseTrack* track) = 0;
};

class CEventsObserver;
class CEventsSubject : public TSubject<CEventsObserver> {
public:
    void EventsNotify(ENotifyKind kind, CBaseEvent* event);
};
class CEventsObserver : public TObserver<CEventsSubject, CEventsObserver, SEventsObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CBaseEvent* event) = 0;
};

class CRunsObserver;
class CRunsSubject : public TSubject<CRunsObserver> {
public:
    void RunsNotify(ENotifyKind kind, CBaseRun* run);
};
class CRunsObserver : public TObserver<CRunsSubject, CRunsObserver, SRunsObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CBaseRun* run) = 0;
};

class CMergesObserver;
class CMergesSubject : public TSubject<CMergesObserver> {
public:
    void MergesNotify(ENotifyKind kind, CBaseMerge* merge);
};
class CMergesObserver : public TObserver<CMergesSubject, CMergesObserver, SMergesObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CBaseMerge* merge) = 0;
};

class CChampionshipsObserver;
class CChampionshipsSubject : public TSubject<CChampionshipsObserver> {
public:
    // Kind 0 passes a null championship.
    void ChampionshipsNotify(ENotifyKind kind, CBaseChampionship* championship);
};
class CChampionshipsObserver
    : public TObserver<CChampionshipsSubject, CChampionshipsObserver, SChampionshipsObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CBaseChampionship* championship) = 0;
};

class CTxTranslationsObserver;
class CTxTranslationsSubject : public TSubject<CTxTranslationsObserver> {
public:
    void TxTranslationsNotify(ENotifyKind kind, CBaseTxTranslation* translation);
};
class CTxTranslationsObserver
    : public TObserver<CTxTranslationsSubject, CTxTranslationsObserver, STxTranslationsObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CBaseTxTranslation* translation) = 0;
};

// ---- the track records of one track, notified with the element ----

class CTrackRecordsObserver;
class CTrackRecordsSubject : public TSubject<CTrackRecordsObserver> {
public:
    void TrackRecordsNotify(ENotifyKind kind, CBaseTrackRecord* record);
};
class CTrackRecordsObserver
    : public TObserver<CTrackRecordsSubject, CTrackRecordsObserver, STrackRecordsObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CBaseTrackRecord* record) = 0;
};

// ---- lists of one record, notified with the subject ----

class CCompetitorsObserver;
class CCompetitorsSubject : public TSubject<CCompetitorsObserver> {
public:
    void CompetitorsNotify(ENotifyKind kind);
};
class CCompetitorsObserver
    : public TObserver<CCompetitorsSubject, CCompetitorsObserver, SCompetitorsObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) = 0;
};

class CAnnouncementsObserver;
class CAnnouncementsSubject : public TSubject<CAnnouncementsObserver> {
public:
    void AnnouncementsNotify(ENotifyKind kind);
};
class CAnnouncementsObserver
    : public TObserver<CAnnouncementsSubject, CAnnouncementsObserver, SAnnouncementsObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CAnnouncementsSubject* subject) = 0;
};

class CMergeRowsObserver;
class CMergeRowsSubject : public TSubject<CMergeRowsObserver> {
public:
    void MergeRowsNotify(ENotifyKind kind);
};
class CMergeRowsObserver : public TObserver<CMergeRowsSubject, CMergeRowsObserver, SMergeRowsObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CMergeRowsSubject* subject) = 0;
};

// The results of a run. A class derived from it learns when observers come and go by
// overriding AttachObserver/DetachObserver (and calling these versions, which edit the list).
class CResultsObserver;
class CResultsSubject : public TSubject<CResultsObserver> {
public:
    void ResultsNotify(ENotifyKind kind);
    // Appends the observer unless listed.
    virtual void AttachObserver(CResultsObserver* observer);
    // Removes the observer's first occurrence; the others keep their order.
    virtual void DetachObserver(CResultsObserver* observer);
};
class CResultsObserver : public TObserver<CResultsSubject, CResultsObserver, SResultsObserverNames> {
public:
    virtual void OnNotify(ENotifyKind kind, CResultsSubject* subject) = 0;
};

// ---- single records and the timer, notified with the subject alone ----

class CTrackObserver;
class CTrackSubject : public TSubject<CTrackObserver> {
public:
    void TrackNotify();
};
class CTrackObserver : public TObserver<CTrackSubject, CTrackObserver, STrackObserverNames> {
public:
    virtual void OnNotify(CTrackSubject* subject) = 0;
};

class CEventObserver;
class CEventSubject : public TSubject<CEventObserver> {
public:
    void EventNotify();
};
class CEventObserver : public TObserver<CEventSubject, CEventObserver, SEventObserverNames> {
public:
    virtual void OnNotify(CEventSubject* subject) = 0;
};

class CRunObserver;
class CRunSubject : public TSubject<CRunObserver> {
public:
    void RunNotify();
};
class CRunObserver : public TObserver<CRunSubject, CRunObserver, SRunObserverNames> {
public:
    virtual void OnNotify(CRunSubject* subject) = 0;
};

class CMergeObserver;
class CMergeSubject : public TSubject<CMergeObserver> {
public:
    void MergeNotify();
};
class CMergeObserver : public TObserver<CMergeSubject, CMergeObserver, SMergeObserverNames> {
public:
    virtual void OnNotify(CMergeSubject* subject) = 0;
};

// The server's periodic timer, held by the data root.
class CTimerObserver;
class CTimerSubject : public TSubject<CTimerObserver> {
public:
    void TimerNotify();
};
class CTimerObserver : public TObserver<CTimerSubject, CTimerObserver, STimerObserverNames> {
public:
    virtual void OnNotify(CTimerSubject* subject) = 0;
};

// The link between a subject (a list or record that changes) and its observers (windows, views
// and tools that watch it), written once for all notification families of the data model.
//
// A subject keeps its observers in attach order, each once; an observer keeps its subjects the
// same way. The two lists are kept in step: an observer is listed by a subject exactly when the
// subject is listed by that observer. Either side may be destroyed first: a departing subject
// tells each observer (RemoveSubject, then OnSubjectRemoved), a departing observer silently
// leaves every subject's list.
//
// Notifications are synchronous: the notify operation calls every observer, in attach order,
// before it returns. The walk runs over a snapshot of the list, so an observer may attach,
// detach, destroy other observers, notify again or even destroy the subject from inside
// OnNotify: observers that left the list meanwhile are skipped, observers that joined are not
// called this time, and the walk ends at once when the subject is gone.
//
// Ownership: neither side owns the other. Copying a subject or an observer copies no links
// (a copy starts unlinked), so the invariant survives record copies.
//
// Threads: no locks. A subject, its observers and whoever notifies live on one thread.
//
// Families are made typed by the templates in Subjects.h; these two classes hold the shared
// logic over untyped pointers, so the sixteen families share one compiled implementation.
#pragma once

#include <vector>

class CObserverCore;

class CSubjectCore {
public:
    virtual ~CSubjectCore();
    CSubjectCore(const CSubjectCore&) : CSubjectCore() {}
    CSubjectCore& operator=(const CSubjectCore&) { return *this; }

    int GetObserverCount() const { return static_cast<int>(m_observers.size()); }

protected:
    CSubjectCore() = default;

    // `typed` is the observer as its family's class, kept so that the walk needs no cast
    // through the hierarchy.
    bool HoldsObserver(const CObserverCore* observer) const;
    void AddObserver(CObserverCore* observer, void* typed);
    void RemoveObserver(const CObserverCore* observer);

    // Calls `call(typedObserver, context)` for every observer of a snapshot of the list that is
    // still attached when its turn comes; stops when the subject is destroyed meanwhile. An
    // exception from `call` ends the walk and travels on.
    using Call = void (*)(void* typedObserver, void* context);
    void Walk(Call call, void* context);

private:
    friend class CObserverCore;
    struct Link {
        CObserverCore* core;
        void* typed;
    };
    struct WalkGuard;

    std::vector<Link> m_observers;
    unsigned m_changes = 0;        // counts edits of m_observers, so a walk rechecks only when needed
    WalkGuard* m_walks = nullptr;  // innermost walk in progress (walks nest on one thread)
    bool m_departing = false;      // set by the destructor: nobody may attach any more
};

class CObserverCore {
public:
    virtual ~CObserverCore();
    CObserverCore(const CObserverCore&) : CObserverCore() {}
    CObserverCore& operator=(const CObserverCore&) { return *this; }

    int GetSubjectCount() const { return static_cast<int>(m_subjects.size()); }

protected:
    CObserverCore() = default;

    // Links both lists, each step only when its own list lacks the other side; a repeated
    // call changes nothing. `typedSubject`/`typedSelf` are the two sides as family classes.
    // `viaSubject` true leaves the subject-side step to the caller (a subject that wants to
    // hear of attachments). Returns false when the subject is being destroyed (nothing linked).
    bool LinkSubject(CSubjectCore* subject, void* typedSubject, void* typedSelf, bool viaSubject);
    // Unlinks both lists (the subject side only when `viaSubject` is false); calls nothing.
    // Returns whether this observer listed the subject.
    bool UnlinkSubject(const void* typedSubject, bool viaSubject);
    // True when this observer lists the subject.
    bool HoldsSubject(const void* typedSubject) const;
    // Drops the subject from this observer's list only.
    void ForgetSubject(const void* typedSubject);

    // Called by a departing subject, which has already dropped this observer from its list:
    // the family's RemoveSubject.
    virtual void SubjectDeparting(void* typedSubject) = 0;

    // Subject-side list edits, for subjects that take part in attaching (see Subjects.h).
    static bool SubjectHolds(const CSubjectCore* subject, const CObserverCore* observer);
    static void AddToSubject(CSubjectCore* subject, CObserverCore* observer, void* typedObserver);
    static void RemoveFromSubject(CSubjectCore* subject, const CObserverCore* observer);

private:
    friend class CSubjectCore;
    struct Link {
        CSubjectCore* core;
        void* typed;
    };
    const Link* FindSubject(const void* typedSubject) const;
    // From a departing subject: finds it in the list and hands it on to SubjectDeparting.
    void SubjectGone(const CSubjectCore* subject);

    std::vector<Link> m_subjects;
};

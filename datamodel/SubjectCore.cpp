/*
 * Links subjects and observers through two lists that mirror each other: a subject lists its
 * observers and an observer its subjects. Each entry pairs the other side's core with an untyped
 * pointer, which is handed to the callbacks. Either side may be destroyed first, even during a
 * notification, and its destructor deals with the other side.
 */
#include "datamodel/SubjectCore.h"

#include <algorithm>

#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// Lives on the stack of a running Walk and chains to the walk around it. When a callback of an
// inner walk destroys the subject, every guard in the chain is marked, and neither walk touches
// the subject again.
struct CSubjectCore::WalkGuard {
    CSubjectCore* subject;
    WalkGuard* outer;
    bool subjectGone = false;

    WalkGuard(CSubjectCore* s) : subject(s), outer(s->m_walks) { s->m_walks = this; }
    ~WalkGuard() {
        if (!subjectGone)
            subject->m_walks = outer;
    }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;
};

// m_departing makes AddObserver and LinkSubject refuse newcomers, so the list can only shrink and
// the loop ends.
CSubjectCore::~CSubjectCore() {
    m_departing = true;
    for (WalkGuard* walk = m_walks; walk != nullptr; walk = walk->outer)
        walk->subjectGone = true;
    // Always take the first observer left: observers may detach or destroy one another from
    // OnSubjectRemoved, and each is dropped from the list before it hears of the departure.
    while (!m_observers.empty()) {
        Link link = m_observers.front();
        m_observers.erase(m_observers.begin());
        ++m_changes;
        // A destructor cannot pass an error on; the remaining observers must still be told.
        QRVRunOutermost(
            "CSubjectCore::~CSubjectCore()", [&] { link.core->SubjectGone(this); },
            ReportTo("Observer not told of its subject's end"));
    }
}

bool CSubjectCore::HoldsObserver(const CObserverCore* observer) const {
    return std::any_of(m_observers.begin(), m_observers.end(),
                       [observer](const Link& l) { return l.core == observer; });
}

void CSubjectCore::AddObserver(CObserverCore* observer, void* typed) {
    if (m_departing || HoldsObserver(observer))
        return;
    m_observers.push_back(Link{observer, typed});
    ++m_changes;
}

// An unknown observer leaves m_changes alone, so a running Walk need not search the list again.
void CSubjectCore::RemoveObserver(const CObserverCore* observer) {
    auto it = std::find_if(m_observers.begin(), m_observers.end(),
                           [observer](const Link& l) { return l.core == observer; });
    if (it == m_observers.end())
        return;
    m_observers.erase(it);
    ++m_changes;
}

// Works on a copy, since callbacks may change the list. With A, B and C attached, if A's callback
// removes B and adds D, then B is skipped, C is called and D waits for the next walk.
void CSubjectCore::Walk(Call call, void* context) {
    if (m_observers.empty())
        return;
    const std::vector<Link> snapshot(m_observers);
    const unsigned changes = m_changes;
    WalkGuard guard(this);
    for (const Link& link : snapshot) {
        // Must come before the test of m_changes, a member that no longer exists once the subject
        // is destroyed.
        if (guard.subjectGone)
            return;
        if (m_changes != changes) {
            bool attached = std::any_of(m_observers.begin(), m_observers.end(), [&link](const Link& l) {
                return l.core == link.core && l.typed == link.typed;
            });
            if (!attached)
                continue;
        }
        call(link.typed, context);
    }
}

// RemoveObserver does not call back into the observer, so m_subjects stays unchanged during the
// loop.
CObserverCore::~CObserverCore() {
    for (const Link& link : m_subjects)
        link.core->RemoveObserver(this);
    m_subjects.clear();
}

const CObserverCore::Link* CObserverCore::FindSubject(const void* typedSubject) const {
    auto it = std::find_if(m_subjects.begin(), m_subjects.end(),
                           [typedSubject](const Link& l) { return l.typed == typedSubject; });
    return it == m_subjects.end() ? nullptr : &*it;
}

bool CObserverCore::HoldsSubject(const void* typedSubject) const {
    return FindSubject(typedSubject) != nullptr;
}

// With viaSubject set only this side's list is changed, and the subject's list is left to the
// caller. Linking twice adds no second entry and still returns true.
bool CObserverCore::LinkSubject(CSubjectCore* subject, void* typedSubject, void* typedSelf, bool viaSubject) {
    if (subject->m_departing)
        return false;
    if (FindSubject(typedSubject) == nullptr)
        m_subjects.push_back(Link{subject, typedSubject});
    if (!viaSubject)
        subject->AddObserver(this, typedSelf);
    return true;
}

bool CObserverCore::UnlinkSubject(const void* typedSubject, bool viaSubject) {
    const Link* link = FindSubject(typedSubject);
    if (link == nullptr)
        return false;
    // Copied out because the erase below invalidates link, which points into m_subjects.
    CSubjectCore* core = link->core;
    m_subjects.erase(m_subjects.begin() + (link - m_subjects.data()));
    if (!viaSubject)
        core->RemoveObserver(this);
    return true;
}

void CObserverCore::ForgetSubject(const void* typedSubject) {
    const Link* link = FindSubject(typedSubject);
    if (link != nullptr)
        m_subjects.erase(m_subjects.begin() + (link - m_subjects.data()));
}

// The entry is still listed when SubjectDeparting runs; it is not erased here.
void CObserverCore::SubjectGone(const CSubjectCore* subject) {
    auto it = std::find_if(m_subjects.begin(), m_subjects.end(),
                           [subject](const Link& l) { return l.core == subject; });
    // The lists are kept in step, so a subject that lists this observer is always found here.
    if (it != m_subjects.end())
        SubjectDeparting(it->typed);
}

bool CObserverCore::SubjectHolds(const CSubjectCore* subject, const CObserverCore* observer) {
    return subject->HoldsObserver(observer);
}

// Changes the subject's list only, so the caller must keep the observer's own list in step.
void CObserverCore::AddToSubject(CSubjectCore* subject, CObserverCore* observer, void* typedObserver) {
    subject->AddObserver(observer, typedObserver);
}

void CObserverCore::RemoveFromSubject(CSubjectCore* subject, const CObserverCore* observer) {
    subject->RemoveObserver(observer);
}

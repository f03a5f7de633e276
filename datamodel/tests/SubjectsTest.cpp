/*
 * Exercises the links between subjects and observers: attaching, detaching, notifying, and the
 * destruction of either side, also in the middle of a notification. Most tests attach Watcher
 * objects to a CEventsSubject and compare a shared log, so both the set of calls and their order
 * are checked. Callbacks placed in a Watcher change the observer list while the subject is still
 * walking it. Two further tests cover what other subject families pass to their observers and the
 * attach and detach hooks of the results subject.
 */
#include "datamodel/Subjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datamodel/tests/RecordTestUtil.h"

namespace subjects_test {

using Log = std::vector<std::string>;

// An events observer that logs every call under its name and can run an action inside OnNotify.
class Watcher : public CEventsObserver {
public:
    // The log is held by reference and must outlive the watcher. The tests declare it first,
    // because a subject destroyed at the end of a test still writes removal entries to it.
    Watcher(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    // An entry is the name, the kind's number and a plus sign when an event was passed, so "a:1+"
    // is an Add with an event. It is written before the action runs, which keeps it in the log
    // even if the action throws or destroys the watcher, and puts it ahead of entries from nested
    // notifications.
    void OnNotify(ENotifyKind kind, CBaseEvent* event) override {
        m_log.push_back(m_name + ":" + std::to_string(static_cast<int>(kind)) +
                        (event == nullptr ? "" : "+"));
        // No member is used after this call, so the action may destroy the watcher it belongs to.
        if (onNotify)
            onNotify();
    }
    // The subject is on its way out when this arrives, so its address is only stored for
    // comparison.
    void OnSubjectRemoved(CEventsSubject* subject) override {
        removedFrom.push_back(subject);
        m_log.push_back(m_name + ":removed");
        if (onRemoved)
            onRemoved();
    }
    std::function<void()> onNotify;
    std::function<void()> onRemoved;
    std::vector<CEventsSubject*> removedFrom;

private:
    std::string m_name;
    Log& m_log;
};

// A made-up address that must not be dereferenced. Watcher only tests it against null.
CBaseEvent* const kSomeEvent = reinterpret_cast<CBaseEvent*>(0x1000);

TEST(SubjectsTest, AttachOnceNotifyInAttachOrderAndReattachMovesToEnd) {
    Log log;
    CEventsSubject subject;
    Watcher a("a", log), b("b", log), c("c", log);
    subject.EventsNotify(ENotifyKind::Add, kSomeEvent);  // no observers: nothing happens
    a.Attach(&subject);
    a.Attach(&subject);
    b.Attach(&subject);
    c.Attach(&subject);
    // Attaching a twice made one link, seen from both sides: the subject counts three observers
    // and a counts one subject.
    EXPECT_EQ(subject.GetObserverCount(), 3);
    EXPECT_EQ(a.GetSubjectCount(), 1);
    subject.EventsNotify(ENotifyKind::Add, kSomeEvent);
    EXPECT_EQ(log, (Log{"a:1+", "b:1+", "c:1+"}));

    log.clear();
    a.Detach(&subject);
    a.Detach(&subject);  // not linked any more: nothing
    a.Attach(&subject);
    subject.EventsNotify(ENotifyKind::Remove, kSomeEvent);
    // Leaving and coming back costs a its first place, so the order a, b, c becomes b, c, a.
    EXPECT_EQ(log, (Log{"b:3+", "c:3+", "a:3+"}));
    EXPECT_TRUE(log.size() == 3);
}

TEST(SubjectsTest, SubjectDestroyedFirstTellsEachObserverOnceInOrder) {
    Log log;
    Watcher a("a", log), b("b", log), c("c", log);
    CEventsSubject other;
    // This second link must survive the loss of the first subject: a may report only the destroyed
    // one and stays attached here.
    a.Attach(&other);
    auto subject = std::make_unique<CEventsSubject>();
    CEventsSubject* gone = subject.get();
    a.Attach(gone);
    b.Attach(gone);
    c.Attach(gone);
    subject.reset();
    EXPECT_EQ(log, (Log{"a:removed", "b:removed", "c:removed"}));
    EXPECT_EQ(a.removedFrom, (std::vector<CEventsSubject*>{gone}));
    EXPECT_FALSE(a.IsAttached(gone));
    EXPECT_TRUE(a.IsAttached(&other));
    EXPECT_EQ(b.GetSubjectCount(), 0);
}

TEST(SubjectsTest, ObserverDestroyedFirstLeavesEverySubjectAndCallsNothing) {
    Log log;
    CEventsSubject s1, s2;
    Watcher keep("keep", log);
    keep.Attach(&s1);
    {
        // This watcher goes out of scope while linked to both subjects, so its destructor has to
        // take it off both lists without logging anything.
        Watcher gone("gone", log);
        gone.Attach(&s1);
        gone.Attach(&s2);
    }
    EXPECT_EQ(s1.GetObserverCount(), 1);
    EXPECT_EQ(s2.GetObserverCount(), 0);
    s1.EventsNotify(ENotifyKind::Modify, kSomeEvent);
    EXPECT_EQ(log, (Log{"keep:2+"}));
}

TEST(SubjectsTest, ObserversMayChangeTheListDuringANotification) {
    Log log;
    CEventsSubject subject;
    auto a = std::make_unique<Watcher>("a", log);
    auto b = std::make_unique<Watcher>("b", log);
    auto c = std::make_unique<Watcher>("c", log);
    Watcher late("late", log);
    a->Attach(&subject);
    b->Attach(&subject);
    c->Attach(&subject);

    // a detaches and re-attaches itself, destroys b and attaches a newcomer: b is skipped, the
    // newcomer waits for the next notification, a is not called twice.
    bool first = true;
    // The list a, b, c becomes c, a, late while the walk stands at a. The walk still reaches c,
    // but neither the re-attached a nor the newcomer.
    a->onNotify = [&] {
        if (!first)
            return;
        first = false;
        a->Detach(&subject);
        a->Attach(&subject);
        b.reset();
        late.Attach(&subject);
    };
    subject.EventsNotify(ENotifyKind::Add, kSomeEvent);
    EXPECT_EQ(log, (Log{"a:1+", "c:1+"}));

    log.clear();
    subject.EventsNotify(ENotifyKind::Modify, kSomeEvent);
    // The next walk follows the new list, with a behind c and the newcomer last.
    EXPECT_EQ(log, (Log{"c:2+", "a:2+", "late:2+"}));

    // An observer that destroys itself, and one that notifies again (nested walk).
    log.clear();
    c->onNotify = [&] { c.reset(); };
    first = true;
    a->onNotify = [&] {
        if (!first)
            return;
        // Cleared before the nested call, because that call reaches a again and would otherwise
        // recurse without end.
        first = false;
        subject.EventsNotify(ENotifyKind::Remove, kSomeEvent);
    };
    subject.EventsNotify(ENotifyKind::Modify, kSomeEvent);
    // The list is c, a, late. c logs and destroys itself, then a logs and starts the nested walk,
    // which visits a and late with kind 3. Only then does the outer walk go on to late with kind
    // 2.
    EXPECT_EQ(log, (Log{"c:2+", "a:2+", "a:3+", "late:3+", "late:2+"}));
    EXPECT_EQ(c, nullptr);
}

TEST(SubjectsTest, ObserverDestroysTheSubjectDuringNotifyOrRemoval) {
    Log log;
    auto subject = std::make_unique<CEventsSubject>();
    Watcher a("a", log), b("b", log), c("c", log);
    a.Attach(subject.get());
    b.Attach(subject.get());
    c.Attach(subject.get());
    // The subject is destroyed while its own EventsNotify is still on the call stack, so the walk
    // must not touch the subject once this returns.
    a.onNotify = [&] { subject.reset(); };
    // b is no longer listed when the walk would reach it: it hears of the departure instead.
    auto* raw = subject.get();
    raw->EventsNotify(ENotifyKind::Add, kSomeEvent);
    EXPECT_EQ(log, (Log{"a:1+", "a:removed", "b:removed", "c:removed"}));

    // An observer that destroys the next observer (and itself) while being told of a departure.
    log.clear();
    auto s2 = std::make_unique<CEventsSubject>();
    auto x = std::make_unique<Watcher>("x", log);
    auto y = std::make_unique<Watcher>("y", log);
    Watcher z("z", log);
    x->Attach(s2.get());
    y->Attach(s2.get());
    z.Attach(s2.get());
    x->onRemoved = [&] {
        // The order matters: resetting x destroys the watcher and with it this lambda, so no
        // capture may be used afterwards.
        y.reset();
        x.reset();
    };
    s2.reset();
    // y was next in line but is gone before its turn, so it logs nothing, and z is still told.
    EXPECT_EQ(log, (Log{"x:removed", "z:removed"}));
}

TEST(SubjectsTest, ExceptionFromAnObserverEndsTheWalkWithTheNotifyTrace) {
    Log log;
    CEventsSubject subject;
    Watcher a("a", log), b("b", log), c("c", log);
    a.Attach(&subject);
    b.Attach(&subject);
    c.Attach(&subject);
    b.onNotify = [] { ThrowQRVException("Watcher::OnNotify()"); };
    // The watcher throws under its own trace, yet the trace expected here is that of EventsNotify.
    // b has logged before throwing, and c is not reached.
    ExpectQRVThrow([&] { subject.EventsNotify(ENotifyKind::Add, kSomeEvent); },
                   "CEventsSubject::EventsNotify()");
    EXPECT_EQ(log, (Log{"a:1+", "b:1+"}));
    // The walk's bookkeeping is unwound: the next notification reaches everyone again.
    b.onNotify = nullptr;
    log.clear();
    subject.EventsNotify(ENotifyKind::Add, kSomeEvent);
    EXPECT_EQ(log.size(), 3u);
}

// Families that notify without an element pass the subject; kind 0 passes null.
TEST(SubjectsTest, FamiliesPassWhatTheyPromise) {
    struct Competitors : CCompetitorsObserver {
        void OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) override {
            seen.emplace_back(kind, subject);
        }
        std::vector<std::pair<ENotifyKind, CCompetitorsSubject*>> seen;
    } competitors;
    struct Championships : CChampionshipsObserver {
        void OnNotify(ENotifyKind kind, CBaseChampionship* championship) override {
            seenKind = kind;
            seen = championship;
        }
        // Left unset until a call arrives, since a plain value could not tell kind 0 from no call
        // at all.
        std::optional<ENotifyKind> seenKind;
        // Starts as a non-null dummy, so finding null afterwards proves that null was really
        // passed.
        CBaseChampionship* seen = reinterpret_cast<CBaseChampionship*>(1);
    } championships;
    struct Run : CRunObserver {
        void OnNotify(CRunSubject* subject) override { seen = subject; }
        CRunSubject* seen = nullptr;
    } run;

    CCompetitorsSubject cs;
    CChampionshipsSubject chs;
    CRunSubject rs;
    competitors.Attach(&cs);
    championships.Attach(&chs);
    run.Attach(&rs);
    cs.CompetitorsNotify(ENotifyKind::Remove);
    chs.ChampionshipsNotify(ENotifyKind::All, nullptr);
    rs.RunNotify();
    ASSERT_EQ(competitors.seen.size(), 1u);
    EXPECT_EQ(competitors.seen[0], std::make_pair(ENotifyKind::Remove, &cs));
    EXPECT_EQ(championships.seenKind, ENotifyKind::All);
    EXPECT_EQ(championships.seen, nullptr);
    EXPECT_EQ(run.seen, &rs);
}

TEST(SubjectsTest, ResultsSubjectHearsAttachAndDetach) {
    struct Results : CResultsSubject {
        // The override logs and then forwards to the base, which makes the actual link.
        void AttachObserver(CResultsObserver* observer) override {
            log.push_back("attach");
            CResultsSubject::AttachObserver(observer);
        }
        void DetachObserver(CResultsObserver* observer) override {
            log.push_back("detach");
            CResultsSubject::DetachObserver(observer);
        }
        Log log;
    } subject;
    struct Observer : CResultsObserver {
        void OnNotify(ENotifyKind kind, CResultsSubject*) override { kinds.push_back(kind); }
        std::vector<ENotifyKind> kinds;
    } observer;
    observer.Attach(&subject);
    observer.Attach(&subject);
    subject.ResultsNotify(ENotifyKind::Remove);
    observer.Detach(&subject);
    subject.ResultsNotify(ENotifyKind::Add);
    // The second Attach stops before the hook, so a repeated attach is logged once.
    EXPECT_EQ(subject.log, (Log{"attach", "detach"}));
    EXPECT_EQ(observer.kinds, std::vector<ENotifyKind>{ENotifyKind::Remove});
    EXPECT_EQ(subject.GetObserverCount(), 0);
}

TEST(SubjectsTest, CopiesStartUnlinked) {
    Log log;
    CEventsSubject subject;
    Watcher a("a", log);
    a.Attach(&subject);
    {
        CEventsSubject copy(subject);
        EXPECT_EQ(copy.GetObserverCount(), 0);
        copy = subject;
        EXPECT_EQ(copy.GetObserverCount(), 0);
        // The copy shares the log but none of the links of a.
        Watcher b(a);
        EXPECT_EQ(b.GetSubjectCount(), 0);
    }
    // Both copies have been destroyed by now. A copied link would have left a removal entry here.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(subject.GetObserverCount(), 1);
}

}  // namespace subjects_test

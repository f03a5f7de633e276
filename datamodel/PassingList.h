// The passings of one run inside a mirror, keyed by passing id (the record number the server's
// passing store gave them, so ascending id is also the order in which they were stored). The
// list applies the server's passing messages of its run, reports each applied batch to its
// observer, and sends the passing edits queued on it.
//
// Messages (the run id, which the caller has read, comes first in every one):
//   112 all passings of the run:  DWORD count, count passing records
//   113 added passings:           DWORD count, count passing records
//   114 modified passings:        int32 count, count passing records
// A passing record is the 61-byte form of CBasePassing (id first). Every passing read takes its
// time of day from the observer's passing-time choice.
//
// Reports, synchronous, on the applying thread:
//   112 -> OnAllPassings() once, after every passing of the message is in the list, whatever
//          the count (the run empties the list before it hands over a 112);
//   113 -> OnAddPassings(batch) with the passings in message order, also for a count of 0;
//   114 -> OnAddPassings(added) for ids the list lacked, then OnModifyPassings(modified); an
//          empty batch is not reported.
// A passing id the list already holds is updated in place, whichever message brings it, so a
// pointer that an observer kept stays valid.
//
// Edits: PassingGetNew and PassingGetModify hand out CModifyPassing copies owned by the list
// until Synchronize sends them (one 113 with every new copy, then one 114 with every modified
// copy, each with the observer's run id) and destroys them. The list itself changes only when
// the server's broadcast comes back.
//
// A list without an observer ignores every message and keeps its queued copies.
//
// Ownership: the list owns its passings and queued copies. The module and the observer (the
// live run that owns the list) are not owned and outlive it.
// Threads: the thread of the module that owns the mirror; no locks.
#pragma once

#include <memory>
#include <vector>

#include "datamodel/BasePassing.h"
#include "datamodel/PassingStorage.h"
#include "platform/Types.h"

class CBaseModule;
class CMessage;

// A batch of passings reported to the observer: pointers into the list, valid while the list
// holds them.
using CPassingBatch = std::vector<CBasePassing*>;

// Hears of every batch a passing list applied, and gives the list what it needs to read and
// send passings: the run id and the passing-time choice.
class CPassingListObserver {
public:
    // Before the run's whole list is read: `count` passings follow, which an observer may make
    // room for meanwhile; their records go to the `size` bytes at `records` (none when they take
    // no block of their own), which the list writes now and nobody else may write.
    virtual void OnAllPassingsComing(DWORD /*count*/, void* /*records*/, size_t /*size*/) {}
    virtual void OnAllPassings() = 0;
    virtual void OnAddPassings(const CPassingBatch& passings) = 0;
    virtual void OnModifyPassings(const CPassingBatch& passings) = 0;

    // The run whose passings the list holds; 0xFFFFFFFF for none.
    DWORD GetObserverRunID() const { return m_observerRunId; }
    // 1: a passing's time of day comes from the decoder's synchronised time; 0: from its
    // real-time clock.
    int GetPassingTimeChoice() const { return m_passingTimeChoice; }

protected:
    ~CPassingListObserver() = default;
    void SetObserverRunID(DWORD id) { m_observerRunId = id; }
    void SetPassingTimeChoice(int choice) { m_passingTimeChoice = choice; }

private:
    DWORD m_observerRunId = QRV_NO_ID;
    int m_passingTimeChoice = 0;
};

class CPassingList {
public:
    using Storage = CPassingStorage<CBasePassing>;

    CPassingList(CBaseModule* module, CPassingListObserver* observer);
    // Clear, then the queued copies.
    ~CPassingList();
    CPassingList(const CPassingList&) = delete;
    CPassingList& operator=(const CPassingList&) = delete;

    // Destroys every passing; the queue stays, nobody is told.
    void Clear();
    // Message 112 or 113, positioned at the count.
    void AddPassings(CMessage& message);
    // Message 114, positioned at the count.
    void ModifyPassings(CMessage& message);
    // Sends the queued copies (113, then 114), then destroys them. A copy is destroyed only once
    // its message has been handed to the module, so a failed pass repeats nothing and loses
    // nothing.
    void Synchronize();
    // Competitor id -1: every passing in ascending id order; otherwise the passings of that
    // competitor, in ascending id order. The vector is emptied first and gets pointers only.
    void FillPassingVector(std::vector<CBasePassing*>& passings, int competitorId) const;

    // A new empty passing queued for message 113; owned by the list.
    CModifyPassing* PassingGetNew();
    // A copy of the passing queued for message 114; null (nothing queued) for an id the list
    // lacks.
    CModifyPassing* PassingGetModify(DWORD passingId);

    CBasePassing* PassingFind(DWORD passingId) const;
    int GetCount() const { return static_cast<int>(m_passings.size()); }
    // Every held passing in ascending id order.
    const std::vector<CBasePassing*>& GetPassings() const { return m_passings.InIdOrder(); }
    int GetNewCount() const { return static_cast<int>(m_new.size()); }
    int GetModifyCount() const { return static_cast<int>(m_modify.size()); }

private:
    using Queue = std::vector<std::unique_ptr<CModifyPassing>>;

    // Reads one passing record; a held id is updated in place. Returns the stored passing and
    // whether it was new.
    CBasePassing* ReadPassing(CMessage& message, bool* added);
    void SendQueue(WORD code, Queue& queue);

    CBaseModule* m_module;
    CPassingListObserver* m_observer;
    Storage m_passings;
    Queue m_new;
    Queue m_modify;
};

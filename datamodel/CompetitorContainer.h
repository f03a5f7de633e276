// The competitors of one event (group) or run, and the client side that mirrors the server's.
//
// CBaseCompetitorContainer owns its competitors by id (walked in ascending id order) and keeps a
// map from masked transponder number to competitor id; when two competitors share a transponder
// the lower id keeps it. Applied messages keep the map up to date competitor by competitor, so
// that adding one costs the same in a run of ten as in a run of 100,000 (the hidden competitors
// a decoder's unknown transponders make); only a competitor that gives up a transponder it held
// makes the map be built again, since the next holder has to be found. While an applied message is announced
// to the owner, the lists of changed and of removed competitors hold the competitors concerned; observers
// read them during that call only.
//
// CCompetitorContainer applies the server's messages (ProcessMessage, positioned after the owner
// id that the data root read), tells its owner through CCompetitorsCallback, and queues the
// operator's edits (new, modify, remove) as owned CModifyCompetitor copies until Synchronize
// sends them. Its own records change only when the server's broadcast comes back.
//
// Messages (body after the owner id):
//   2, 48, 64 (complete data set, whole lists): int n, n competitor records; nobody is told.
//   96 add / 97 modify: int n, n competitor records;  98 remove: int n, n DWORD ids.
//   Sent by Synchronize: 96/97/98 with the owner id first.
//
// An add that names an id already held updates the held record in place, so no window, list or
// observer is left holding a deleted record.
//
// Ownership: the container owns its records and queued copies; the module and the owner are not
// owned and must outlive it. Threads: the thread of the module that owns the data model.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/DataCodes.h"
#include "datamodel/EditQueues.h"
#include "platform/Types.h"

class CBaseModule;
class CKXBuffer;
class CMessage;

// The owner of a competitor container (the live event or run) hears of every applied change.
// During RemoveCompetitors the removed competitors still exist and are still found.
class CCompetitorsCallback {
public:
    virtual void AddCompetitors() = 0;
    virtual void ModifyCompetitors() = 0;
    virtual void RemoveCompetitors() = 0;

protected:
    ~CCompetitorsCallback() = default;
};

class CBaseCompetitorContainer {
public:
    CBaseCompetitorContainer();
    virtual ~CBaseCompetitorContainer();
    CBaseCompetitorContainer(const CBaseCompetitorContainer&) = delete;
    CBaseCompetitorContainer& operator=(const CBaseCompetitorContainer&) = delete;

    int GetCount() const { return static_cast<int>(m_competitors.size()); }
    // The competitor with that id, or null.
    CBaseCompetitor* CompetitorFind(DWORD id) const;
    // The walk in ascending id order with the container's one cursor; null at the end. The
    // cursor survives removals (it resumes after the id it returned last).
    CBaseCompetitor* CompetitorGetHead();
    CBaseCompetitor* CompetitorGetNext();
    // The first competitor in id order whose car registration equals the text byte for byte
    // (empty finds placeholders); null when none.
    CBaseCompetitor* Find(const std::string& carRegistration) const;
    // The id the transponder map holds for the (masked) number; 0xFFFFFFFF for 0, 0xFFFFFFFF or
    // a number not in the map.
    DWORD FindOnTx(DWORD transponder) const;
    // Enters the competitor's masked transponders that are not 0 or 0xFFFFFFFF and not yet
    // mapped; true when at least one was entered.
    bool CompetitorToTransponderMap(const CBaseCompetitor& competitor);
    // Rebuilds the map from all competitors in ascending id order.
    void UpdateTransponderMap();
    // Enters the competitor's transponders as a rebuild would with the competitor among the
    // others: a number already mapped to a higher id is taken over. Costs the competitor's
    // transponders only, whatever the container holds.
    void EnterTransponders(const CBaseCompetitor& competitor);
    // The map after the competitor's transponders changed from `before` to its own: entered
    // where it now ranks first; rebuilt when it gave up a number the map gave to it.
    void OnTranspondersChanged(const CBaseCompetitor& competitor, const std::vector<DWORD>& before);
    // True when the map gives one of the competitor's transponders to it: taking it out or
    // taking the number from it leaves the map to be built again.
    bool HoldsMappedTransponder(const CBaseCompetitor& competitor) const;

    // Valid during the owner's call only.
    const std::vector<CBaseCompetitor*>& GetChangedCompetitors() const { return m_changed; }
    const std::vector<CBaseCompetitor*>& GetRemovedCompetitors() const { return m_removed; }

    // int count, then every record in ascending id order (the server's complete data set).
    void ContainerToMessage(CKXBuffer& message) const;

protected:
    // Stores a competitor read from a message: a held id is updated in place. Returns the
    // stored record; `before` gets the transponders a held record had, `replaced` whether there
    // was one.
    CBaseCompetitor* Store(std::unique_ptr<CBaseCompetitor> competitor, std::vector<DWORD>& before,
                           bool& replaced);
    void ClearCompetitors();

    std::map<DWORD, std::unique_ptr<CBaseCompetitor>> m_competitors;
    std::map<DWORD, DWORD> m_transponders;  // masked number -> competitor id
    std::vector<CBaseCompetitor*> m_changed;
    std::vector<CBaseCompetitor*> m_removed;

private:
    bool m_cursorStarted = false;
    bool m_cursorAtEnd = true;
    DWORD m_cursorId = 0;
};

class CCompetitorContainer : public CBaseCompetitorContainer {
public:
    CCompetitorContainer(CBaseModule* module, CCompetitorsCallback* owner);
    ~CCompetitorContainer() override;

    // Applies a competitor message of the server; other codes are ignored. A damaged message
    // throws; records applied before the damage stay applied.
    void ProcessMessage(CMessage& message);

    // Takes over a new competitor made by the owner and queues it; returns it (owned by the
    // queue until the next Synchronize).
    CModifyCompetitor* AddNew(std::unique_ptr<CModifyCompetitor> competitor);
    // A queued editable copy of the competitor, or null when not held.
    CModifyCompetitor* GetModify(DWORD id);
    // Queues a copy of the competitor for removal; an id not held is ignored.
    void ForwardRemove(DWORD id);
    // Sends the queues (96, 97, 98 as far as not empty, owner id first), then deletes every
    // queued copy.
    void Synchronize(DWORD ownerId);
    // Sends an add of no competitors for the owner (96, owner id, count 0). The server answers
    // every add, one of none too, with an add and then a modify broadcast for the owner, in order
    // after its answers to what this module sent before: a sender learns from it that the server
    // has dealt with its earlier edits, also with those it refused without a broadcast.
    void SendAnswerMark(DWORD ownerId);

    int GetNewCount() const { return m_edits.GetNewCount(); }
    int GetModifyCount() const { return m_edits.GetModifyCount(); }
    int GetRemoveCount() const { return m_edits.GetRemoveCount(); }

protected:
    void OnAddCompetitors(CMessage& message);
    void OnModifyCompetitors(CMessage& message);
    void OnRemoveCompetitors(CMessage& message);

private:
    using Queue = TEditQueues<CModifyCompetitor>::Queue;
    void SendQueue(WORD code, DWORD ownerId, const Queue& queue, bool idsOnly);

    CBaseModule* m_module;
    CCompetitorsCallback* m_owner;
    TEditQueues<CModifyCompetitor> m_edits;
};

// The live run: the data root's object for one run. The data root keeps one per run id and
// hands it every message that names the run; the live run keeps the record current, mirrors the
// run's passing-id ranges, holds its announcements and competitors in its own containers and,
// while it follows them, its passings in its own passing list. It keeps pointers to its event
// and to the track of that event's tree, tells observers of every change, and sends the run's
// queued edits when the synchronisation pass reaches it.
//
// Messages (body after the run id, which the data root has read):
//   66 modify the run (record)        67 add a range (range)
//   68 modify a range (int32 index, range)     69 remove a range (int32 index)
//   70/71/72 announcements (the announcement container)
//   112/113/114 all, added, modified passings (the passing list, see below)
//   any other code: the competitor container (96/97/98 and the competitor lists of the
//   complete data set and of the whole-run-list message), which ignores codes not its own.
// Ranges are addressed by position; a modify or remove for a position the run lacks is ignored.
//
// Hooks: each applied change calls the run's own hook first and notifies second. The hooks do
// nothing here; the owners' kinds override them (the server's result table, the console's run).
// The run notifies the data root's runs subject (add 1; modify 2, or 3 when the deleted bit
// was set by the modification and 1 when it was cleared) and its own competitors and
// announcements subjects (1, 2, 3). Records of the complete data set call no hook and tell
// nobody. Every modification of a run that is or was active calls OnActiveRunChanged.
//
// Passings: a run follows its passings (holds passings) after the reply to its own request
// (RetrievePassings, 112; server only) or after a modification cleared its "timed" bit 0x0004;
// only then do 113 and 114 reach the passing list. A 112 that the run did not ask for, and
// 113/114 while it does not hold passings, are dropped. The run is the list's observer; its
// reports do nothing here and are overridden by the server's result table.
//
// Edits: the Get/ForwardRemove operations forward to the containers and the passing list,
// whose queued copies they own until Synchronize sends them: passings (113, 114), queued
// ranges (67, 68), announcements (70-72), competitors (96-98), each with the run id first. The
// mirror changes only when the server's message comes back.
//
// The hooks share their names with the message handlers, as the system names both. The handlers
// that share a hook's name are final virtual functions for one reason: a subclass that overrides
// such a hook hides the handler, and -Woverloaded-virtual (an error in the test build) says so
// until the subclass brings the handler back with `using CRun::OnAddRun;`.
//
// Ownership: the data root owns the run; the run owns its containers, its passing list and the
// queued edits (and, through CBaseRun, its ranges). Track and event are not owned. The module and
// the data root are not owned and outlive it.
// Threads: the thread of the module that owns the data root; no locks.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "datamodel/BaseRun.h"
#include "datamodel/PassingList.h"

class CBaseModule;
class CData;
class CKXBuffer;
class CMessage;

class CRun : public CBaseRun, public CPassingListObserver {
public:
    explicit CRun(CBaseModule* module);
    ~CRun() override;

    // Set by the data root when it files the run.
    void SetData(CData* data) { m_data = data; }
    CData* GetData() const { return m_data; }
    CBaseModule* GetModule() const { return m_module; }
    CPassingList* GetPassingList() const { return m_passingList.get(); }
    // 1 while the passing list follows the run's 113 and 114 messages.
    int GetHoldsPassings() const { return m_holdsPassings; }
    // 1 from a passing request until its reply.
    int GetPassingsRequested() const { return m_passingsRequested; }

    // ---- messages of the server ----
    void ProcessMessage(CMessage& message);
    // Reads the record after the id; for any code but 2 calls OnAddRun and notifies the runs
    // subject. Returns whether observers were told.
    virtual bool OnAddRun(CMessage& message) final;
    void OnModifyRun(CMessage& message);
    // The ranges of the complete data set (int32 count, ranges), replacing every range; no hook,
    // no notification.
    void MessageToRanges(CMessage& message);
    virtual void OnAddRange(CMessage& message) final;
    virtual void OnModifyRange(CMessage& message) final;
    virtual void OnRemoveRange(CMessage& message) final;
    // One announcement message (70/71/72, or one announcement of the complete data set).
    void ProcessAnnouncementMessage(CMessage& message);
    virtual void OnAllPassings(CMessage& message) final;
    virtual void OnAddPassings(CMessage& message) final;
    virtual void OnModifyPassings(CMessage& message) final;

    // Looks the event up by the run's event id and the track by the track id of that event's
    // root; each stays none when its record is not held.
    void UpdateTrackEvent();
    // Empties the passing list (holds passings 0), then OnClearAllPassings.
    void ClearAllPassings();

    // The container callbacks: hook, then the run's competitors or announcements subject.
    void AddCompetitors() override;
    void ModifyCompetitors() override;
    void RemoveCompetitors() override;
    void AddAnnouncement() override;
    void ModifyAnnouncement() override;
    void RemoveAnnouncement() override;

    // The passing list's reports: nothing in the base run.
    void OnAllPassings() override {}
    void OnAddPassings(const CPassingBatch& /*passings*/) override {}
    void OnModifyPassings(const CPassingBatch& /*passings*/) override {}

    // ---- edits ----
    // A new announcement (a copy of `source` when given) queued for message 70.
    CModifyAnnouncement* AnnouncementGetNew(const CBaseAnnouncement* source = nullptr);
    // A copy queued for message 71; null (nothing queued) for an id the run lacks.
    CModifyAnnouncement* AnnouncementGetModify(DWORD announcementId);
    // Queues message 72; an id the run lacks is ignored.
    void AnnouncementForwardRemove(DWORD announcementId);
    CModifyCompetitor* CompetitorGetNew(const CBaseCompetitor* source = nullptr);
    CModifyCompetitor* CompetitorGetModify(DWORD competitorId);
    void CompetitorForwardRemove(DWORD competitorId);
    // Sends, in this order: the passing list's queue, the queued ranges, the announcements, the
    // competitors.
    void Synchronize();

    // ---- the timing server's use ----
    // Asks the server for the run's passings (112 with the run id) unless a request is open.
    void RetrievePassings();
    // Ends the subscription (115 with the run id) and empties the list; nothing when the run
    // neither asked for nor holds passings.
    void DisconnectPassings();
    void FillPassingVector(std::vector<CBasePassing*>& passings, int competitorId) const;
    CModifyPassing* PassingGetNew();
    CModifyPassing* PassingGetModify(DWORD passingId);
    // int32 count, then every range in order: the form MessageToRanges reads.
    void RangesToMessage(CKXBuffer& message) const;

protected:
    // Hooks, called before the matching notification.
    virtual void OnAddRun() {}
    virtual void OnBeginModifyRun() {}
    virtual void OnEndModifyRun() {}
    virtual void OnActiveRunChanged() {}
    virtual void OnAddRange(CBaseRange* /*range*/) {}
    virtual void OnModifyRange(CBaseRange* /*range*/) {}
    // Before the range leaves the run's list: it is still found at its position.
    virtual void OnRemoveRange(CBaseRange* /*range*/) {}
    virtual void OnAddAnnouncements() {}
    virtual void OnModifyAnnouncement() {}
    virtual void OnRemoveAnnouncement() {}
    virtual void OnAddCompetitors() {}
    virtual void OnModifyCompetitors() {}
    virtual void OnRemoveCompetitors() {}
    virtual void OnClearAllPassings() {}

    // Range edits waiting for the next Synchronize: new ranges (67), and replacements (68) with
    // the position of the range each replaces. Nothing in the system queues them but the
    // server's own kinds.
    std::vector<std::unique_ptr<CBaseRange>> m_newRanges;
    std::vector<std::pair<int, std::unique_ptr<CBaseRange>>> m_replacedRanges;

private:
    void RunsNotify(ENotifyKind kind);
    void RangesSynchronize();
    // The range at that position, or null.
    CBaseRange* RangeAt(int index) const;
    void SendRunId(WORD code);

    CBaseModule* m_module;
    CData* m_data = nullptr;
    std::unique_ptr<CCompetitorContainer> m_competitorContainer;
    std::unique_ptr<CAnnouncementContainer> m_announcementContainer;
    std::unique_ptr<CPassingList> m_passingList;
    int m_holdsPassings = 0;
    int m_passingsRequested = 0;
};

// The live merge: the data root's object for one merge (a result merged over several runs or
// merges). The data root keeps one per merge id and hands it every message that names the
// merge; the live merge keeps the record current, holds the merge's rows and its
// announcements, tells the data root's merges subject and its own subjects of every change, and
// sends the row and announcement edits queued on it.
//
// Messages (body after the merge id, which the data root has read):
//   82 modify the merge (record)
//   83 add rows:    int32 count, count rows (row id DWORD + row)
//   84 modify rows: int32 count, count rows (row id DWORD + row)
//   85 remove rows: int32 count, count row ids (DWORD)
//   70/71/72 announcements (the announcement container)
// Any other code is ignored. The rows of the complete data set are read by MessageToMergeRows
// (the same layout as 83) without hooks or notifications.
//
// Row notifications: observers of the merge-rows subject get the kind and read the merge's
// changed-rows list (kinds 1 and 2) or removed-rows list (kind 3) during the call.
//   83: every row read is listed as changed; hook, notify 1, even for a count of 0.
//   84: a count of 0 does nothing. A row id the merge lacks ends the message there: rows read
//       before it keep their new content and stay in the changed-rows list, so the merge's next
//       row notification reports them; no hook, no notification for this message. A row that is
//       removed meanwhile leaves the list with it.
//   85: ids the merge lacks are skipped, a row named twice is removed once; hook and notify 3
//       while the rows still exist (also when none was found), then the rows go.
// A row id the merge already holds, arriving in 83 or the complete data set, updates the held
// row in place and keeps its place in the row order, so no observer is left holding a deleted
// row.
//
// Hooks: each applied change calls the merge's own hook first and notifies second. The hooks do
// nothing here; the owners' kinds override them (the result manager's merge passes each change
// on to its own clients). The merge notifies the data root's merges subject with add 1, modify
// 2, or 3 when a modification set the deleted bit and 1 when it cleared it.
//
// Edits: MergeRowGetModify and MergeRowForwardRemove queue CModifyMergeRow copies owned by the
// merge until Synchronize sends them: the announcement edits (70-72) first, then at most one 83
// with every new row (GetNewRowQueue), one 84 with every modified row and one 85 with every
// removed row id. The mirror changes only when
// the server's broadcast comes back.
//
// The hooks share their names with the message handlers, as the system names both. The handlers
// that share a hook's name are final virtual functions for one reason: a subclass that overrides
// such a hook hides the handler, and -Woverloaded-virtual (an error in the test build) says so
// until the subclass brings the handler back with `using CMerge::OnAddMerge;`.
//
// Ownership: the data root owns the merge; the merge owns its announcement container and queued
// copies (and, through CBaseMerge, its rows). Track and event are not owned. The module and the
// data root are not owned and outlive it.
// Threads: the thread of the module that owns the data root; no locks.
#pragma once

#include <memory>
#include <vector>

#include "datamodel/BaseMerge.h"

class CBaseModule;
class CData;
class CKXBuffer;
class CMessage;

class CMerge : public CBaseMerge {
public:
    explicit CMerge(CBaseModule* module);
    ~CMerge() override;

    // Set by the data root when it files the merge.
    void SetData(CData* data) { m_data = data; }
    CData* GetData() const { return m_data; }
    CBaseModule* GetModule() const { return m_module; }

    // ---- messages of the server ----
    // Reads the record after the id; for any code but 2 calls OnAddMerge and notifies the
    // merges subject. Returns whether observers were told.
    virtual bool OnAddMerge(CMessage& message) final;
    void ProcessMessage(CMessage& message);
    // One announcement message (70/71/72, or one announcement of the complete data set).
    void ProcessAnnouncementMessage(CMessage& message);
    void OnModifyMerge(CMessage& message);
    // The rows of the complete data set; no hook, no notification.
    void MessageToMergeRows(CMessage& message);
    virtual void OnAddMergeRows(CMessage& message) final;
    virtual void OnModifyMergeRows(CMessage& message) final;
    virtual void OnRemoveMergeRows(CMessage& message) final;

    // The event named by the merge's event id, and the track named by that event's own track
    // id; each none when its record is not held.
    void UpdateTrackEvent();
    // Destroys every row; tells nobody. The edit queues and the announcements stay.
    void Clear();
    // DWORD count, then every row in ascending row id order (row id first): the layout
    // MessageToMergeRows reads.
    void MergeRowsToMessage(CKXBuffer& message) const;

    // The announcement container's callbacks: hook, then the announcements subject.
    void AddAnnouncement() override;
    void ModifyAnnouncement() override;
    void RemoveAnnouncement() override;

    // ---- edits ----
    // A copy of the row queued for message 84; null (nothing queued) for a row the merge lacks.
    CModifyMergeRow* MergeRowGetModify(DWORD rowId);
    // Queues the row for message 85; a row the merge lacks is ignored.
    void MergeRowForwardRemove(DWORD rowId);
    // New rows for message 83 (the server's merge calculation fills it); sent first.
    std::vector<std::unique_ptr<CModifyMergeRow>>& GetNewRowQueue() { return m_new; }
    // Drops every queued new and modified row unsent.
    void DropQueuedRows() {
        m_new.clear();
        m_modify.clear();
    }
    CModifyAnnouncement* AnnouncementGetNew(const CBaseAnnouncement* source = nullptr);
    CModifyAnnouncement* AnnouncementGetModify(DWORD announcementId);
    void AnnouncementForwardRemove(DWORD announcementId);
    // Sends the queued edits (see the header comment), then destroys them.
    void Synchronize();
    int GetModifyCount() const { return static_cast<int>(m_modify.size()); }
    int GetRemoveCount() const { return static_cast<int>(m_remove.size()); }

protected:
    // Hooks, called before the matching notification.
    virtual void OnAddMerge() {}
    virtual void OnBeginModifyMerge() {}
    virtual void OnEndModifyMerge() {}
    virtual void OnAddMergeRows() {}
    virtual void OnModifyMergeRows() {}
    virtual void OnRemoveMergeRows() {}
    virtual void OnAddAnnouncements() {}
    virtual void OnModifyAnnouncement() {}
    virtual void OnRemoveAnnouncement() {}

private:
    using Queue = std::vector<std::unique_ptr<CModifyMergeRow>>;

    void MergesNotify(ENotifyKind kind);
    // Reads `count` rows (id, row) into the merge; with `changed` each row is also listed as
    // changed.
    void ReadRows(CMessage& message, int count, bool changed);
    void ListChanged(CBaseMergeRow* row);
    // Hook and notification of a row message, after which the changed-rows list is emptied,
    // also when an observer failed.
    void AnnounceChangedRows(ENotifyKind kind);
    void SendQueue(WORD code, Queue& queue);

    CBaseModule* m_module;
    CData* m_data = nullptr;
    std::unique_ptr<CAnnouncementContainer> m_announcementContainer;
    Queue m_new;
    Queue m_modify;
    Queue m_remove;
};

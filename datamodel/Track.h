// The live track: the data root's object for one track. The data root keeps one per track id
// and hands it every message that names the track; the live track keeps the record current,
// applies the server's timeline, section and track-record messages to its collections (kept by
// CBaseTrack), tells observers through its virtual hooks and the subjects, and sends the
// operator's track-record edits.
//
// Messages (body after the track id, which the data root has read):
//   34 modify the track (record)     35/36/37 add/modify/remove a timeline (number BYTE, rest)
//   38/39/40 sections (number BYTE, rest)   41/42/43 track records (id DWORD, rest)
// The add operations also take the members of the complete data set (code 2): then no hook is
// called and nobody is told. Any other code is ignored; a modify or remove for a number or id
// the track lacks is ignored.
//
// Hooks: each applied change calls the track's own hook first and notifies second. The hooks do
// nothing here; subclasses of the owner's kind override them (the server's track refreshes its
// views). Timelines and sections have no subject: observers learn of them through the hooks
// only. Track records notify the track's CTrackRecordsSubject; the track itself notifies the
// data root's tracks subject (add 1, modify 2; a modification that sets the deleted bit 3, one
// that clears it 1).
//
// Links: a section's start and end follow its timeline numbers whenever the section or a
// timeline arrives or a section changes, and a section is listed at the timeline where it ends
// (CBaseTrack::LinkSectionAndTimelines), so a late timeline and a moved end are linked
// correctly. An add for a number or id the track already holds is applied as a modification of
// the held member, so no pointer to it goes stale.
//
// Edits: TrackRecordGetNew and TrackRecordGetModify hand out CModifyTrackRecord copies owned by
// the track's queues until Synchronize sends them (41, then 42, each with the track id first)
// and destroys them; TrackRecordDelete sends 43 at once. The mirror changes only when the
// server's message comes back.
//
// The hooks share their names with the message handlers, as the system names both. The handlers
// that share a hook's name are final virtual functions for one reason: a subclass that overrides
// such a hook hides the handler, and -Woverloaded-virtual (an error in the test build) says so
// until the subclass brings the handler back with `using CTrack::OnAddTrack;`.
//
// Ownership: the data root owns the track; the track owns its queued copies (and, through
// CBaseTrack, its members). The module and the data root are not owned and outlive it.
// Threads: the thread of the module that owns the data root; no locks.
#pragma once

#include <memory>
#include <vector>

#include "datamodel/BaseTrack.h"
#include "datamodel/EditQueues.h"

class CBaseModule;
class CData;
class CMessage;

class CTrack : public CBaseTrack {
public:
    explicit CTrack(CBaseModule* module);
    ~CTrack() override;

    // Set by the data root when it files the track.
    void SetData(CData* data) { m_data = data; }
    CData* GetData() const { return m_data; }
    CBaseModule* GetModule() const { return m_module; }

    // A message of the server after the track id (codes in the header comment).
    void ProcessMessage(CMessage& message);

    // Reads the record after the id and links sections and timelines; for an add message (any
    // code but 2) calls OnAddTrack and notifies the tracks subject. Returns whether observers
    // were told.
    virtual bool OnAddTrack(CMessage& message) final;
    void OnModifyTrack(CMessage& message);
    virtual void OnAddTimeline(CMessage& message) final;
    void OnModifyTimeline(CMessage& message);
    virtual void OnRemoveTimeline(CMessage& message) final;
    virtual void OnAddSection(CMessage& message) final;
    void OnModifySection(CMessage& message);
    virtual void OnRemoveSection(CMessage& message) final;
    virtual void OnAddTrackRecord(CMessage& message) final;
    void OnModifyTrackRecord(CMessage& message);
    virtual void OnRemoveTrackRecord(CMessage& message) final;

    // A new empty track record, queued for message 41; owned by the queue.
    CModifyTrackRecord* TrackRecordGetNew();
    // A copy of the record queued for message 42; null (nothing queued) for no record.
    CModifyTrackRecord* TrackRecordGetModify(const CBaseTrackRecord* record);
    // Sends 43 (track id, record id) at once; the record stays until the server's 43 arrives.
    void TrackRecordDelete(const CBaseTrackRecord* record);
    // Sends the queued new and modified track records, then destroys them.
    void Synchronize();
    int GetNewTrackRecordCount() const { return m_trackRecordEdits.GetNewCount(); }
    int GetModifyTrackRecordCount() const { return m_trackRecordEdits.GetModifyCount(); }

    // Writers of the server's complete data set: a DWORD count, then every member by its own
    // writer, timelines and sections in number order, track records in id order.
    void TimelinesToMessage(CKXBuffer& message) const;
    void SectionsToMessage(CKXBuffer& message) const;
    void TrackRecordsToMessage(CKXBuffer& message) const;

protected:
    // Hooks, called before the matching notification.
    virtual void OnAddTrack() {}
    virtual void OnBeginModifyTrack() {}
    virtual void OnEndModifyTrack() {}
    virtual void OnAddTimeline(CBaseTimeline* /*timeline*/) {}
    virtual void OnBeginModifyTimeline(CBaseTimeline* /*timeline*/) {}
    virtual void OnEndModifyTimeline(CBaseTimeline* /*timeline*/) {}
    // Before the timeline goes; its sections still link to it.
    virtual void OnRemoveTimeline(CBaseTimeline* /*timeline*/) {}
    virtual void OnAddSection(CBaseSection* /*section*/) {}
    virtual void OnBeginModifySection(CBaseSection* /*section*/) {}
    virtual void OnEndModifySection(CBaseSection* /*section*/) {}
    virtual void OnRemoveSection(CBaseSection* /*section*/) {}
    virtual void OnAddTrackRecord(CBaseTrackRecord* /*record*/) {}
    virtual void OnBeginModifyTrackRecord(CBaseTrackRecord* /*record*/) {}
    virtual void OnEndModifyTrackRecord(CBaseTrackRecord* /*record*/) {}
    virtual void OnRemoveTrackRecord(CBaseTrackRecord* /*record*/) {}

private:
    // The modification of a held member, read aside first so that a damaged record leaves the
    // member as it was; without `announce` (the complete data set) no hook, no notification.
    void ModifyTimeline(CBaseTimeline* timeline, CMessage& message, bool announce);
    void ModifySection(CBaseSection* section, CMessage& message, bool announce);
    void ModifyTrackRecord(CBaseTrackRecord* record, CMessage& message, bool announce);
    void TracksNotify(ENotifyKind kind);

    using Queue = TEditQueues<CModifyTrackRecord>::Queue;
    void SendQueue(WORD code, const Queue& queue);

    CBaseModule* m_module;
    CData* m_data = nullptr;
    TEditQueues<CModifyTrackRecord> m_trackRecordEdits;
};

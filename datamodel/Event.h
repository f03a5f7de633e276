// The live event: the data root's object for one node of the event tree (an event, a group of
// an event, or the competitor database 0x80000000). It keeps the event record current, holds
// the event's competitors in its own competitor container, tells observers of changes, and
// sends the competitors' queued edits when the synchronisation pass reaches it.
//
// Messages (after the event id, which the data root has read): 50 modifies the record; every
// other code goes to the competitor container, which takes 96/97/98 and the competitor lists of
// the complete data set (2) and of the whole-event-list message (48), and ignores the rest.
//
// Hooks: each applied change calls the event's own hook first and notifies second; the hooks do
// nothing here and are overridden by the owner's kinds (the server's event refreshes its
// views). The event notifies the data root's events subject (add 1, modify 2; a modification
// that sets the deleted bit 3, one that clears it 1) and, after competitor messages, its own
// competitors subject (1, 2, 3), while the container's changed or removed lists still name the
// competitors concerned. Records of the complete data set call no hook and tell nobody.
//
// The hooks share their names with the message handlers, as the system names both. The handlers
// that share a hook's name are final virtual functions for one reason: a subclass that overrides
// such a hook hides the handler, and -Woverloaded-virtual (an error in the test build) says so
// until the subclass brings the handler back with `using Cevent::OnAddEvent;`.
//
// Ownership: the data root owns the event; the event owns its competitor container (the record
// only refers to it), and through it the queued competitor copies. The module and the data root
// are not owned and outlive it. Threads: the thread of the module that owns the data root.
#pragma once

#include <memory>

#include "datamodel/BaseEvent.h"

class CBaseModule;
class CData;
class CMessage;

class Cevent : public CBaseEvent {
public:
    explicit Cevent(CBaseModule* module);
    ~Cevent() override;

    // Set by the data root when it files the event.
    void SetData(CData* data) { m_data = data; }
    CData* GetData() const { return m_data; }
    CBaseModule* GetModule() const { return m_module; }

    void ProcessMessage(CMessage& message);
    // Reads the record after the id; for an add message (any code but 2) calls OnAddEvent and
    // notifies the events subject. Returns whether observers were told.
    virtual bool OnAddEvent(CMessage& message) final;
    void OnModifyEvent(CMessage& message);

    // The competitor container's owner calls: hook, then the competitors subject.
    void AddCompetitors() override;
    void ModifyCompetitors() override;
    void RemoveCompetitors() override;

    // A new empty competitor, or a copy of `source`, queued for message 96; owned by the queue.
    CModifyCompetitor* CompetitorGetNew(const CBaseCompetitor* source = nullptr);
    // A copy queued for message 97; null (nothing queued) for an id the event lacks.
    CModifyCompetitor* CompetitorGetModify(DWORD competitorId);
    // Queues the competitor for message 98; an id the event lacks is ignored.
    void CompetitorForwardRemove(DWORD competitorId);
    // Sends the queued competitor edits (96, 97, 98 with the event id), then destroys them.
    void Synchronize();

protected:
    // Hooks, called before the matching notification.
    virtual void OnAddEvent() {}
    virtual void OnBeginModifyEvent() {}
    virtual void OnEndModifyEvent() {}
    virtual void OnAddCompetitors() {}
    virtual void OnModifyCompetitors() {}
    virtual void OnRemoveCompetitors() {}

private:
    void EventsNotify(ENotifyKind kind);

    CBaseModule* m_module;
    CData* m_data = nullptr;
    std::unique_ptr<CCompetitorContainer> m_container;
};

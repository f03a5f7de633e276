// The announcements of one run or merge, and the client side that mirrors the server's.
//
// CBaseAnnouncementContainer owns its announcements by id (walked in ascending id order). While
// an applied message is announced to the owner, the lists of changed and of removed
// announcements hold the announcement concerned; observers read them during that call only.
//
// CAnnouncementContainer applies the server's messages (ProcessMessage, positioned after the
// owner id that the data root read), tells its owner through CAnnouncementsCallback, and queues
// the operator's edits as owned CModifyAnnouncement copies until Synchronize sends them, one
// message per announcement. Its own records change only when the server's broadcast comes back.
//
// Messages (body after the owner id), one announcement each:
//   2, 64, 80 (complete data set, whole lists): the record; nobody is told.
//   70 add / 71 modify: the record;  72 remove: DWORD announcement id.
//   Sent by Synchronize: 70/71 (owner id, record), 72 (owner id, announcement id).
//
// An add that names an id already held updates the held record in place, so nobody is left
// holding a deleted announcement.
//
// Ownership: the container owns its records and queued copies; the module and the owner are not
// owned and must outlive it. Threads: the thread of the module that owns the data model.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "datamodel/BaseAnnouncement.h"
#include "datamodel/DataCodes.h"
#include "datamodel/EditQueues.h"
#include "platform/Types.h"

class CBaseModule;
class CKXBuffer;
class CMessage;

// The owner of an announcement container (the live run or merge) hears of every applied
// change. During RemoveAnnouncement the removed announcement still exists and is still found.
class CAnnouncementsCallback {
public:
    virtual void AddAnnouncement() = 0;
    virtual void ModifyAnnouncement() = 0;
    virtual void RemoveAnnouncement() = 0;

protected:
    ~CAnnouncementsCallback() = default;
};

class CBaseAnnouncementContainer {
public:
    CBaseAnnouncementContainer();
    virtual ~CBaseAnnouncementContainer();
    CBaseAnnouncementContainer(const CBaseAnnouncementContainer&) = delete;
    CBaseAnnouncementContainer& operator=(const CBaseAnnouncementContainer&) = delete;

    int GetCount() const { return static_cast<int>(m_announcements.size()); }
    CBaseAnnouncement* AnnouncementFind(DWORD id) const;
    // The walk in ascending id order with the container's one cursor; null at the end.
    CBaseAnnouncement* AnnouncementGetHead();
    CBaseAnnouncement* AnnouncementGetNext();

    // Valid during the owner's call only.
    const std::vector<CBaseAnnouncement*>& GetChangedAnnouncements() const { return m_changed; }
    const std::vector<CBaseAnnouncement*>& GetRemovedAnnouncements() const { return m_removed; }

    // int count, then every record in ascending id order (the server's complete data set).
    void ContainerToMessage(CKXBuffer& message) const;

protected:
    // A held id is updated in place. Returns the stored record.
    CBaseAnnouncement* Store(std::unique_ptr<CBaseAnnouncement> announcement);

    std::map<DWORD, std::unique_ptr<CBaseAnnouncement>> m_announcements;
    std::vector<CBaseAnnouncement*> m_changed;
    std::vector<CBaseAnnouncement*> m_removed;

private:
    bool m_cursorStarted = false;
    bool m_cursorAtEnd = true;
    DWORD m_cursorId = 0;
};

class CAnnouncementContainer : public CBaseAnnouncementContainer {
public:
    CAnnouncementContainer(CBaseModule* module, CAnnouncementsCallback* owner);
    ~CAnnouncementContainer() override;

    // Applies one announcement message of the server; other codes are ignored.
    void ProcessMessage(CMessage& message);

    // Takes over a new announcement made by the owner and queues it; returns it (owned by the
    // queue until the next Synchronize).
    CModifyAnnouncement* AddNew(std::unique_ptr<CModifyAnnouncement> announcement);
    // A queued editable copy of the announcement, or null when not held.
    CModifyAnnouncement* GetModify(DWORD id);
    // Queues a copy for removal; an id not held is ignored.
    void ForwardRemove(DWORD id);
    // Sends one message per queued copy (70, then 71, then 72), then deletes every copy.
    void Synchronize(DWORD ownerId);

    int GetNewCount() const { return m_edits.GetNewCount(); }
    int GetModifyCount() const { return m_edits.GetModifyCount(); }
    int GetRemoveCount() const { return m_edits.GetRemoveCount(); }

protected:
    void OnAddAnnouncement(CMessage& message);
    void OnModifyAnnouncement(CMessage& message);
    void OnRemoveAnnouncement(CMessage& message);

private:
    using Queue = TEditQueues<CModifyAnnouncement>::Queue;

    CBaseModule* m_module;
    CAnnouncementsCallback* m_owner;
    TEditQueues<CModifyAnnouncement> m_edits;
};

// CDMAnnouncement: a stored announcement of a run or a merge (a short text with a priority, which
// consoles list with its id, time and priority), and CDMAnnouncementContainer, the announcements
// of one run or merge.
//
// Announcement file record (every file version; also its message form): id DWORD, time DWORD
// (UTC seconds since 1970 at which the server stored it), priority BYTE (0 low, 1 normal, 2 high,
// 3 urgent), text (DWORD length and bytes). Container file form: int count, then the records in
// ascending id order.
//
// Messages (body after the owner id that the owner has read), one announcement each:
//   70 add:    id (ignored), time (ignored: the server stamps its own), priority, text
//   71 modify: id, time, priority, text
//   72 remove: id
// Each applied change is broadcast through the data manager with the same code: the owner id,
// then the record (70, 71) or the announcement id (72). A modify or remove of an id the container
// does not hold does nothing and broadcasts nothing. A request is read whole before anything
// changes, so a damaged request throws and changes nothing.
//
// Ids: a container hands out one more than the highest id it ever held and never reuses one; an
// add when the ids are used up is refused with a line in the log rather than wrapping onto a
// stored announcement.
//
// Ownership: the container owns its announcements (in the CBaseAnnouncementContainer map, each a
// CDMAnnouncement). The data manager's services are borrowed and may be null (no broadcast, no
// log). Threads: the data manager's module thread only.
#pragma once

#include <memory>
#include <string>

#include "datamodel/AnnouncementContainer.h"
#include "datamodel/BaseAnnouncement.h"
#include "datamodel/DataCodes.h"
#include "platform/Types.h"

class CKXBuffer;
class CMessage;
class CDMServices;

class CDMAnnouncement : public CBaseAnnouncement {
public:
    static constexpr DWORD kDiskMinimumSize = CBaseAnnouncement::kMessageMinimumSize;

    CDMAnnouncement();
    ~CDMAnnouncement() override;
    CDMAnnouncement(const CDMAnnouncement&) = default;
    CDMAnnouncement& operator=(const CDMAnnouncement&) = default;

    void Read(CKXBuffer& buffer);
    void Write(CKXBuffer& buffer) const;

    void SetTime(DWORD time) { m_timestamp = time; }
};

class CDMAnnouncementContainer : public CBaseAnnouncementContainer {
public:
    // Next ids from here on are not handed out.
    static constexpr UINT64 kIDsUsedUp = 0x100000000ull;

    explicit CDMAnnouncementContainer(CDMServices* dataManager);
    ~CDMAnnouncementContainer() override;

    // Reads the file form: every record is read before any is entered, so a damaged form throws
    // and leaves the container as it was.
    void Read(CKXBuffer& buffer);
    void Write(CKXBuffer& buffer) const;
    // int count and every announcement's message record in ascending id order.
    void AnnouncementsToMessage(CKXBuffer& message) const;

    // Dispatches 70, 71 and 72 (read position after the owner id); other codes are ignored.
    void ProcessMessage(DWORD ownerId, CMessage& message);
    void OnAddAnnouncement(DWORD ownerId, CMessage& message);
    void OnModifyAnnouncement(DWORD ownerId, CMessage& message);
    void OnRemoveAnnouncement(DWORD ownerId, CMessage& message);

    // Stores the announcement under its id (replacing one of the same id); the next id moves
    // past it. Returns the stored announcement.
    CDMAnnouncement* AddAnnouncementToMap(std::unique_ptr<CDMAnnouncement> announcement);
    void BroadcastAnnouncement(DWORD ownerId, WORD code, const CDMAnnouncement& announcement) const;

    CDMAnnouncement* FindAnnouncement(DWORD id) const;
    // The id the next added announcement gets; kIDsUsedUp: every id is used.
    UINT64 GetNextID() const { return m_nextId; }

    // The current time as UTC seconds since 1970, as added announcements are stamped.
    static DWORD GetCurrentTime();

private:
    using CBaseAnnouncementContainer::Store;

    void Log(const std::string& text) const;

    CDMServices* m_dataManager;
    // Kept wider than the ids so that the last id cannot wrap the next one onto id 0.
    UINT64 m_nextId = 0;
};

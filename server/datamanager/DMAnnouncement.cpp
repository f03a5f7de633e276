/*
 * Keeps the announcements in a map by id, applies the add, modify and remove requests that arrive
 * as messages, and broadcasts each change through the data manager. ProcessMessage() picks the
 * handler by message code, and the handler passes its result to BroadcastAnnouncement(). Loaded
 * and newly added announcements alike enter through AddAnnouncementToMap(), which keeps m_nextId
 * above every id stored there. Without a data manager the container still works, but logs and
 * broadcasts nothing.
 */
#include "server/datamanager/DMAnnouncement.h"

#include <vector>

#include "datamodel/RecordIO.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMServices.h"

// ---- announcement ----

CDMAnnouncement::CDMAnnouncement() = default;

CDMAnnouncement::~CDMAnnouncement() = default;

// The id is read here and the remaining fields by MessageToAnnouncement(), the same split the
// request handlers use. Write() leaves everything to AnnouncementToMessage(), so that has to put
// the id first for the two to match.
void CDMAnnouncement::Read(CKXBuffer& buffer) {
    QRV_TRY {
        buffer >> m_id;
        MessageToAnnouncement(buffer);
    }
    QRV_CATCH("CDMAnnouncement::Read()")
}

void CDMAnnouncement::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        AnnouncementToMessage(buffer);
    }
    QRV_CATCH("CDMAnnouncement::Write()")
}

// ---- container ----

CDMAnnouncementContainer::CDMAnnouncementContainer(CDMServices* dataManager) : m_dataManager(dataManager) {}

CDMAnnouncementContainer::~CDMAnnouncementContainer() = default;

void CDMAnnouncementContainer::Log(const std::string& text) const {
    if (m_dataManager != nullptr)
        m_dataManager->WriteLog(text);
}

// The sum is formed in signed 64 bits so that a negative correction subtracts: a clock value of
// 7200 with a correction of -3600 gives 3600.
DWORD CDMAnnouncementContainer::GetCurrentTime() {
    QRV_TRY {
        // The local clock plus the zone's offset: UTC.
        return static_cast<DWORD>(static_cast<INT64>(GetTimeOfDay()) + GetTimezoneCorrection());
    }
    QRV_CATCH("CDMAnnouncementContainer::GetCurrentTime()")
}

// Reads everything into a list before touching the map: if the third of three records is damaged,
// none of them is added. The map is not cleared first, so an announcement with the same id is
// replaced and others stay.
void CDMAnnouncementContainer::Read(CKXBuffer& buffer) {
    QRV_TRY {
        const int count = RecordReadCount(buffer, CDMAnnouncement::kDiskMinimumSize);
        std::vector<std::unique_ptr<CDMAnnouncement>> read;
        read.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto announcement = std::make_unique<CDMAnnouncement>();
            announcement->Read(buffer);
            read.push_back(std::move(announcement));
        }
        for (auto& announcement : read)
            AddAnnouncementToMap(std::move(announcement));
    }
    QRV_CATCH("CDMAnnouncementContainer::Read()")
}

// Writes the count and then each announcement, the layout Read() expects. The cast relies on
// AddAnnouncementToMap() storing CDMAnnouncement objects.
void CDMAnnouncementContainer::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        buffer << static_cast<int>(m_announcements.size());
        for (const auto& [id, announcement] : m_announcements)
            static_cast<const CDMAnnouncement&>(*announcement).Write(buffer);
    }
    QRV_CATCH("CDMAnnouncementContainer::Write()")
}

void CDMAnnouncementContainer::AnnouncementsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        ContainerToMessage(message);
    }
    QRV_CATCH("CDMAnnouncementContainer::AnnouncementsToMessage()")
}

void CDMAnnouncementContainer::ProcessMessage(DWORD ownerId, CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kAnnouncementAdd:
                OnAddAnnouncement(ownerId, message);
                break;
            case DataMessage::kAnnouncementModify:
                OnModifyAnnouncement(ownerId, message);
                break;
            case DataMessage::kAnnouncementRemove:
                OnRemoveAnnouncement(ownerId, message);
                break;
            // Other codes are ignored without reading from the message.
            default:
                break;
        }
    }
    QRV_CATCH("CDMAnnouncementContainer::ProcessMessage()")
}

// The id in the request is read only to get to the fields behind it; the container assigns its
// own. The time is set after the fields are read and before the broadcast, so the server's clock
// decides and clients receive that time.
void CDMAnnouncementContainer::OnAddAnnouncement(DWORD ownerId, CMessage& message) {
    QRV_TRY {
        DWORD ignored = 0;
        message >> ignored;
        auto announcement = std::make_unique<CDMAnnouncement>();
        announcement->MessageToAnnouncement(message);
        if (m_nextId >= kIDsUsedUp) {
            // Removing announcements does not lower m_nextId, so once this point is reached later
            // adds are refused too.
            Log("Announcement of " + std::to_string(ownerId) +
                " not added: every announcement id is in use.");
            return;
        }
        announcement->SetID(static_cast<DWORD>(m_nextId));
        CDMAnnouncement* stored = AddAnnouncementToMap(std::move(announcement));
        stored->SetTime(GetCurrentTime());
        BroadcastAnnouncement(ownerId, DataMessage::kAnnouncementAdd, *stored);
    }
    QRV_CATCH("CDMAnnouncementContainer::OnAddAnnouncement()")
}

// A request for an unknown id is dropped silently, as it may have been removed in the meantime.
// Unlike an add, this does not set the time from the server's clock.
void CDMAnnouncementContainer::OnModifyAnnouncement(DWORD ownerId, CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMAnnouncement* announcement = FindAnnouncement(id);
        if (announcement == nullptr)
            return;
        // Read into a copy first: a damaged request must not leave the announcement half changed.
        CDMAnnouncement changed(*announcement);
        changed.MessageToAnnouncement(message);
        *announcement = changed;
        BroadcastAnnouncement(ownerId, DataMessage::kAnnouncementModify, *announcement);
    }
    QRV_CATCH("CDMAnnouncementContainer::OnModifyAnnouncement()")
}

// The broadcast comes before the erase, because erasing destroys the announcement it refers to.
// The id is not handed out again, since m_nextId stays as it is.
void CDMAnnouncementContainer::OnRemoveAnnouncement(DWORD ownerId, CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMAnnouncement* announcement = FindAnnouncement(id);
        if (announcement == nullptr)
            return;
        BroadcastAnnouncement(ownerId, DataMessage::kAnnouncementRemove, *announcement);
        m_announcements.erase(id);
    }
    QRV_CATCH("CDMAnnouncementContainer::OnRemoveAnnouncement()")
}

// Takes ownership and returns a pointer that is valid until the entry is erased or replaced; null
// gives null. An id already in the map has its old announcement destroyed. With m_nextId at 3,
// storing id 7 raises it to 8, and storing id 2 then leaves it at 8. Being 64 bits wide, it goes
// to 4294967296 after the highest DWORD id instead of wrapping to 0.
CDMAnnouncement* CDMAnnouncementContainer::AddAnnouncementToMap(
    std::unique_ptr<CDMAnnouncement> announcement) {
    QRV_TRY {
        if (announcement == nullptr)
            return nullptr;
        const DWORD id = announcement->GetID();
        CDMAnnouncement* stored = announcement.get();
        m_announcements[id] = std::move(announcement);
        if (id >= m_nextId)
            m_nextId = static_cast<UINT64>(id) + 1;
        return stored;
    }
    QRV_CATCH("CDMAnnouncementContainer::AddAnnouncementToMap()")
}

// The owner's id comes first in each broadcast. A removal then carries just the announcement's id,
// an add or a change the whole announcement.
void CDMAnnouncementContainer::BroadcastAnnouncement(DWORD ownerId, WORD code,
                                                     const CDMAnnouncement& announcement) const {
    QRV_TRY {
        if (m_dataManager == nullptr)
            return;
        CMessage message(code, 0, 0, 0);
        message << ownerId;
        if (code == DataMessage::kAnnouncementRemove)
            message << announcement.GetID();
        else
            announcement.AnnouncementToMessage(message);
        m_dataManager->BroadcastMessage(message);
    }
    QRV_CATCH("CDMAnnouncementContainer::BroadcastAnnouncement()")
}

// Returns null for an unknown id. The map keeps ownership, and the pointer allows changes although
// the method is const.
CDMAnnouncement* CDMAnnouncementContainer::FindAnnouncement(DWORD id) const {
    QRV_TRY {
        auto it = m_announcements.find(id);
        return it == m_announcements.end() ? nullptr : static_cast<CDMAnnouncement*>(it->second.get());
    }
    QRV_CATCH("CDMAnnouncementContainer::FindAnnouncement()")
}

/*
 * Applies announcement messages from a server to a map of records and turns local edits into
 * messages back. ProcessMessage picks a handler by message code; the handler reads the id, finds
 * or builds the record, and calls the owner while the changed or removed list names that record.
 * Edits take a separate path: they wait as copies in m_edits, leave the map untouched, and go out
 * when Synchronize runs. The walk through the records remembers an id instead of a map position,
 * so records may come and go between two steps.
 */
#include "datamodel/AnnouncementContainer.h"

#include <exception>

#include "kernel/BaseModule.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace {

// Lets the owner's hook see `record` as the one changed announcement; the changed list is empty
// again afterwards, also when the hook throws.
void TellChanged(std::vector<CBaseAnnouncement*>& changed, CBaseAnnouncement* record,
                 CAnnouncementsCallback* owner, void (CAnnouncementsCallback::*hook)()) {
    // The hook takes no argument, so this list is how the owner learns which record is meant;
    // assign leaves exactly one entry.
    changed.assign(1, record);
    try {
        if (owner != nullptr)
            (owner->*hook)();
    } catch (...) {
        // Cleared before the exception travels on, since the raw pointer would otherwise stay
        // listed and could outlive its record after a later removal.
        changed.clear();
        throw;
    }
    changed.clear();
}

}  // namespace

CBaseAnnouncementContainer::CBaseAnnouncementContainer() = default;

CBaseAnnouncementContainer::~CBaseAnnouncementContainer() = default;

// The pointer stays owned by the map and is valid until that id is removed; a repeated add or a
// modify writes into the same object.
CBaseAnnouncement* CBaseAnnouncementContainer::AnnouncementFind(DWORD id) const {
    QRV_TRY {
        auto it = m_announcements.find(id);
        return it == m_announcements.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CBaseAnnouncementContainer::AnnouncementFind()")
}

// Restarts the walk for everyone using this container, because there is one cursor; nested walks
// would disturb each other.
CBaseAnnouncement* CBaseAnnouncementContainer::AnnouncementGetHead() {
    QRV_TRY {
        m_cursorStarted = true;
        if (m_announcements.empty()) {
            // An empty container counts as fully walked: AnnouncementGetNext keeps returning null,
            // even after records arrive, until the head is asked for again.
            m_cursorAtEnd = true;
            return nullptr;
        }
        m_cursorAtEnd = false;
        m_cursorId = m_announcements.begin()->first;
        return m_announcements.begin()->second.get();
    }
    QRV_CATCH("CBaseAnnouncementContainer::AnnouncementGetHead()")
}

// Looks for the first id above the remembered one, so removing the current record does no harm.
// With ids 3, 5 and 9 and the cursor on 5, erasing 5 still leads to 9. Without a preceding
// AnnouncementGetHead the first call acts as one.
CBaseAnnouncement* CBaseAnnouncementContainer::AnnouncementGetNext() {
    QRV_TRY {
        if (!m_cursorStarted)
            return AnnouncementGetHead();
        if (m_cursorAtEnd)
            return nullptr;
        auto it = m_announcements.upper_bound(m_cursorId);
        if (it == m_announcements.end()) {
            // The end is sticky: a higher id added later is not delivered by this walk.
            m_cursorAtEnd = true;
            return nullptr;
        }
        m_cursorId = it->first;
        return it->second.get();
    }
    QRV_CATCH("CBaseAnnouncementContainer::AnnouncementGetNext()")
}

// An empty container still writes its count of 0, and each record writes its own id first.
void CBaseAnnouncementContainer::ContainerToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<int>(m_announcements.size());
        for (const auto& [id, announcement] : m_announcements)
            announcement->AnnouncementToMessage(message);
    }
    QRV_CATCH("CAnnouncementContainer::ContainerToMessage()")
}

// The announcement must not be null. try_emplace puts an empty slot in for a new id, which then
// takes ownership; for a held id the contents are copied over and the incoming object is destroyed
// on return.
CBaseAnnouncement* CBaseAnnouncementContainer::Store(std::unique_ptr<CBaseAnnouncement> announcement) {
    auto [it, inserted] = m_announcements.try_emplace(announcement->GetID(), nullptr);
    if (inserted)
        it->second = std::move(announcement);
    else
        *it->second = *announcement;
    return it->second.get();
}

CAnnouncementContainer::CAnnouncementContainer(CBaseModule* module, CAnnouncementsCallback* owner)
    : m_module(module), m_owner(owner) {}

// The changed and removed lists hold raw pointers into the map, so they are emptied before the
// records go.
CAnnouncementContainer::~CAnnouncementContainer() {
    m_edits.Clear();
    m_changed.clear();
    m_removed.clear();
    m_announcements.clear();
}

void CAnnouncementContainer::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            // Records of whole lists take the same path as a single add; OnAddAnnouncement looks
            // at the code again to keep quiet for them.
            case DataMessage::kGetAll:
            case DataMessage::kRunsAll:
            case DataMessage::kMergesAll:
            case DataMessage::kAnnouncementAdd:
                OnAddAnnouncement(message);
                break;
            case DataMessage::kAnnouncementModify:
                OnModifyAnnouncement(message);
                break;
            case DataMessage::kAnnouncementRemove:
                OnRemoveAnnouncement(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CAnnouncementContainer::ProcessMessage()")
}

// The record is built completely before Store, so a failed read leaves the map alone. An add for
// an id already held updates that record, yet the owner still hears AddAnnouncement. The hook gets
// the pointer Store returned, because the local one has been moved from.
void CAnnouncementContainer::OnAddAnnouncement(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        auto announcement = std::make_unique<CBaseAnnouncement>();
        announcement->MessageToAnnouncement(message);
        announcement->SetID(id);
        CBaseAnnouncement* stored = Store(std::move(announcement));
        if (message.GetCode() != DataMessage::kAnnouncementAdd)
            return;
        TellChanged(m_changed, stored, m_owner, &CAnnouncementsCallback::AddAnnouncement);
    }
    QRV_CATCH("CAnnouncementContainer::OnAddAnnouncement()")
}

// For an unknown id the rest of the message stays unread and the owner is not called.
void CAnnouncementContainer::OnModifyAnnouncement(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CBaseAnnouncement* held = AnnouncementFind(id);
        if (held == nullptr)
            return;
        // Read aside so that a damaged record leaves the held one as it was.
        CBaseAnnouncement incoming;
        incoming.MessageToAnnouncement(message);
        incoming.SetID(id);
        *held = incoming;
        TellChanged(m_changed, held, m_owner, &CAnnouncementsCallback::ModifyAnnouncement);
    }
    QRV_CATCH("CAnnouncementContainer::OnModifyAnnouncement()")
}

void CAnnouncementContainer::OnRemoveAnnouncement(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CBaseAnnouncement* held = AnnouncementFind(id);
        if (held == nullptr)
            return;
        m_removed.assign(1, held);
        std::exception_ptr failure;
        try {
            // Called before the erase, as the owner may follow the pointer in m_removed or look
            // the id up.
            if (m_owner != nullptr)
                m_owner->RemoveAnnouncement();
        } catch (...) {
            // Held back instead of rethrown here, so that the erase and the clearing of m_removed
            // below still run.
            failure = std::current_exception();
        }
        // The removal is the server's and is applied even when the owner failed.
        m_announcements.erase(id);
        m_removed.clear();
        if (failure)
            std::rethrow_exception(failure);
    }
    QRV_CATCH("CAnnouncementContainer::OnRemoveAnnouncement()")
}

CModifyAnnouncement* CAnnouncementContainer::AddNew(std::unique_ptr<CModifyAnnouncement> announcement) {
    QRV_TRY {
        return m_edits.AddNew(std::move(announcement));
    }
    QRV_CATCH("CAnnouncementContainer::AddNew()")
}

// Changes to the returned copy do not show in AnnouncementFind; the held record changes when the
// server's modify message is applied.
CModifyAnnouncement* CAnnouncementContainer::GetModify(DWORD id) {
    QRV_TRY {
        return m_edits.AddModify(AnnouncementFind(id));
    }
    QRV_CATCH("CAnnouncementContainer::GetModify()")
}

void CAnnouncementContainer::ForwardRemove(DWORD id) {
    QRV_TRY {
        m_edits.AddRemove(AnnouncementFind(id));
    }
    QRV_CATCH("CAnnouncementContainer::ForwardRemove()")
}

// Without a module nothing is sent, but the queues are emptied all the same, so the pending edits
// are dropped.
void CAnnouncementContainer::Synchronize(DWORD ownerId) {
    QRV_TRY {
        if (m_module != nullptr) {
            for (WORD code : {DataMessage::kAnnouncementAdd, DataMessage::kAnnouncementModify,
                              DataMessage::kAnnouncementRemove}) {
                const Queue& queue = code == DataMessage::kAnnouncementAdd      ? m_edits.GetNew()
                                     : code == DataMessage::kAnnouncementModify ? m_edits.GetModify()
                                                                                : m_edits.GetRemove();
                for (const auto& copy : queue) {
                    auto message = std::make_unique<CMessage>(code, m_module);
                    *message << ownerId;
                    // Both forms put the announcement id right after the owner id, since a record
                    // begins with its id. A new announcement whose id was never set sends 0 there.
                    if (code == DataMessage::kAnnouncementRemove)
                        *message << copy->GetID();
                    else
                        copy->AnnouncementToMessage(*message);
                    // Send takes ownership of the message, hence a fresh one for each copy.
                    m_module->Send(std::move(message));
                }
            }
        }
        m_edits.Clear();
    }
    QRV_CATCH("CAnnouncementContainer::Synchronize()")
}

/*
 * Keeps the competitors by id, together with a second map that leads from a transponder number to
 * the lowest competitor id carrying it. Server messages enter through ProcessMessage; adding and
 * modifying bring both maps up to date record by record and then call the owner, with the touched
 * objects listed in m_changed during that call. Removal runs the other way round: the owner is
 * called while the objects still exist, then they are erased. Local edits take a separate path,
 * waiting in m_edits until Synchronize sends them to the module.
 */
#include "datamodel/CompetitorContainer.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "datamodel/BasePassing.h"
#include "datamodel/RecordIO.h"
#include "kernel/BaseModule.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace {
// Compares addresses, not contents, and keeps the place of the first mention. The search is
// linear, so OnAddCompetitors takes this way only for records that replaced a held one.
void AddOnce(std::vector<CBaseCompetitor*>& list, CBaseCompetitor* competitor) {
    if (std::find(list.begin(), list.end(), competitor) == list.end())
        list.push_back(competitor);
}

// The number the map keeps for a stored transponder; 0 for none (0 and 0xFFFFFFFF map nothing).
DWORD MapNumber(DWORD stored) {
    // The test for QRV_NO_ID must come before the masking, which would otherwise turn it into a
    // non-zero number and map it. Stored values that differ only outside the mask share one map
    // number.
    return stored == QRV_NO_ID ? 0 : stored & kTransponderMask;
}

// Compares map numbers, so a stored value that changed only outside the mask still counts as
// carried. The number must not be 0, since each unused entry also maps to 0.
bool Carries(const CBaseCompetitor& competitor, DWORD number) {
    for (DWORD stored : competitor.GetTransponders())
        if (MapNumber(stored) == number)
            return true;
    return false;
}
}  // namespace

CBaseCompetitorContainer::CBaseCompetitorContainer() = default;

CBaseCompetitorContainer::~CBaseCompetitorContainer() = default;

void CBaseCompetitorContainer::ClearCompetitors() {
    // Both lists hold plain pointers into m_competitors and are emptied before the objects go. The
    // cursor needs no reset to stay valid, because it remembers an id and no pointer.
    m_changed.clear();
    m_removed.clear();
    m_transponders.clear();
    m_competitors.clear();
}

CBaseCompetitor* CBaseCompetitorContainer::CompetitorFind(DWORD id) const {
    QRV_TRY {
        auto it = m_competitors.find(id);
        return it == m_competitors.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CBaseCompetitorContainer::CompetitorFind()")
}

CBaseCompetitor* CBaseCompetitorContainer::CompetitorGetHead() {
    QRV_TRY {
        m_cursorStarted = true;
        if (m_competitors.empty()) {
            m_cursorAtEnd = true;
            return nullptr;
        }
        m_cursorAtEnd = false;
        m_cursorId = m_competitors.begin()->first;
        return m_competitors.begin()->second.get();
    }
    QRV_CATCH("CBaseCompetitorContainer::CompetitorGetHead()")
}

// Walks in ascending id order and acts as CompetitorGetHead when no walk has begun. Because the
// search is for the first id above the remembered one, the current competitor may be removed
// between calls: with ids 3, 5 and 9 and the cursor on 5, removing 5 still leads to 9.
CBaseCompetitor* CBaseCompetitorContainer::CompetitorGetNext() {
    QRV_TRY {
        if (!m_cursorStarted)
            return CompetitorGetHead();
        if (m_cursorAtEnd)
            return nullptr;
        auto it = m_competitors.upper_bound(m_cursorId);
        if (it == m_competitors.end()) {
            // The end is remembered: a competitor added afterwards with a higher id is not
            // returned until CompetitorGetHead starts a new walk.
            m_cursorAtEnd = true;
            return nullptr;
        }
        m_cursorId = it->first;
        return it->second.get();
    }
    QRV_CATCH("CBaseCompetitorContainer::CompetitorGetNext()")
}

// Walks all competitors in id order, so the lowest id wins when several share a registration.
CBaseCompetitor* CBaseCompetitorContainer::Find(const std::string& carRegistration) const {
    QRV_TRY {
        for (const auto& [id, competitor] : m_competitors)
            if (competitor->GetCarRegistration() == carRegistration)
                return competitor.get();
        return nullptr;
    }
    QRV_CATCH("CBaseCompetitorContainer::Find()")
}

// Looks the number up as given, without masking it, so the caller must pass it in the masked form
// that the map uses as key. QRV_NO_ID means that no competitor is found.
DWORD CBaseCompetitorContainer::FindOnTx(DWORD transponder) const {
    QRV_TRY {
        if (transponder == 0 || transponder == QRV_NO_ID)
            return QRV_NO_ID;
        auto it = m_transponders.find(transponder);
        return it == m_transponders.end() ? QRV_NO_ID : it->second;
    }
    QRV_CATCH("CBaseCompetitorContainer::FindOnTx()")
}

// The first competitor to enter a number keeps it, so the map ends up right only when callers go
// through the competitors in ascending id order. Returns true when at least one number was new.
bool CBaseCompetitorContainer::CompetitorToTransponderMap(const CBaseCompetitor& competitor) {
    QRV_TRY {
        bool entered = false;
        for (DWORD stored : competitor.GetTransponders()) {
            const DWORD transponder = MapNumber(stored);
            if (transponder == 0)
                continue;
            // The emplace stands left of the || on purpose: the other way round, the first success
            // would keep the remaining transponders from being entered.
            entered = m_transponders.emplace(transponder, competitor.GetID()).second || entered;
        }
        return entered;
    }
    QRV_CATCH("CBaseCompetitorContainer::CompetitorToTransponderMap()")
}

void CBaseCompetitorContainer::EnterTransponders(const CBaseCompetitor& competitor) {
    QRV_TRY {
        // The map holds the lowest id among the holders of a number, which is what a walk in
        // ascending id order that enters a number only once leaves.
        const DWORD id = competitor.GetID();
        for (DWORD stored : competitor.GetTransponders()) {
            const DWORD transponder = MapNumber(stored);
            if (transponder == 0)
                continue;
            // Example: if number 77 belongs to id 12, entering id 5 moves it to 5, while entering
            // id 20 leaves it at 12.
            auto [it, entered] = m_transponders.emplace(transponder, id);
            if (!entered && id < it->second)
                it->second = id;
        }
    }
    QRV_CATCH("CBaseCompetitorContainer::EnterTransponders()")
}

// False for a competitor whose numbers all belong to lower ids in the map; removing such a one
// needs no rebuild.
bool CBaseCompetitorContainer::HoldsMappedTransponder(const CBaseCompetitor& competitor) const {
    for (DWORD stored : competitor.GetTransponders()) {
        const DWORD transponder = MapNumber(stored);
        if (transponder == 0)
            continue;
        auto it = m_transponders.find(transponder);
        if (it != m_transponders.end() && it->second == competitor.GetID())
            return true;
    }
    return false;
}

// Expects the competitor to hold its new transponders already, with the old ones in `before`.
// Going from 70, 80 to 80, 90, number 80 is skipped as still carried, 70 forces a rebuild if the
// map gives it to this competitor, and otherwise only 90 is entered.
void CBaseCompetitorContainer::OnTranspondersChanged(const CBaseCompetitor& competitor,
                                                     const std::vector<DWORD>& before) {
    QRV_TRY {
        for (DWORD stored : before) {
            const DWORD transponder = MapNumber(stored);
            if (transponder == 0 || Carries(competitor, transponder))
                continue;
            auto it = m_transponders.find(transponder);
            // The number passes to the next holder, if any: only a walk over all finds it.
            if (it != m_transponders.end() && it->second == competitor.GetID()) {
                // The rebuild reads the competitor's current transponders too, so the new numbers
                // need no separate entry.
                UpdateTransponderMap();
                return;
            }
        }
        EnterTransponders(competitor);
    }
    QRV_CATCH("CBaseCompetitorContainer::OnTranspondersChanged()")
}

// Relies on m_competitors being sorted by id: entering each number only once then leaves it with
// its lowest holder.
void CBaseCompetitorContainer::UpdateTransponderMap() {
    QRV_TRY {
        m_transponders.clear();
        for (const auto& [id, competitor] : m_competitors)
            CompetitorToTransponderMap(*competitor);
    }
    QRV_CATCH("CBaseCompetitorContainer::UpdateTransponderMap()")
}

// Writes the count and then the records by ascending id, with no owner id in front, unlike
// SendQueue.
void CBaseCompetitorContainer::ContainerToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<int>(m_competitors.size());
        for (const auto& [id, competitor] : m_competitors)
            competitor->CompetitorToMessage(message);
    }
    QRV_CATCH("CCompetitorContainer::ContainerToMessage()")
}

// Takes over a new competitor, but copies the contents into the object already held under the same
// id, so that pointers to it stay valid; the incoming object is then dropped. `before` returns the
// transponders the held object had, and is empty for a new one.
CBaseCompetitor* CBaseCompetitorContainer::Store(std::unique_ptr<CBaseCompetitor> competitor,
                                                 std::vector<DWORD>& before, bool& replaced) {
    auto [it, inserted] = m_competitors.try_emplace(competitor->GetID(), nullptr);
    replaced = !inserted;
    before.clear();
    if (inserted) {
        it->second = std::move(competitor);
    } else {
        // Must be saved before the assignment, which overwrites the old transponders that
        // OnTranspondersChanged needs.
        before = it->second->GetTransponders();
        *it->second = *competitor;
    }
    return it->second.get();
}

// Either pointer may be null: without a module nothing is sent, without an owner nobody is called.
CCompetitorContainer::CCompetitorContainer(CBaseModule* module, CCompetitorsCallback* owner)
    : m_module(module), m_owner(owner) {}

CCompetitorContainer::~CCompetitorContainer() {
    m_edits.Clear();
    ClearCompetitors();
}

void CCompetitorContainer::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            // The three bulk codes share the add path, but only kCompetitorsAdd lists the records
            // and calls the owner.
            case DataMessage::kGetAll:
            case DataMessage::kEventsAll:
            case DataMessage::kRunsAll:
            case DataMessage::kCompetitorsAdd:
                OnAddCompetitors(message);
                break;
            case DataMessage::kCompetitorsModify:
                OnModifyCompetitors(message);
                break;
            case DataMessage::kCompetitorsRemove:
                OnRemoveCompetitors(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CCompetitorContainer::ProcessMessage()")
}

void CCompetitorContainer::OnAddCompetitors(CMessage& message) {
    QRV_TRY {
        const bool announce = message.GetCode() == DataMessage::kCompetitorsAdd;
        m_changed.clear();
        std::exception_ptr failure;
        try {
            int count = RecordReadCount(message, CBaseCompetitor::kMessageMinimumSize);
            std::vector<DWORD> before;
            for (int i = 0; i < count; ++i) {
                DWORD id = 0;
                message >> id;
                auto competitor = std::make_unique<CBaseCompetitor>();
                competitor->SetID(id);
                competitor->MessageToCompetitor(message);
                bool replaced = false;
                // From here on only `stored` may be used: the incoming pointer has been moved
                // from, and after a replacement the object in the map is a different one.
                CBaseCompetitor* stored = Store(std::move(competitor), before, replaced);
                // Record by record, so that records stored before a damaged one are mapped too.
                if (replaced)
                    OnTranspondersChanged(*stored, before);
                else
                    EnterTransponders(*stored);
                if (!announce)
                    continue;
                // Only a record that replaced a held one can be listed already.
                if (replaced)
                    AddOnce(m_changed, stored);
                else
                    m_changed.push_back(stored);
            }
        } catch (...) {
            // Held back so that m_changed can be emptied first. Records stored before the damaged
            // one stay, and the owner is not called.
            failure = std::current_exception();
        }
        if (failure) {
            m_changed.clear();
            std::rethrow_exception(failure);
        }
        if (announce && m_owner != nullptr) {
            try {
                m_owner->AddCompetitors();
            } catch (...) {
                // The list is emptied on this path too, as its pointers would outlive a later
                // removal of the competitors.
                m_changed.clear();
                throw;
            }
        }
        m_changed.clear();
    }
    QRV_CATCH("CCompetitorContainer::OnAddCompetitors()")
}

void CCompetitorContainer::OnModifyCompetitors(CMessage& message) {
    QRV_TRY {
        m_changed.clear();
        std::exception_ptr failure;
        bool unknown = false;
        std::unordered_set<const CBaseCompetitor*> listed;
        try {
            int count = RecordReadCount(message, CBaseCompetitor::kMessageMinimumSize);
            for (int i = 0; i < count; ++i) {
                DWORD id = 0;
                message >> id;
                CBaseCompetitor* held = CompetitorFind(id);
                if (held == nullptr) {
                    // The rest of the message is left unread and the owner is not told;
                    // records applied before stay applied.
                    unknown = true;
                    break;
                }
                // Read aside so that a damaged record leaves the held one as it was.
                CBaseCompetitor incoming;
                incoming.MessageToCompetitor(message);
                // The reader starts after the id, so the id is set here; the assignment to the
                // held record then keeps it in line with its map key.
                incoming.SetID(id);
                const std::vector<DWORD> before = held->GetTransponders();
                *held = incoming;
                // The map follows record by record, also when the message ends early, so that
                // no passing is assigned by a transponder a competitor no longer carries.
                if (held->GetTransponders() != before)
                    OnTranspondersChanged(*held, before);
                // A competitor modified twice in one message is listed once, at its first place,
                // and carries the last values.
                if (listed.insert(held).second)
                    m_changed.push_back(held);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure || unknown) {
            m_changed.clear();
            if (failure)
                std::rethrow_exception(failure);
            // An unknown id ends the call normally, without an exception.
            return;
        }
        if (m_owner != nullptr) {
            try {
                m_owner->ModifyCompetitors();
            } catch (...) {
                m_changed.clear();
                throw;
            }
        }
        m_changed.clear();
    }
    QRV_CATCH("CCompetitorContainer::OnModifyCompetitors()")
}

void CCompetitorContainer::OnRemoveCompetitors(CMessage& message) {
    QRV_TRY {
        m_removed.clear();
        int count = RecordReadCount(message, 4);
        std::vector<DWORD> ids;
        bool rebuild = false;
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            // Ids that are not held are skipped.
            if (CBaseCompetitor* held = CompetitorFind(id)) {
                m_removed.push_back(held);
                ids.push_back(id);
                // Has to be asked before the erase, while both the object and its map entries
                // exist. One hit is enough, as a single rebuild serves all removals.
                rebuild = rebuild || HoldsMappedTransponder(*held);
            }
        }
        std::exception_ptr failure;
        if (m_owner != nullptr) {
            try {
                // The objects in m_removed are still alive here, and CompetitorFind and FindOnTx
                // still answer for them.
                m_owner->RemoveCompetitors();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The removal is the server's and is applied even when the owner failed.
        // By id: an id listed twice names a record that the first erase already deleted.
        for (DWORD id : ids)
            m_competitors.erase(id);
        m_removed.clear();
        // A competitor that held no number in the map leaves it as it is.
        if (rebuild)
            UpdateTransponderMap();
        if (failure)
            std::rethrow_exception(failure);
    }
    QRV_CATCH("CCompetitorContainer::OnRemoveCompetitors()")
}

// The new competitor only enters the edit queue; CompetitorFind does not return it until an add
// message has stored it.
CModifyCompetitor* CCompetitorContainer::AddNew(std::unique_ptr<CModifyCompetitor> competitor) {
    QRV_TRY {
        return m_edits.AddNew(std::move(competitor));
    }
    QRV_CATCH("CCompetitorContainer::AddNew()")
}

CModifyCompetitor* CCompetitorContainer::GetModify(DWORD id) {
    QRV_TRY {
        return m_edits.AddModify(CompetitorFind(id));
    }
    QRV_CATCH("CCompetitorContainer::GetModify()")
}

// Only queues the removal. The held competitor stays until the server's remove message arrives.
void CCompetitorContainer::ForwardRemove(DWORD id) {
    QRV_TRY {
        m_edits.AddRemove(CompetitorFind(id));
    }
    QRV_CATCH("CCompetitorContainer::ForwardRemove()")
}

// Sends one message per queue: owner id, count, then whole records or, for removals, just the ids.
// An empty queue sends nothing.
void CCompetitorContainer::SendQueue(WORD code, DWORD ownerId, const Queue& queue, bool idsOnly) {
    if (queue.empty() || m_module == nullptr)
        return;
    auto message = std::make_unique<CMessage>(code, m_module);
    *message << ownerId << static_cast<int>(queue.size());
    for (const auto& copy : queue) {
        if (idsOnly)
            *message << copy->GetID();
        else
            copy->CompetitorToMessage(*message);
    }
    m_module->Send(std::move(message));
}

// Sends an add message with a count of 0, which SendQueue cannot do because it skips empty queues.
void CCompetitorContainer::SendAnswerMark(DWORD ownerId) {
    QRV_TRY {
        if (m_module == nullptr)
            return;
        auto message = std::make_unique<CMessage>(DataMessage::kCompetitorsAdd, m_module);
        *message << ownerId << 0;
        m_module->Send(std::move(message));
    }
    QRV_CATCH("CCompetitorContainer::SendAnswerMark()")
}

// Sends additions first, then changes, then removals. The queues are cleared last, so they stay
// filled when a send throws; without a module they are cleared unsent.
void CCompetitorContainer::Synchronize(DWORD ownerId) {
    QRV_TRY {
        SendQueue(DataMessage::kCompetitorsAdd, ownerId, m_edits.GetNew(), false);
        SendQueue(DataMessage::kCompetitorsModify, ownerId, m_edits.GetModify(), false);
        SendQueue(DataMessage::kCompetitorsRemove, ownerId, m_edits.GetRemove(), true);
        m_edits.Clear();
    }
    QRV_CATCH("CCompetitorContainer::Synchronize()")
}

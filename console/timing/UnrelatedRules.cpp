/*
 * Decides which transponder placeholders wait for the operator, and turns a chosen placeholder
 * into a real competitor. The queue holds ids, not pointers, so each assignment looks its records
 * up again through the client. The three assignments to an existing competitor first find and
 * check that competitor, then copy its identity into the placeholder, which keeps its own
 * transponders; giving a number builds a new registration instead. Edits end with Synchronize, and
 * a refused request returns its reason before any editable copy is taken. Message and IsWarning
 * then turn that result into what the operator is told.
 */
#include "console/timing/UnrelatedRules.h"

#include <algorithm>
#include <cstdio>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/Event.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace {

// Goes where CompetitorFind otherwise takes a run or group id, so the same call searches the
// database.
constexpr DWORD kDatabaseID = 0x80000000;

// Clears the hidden bit alone and leaves the other flags as they were. The cast is needed because
// the bitwise operators widen the byte to int.
void Show(CModifyCompetitor& copy) {
    copy.SetFlags(static_cast<BYTE>(copy.GetFlags() & ~kCompetitorHidden));
}

// An empty registration never counts as present. Placeholders have none either, so looking up an
// empty one could report an unrelated record as the same car.
bool RunHolds(CRMComm& client, DWORD runId, const std::string& registration) {
    return !registration.empty() && client.CompetitorFind(runId, registration) != nullptr;
}

}  // namespace

// ---- CUnrelatedQueue ----------------------------------------------------------------------------

bool CUnrelatedQueue::Check(DWORD id, bool hasRegistration, bool automatic) {
    // Only automatic checks are remembered, and the id is recorded before the registration is
    // looked at. If id 7 arrives automatically twice, the second call returns false even after 7
    // has left the queue; an operator's request for 7 skips this test and can queue it again.
    if (automatic && !m_handled.insert(id).second)
        return false;
    if (hasRegistration)
        return false;
    // Keeps an id in the queue once, which matters for operator requests because the handled set
    // does not stop them.
    if (std::find(m_queue.begin(), m_queue.end(), id) != m_queue.end())
        return false;
    m_queue.push_back(id);
    return true;
}

void CUnrelatedQueue::PopFront() {
    if (!m_queue.empty())
        m_queue.pop_front();
}

// Both containers go together: if the handled ids stayed, a placeholder seen before the clearing
// could not be queued automatically again.
void CUnrelatedQueue::Forget() {
    m_queue.clear();
    m_handled.clear();
}

// ---- the assignments ----------------------------------------------------------------------------

UnrelatedAssign::EResult UnrelatedAssign::ToRunCompetitor(CRMComm& client, DWORD runId, DWORD placeholderId,
                                                          DWORD targetId, bool targetHasPassings) {
    QRV_TRY {
        if (targetId == placeholderId)
            return EResult::kItself;
        const CBaseCompetitor* target = client.CompetitorFind(runId, targetId);
        if (target == nullptr)
            return EResult::kFailed;
        if (targetHasPassings && target->GetTransponderCount() >= 2)
            return EResult::kCannotSwitch;
        // The target's identity is taken before any editable copy can move the mirror's storage.
        const CModifyCompetitor identity = [&] {
            // Filled by assignment inside a lambda so that the finished identity can be const.
            CModifyCompetitor copy;
            copy = *target;
            return copy;
        }();
        CModifyCompetitor* placeholder = client.CompetitorGetModify(runId, placeholderId);
        if (placeholder == nullptr)
            return EResult::kFailed;
        placeholder->CopyFrom(identity, false);
        Show(*placeholder);
        if (targetHasPassings) {
            // The old record keeps its transponder and passings, now as a visible placeholder.
            if (CModifyCompetitor* old = client.CompetitorGetModify(runId, targetId)) {
                old->MakeUnrelated();
                // Runs after MakeUnrelated, so the record ends up visible whatever flags that call
                // leaves.
                Show(*old);
            }
        } else {
            // Copied only here, where the target leaves the run and the placeholder takes its
            // place. The value comes from the identity copy, because the target pointer may no
            // longer be valid after CompetitorGetModify.
            placeholder->SetMinimumLapTime(identity.GetMinimumLapTime());
            client.CompetitorRemove(runId, targetId);
        }
        client.Synchronize();
        return EResult::kDone;
    }
    QRV_CATCH("UnrelatedAssign::ToRunCompetitor()")
}

// The group's member stays where it is and the run's placeholder becomes a copy of it. A member
// without a registration cannot be recognised in the run, so it passes the already-in-run check.
UnrelatedAssign::EResult UnrelatedAssign::ToGroupCompetitor(CRMComm& client, DWORD runId, DWORD placeholderId,
                                                            DWORD groupId, DWORD targetId, bool updateGroup) {
    QRV_TRY {
        if (groupId == QRV_NO_ID)
            return EResult::kFailed;
        const CBaseCompetitor* member = client.CompetitorFind(groupId, targetId);
        if (member == nullptr)
            return EResult::kFailed;
        if (RunHolds(client, runId, member->GetCarRegistration()))
            return EResult::kAlreadyInRun;
        CModifyCompetitor identity;
        identity = *member;
        CModifyCompetitor* placeholder = client.CompetitorGetModify(runId, placeholderId);
        if (placeholder == nullptr)
            return EResult::kFailed;
        placeholder->CopyFrom(identity, false);
        Show(*placeholder);
        if (updateGroup) {
            // Read before the group's editable copy is requested, since that call may move the
            // storage the placeholder pointer refers to.
            const DWORD first = placeholder->GetTransponder(0, true);
            const DWORD second = placeholder->GetTransponder(1, true);
            const int count = placeholder->GetTransponderCount();
            if (CModifyCompetitor* groupCopy = client.CompetitorGetModify(groupId, targetId)) {
                // An identity without transponders, copied with them: the list is emptied.
                CModifyCompetitor bare;
                bare.CopyFrom(*groupCopy, false);
                groupCopy->CopyFrom(bare, true);
                // The count guards both writes, so a value read from an empty slot is never
                // stored. With a count of 1, a member that had two transponders ends up with just
                // the placeholder's one.
                if (count >= 1)
                    groupCopy->SetTransponder(0, first);
                if (count >= 2)
                    groupCopy->SetTransponder(1, second);
            }
        }
        client.Synchronize();
        return EResult::kDone;
    }
    QRV_CATCH("UnrelatedAssign::ToGroupCompetitor()")
}

// The competitor is found by registration, not by id, so an empty one fails at once. The run's
// group also receives the competitor, unless it already holds that registration.
UnrelatedAssign::EResult UnrelatedAssign::ToDatabaseCompetitor(CRMComm& client, DWORD runId,
                                                               DWORD placeholderId,
                                                               const std::string& registration) {
    QRV_TRY {
        const CBaseCompetitor* stored =
            registration.empty() ? nullptr : client.CompetitorFind(kDatabaseID, registration);
        if (stored == nullptr)
            return EResult::kFailed;
        if (RunHolds(client, runId, registration))
            return EResult::kAlreadyInRun;
        CModifyCompetitor identity;
        identity = *stored;
        const CRun* run = client.RunFind(runId);
        const DWORD groupId = run != nullptr ? run->GetEventID() : QRV_NO_ID;
        CModifyCompetitor* placeholder = client.CompetitorGetModify(runId, placeholderId);
        if (placeholder == nullptr)
            return EResult::kFailed;
        placeholder->CopyFrom(identity, false);
        Show(*placeholder);
        const CModifyCompetitor combined = *placeholder;
        if (Cevent* group = client.EventFind(groupId);
            group != nullptr && client.CompetitorFind(groupId, registration) == nullptr) {
            // Copied with transponders, so the new group record also carries the placeholder's.
            if (CModifyCompetitor* added = client.CompetitorGetNew(groupId))
                added->CopyFrom(combined, true);
        }
        client.Synchronize();
        return EResult::kDone;
    }
    QRV_CATCH("UnrelatedAssign::ToDatabaseCompetitor()")
}

// Joins the checksum of the number and a tick-dependent stamp as unpadded hex. With a checksum of
// 3 and ticks 0x12345, the low word 0x2345 times 3 is 0x69CF, giving "369cf"; the next tick gives
// "369d2".
std::string UnrelatedAssign::NumberKey(const CCrc16& crc, const std::string& number, DWORD ticks) {
    const WORD sum = crc.CalculateString(number.c_str());
    // A zero checksum would make every stamp zero, and trying later ticks would then repeat the
    // same key.
    const DWORD factor = sum == 0 ? 1 : sum;
    const DWORD stamp = ((ticks & 0xFFFF) * factor) & 0xFFFF;
    // Two 16-bit values need at most eight hex digits and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%x%x", static_cast<unsigned>(sum), static_cast<unsigned>(stamp));
    return text;
}

// The clock is read once and later attempts add to that start, so retries do not wait for time to
// pass. The placeholder is requested only after the key is settled, and keeps its transponders.
UnrelatedAssign::EResult UnrelatedAssign::GiveNumber(CRMComm& client, DWORD runId, DWORD placeholderId,
                                                     const std::string& number,
                                                     const std::function<DWORD()>& ticks, bool toGroup) {
    QRV_TRY {
        if (number.empty())
            return EResult::kFailed;
        const CRun* run = client.RunFind(runId);
        const DWORD groupId = run != nullptr ? run->GetEventID() : QRV_NO_ID;
        // A registration is how copies of a competitor find each other: a key another competitor
        // already holds would join two cars. A clash is generated again from a later tick.
        auto taken = [&](const std::string& key) {
            return client.CompetitorFind(runId, key) != nullptr ||
                   (groupId != QRV_NO_ID && client.CompetitorFind(groupId, key) != nullptr) ||
                   client.CompetitorFind(kDatabaseID, key) != nullptr;
        };
        const CCrc16 crc;
        const DWORD start = ticks();
        std::string key = NumberKey(crc, number, start);
        for (DWORD step = 1; taken(key) && step <= 0xFFFF; ++step)
            key = NumberKey(crc, number, start + step);
        CModifyCompetitor* placeholder = client.CompetitorGetModify(runId, placeholderId);
        if (placeholder == nullptr)
            return EResult::kFailed;
        placeholder->SetNumber(number);
        Show(*placeholder);
        placeholder->SetCarRegistration(key);
        placeholder->SetDriverRegistration("D" + key);
        // The key is new to the group (checked above): the group gets the car, not a second copy.
        if (toGroup && client.EventFind(groupId) != nullptr) {
            // A copy by value, because creating the group's record may move the one the pointer
            // refers to.
            const CModifyCompetitor numbered = *placeholder;
            if (CModifyCompetitor* added = client.CompetitorGetNew(groupId))
                added->CopyFrom(numbered, true);
        }
        client.Synchronize();
        return EResult::kDone;
    }
    QRV_CATCH("UnrelatedAssign::GiveNumber()")
}

// Returns the text first and the title second. Both are empty for kDone and kFailed.
std::pair<std::string, std::string> UnrelatedAssign::Message(EResult result) {
    switch (result) {
        case EResult::kItself:
            return {CProgramContext::Translate("lgMsgError_Cannot_Assign_to_Itself"),
                    CProgramContext::Translate("lgTitle_Warning")};
        case EResult::kCannotSwitch:
            return {CProgramContext::Translate("lgMsgError_Cannot_do_Transponder_Switch"),
                    CProgramContext::Translate("lgTitle_Warning")};
        case EResult::kAlreadyInRun:
            return {CProgramContext::Translate("lgMsgGeneral_Competitor_Already_In_Run"),
                    CProgramContext::Translate("lgTitle_Competitor_Already_In_Run")};
        default:
            return {};
    }
}

// True for the two results that Message titles as a warning; kAlreadyInRun has a message but is
// not one.
bool UnrelatedAssign::IsWarning(EResult result) {
    return result == EResult::kItself || result == EResult::kCannotSwitch;
}

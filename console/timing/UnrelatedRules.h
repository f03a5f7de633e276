// What the transponders-without-a-competitor window decides without a window: the queue of
// placeholder competitors it shows (a competitor of the run without a car registration, which the
// server makes for a transponder nobody holds), and the four ways a placeholder becomes a real
// competitor: it takes over a competitor of the run (or swaps identities with one that has
// passings), a competitor of the run's group, a competitor of the database, or gets a typed number
// with generated registrations. Each assignment queues its editable copies and synchronises once;
// the mirror changes when the server's broadcast comes back.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "common/Crc16.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CRMComm;

// The placeholders waiting for the operator, first one shown. The automatic detection looks at a
// competitor once (the handled set); an operator's request queues it again whatever it was.
class CUnrelatedQueue {
public:
    // Queues `id` when it has no car registration and is not queued yet; `automatic` looks at each
    // id only once. True when it was appended.
    bool Check(DWORD id, bool hasRegistration, bool automatic);
    bool IsEmpty() const { return m_queue.empty(); }
    int GetCount() const { return static_cast<int>(m_queue.size()); }
    // The competitors after the shown one.
    int GetFurther() const { return m_queue.empty() ? 0 : GetCount() - 1; }
    DWORD Front() const { return m_queue.empty() ? QRV_NO_ID : m_queue.front(); }
    // Skip needs another one to show.
    bool MaySkip() const { return m_queue.size() >= 2; }
    // The shown one leaves (it stays handled).
    void PopFront();
    // Closing the window: the queue goes, what was handled stays handled.
    void Clear() { m_queue.clear(); }
    // A new run or cleared lap rows: everything is forgotten.
    void Forget();
    bool IsHandled(DWORD id) const { return m_handled.count(id) != 0; }
    const std::deque<DWORD>& GetQueue() const { return m_queue; }

private:
    std::deque<DWORD> m_queue;
    std::set<DWORD> m_handled;
};

namespace UnrelatedAssign {

enum class EResult {
    kDone,
    // Nothing found or no editable copy: refused without a word.
    kFailed,
    kItself,
    kCannotSwitch,
    kAlreadyInRun,
};

// The placeholder takes the place of the run's competitor `targetId`. With passings of its own
// (`targetHasPassings`) the two swap identities: the placeholder becomes the competitor and the old
// record a visible placeholder with the old transponder (refused for a target of two or more
// transponders). Without, the placeholder takes over its identity and minimum lap time and the
// target leaves the run.
EResult ToRunCompetitor(CRMComm& client, DWORD runId, DWORD placeholderId, DWORD targetId,
                        bool targetHasPassings);
// The placeholder becomes the group's competitor `targetId` (refused when the run already holds its
// car registration); with `updateGroup` the group's competitor carries the placeholder's first two
// transponders into the following runs.
EResult ToGroupCompetitor(CRMComm& client, DWORD runId, DWORD placeholderId, DWORD groupId, DWORD targetId,
                          bool updateGroup);
// The placeholder becomes the database competitor with that car registration (refused when the run
// already holds it); a group without it gets a copy with the placeholder's transponders.
EResult ToDatabaseCompetitor(CRMComm& client, DWORD runId, DWORD placeholderId,
                             const std::string& registration);

// The registration a typed number gets: the CRC-16 of the number and that CRC times the low 16
// bits of a tick count, both in lower-case hexadecimal, run together.
std::string NumberKey(const CCrc16& crc, const std::string& number, DWORD ticks);
// The placeholder gets the number, the generated car registration and "D" with it as driver
// registration, and shows. A key the run, its group or the database already holds is generated
// again from the next tick count. kFailed when there is no editable copy. With `toGroup` the run's
// group gets the same competitor with its transponders, so that its next runs know the car.
EResult GiveNumber(CRMComm& client, DWORD runId, DWORD placeholderId, const std::string& number,
                   const std::function<DWORD()>& ticks, bool toGroup = false);

// The message and caption of a refusal (translated), empty for kDone and kFailed.
std::pair<std::string, std::string> Message(EResult result);
// Whether the refusal is a warning (else an information).
bool IsWarning(EResult result);

}  // namespace UnrelatedAssign

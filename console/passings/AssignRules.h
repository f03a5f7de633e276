// What the assignment of manual and photocell passings decides without a window: which lap rows
// wait for a competitor, the tree of the run's competitors and their drivers, the competitor
// order by the value of the number, the dummy transponder a competitor without one gets, and the
// changes behind Assign, Delete and Add Competitor From Group.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

class CBaseCompetitor;
class CBaseRun;
class CRMComm;
class CRMLapViewRow;

namespace PassingAssign {

inline constexpr DWORD kFirstDummy = 10000;

// A manual or photocell row without a competitor.
bool NeedsAssignment(const CRMLapViewRow& row);

// The number's decimal digits run together ("12a3" is 123, no digit 0); a number too long for
// 64 bits stays at the largest value instead of wrapping.
INT64 NumberValue(const std::string& number);
// Smaller number value first; equal values by competitor id, so that the order is strict.
bool CarSort(const CBaseCompetitor* a, const CBaseCompetitor* b);

// The tree's text of a competitor: "number - name", or the transponder's display code for a
// placeholder (no car registration).
std::string ItemText(const CBaseCompetitor& competitor);
// The driver items below a competitor: "n - name" for each transponder with a driver name, the
// item's value the transponder as stored.
struct SDriverItem {
    DWORD transponder = 0;
    std::string text;
};
std::vector<SDriverItem> DriverItems(const CBaseCompetitor& competitor);

// The lowest transponder from 10000 up that no competitor of the run, its group or the database
// holds, going on past 15999 when those are all taken; none when every 29-bit number above is.
std::optional<DWORD> DummyTransponder(CRMComm& client, const CBaseRun& run);

// What the operator picked in the tree.
struct STarget {
    enum class Kind { kNone, kRoot, kCompetitor, kDriver };
    Kind kind = Kind::kNone;
    // The competitor id, or the driver's transponder.
    DWORD value = QRV_NO_ID;
};
enum class EAssign {
    // The row's copy is queued; the caller synchronises after the row left its queue.
    kQueued,
    // Nothing usable picked: the row stays.
    kNothing,
    // No dummy transponder is free: the row stays.
    kNoDummy,
};
// A row without a competitor gets the picked competitor's first transponder (a dummy one, sent at
// once, for a competitor without) or the picked driver's; every row gets the in-pit mark and the
// time shown.
EAssign Assign(CRMComm& client, const CBaseRun& run, const CRMLapViewRow& row, const STarget& target,
               bool inPit, QRVTIME time);
// Marks the row deleted and sends it.
void Delete(CRMComm& client, DWORD runId, const CRMLapViewRow& row);

// The group's visible competitors in number order, each with whether the run holds it already
// (such a one gets no menu entry, but keeps its place).
struct SGroupEntry {
    const CBaseCompetitor* competitor = nullptr;
    bool inRun = false;
};
std::vector<SGroupEntry> GroupOffer(CRMComm& client, const CBaseRun& run);
// The run gets a copy of the group's competitor with its transponders and driver names.
bool AddFromGroup(CRMComm& client, DWORD runId, const CBaseCompetitor& competitor);

}  // namespace PassingAssign

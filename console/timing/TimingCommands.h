// What the timing panel's commands decide without a window: the groups the new-run menu offers,
// the clearing of a run's results, and the parameters of a print request.
//
// Threads: the user-interface thread (the client's).
#pragma once

#include <string>
#include <vector>

#include "common/Parameters.h"
#include "platform/Types.h"

class CRMComm;

namespace TimingCommands {

// The new-run menu: its title, then one entry per group.
inline constexpr DWORD kGroupMenuTitle = 31999;
inline constexpr DWORD kGroupMenuFirst = 32000;

struct SGroup {
    DWORD id = QRV_NO_ID;
    std::string name;
};
// The visible groups of the event, by name (bytes compared unsigned, a shorter name first), equal
// names by id.
std::vector<SGroup> GroupsOf(CRMComm& client, DWORD eventId);

enum class EClear { kDone, kNoRun, kRunActive };
// Clears the run's results: the run is no longer timed, every competitor's corrections, start and
// status go back to nothing, the announcements go; one synchronisation. A run being timed is
// refused, so that nobody wipes the race on the track.
EClear ClearResults(CRMComm& client, DWORD runId);

// "UniqueID" the run, "FilterCompetitors" the selected competitors ("" for none).
CParameters PrintParameters(DWORD runId, const std::vector<DWORD>& selected);

}  // namespace TimingCommands

// How the console opens the championship area's windows: the points schemes and the points wizard
// that other areas open, and the names of the manager's own dialogs (ChampionshipDialogs.h), which
// the manager opens with the championship objects it holds. The names are the ones the area
// registers its windows under; the values a request carries are private to this header and the
// area's adapters.
//
// A window nobody registered opens nothing and is told (CLauncher). Threads: the user-interface
// thread; each function blocks until its window closes.
#pragma once

#include <array>

#include "console/launch/Launcher.h"
#include "kernel/QRVException.h"
#include "platform/Types.h"

namespace championshiplaunch {

// The options of a new or an existing championship (ChampionshipOptionsDialogs.h).
inline constexpr const char* kDetails = "CChampionshipDetailsDialog";
// Layout and footers of one or every championship (ChampionshipOptionsDialogs.h).
inline constexpr const char* kDisplay = "CChampionshipDisplayDialog";
// Appends a round to `championship`; `eventId` preselects an event.
inline constexpr const char* kNewRound = "CNewRoundDialog";
// Edits `round` of `championship`.
inline constexpr const char* kRound = "CRoundDialog";
// Prints `championship` (or chosen ones of `list`).
inline constexpr const char* kPrint = "CPrintChampionshipDialog";
// Publishes `championship` (none: the dialog lets the operator choose) on the online service.
inline constexpr const char* kUpload = "CUploadChampionshipDialog";
// The points schemes dialog and the points wizard (PointsWizard.h).
inline constexpr const char* kPointSchemes = "CPointSchemesDialog";
inline constexpr const char* kPoints = "CPointsDialog";
inline constexpr std::array<const char*, 8> kWindows = {kDetails, kDisplay, kNewRound,     kRound,
                                                        kPrint,   kUpload,  kPointSchemes, kPoints};

namespace detail {
// The run or merge the points wizard assigns points to.
inline constexpr const char* kID = "ID";
}  // namespace detail

inline void EditPointsSchemes(CLauncher& launcher) {
    QRV_TRY {
        launcher.Open(kPointSchemes, {}, CLauncher::EPictures::kNone);
    }
    QRV_CATCH("EditPointsSchemes()")
}

// The points wizard of a run or merge.
inline void AssignPoints(CLauncher& launcher, DWORD id) {
    QRV_TRY {
        launcher.Open(kPoints, {{detail::kID, static_cast<int>(id)}}, CLauncher::EPictures::kNone);
    }
    QRV_CATCH("AssignPoints()")
}

}  // namespace championshiplaunch

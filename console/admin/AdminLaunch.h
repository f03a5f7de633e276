// How any part of the console opens the result post-processing area's windows: their names (the
// class names the dialog factory knows them by) and typed functions over the console's launcher
// for a run's penalties list and the result correction dialog.
//
// The correction dialog is kept by the launcher for its whole life: callers queue competitors
// into it (each is kept once) and show it once, so that a list can hand over a whole selection.
// Without a registered correction dialog nothing is queued, and the operator is told when it
// would show.
//
// The value keys and request names in `detail` are shared with the area's own windows that read
// them; no other code uses them. Threads: the user-interface thread; showing blocks until the
// window closes.
#pragma once

#include <array>

#include "console/launch/Launcher.h"
#include "kernel/QRVException.h"

namespace adminlaunch {

inline constexpr const char* kPenalty = "CPenaltyDialog";
inline constexpr const char* kPenalties = "CPenaltiesDialog";

// Every window the area registers.
inline constexpr std::array<const char*, 2> kWindows = {kPenalty, kPenalties};

// Whether a competitor only joins the correction dialog's queue or shows the dialog as well.
enum class EShow { kQueue, kShow };

namespace detail {

inline constexpr const char* kRunID = "RunID";
inline constexpr const char* kCompetitorID = "CompetitorID";
// The request queued into the correction dialog.
inline constexpr const char* kAddCompetitor = "AddCompetitor";

}  // namespace detail

inline void ShowPenalties(CLauncher& launcher, DWORD runID) {
    QRV_TRY {
        launcher.Open(kPenalties, {{detail::kRunID, static_cast<int>(runID)}});
    }
    QRV_CATCH("ShowPenalties()")
}

// The correction dialog of the run with every queued competitor: its modal result (-1 when there
// is none).
inline int ShowPenalty(CLauncher& launcher, DWORD runID) {
    QRV_TRY {
        CLaunchedDialog* dialog = launcher.Kept(kPenalty);
        if (dialog == nullptr) {
            launcher.TellNotRegistered(kPenalty);
            return -1;
        }
        CLaunchRequest request = launcher.MakeRequest();
        request.values.Add(detail::kRunID, static_cast<int>(runID));
        CParameters reply;
        return dialog->DoModal(request, reply);
    }
    QRV_CATCH("ShowPenalty()")
}

// Queues the competitor into the correction dialog and, for EShow::kShow, shows it.
inline void EditPenalty(CLauncher& launcher, DWORD runID, DWORD competitorID, EShow show) {
    QRV_TRY {
        CLaunchedDialog* dialog = launcher.Kept(kPenalty);
        if (dialog == nullptr) {
            if (show == EShow::kShow)
                launcher.TellNotRegistered(kPenalty);
            return;
        }
        CParameters values;
        values.Add(detail::kCompetitorID, static_cast<int>(competitorID));
        // The correction dialog keeps each competitor once.
        dialog->Queue(detail::kAddCompetitor, values);
        if (show == EShow::kShow)
            ShowPenalty(launcher, runID);
    }
    QRV_CATCH("EditPenalty()")
}

}  // namespace adminlaunch

// How any part of the console opens the registration area's competitor editor: its name (the
// class name the dialog factory knows it by) and typed functions over the console's launcher.
//
// The editor is kept by the launcher for its whole life: callers queue requests into it and show
// it once, so that a list can hand over a whole selection; the requests stay queued until the
// editor is shown. Without a registered editor nothing is queued, and the operator is told once,
// when the editor would show.
//
// The value keys and request names in `detail` are shared with the area's own editor that reads
// them; no other code uses them. Threads: the user-interface thread; showing blocks until the
// editor closes.
#pragma once

#include <array>
#include <string>

#include "console/launch/Launcher.h"
#include "kernel/QRVException.h"

namespace registrationlaunch {

inline constexpr const char* kCarDriver = "CCarDriverDialog";

// Every window the area registers.
inline constexpr std::array<const char*, 1> kWindows = {kCarDriver};

// Whether a request only joins the queue or shows the editor with everything queued.
enum class EShow { kQueue, kShow };

namespace detail {

inline constexpr const char* kOwnerID = "OwnerID";
inline constexpr const char* kCompetitorID = "CompetitorID";
inline constexpr const char* kText = "Text";
// The requests queued into the editor; kAddCompetitor is the same as kAddEventCompetitor.
inline constexpr const char* kAddEventCompetitor = "AddEventCompetitor";
inline constexpr const char* kAddRunCompetitor = "AddRunCompetitor";
inline constexpr const char* kEditMergeCompetitor = "EditMergeCompetitor";
inline constexpr const char* kEditEventCompetitor = "EditEventCompetitor";
inline constexpr const char* kEditRunCompetitor = "EditRunCompetitor";
inline constexpr const char* kAddCompetitor = "AddCompetitor";

// The editor's result (1 for OK), else 0.
inline int Show(CLauncher& launcher) {
    CLaunchedDialog* editor = launcher.Kept(kCarDriver);
    if (editor == nullptr) {
        launcher.TellNotRegistered(kCarDriver);
        return 0;
    }
    CParameters reply;
    return editor->DoModal(launcher.MakeRequest(), reply) == CLaunchedDialog::kIDOK ? 1 : 0;
}

// No competitor: QRV_NO_ID; no text: null.
inline int Queue(CLauncher& launcher, const char* what, DWORD ownerID, DWORD competitorID,
                 const std::string* text, EShow show) {
    CLaunchedDialog* editor = launcher.Kept(kCarDriver);
    if (editor == nullptr) {
        // Told once, when the editor would show.
        if (show == EShow::kShow)
            launcher.TellNotRegistered(kCarDriver);
        return 0;
    }
    CParameters values;
    values.Add(kOwnerID, static_cast<int>(ownerID));
    if (competitorID != QRV_NO_ID)
        values.Add(kCompetitorID, static_cast<int>(competitorID));
    if (text != nullptr)
        values.Add(kText, *text);
    editor->Queue(what, values);
    return show == EShow::kShow ? Show(launcher) : 0;
}

}  // namespace detail

// A new competitor of the event (or the database), the class preset from `text`; shows the
// editor: its result (1 for OK), else 0.
inline int AddEventCompetitor(CLauncher& launcher, DWORD ownerID, const std::string& text) {
    QRV_TRY {
        return detail::Queue(launcher, detail::kAddEventCompetitor, ownerID, QRV_NO_ID, &text, EShow::kShow);
    }
    QRV_CATCH("AddEventCompetitor()")
}

inline int AddRunCompetitor(CLauncher& launcher, DWORD runID, const std::string& text) {
    QRV_TRY {
        return detail::Queue(launcher, detail::kAddRunCompetitor, runID, QRV_NO_ID, &text, EShow::kShow);
    }
    QRV_CATCH("AddRunCompetitor()")
}

// The Edit forms queue the competitor and show the editor only for EShow::kShow: its result (1
// for OK), else 0.
inline int EditMergeCompetitor(CLauncher& launcher, DWORD ownerID, DWORD competitorID, EShow show) {
    QRV_TRY {
        return detail::Queue(launcher, detail::kEditMergeCompetitor, ownerID, competitorID, nullptr, show);
    }
    QRV_CATCH("EditMergeCompetitor()")
}

inline int EditEventCompetitor(CLauncher& launcher, DWORD ownerID, DWORD competitorID, EShow show) {
    QRV_TRY {
        return detail::Queue(launcher, detail::kEditEventCompetitor, ownerID, competitorID, nullptr, show);
    }
    QRV_CATCH("EditEventCompetitor()")
}

inline int EditRunCompetitor(CLauncher& launcher, DWORD ownerID, DWORD competitorID, EShow show) {
    QRV_TRY {
        return detail::Queue(launcher, detail::kEditRunCompetitor, ownerID, competitorID, nullptr, show);
    }
    QRV_CATCH("EditRunCompetitor()")
}

// Shows the editor with every queued request: 1 when it closed with OK, else 0.
inline int ShowCompetitors(CLauncher& launcher) {
    QRV_TRY {
        return detail::Show(launcher);
    }
    QRV_CATCH("ShowCompetitors()")
}

}  // namespace registrationlaunch

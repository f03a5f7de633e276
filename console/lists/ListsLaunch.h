// How any part of the console opens the lists area's windows: their names (the class names the
// dialog factory knows them by) and typed functions over the console's launcher for a run's
// announcements, the transponder translations and copying competitors into another run.
//
// DeleteTxTranslation is the one function that changes data, with one synchronisation.
//
// The value keys in `detail` are shared with the area's own windows that read the request; no
// other code uses them. Threads: the user-interface thread; every function that opens a window
// blocks until it closes.
#pragma once

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "console/launch/Launcher.h"
#include "kernel/QRVException.h"

namespace listslaunch {

inline constexpr const char* kTranslations = "CTranslationsDialog";
inline constexpr const char* kTranslation = "CTranslationDialog";
inline constexpr const char* kAnnouncements = "CAnnouncementsDialog";
inline constexpr const char* kCopyCompetitors = "CCopyCompetitorsDialog";

// Every window the area registers.
inline constexpr std::array<const char*, 4> kWindows = {kTranslations, kTranslation, kAnnouncements,
                                                        kCopyCompetitors};

namespace detail {

inline constexpr const char* kRunID = "RunID";
inline constexpr const char* kTransponder = "Transponder";
inline constexpr const char* kEventID = "EventID";
inline constexpr const char* kSourceID = "SourceID";
inline constexpr const char* kViewName = "ViewName";
// The selected competitors' ids as decimal numbers between blanks.
inline constexpr const char* kSelectedIDs = "SelectedIDs";

inline std::string IDsToText(const std::vector<DWORD>& ids) {
    std::string text;
    for (DWORD id : ids)
        text += (text.empty() ? "" : " ") + std::to_string(id);
    return text;
}

// Whatever is not a number in the text ends the list.
inline std::vector<DWORD> IDsFromText(const std::string& text) {
    std::vector<DWORD> ids;
    std::istringstream stream(text);
    for (DWORD id = 0; stream >> id;)
        ids.push_back(id);
    return ids;
}

}  // namespace detail

inline void ShowAnnouncements(CLauncher& launcher, DWORD runID) {
    QRV_TRY {
        launcher.Open(kAnnouncements, {{detail::kRunID, static_cast<int>(runID)}});
    }
    QRV_CATCH("ShowAnnouncements()")
}

// Copies competitors of a run's or merge's results (`sourceID`, shown through the view
// `viewName`) into another run; the event's runs are offered, `selected` start ticked.
inline void CopyCompetitors(CLauncher& launcher, DWORD eventID, DWORD sourceID, const std::string& viewName,
                            const std::vector<DWORD>& selected) {
    QRV_TRY {
        CLaunchRequest request = launcher.MakeRequest();
        request.values.Add(detail::kEventID, eventID);
        request.values.Add(detail::kSourceID, sourceID);
        request.values.Add(detail::kViewName, viewName);
        request.values.Add(detail::kSelectedIDs, detail::IDsToText(selected));
        CParameters reply;
        launcher.Run(kCopyCompetitors, request, reply);
    }
    QRV_CATCH("CopyCompetitors()")
}

// The table of every transponder translation.
inline void ShowTxTranslations(CLauncher& launcher) {
    QRV_TRY {
        launcher.Open(kTranslations, {});
    }
    QRV_CATCH("ShowTxTranslations()")
}

inline void AddTxTranslation(CLauncher& launcher) {
    QRV_TRY {
        launcher.Open(kTranslation, {{detail::kTransponder, -1}});
    }
    QRV_CATCH("AddTxTranslation()")
}

inline void EditTxTranslation(CLauncher& launcher, DWORD transponder) {
    QRV_TRY {
        launcher.Open(kTranslation, {{detail::kTransponder, static_cast<int>(transponder)}});
    }
    QRV_CATCH("EditTxTranslation()")
}

// Removes the transponder's translation, when there is one; asks nothing.
inline void DeleteTxTranslation(CLauncher& launcher, DWORD transponder) {
    QRV_TRY {
        // FIXME: removes without asking the operator first, unlike every other deletion.
        CRMComm* client = launcher.GetClient();
        if (client == nullptr || client->TxTranslationFind(transponder) == nullptr)
            return;
        client->TxTranslationForwardRemove(transponder);
        client->Synchronize();
    }
    QRV_CATCH("DeleteTxTranslation()")
}

}  // namespace listslaunch

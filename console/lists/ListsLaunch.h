// How any part of the console opens the lists area's windows: their names (the class names the
// dialog factory knows them by) and typed functions over the console's launcher for a run's
// announcements and the transponder translations.
//
// DeleteTxTranslation is the one function that changes data, with one synchronisation.
//
// The value keys in `detail` are shared with the area's own windows that read the request; no
// other code uses them. Threads: the user-interface thread; every function that opens a window
// blocks until it closes.
#pragma once

#include <array>

#include "client/RMComm.h"
#include "console/launch/Launcher.h"
#include "kernel/QRVException.h"

namespace listslaunch {

inline constexpr const char* kTranslations = "CTranslationsDialog";
inline constexpr const char* kTranslation = "CTranslationDialog";
inline constexpr const char* kAnnouncements = "CAnnouncementsDialog";

// Every window the area registers.
inline constexpr std::array<const char*, 3> kWindows = {kTranslations, kTranslation, kAnnouncements};

namespace detail {

inline constexpr const char* kRunID = "RunID";
inline constexpr const char* kTransponder = "Transponder";

}  // namespace detail

inline void ShowAnnouncements(CLauncher& launcher, DWORD runID) {
    QRV_TRY {
        launcher.Open(kAnnouncements, {{detail::kRunID, static_cast<int>(runID)}});
    }
    QRV_CATCH("ShowAnnouncements()")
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

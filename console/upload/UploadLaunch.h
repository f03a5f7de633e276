// How the console opens the online service area's windows: the upload wizard of an event, the
// account settings and the live upload window, which lives with the console once made. The names
// are the ones the area registers its windows under (UploadDialogs.h); the values a request
// carries are private to this header and the area's adapters.
//
// A window nobody registered opens nothing and is told (CLauncher). Threads: the user-interface
// thread; the wizard and the settings block until they close, the live upload window does not.
#pragma once

#include <array>

#include "console/launch/Launcher.h"
#include "kernel/QRVException.h"
#include "platform/Types.h"

namespace uploadlaunch {

inline constexpr const char* kUpload = "CUploadDialog";
inline constexpr const char* kUploadSettings = "CUploadSettingsDialog";
inline constexpr const char* kLiveUpload = "CLiveUploadDialog";
inline constexpr std::array<const char*, 3> kWindows = {kUpload, kUploadSettings, kLiveUpload};

namespace detail {
inline constexpr const char* kEventID = "EventID";
}  // namespace detail

// The upload wizard of the event.
inline void Upload(CLauncher& launcher, DWORD eventID) {
    QRV_TRY {
        launcher.Open(kUpload, {{detail::kEventID, static_cast<int>(eventID)}});
    }
    QRV_CATCH("Upload()")
}

// The online service's account settings.
inline void EditUploadSettings(CLauncher& launcher) {
    QRV_TRY {
        launcher.Open(kUploadSettings, {}, CLauncher::EPictures::kNone);
    }
    QRV_CATCH("EditUploadSettings()")
}

// Shows the live upload window, made on the first call and kept by the launcher; whether it was
// visible.
inline bool ShowLiveUpload(CLauncher& launcher) {
    QRV_TRY {
        CLaunchedDialog* window = launcher.Kept(kLiveUpload);
        if (window == nullptr) {
            launcher.TellNotRegistered(kLiveUpload);
            return false;
        }
        return window->ShowModeless(launcher.MakeRequest(CLauncher::EPictures::kNone));
    }
    QRV_CATCH("ShowLiveUpload()")
}

}  // namespace uploadlaunch

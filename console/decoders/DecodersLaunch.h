// How the console opens the decoders area's windows: the decoder connection wizard and the network
// settings of a decoder the decoder-manager client holds. The names are the ones the area
// registers its windows under (DecoderWizardPages.h, DecoderSettingsDlg.h); the values a request
// carries are private to this header and the area's adapters.
//
// A window nobody registered opens nothing and is told (CLauncher). Threads: the user-interface
// thread; each function blocks until its window closes.
#pragma once

#include <array>

#include "client/DMComm.h"
#include "console/launch/Launcher.h"
#include "datamodel/DMDecoder.h"
#include "kernel/QRVException.h"

namespace decoderslaunch {

inline constexpr const char* kConnectDecoder = "CConnectDecoderDialog";
inline constexpr const char* kDecoderSettings = "CDecoderSettingsDialog";
inline constexpr std::array<const char*, 2> kWindows = {kConnectDecoder, kDecoderSettings};

namespace detail {
inline constexpr const char* kDecoderID = "DecoderID";
}  // namespace detail

// The decoder connection wizard.
inline void ConnectDecoder(CLauncher& launcher) {
    QRV_TRY {
        launcher.Open(kConnectDecoder, {}, CLauncher::EPictures::kNone);
    }
    QRV_CATCH("ConnectDecoder()")
}

// The network settings of a decoder the decoder client holds; nothing for another id.
inline void EditDecoderSettings(CLauncher& launcher, DWORD decoderID) {
    QRV_TRY {
        CDMComm* decoders = launcher.GetServices().decoderClient;
        if (decoders == nullptr || decoders->DecoderFind(decoderID) == nullptr)
            return;
        launcher.Open(kDecoderSettings, {{detail::kDecoderID, static_cast<int>(decoderID)}},
                      CLauncher::EPictures::kNone);
    }
    QRV_CATCH("EditDecoderSettings()")
}

}  // namespace decoderslaunch

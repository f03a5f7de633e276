// The names the decoders area's wizard are registered and opened by (the class names the dialog
// factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace DecoderDialogName {
inline constexpr const char* kConnectDecoder = "CConnectDecoderDialog";
}  // namespace DecoderDialogName

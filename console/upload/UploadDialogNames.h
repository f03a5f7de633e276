// The names the online service area's wizard and windows are registered and opened by (the class
// names the dialog factory knows them by). Nothing else lives here, so that a launcher may name
// them.
#pragma once

namespace UploadDialogName {
inline constexpr const char* kUpload = "CUploadDialog";
inline constexpr const char* kUploadSettings = "CUploadSettingsDialog";
inline constexpr const char* kLiveUpload = "CLiveUploadDialog";
}  // namespace UploadDialogName

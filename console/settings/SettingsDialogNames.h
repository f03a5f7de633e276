// The names the general settings area's dialog are registered and opened by (the class names the
// dialog factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace SettingsDialogName {
inline constexpr const char* kGeneralSettings = "CGeneralSettingsDialog";
}  // namespace SettingsDialogName

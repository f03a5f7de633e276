// The names the registration area's dialogs are registered and opened by (the class names the
// dialog factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace RegistrationDialogName {
inline constexpr const char* kCarDriver = "CCarDriverDialog";
}  // namespace RegistrationDialogName

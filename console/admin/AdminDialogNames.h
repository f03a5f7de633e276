// The names the result post-processing area's dialogs are registered and opened by (the class names
// the dialog factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace AdminDialogName {
inline constexpr const char* kPenalty = "CPenaltyDialog";
inline constexpr const char* kPenalties = "CPenaltiesDialog";
}  // namespace AdminDialogName

// The names the merges area's wizards and windows are registered and opened by (the class names the
// dialog factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace MergeDialogName {
inline constexpr const char* kMerge = "CMergeDialog";
inline constexpr const char* kStartingGridWizard = "CStartingGridWizardDialog";
inline constexpr const char* kStartingGrid = "CStartingGridDialog";
}  // namespace MergeDialogName

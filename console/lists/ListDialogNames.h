// The names the lists area's dialogs are registered and opened by (the class names the dialog
// factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace ListDialogName {
inline constexpr const char* kTranslations = "CTranslationsDialog";
inline constexpr const char* kTranslation = "CTranslationDialog";
inline constexpr const char* kAnnouncements = "CAnnouncementsDialog";
}  // namespace ListDialogName

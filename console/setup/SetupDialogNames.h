// The names the setup area's dialogs and wizards are registered and opened by (the class names the
// dialog factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace SetupDialogName {
inline constexpr const char* kTrack = "CTrackDialog";
inline constexpr const char* kTrackRecords = "CTrackRecordsDialog";
inline constexpr const char* kEvent = "CEventDialog";
inline constexpr const char* kEventWizard = "CEventWizardDialog";
inline constexpr const char* kGroupWizard = "CGroupWizardDialog";
inline constexpr const char* kCopyGroupWizard = "CCopyGroupWizardDialog";
inline constexpr const char* kRun = "CRunDialog";
inline constexpr const char* kClass = "CClassDialog";
inline constexpr const char* kRunSchedule = "CRunScheduleDialog";
}  // namespace SetupDialogName

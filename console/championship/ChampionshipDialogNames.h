// The names the championship area's dialogs are registered and opened by (the class names the
// dialog factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace ChampionshipDialogName {
// The options of a new or an existing championship (ChampionshipOptionsDialogs.h).
inline constexpr const char* kDetails = "CChampionshipDetailsDialog";
// Layout and footers of one or every championship (ChampionshipOptionsDialogs.h).
inline constexpr const char* kDisplay = "CChampionshipDisplayDialog";
// Appends a round to `championship`; `eventId` preselects an event.
inline constexpr const char* kNewRound = "CNewRoundDialog";
// Edits `round` of `championship`.
inline constexpr const char* kRound = "CRoundDialog";
// Prints `championship` (or chosen ones of `list`).
inline constexpr const char* kPrint = "CPrintChampionshipDialog";
// Publishes `championship` (none: the dialog lets the operator choose) on the online service.
inline constexpr const char* kUpload = "CUploadChampionshipDialog";
// The points schemes dialog and the points wizard (PointsWizard.h).
inline constexpr const char* kPointSchemes = "CPointSchemesDialog";
inline constexpr const char* kPoints = "CPointsDialog";
// Every name above but the points windows: what the manager opens (a test checks that the console registers
// them all).
inline constexpr const char* kAll[] = {kDetails, kDisplay, kNewRound, kRound, kPrint, kUpload};
}  // namespace ChampionshipDialogName

// The names the import and export area's wizards are registered and opened by (the class names the
// dialog factory knows them by). Nothing else lives here, so that a launcher may name them.
#pragma once

namespace ImportExportDialogName {
inline constexpr const char* kImportCompetitor = "CImportCompetitorDialog";
inline constexpr const char* kExportCompetitor = "CExportCompetitorDialog";
inline constexpr const char* kExport = "CExportDialog";
inline constexpr const char* kExportPoints = "CExportPointsDialog";
}  // namespace ImportExportDialogName

/*
 * Fills a dialog factory, a command table and a page table by running one fixed list of area
 * registration functions. The overload that takes a registry holds that list. The other overload,
 * RegisterConsoleCommands and the page factory's constructor each put a registry together around
 * the table they want filled and run the same list, so an area added there reaches them all.
 */
#include "console/areas/ConsoleAreas.h"

#include "console/admin/AdminArea.h"
#include "console/backup/BackupArea.h"
#include "console/championship/ChampionshipArea.h"
#include "console/decoders/DecodersArea.h"
#include "console/importexport/ImportExportArea.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ListsArea.h"
#include "console/merges/MergesArea.h"
#include "console/passings/PassingsArea.h"
#include "console/print/output/PrintArea.h"
#include "console/registration/RegistrationArea.h"
#include "console/settings/SettingsArea.h"
#include "console/setup/SetupArea.h"
#include "console/shell/ConsoleCommands.h"
#include "console/simulator/TrackSimulatorArea.h"
#include "console/timing/TimingArea.h"
#include "console/timing/sides/TimingSidesArea.h"
#include "console/upload/UploadArea.h"

void RegisterConsoleAreas(const SConsoleAreaRegistry& registry) {
    // One line per area, each area's own function. The timing page's set-ups run in this order.
    RegisterSetupArea(registry);
    RegisterListsArea(registry);
    RegisterChampionshipArea(registry);
    RegisterAdminArea(registry);
    RegisterUploadArea(registry);
    RegisterRegistrationArea(registry);
    RegisterMergesArea(registry);
    RegisterImportExportArea(registry);
    RegisterDecodersArea(registry);
    // Print sits below the shell and registers dialogs only.
    RegisterPrintArea(registry.dialogs);
    RegisterSettingsArea(registry);
    RegisterBackupArea(registry);
    RegisterTimingArea(registry);
    RegisterPassingsArea(registry);
    RegisterTimingSidesArea(registry);
    RegisterTrackSimulatorArea(registry);
}

void RegisterConsoleAreas(CDialogFactory& factory) {
    // These two tables only complete the registry and are destroyed on return, so no area may keep
    // a reference to them.
    CConsoleCommandTable commands;
    CConsolePageTable pages;
    RegisterConsoleAreas({factory, commands, pages});
}

void RegisterConsoleCommands(CConsoleCommandTable& table) {
    CDialogFactory dialogs;
    CConsolePageTable pages;
    RegisterConsoleAreas({dialogs, table, pages});
}

// Here the tables are members, so what the areas register lives as long as the factory and
// CreatePage can draw on it.
CConsolePageFactory::CConsolePageFactory() {
    RegisterConsoleAreas({m_dialogs, m_commands, m_pages});
}

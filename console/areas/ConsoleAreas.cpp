#include "console/areas/ConsoleAreas.h"

#include "console/admin/AdminDialogs.h"
#include "console/backup/BackupArea.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/decoders/DecoderWizardPages.h"
#include "console/importexport/ImportDialogs.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ListDialogs.h"
#include "console/merges/MergeDialog.h"
#include "console/passings/PassingsArea.h"
#include "console/print/output/PrintDialogs.h"
#include "console/registration/CarDriverDialog.h"
#include "console/settings/SettingsArea.h"
#include "console/setup/SetupDialogs.h"
#include "console/shell/ConsoleCommands.h"
#include "console/simulator/TrackSimulatorDialog.h"
#include "console/timing/TimingArea.h"
#include "console/timing/sides/TimingSideDialogs.h"
#include "console/upload/UploadArea.h"

void RegisterConsoleAreas(const SConsoleAreaRegistry& registry) {
    // One line per area, each area's own function. The timing page's set-ups run in this order.
    RegisterSetupDialogs(registry.dialogs);
    RegisterListsArea(registry);
    RegisterChampionshipArea(registry);
    RegisterAdminArea(registry);
    RegisterUploadArea(registry);
    RegisterRegistrationArea(registry);
    RegisterMergesArea(registry);
    RegisterImportExportDialogs(registry.dialogs);
    RegisterDecoderDialogs(registry.dialogs);
    RegisterPrintDialogs(registry.dialogs);
    RegisterSettingsArea(registry);
    RegisterBackupArea(registry);
    RegisterTimingArea(registry);
    RegisterPassingsArea(registry);
    RegisterTimingSidesArea(registry);
    RegisterTrackSimulatorArea(registry);
}

void RegisterConsoleAreas(CDialogFactory& factory) {
    CConsoleCommandTable commands;
    CConsolePageTable pages;
    RegisterConsoleAreas({factory, commands, pages});
}

void RegisterConsoleCommands(CConsoleCommandTable& table) {
    CDialogFactory dialogs;
    CConsolePageTable pages;
    RegisterConsoleAreas({dialogs, table, pages});
}

CConsolePageFactory::CConsolePageFactory() {
    RegisterConsoleAreas({m_dialogs, m_commands, m_pages});
}

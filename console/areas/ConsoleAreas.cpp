#include "console/areas/ConsoleAreas.h"

#include "console/admin/AdminDialogs.h"
#include "console/admin/AdministratorPage.h"
#include "console/backup/RestoreBackupDlg.h"
#include "console/championship/ChampionshipDialog.h"
#include "console/championship/ChampionshipDialogs.h"
#include "console/decoders/DecoderWizardPages.h"
#include "console/importexport/ImportDialogs.h"
#include "console/launch/LauncherServices.h"
#include "console/lists/ListDialogs.h"
#include "console/merges/MergeDialog.h"
#include "console/merges/StartingGridWizardDialog.h"
#include "console/passings/PassingsArea.h"
#include "console/printing/PrintDialogs.h"
#include "console/registration/CarDriverDialog.h"
#include "console/registration/SchedulePage.h"
#include "console/settings/GeneralSettingsDlg.h"
#include "console/setup/SetupDialogs.h"
#include "console/shell/ConsoleCommands.h"
#include "console/simulator/TrackSimulatorDialog.h"
#include "console/timing/OperatorPage.h"
#include "console/timing/sides/TimingSideDialogs.h"
#include "console/upload/UploadDialogs.h"

void RegisterConsoleAreas(CDialogFactory& factory) {
    // One line per area, each area's own function.
    RegisterSetupDialogs(factory);
    RegisterListDialogs(factory);
    RegisterChampionshipDialogs(factory);
    RegisterAdminDialogs(factory);
    RegisterUploadDialogs(factory);
    RegisterRegistrationDialogs(factory);
    RegisterMergeDialogs(factory);
    RegisterStartingGridDialogs(factory);
    RegisterImportExportDialogs(factory);
    RegisterDecoderDialogs(factory);
    RegisterPrintDialogs(factory);
    RegisterGeneralSettingsDialog(factory);
    CRestoreBackupDialog::Register(factory);
    // The Tools menu's track simulator is made through the program's creator, not the factory.
    RegisterTrackSimulator();
}

CTarvexPage* CConsolePageFactory::CreatePage(int index) {
    switch (index) {
        case CTarvexPageFactory::kTiming: {
            auto* page = new COperatorPage();
            InstallPassingsArea(*page);
            InstallTimingSideDialogs(*page);
            return page;
        }
        case CTarvexPageFactory::kChampionship:
            return new CChampionshipPage();
        case CTarvexPageFactory::kResultPostProcessing:
            return new CAdministratorPage();
        case CTarvexPageFactory::kRegistration:
            return new CSchedulePage();
        default:
            return new CPlaceholderPage(index);
    }
}

void RegisterConsoleAreas(const SConsoleAreaRegistry& registry) {
    RegisterConsoleAreas(registry.dialogs);
    // One line per area with commands of its own, each area's own function.
    (void)registry.commands;
}

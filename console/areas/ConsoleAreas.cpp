#include "console/areas/ConsoleAreas.h"

#include "console/lists/ListDialogs.h"
#include "console/registration/CarDriverDialog.h"
#include "console/setup/SetupDialogs.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/LauncherServices.h"
#include "console/timing/OperatorPage.h"

void RegisterConsoleAreas(CDialogFactory& factory) {
    // One line per area, each area's own function.
    RegisterSetupDialogs(factory);
    RegisterListDialogs(factory);
    RegisterRegistrationDialogs(factory);
}

CTarvexPage* CConsolePageFactory::CreatePage(int index) {
    switch (index) {
        case CTarvexPageFactory::kTiming:
            return new COperatorPage();
        default:
            return new CPlaceholderPage(index);
    }
}

void RegisterConsoleAreas(const SConsoleAreaRegistry& registry) {
    RegisterConsoleAreas(registry.dialogs);
    // One line per area with commands of its own, each area's own function.
    (void)registry.commands;
}

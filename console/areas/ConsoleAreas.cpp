#include "console/areas/ConsoleAreas.h"

#include "console/setup/SetupDialogs.h"
#include "console/shell/LauncherServices.h"

void RegisterConsoleAreas(CDialogFactory& factory) {
    // One line per area, each area's own function.
    RegisterSetupDialogs(factory);
}

#include "console/areas/ConsoleAreas.h"

#include "console/shell/ConsoleCommands.h"
#include "console/shell/LauncherServices.h"

void RegisterConsoleAreas(CDialogFactory& factory) {
    // One line per area, each area's own function.
    (void)factory;
}

void RegisterConsoleAreas(const SConsoleAreaRegistry& registry) {
    RegisterConsoleAreas(registry.dialogs);
    // One line per area with commands of its own, each area's own function.
    (void)registry.commands;
}

// The setup area of the console: the dialogs and wizards that create and edit tracks and their
// records, events and groups (the event wizard, the group and copy-group wizards), runs, the run
// schedule and classes, put into the program's dialog factory by their class names
// (SetupDialogNames.h). The area has no commands and no page of its own.
#pragma once

struct SConsoleAreaRegistry;

// The area's dialogs; called once at start on the user-interface thread.
void RegisterSetupArea(const SConsoleAreaRegistry& registry);

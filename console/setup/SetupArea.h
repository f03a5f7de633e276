// The setup area of the console: the dialogs and wizards that create and edit tracks and their
// records, events and groups (the event wizard, the group and copy-group wizards), runs, the run
// schedule and classes, which open by class name. The area has no commands and no page of its
// own.
#pragma once

struct SConsoleAreaRegistry;

// The area's dialogs; called once at start on the user-interface thread.
void RegisterSetupArea(const SConsoleAreaRegistry& registry);

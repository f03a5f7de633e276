// The merges area of the console: the merge wizard (MergeDialog.h) and the starting grid windows,
// the grid wizard and the grid editor (StartingGridWizardDialog.h), which open by class name. The
// area has no commands and no page of its own.
#pragma once

struct SConsoleAreaRegistry;

// The area's dialogs; called once at start on the user-interface thread.
void RegisterMergesArea(const SConsoleAreaRegistry& registry);

// The import and export area of the console: the competitor import wizard (ImportDialogs.h) and
// the competitor, result and points export wizards (ExportWizardPages.h), which open by class
// name. The area has no commands and no page of its own.
#pragma once

struct SConsoleAreaRegistry;

// The area's dialogs; called once at start on the user-interface thread.
void RegisterImportExportArea(const SConsoleAreaRegistry& registry);

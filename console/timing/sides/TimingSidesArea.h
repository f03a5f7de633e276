// The timing page's side windows, an area of their own beside the timing area: the decoder status
// bar, the restore passings dialog, the automatic print-outs and the scoreboard feed dialog
// (TimingSideDialogs.h). The area registers InstallTimingSideDialogs as a set-up of the timing
// page (page 1), after the passings area's.
#pragma once

struct SConsoleAreaRegistry;

// The timing page's set-up (the page's print preview for the print-outs); called once at start on
// the user-interface thread.
void RegisterTimingSidesArea(const SConsoleAreaRegistry& registry);

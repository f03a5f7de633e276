// The track simulator area of the console: the Tools menu's track simulator command (31017),
// which starts a CRaceTrackSimulator (TrackSimulatorDialog.h) in the console's child window or
// stops the running one.
#pragma once

struct SConsoleAreaRegistry;

// The area's command; called once at start on the user-interface thread.
void RegisterTrackSimulatorArea(const SConsoleAreaRegistry& registry);

// The championship area of the console: the championship manager, page 3 of the page selector
// (CChampionshipPage), and its dialogs that open by class name: details, display, new round,
// round, print, upload, and the points schemes and the points wizard (ChampionshipDialogs.h).
#pragma once

struct SConsoleAreaRegistry;

// The area's dialogs and page; called once at start on the user-interface thread.
void RegisterChampionshipArea(const SConsoleAreaRegistry& registry);

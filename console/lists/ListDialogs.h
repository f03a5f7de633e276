// The lists area of the console: the event tree, the result and competitor lists, copying
// competitors and the question dialog they share. Its dialogs that the launchers open by class
// name are registered here; the tree, the lists and the copy dialog are made by the pages and
// dialogs that hold them.
#pragma once

class CDialogFactory;
struct SConsoleAreaRegistry;

// Called once at start (console/areas/ConsoleAreas.cpp) on the user-interface thread.
void RegisterListDialogs(CDialogFactory& factory);
// The area's dialogs (above) and the Tools menu's translation table (31012); called once at
// start on the user-interface thread.
void RegisterListsArea(const SConsoleAreaRegistry& registry);

// The lists area of the console: the event tree, the result and competitor lists and the dialogs
// around them. It registers the dialogs that open by class name (the transponder translation
// table and its entry dialog, the announcements) and the Tools menu's translation table command
// (31012); the tree, the lists and the copy dialog are made by the pages and dialogs that hold
// them.
#pragma once

struct SConsoleAreaRegistry;

// The area's dialogs and command; called once at start on the user-interface thread.
void RegisterListsArea(const SConsoleAreaRegistry& registry);

// The lists area of the console: the event tree, the result and competitor lists, copying
// competitors and the question dialog they share. Its dialogs that the launchers open by class
// name are registered here; the tree, the lists and the copy dialog are made by the pages and
// dialogs that hold them.
#pragma once

class CDialogFactory;

// Called once at start by RegisterListsArea (ListsArea.h) on the user-interface thread.
void RegisterListDialogs(CDialogFactory& factory);

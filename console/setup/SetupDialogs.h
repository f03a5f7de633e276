// The setup area's dialogs and wizard frames, put into the console's dialog factory by class name
// so that the launchers (CDialogLib) open them.
//
// Threads: the user-interface thread, once at start (tests: on the factory they use).
#pragma once

class CDialogFactory;

void RegisterSetupDialogs(CDialogFactory& factory);

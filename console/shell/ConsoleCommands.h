// The console's command table: what each command number does when a menu entry, a key or a
// client sends it to the console module's child window. The shell's own commands (the menus'
// 31000-31017 and the datafeed client's tie notice 35000) are in the program's table from the
// start; each area above the shell registers its own at start-up through SConsoleAreaRegistry,
// as it registers its dialogs. Which entries are enabled or ticked stays ConsoleMenus' decision.
//
// Threads: the user-interface thread only; no locks.
#pragma once

#include <functional>
#include <map>

#include "platform/Types.h"

class CDialogFactory;
class CTarvexChildWnd;

class CConsoleCommandTable {
public:
    // Runs the command on the window that received it (its selection, clients and launchers).
    using Handler = std::function<void(CTarvexChildWnd& window)>;

    // Replaces an earlier handler of the same command.
    void Register(DWORD command, Handler handler);
    void Unregister(DWORD command);
    bool IsRegistered(DWORD command) const;
    // Runs the command's handler; false when none is registered (the command does nothing).
    bool Run(DWORD command, CTarvexChildWnd& window) const;

    // The program's table, the shell's own commands registered already.
    static CConsoleCommandTable& GetProgramTable();

private:
    std::map<DWORD, Handler> m_handlers;
};

// The shell's own commands: the menus' 31000-31017 and the tie notice 35000.
void RegisterShellCommands(CConsoleCommandTable& table);

// What an area registers into at start: its dialogs and wizard frames by class name, its
// commands by number. Both outlive the program's windows.
struct SConsoleAreaRegistry {
    CDialogFactory& dialogs;
    CConsoleCommandTable& commands;
};

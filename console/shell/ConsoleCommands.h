// The console's command table: what each command number does when a menu entry, a key or a
// client sends it to the console module's child window. The numbers are the shell's (the menus'
// 31000-31017 in ConsoleMenus.h, the datafeed client's tie notice 35000); the handlers are the
// areas': each area registers its own at start-up through SConsoleAreaRegistry, as it registers
// its dialogs and pages. Which entries are enabled or ticked stays ConsoleMenus' decision.
//
// Threads: the user-interface thread only; no locks.
#pragma once

#include <functional>
#include <map>

#include "platform/Types.h"

class CConsolePageTable;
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
    // Runs the command's handler; false when none is registered (the command does nothing; the
    // window that received it logs that).
    bool Run(DWORD command, CTarvexChildWnd& window) const;

    // The program's table, which start-up hands to the areas.
    static CConsoleCommandTable& GetProgramTable();

private:
    std::map<DWORD, Handler> m_handlers;
};

// What an area registers into at start: its dialogs and wizard frames by the name constants of
// its own header, its commands by number, its page or the set-ups it adds to another area's page
// by page index. All three outlive the program's windows.
struct SConsoleAreaRegistry {
    CDialogFactory& dialogs;
    CConsoleCommandTable& commands;
    CConsolePageTable& pages;
};

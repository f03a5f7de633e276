// The console's command table: what each command number does when a menu entry, a key or a
// client sends it to the console module's child window. The numbers are the shell's (the menus'
// 31000-31017 in ConsoleMenus.h, the datafeed client's tie notice 35000); the handlers are the
// areas': each area registers its own at start-up through SConsoleAreaRegistry, as it registers
// its dialogs and pages. Which entries are enabled or ticked stays ConsoleMenus' decision.
//
// A handler sees only SConsoleCommandContext: the console's services and its launcher, the
// selected event and run, the operator's questions and the opener of what the handler shows. The
// child window that received the command builds the context and runs the handler; no handler
// knows the window.
//
// Threads: the user-interface thread only; no locks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "console/launch/ConsoleServices.h"
#include "platform/Types.h"

class CBaseEvent;
class CBaseRun;
class CConsolePageTable;
class CDialogFactory;
class CLauncher;
class CTarvexPage;
class QWidget;

// The selection of the window that received the command, looked up when the command came: a
// record the mirror no longer holds counts as none.
struct SConsoleSelection {
    CBaseEvent* event = nullptr;
    CBaseRun* run = nullptr;
};

// A modeless window a command keeps open beside the console until it closes it (the track
// simulator); deleting it closes it.
class CConsoleTool {
public:
    virtual ~CConsoleTool() = default;
};

// Where a handler shows what it opens.
//
// Ownership: the kept tools are the opener's and go with it, before the services it lent.
class CConsoleOpener {
public:
    virtual ~CConsoleOpener() = default;
    // The window that the handler's own windows and message boxes stand over.
    virtual QWidget* GetCommandOwner() = 0;
    // The page selector's page of that index (CTarvexPageFactory); null while there is no page
    // selector (not connected) or no such page. An area reaches its own page through an interface
    // of its own that the page offers.
    virtual CTarvexPage* GetPage(int index) = 0;
    // Hands a web address to the desktop's browser.
    virtual void OpenWebPage(const std::string& address) = 0;
    // The tool kept under `name`, or null.
    virtual CConsoleTool* GetTool(const std::string& name) const = 0;
    // Keeps `tool` under `name`, deleting the one kept before; null closes the kept one.
    virtual void KeepTool(const std::string& name, std::unique_ptr<CConsoleTool> tool) = 0;
};

struct SConsoleCommandContext {
    SConsoleServices services;
    SConsoleSelection selection;
    // The child window's launcher, always there while a command runs (services.launcher is the
    // same one).
    CLauncher& launcher;
    // The operator's questions and refusals over the window.
    CLauncherPrompter& prompter;
    CConsoleOpener& opener;
};

// Closes the tool kept under `name`, or keeps a new one from `creator` (nothing when it makes
// none): the one-entry start and stop of a modeless tool.
using ConsoleToolCreator =
    std::function<std::unique_ptr<CConsoleTool>(const SConsoleCommandContext& context)>;
void ToggleConsoleTool(const SConsoleCommandContext& context, const std::string& name,
                       const ConsoleToolCreator& creator);

class CConsoleCommandTable {
public:
    using Handler = std::function<void(const SConsoleCommandContext& context)>;

    // Replaces an earlier handler of the same command.
    void Register(DWORD command, Handler handler);
    void Unregister(DWORD command);
    bool IsRegistered(DWORD command) const;
    // Runs the command's handler; false when none is registered (the command does nothing; the
    // window that received it logs that).
    bool Run(DWORD command, const SConsoleCommandContext& context) const;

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

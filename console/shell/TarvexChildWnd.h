// CTarvexChildWnd: the window of the console module, a maximised child of the main frame's MDI
// area that the page selector covers completely. It owns what the pages and dialogs share: the
// shared look, the console's launcher and the print preview holder.
//
// It follows the result-manager client: the page selector is created (hidden) when the client
// connects, connected, shown and given the last event once the complete data set has arrived,
// and destroyed when the connection is lost. The selected event and run are kept as ids and
// looked up in the client on use, because a reconnect replaces every record of the mirror; the
// selected event is remembered in the profile ("Modules\Tarvex", "LastEventID").
//
// Menus: Initialize puts the console's entries into the main window's menu bar (a backup popup
// and a separator at the top of File; the decoder, scoreboard and online service popups after
// File; the translation table, track simulator and options entries in Tools; see ConsoleMenus.h
// for what goes where; the remote console's smaller plan inserts the online service popup only),
// and the destructor takes the popups out again; popups the plan leaves empty are not made. File, decoder and
// scoreboard are found again by the captions they had at insertion, so a language switch in
// between changes nothing; the entries added to Tools stay. The enable and check states of the
// scoreboard and online service entries are set afresh each time their popup opens.
//
// Commands: the window looks up what the command table registered for a command and runs it with
// an SConsoleCommandContext of its own (ConsoleCommands.h): its services, its selection, its
// questions and itself as the opener, which shows the page selector's pages, web pages and the
// tools a command keeps open (deleted with the window, before the clients). The datafeed client
// sends command 35000 when the datafeed module held the scoreboard after a tie; the timing area
// asks about it.
//
// Ownership: the module and the clients are lent (the module outlives the window; the clients
// live in the module). The window owns the page selector, the look, the launchers and the kept
// tools. The module deletes the window after SaveSettings. Threads: the user-interface thread
// only.
#pragma once

#include <QtCore/QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "console/launch/Launcher.h"
#include "console/print/output/PrintPreview.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsoleMenus.h"
#include "console/shell/TarvexPage.h"
#include "controls/QRVBaseChildWnd.h"
#include "controls/QRVInterface.h"

class CDatafeedComm;
class CDMComm;
class CQRVMenu;
struct CFrameMenuEntry;
class CTarvex;
class CTarvexDialog;
class QMenu;
class QMenuBar;

class CTarvexChildWnd : public CQRVBaseChildWnd,
                        public CRMCommObserver,
                        public CSelectionCallback,
                        public CConsoleOpener {
    Q_OBJECT

public:
    static constexpr DWORD kPictureStrip = 10086;
    static constexpr DWORD kTieDetectedCommand = ConsoleCommand::kTieDetected;
    static constexpr DWORD kKeyF2 = 0x71;

    // Asks a command's yes/no question (text, caption), translated already; true for yes.
    using Asker = std::function<bool(const std::string& text, const std::string& caption)>;
    // Opens a web page in the browser; false when it could not.
    using UrlOpener = std::function<bool(const std::string& address)>;

    CTarvexChildWnd();
    ~CTarvexChildWnd() override;

    void SetTarvex(CTarvex* module) { m_tarvex = module; }
    // Empty caption, no system menu.
    BOOL PreCreateWindow() override;
    // Saves the frame placement.
    void SaveSettings() override;

    void Initialize(CRMComm* client, CDMComm* decoderClient, CDatafeedComm* datafeed);

    // The last event from the profile, else the newest; may be none.
    void LoadEvent();
    void SaveEvent();
    // CSelectionCallback: a deleted event is ignored.
    void SelectEvent(CBaseEvent* event) override;
    void SelectRun(CBaseRun* run) override;

    // CRMCommObserver.
    void OnConnect() override;
    void OnDisconnect() override;
    void OnAllData() override;
    void OnActiveRunChanged(CRun* run) override;

    void CreateTarvexDialog();
    void ProcessKeyboardMessage(DWORD key, QRVTIME time);

    // ---- menus ----
    // Called once by Initialize; nothing without a main window menu bar.
    void InsertMenus();
    // Stops at the first popup it cannot find; the rest stay.
    void RemoveMenus();
    // The position of the top-level entry of `menu` whose whole caption is `text`, or -1.
    static int FindMenuItem(const QMenuBar* menu, const std::string& text);
    // The enable and check state of the scoreboard and online service entries, now.
    void OnUpdateCommandUI();
    CQRVMenu* GetOnlineServiceMenu() const { return m_onlineMenu.get(); }
    CQRVMenu* GetDecoderMenu() const { return m_decoderMenu.get(); }
    CQRVMenu* GetScoreboardMenu() const { return m_scoreboardMenu.get(); }
    CQRVMenu* GetBackupMenu() const { return m_backupMenu.get(); }

    // ---- commands ----
    // A command sent to the window (a menu entry's, a key's, the datafeed client's 35000): what
    // the command table registers for it, run with this window's context; a number nobody
    // registered is logged and does nothing. The handlers are the areas' (backup, settings, timing
    // and scoreboard, online service, translation table, track simulator), registered at start.
    void OnCommand(DWORD command);
    // Commands come from `table` (not owned; default the program's, see ConsoleCommands.h).
    void SetCommandTable(const CConsoleCommandTable* table) { m_commands = table; }

    // CConsoleOpener: the window itself, the page selector's pages, the desktop's browser (or the
    // test's opener) and the tools commands keep.
    QWidget* GetCommandOwner() override { return this; }
    CTarvexPage* GetPage(int index) override;
    void OpenWebPage(const std::string& address) override;
    CConsoleTool* GetTool(const std::string& name) const override;
    void KeepTool(const std::string& name, std::unique_ptr<CConsoleTool> tool) override;

    void SetFeedPlugIn(int present) { m_feedPlugIn = present; }
    int GetFeedPlugIn() const { return m_feedPlugIn; }
    // The commands' yes/no (empty: a question box over the window).
    void SetAsker(Asker asker) { m_asker = std::move(asker); }
    // Tests: where web pages go (empty, the default: the desktop's browser).
    void SetUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }
    // Pages of the next page selectors come from `factory` (not owned; null: none).
    void SetPageFactory(CTarvexPageFactory* factory) { m_pageFactory = factory; }
    // What InsertMenus puts into the main menu (default GetConsoleMenus); set before Initialize.
    void SetMenuPlan(ConsoleMenuPlanner planner) { m_menuPlanner = planner; }

    CTarvexDialog* GetTarvexDialog() const { return m_dialog; }
    // The selected event and run, looked up in the client; none when gone.
    CBaseEvent* GetSelectedEvent() const;
    CBaseRun* GetSelectedRun() const;
    DWORD GetSelectedEventID() const { return m_selectedEventId; }
    DWORD GetSelectedRunID() const { return m_selectedRunId; }

    CRMComm* GetClient() const { return m_client; }
    CDMComm* GetDecoderClient() const { return m_decoderClient; }
    CDatafeedComm* GetDatafeed() const { return m_datafeed; }
    CQRVInterface* GetInterface() { return &m_look; }
    CLauncher* GetLauncher() { return &m_launcher; }
    CPrintPreview* GetPrintPreview() { return &m_preview; }
    // The services above in one bundle, the program's prompter and file chooser with them: what the
    // pages, the launchers and the dialogs this window opens receive.
    SConsoleServices GetServices();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DestroyTarvexDialog();
    void PlaceDialog();
    QMenuBar* GetMainMenu() const;
    // A new owner-drawn popup with `entries`, its commands sent to this window.
    std::unique_ptr<CQRVMenu> MakePopup(const std::string& caption,
                                        const std::vector<CFrameMenuEntry>& entries);

    CTarvex* m_tarvex = nullptr;
    CRMComm* m_client = nullptr;
    CDMComm* m_decoderClient = nullptr;
    CDatafeedComm* m_datafeed = nullptr;
    int m_feedPlugIn = 0;
    CQRVInterface m_look;
    CTarvexDialog* m_dialog = nullptr;
    CLauncher m_launcher;
    CPrintPreview m_preview;
    std::map<std::string, std::unique_ptr<CConsoleTool>> m_tools;
    // The menu bar the console's popups went into, and the captions they are found by again.
    QPointer<QMenuBar> m_menuBar;
    std::string m_fileCaption;
    std::string m_decoderCaption;
    std::string m_scoreboardCaption;
    std::string m_onlineCaption;
    std::unique_ptr<CQRVMenu> m_backupMenu;
    std::unique_ptr<CQRVMenu> m_onlineMenu;
    std::unique_ptr<CQRVMenu> m_decoderMenu;
    std::unique_ptr<CQRVMenu> m_scoreboardMenu;
    UrlOpener m_urlOpener;
    DWORD m_selectedEventId = QRV_NO_ID;
    DWORD m_selectedRunId = QRV_NO_ID;
    CTarvexPageFactory* m_pageFactory = nullptr;
    ConsoleMenuPlanner m_menuPlanner = &GetConsoleMenus;
    const CConsoleCommandTable* m_commands;
    Asker m_asker;
    // What the commands ask through (the asker, else a box over the window).
    std::unique_ptr<CLauncherPrompter> m_commandPrompter;
    QWidget* m_clientArea = nullptr;
};

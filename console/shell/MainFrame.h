// CMainFrame: the console's main window, a multiple-document frame in which the console module
// opens its child window. It is the window the kernel reports to (through the application's
// window-code relay): the console closes itself when the connection to its own server ends or the
// kernel has shut down, and the frame's menus are built and the console module is started once
// the server's module configuration has arrived. It keeps its placement in the profile's "Frame"
// section, refuses sizes below 600 x 400 pixels and asks before the operator closes it.
//
// Window codes handled (the relay has run code 1, the module work, already):
//   2 a connection opened    - noted (the connection deadline is met);
//   3 a connection closed    - when no connection to this computer's server is left, the kernel
//                              is asked to shut down, without a question and without saving;
//   7 every module stopped   - the window closes and the application ends;
//   8 server configuration   - File, Tools and Help are rebuilt, then the console module starts.
//
// Context help: F1 (outside an open menu) opens the help page of the focused window's topic,
// looked up from that window up through its parents (CContextHelp); Help Contents opens the
// default topic.
//
// Ownership: the application, the kernel and the look are not owned and outlive the frame.
// Threads: the user-interface thread.
#pragma once

#include <QtCore/QUrl>
#include <QtWidgets/QMainWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/shell/ContextHelp.h"
#include "platform/Types.h"

class CConsoleApp;
class CFrameMenuBar;
class CPackage;
struct CFrameMenuPopup;
class CKernelInterface;
class CQRVInterface;
class QMdiArea;
class QTimer;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 600;
    static constexpr int kMinimumHeight = 400;
    // The exit question: true for Yes.
    using Prompter = std::function<bool(const std::string& text, const std::string& caption)>;
    // Opens a help page; false when it could not be opened.
    using HelpOpener = std::function<bool(const QUrl& page)>;
    // Tells the operator of a failure (title, text); a warning box unless a test sets another.
    using Teller = std::function<void(const std::string& title, const std::string& text)>;
    // Registers and starts the console module once the server's configuration is there.
    using ModuleStarter = std::function<void(CKernelInterface& kernel)>;
    // The frame's own popups (default: GetFramePopups).
    using PopupPlan = std::function<std::vector<CFrameMenuPopup>(const CPackage& package)>;

    CMainFrame();
    ~CMainFrame() override;

    // Keeps the three (each may be null in tests).
    void Initialize(CConsoleApp* application, CKernelInterface* kernel, CQRVInterface* look);
    // Creates the window, hidden: the restored rectangle from the profile when it holds a
    // complete placement, the menu bar empty, the help table filled, F1 watched.
    bool Create();

    // Applies the profile's placement ("Status" 2 opens as normal; missing values keep the
    // current ones). False when the window has not been created.
    bool LoadWindowPosition();
    void SaveWindowPosition();
    // Shows the window maximised. Without a window manager nothing maximises it, so when it is
    // still smaller than the work area a moment later it takes the work area itself.
    void ShowMaximised();

    // Rebuilds the frame's own popups (File, Tools and Help, or what the popup plan says).
    void AddMenuItems();
    // One window code of the kernel (see the top of this file).
    void OnWindowCode(unsigned code, unsigned value);
    // The frame's and the application's menu commands.
    void OnCommand(DWORD command);

    // A stop from outside the program (SIGINT, SIGTERM): File Exit without the question; an open
    // exit question ends as if answered Yes.
    void StopWithoutQuestion();

    // The topic of `window` (null: the default topic).
    DWORD FindContextHelpID(const QWidget* window) const { return m_help.FindContextHelpID(window); }
    void ShowContextHelp(const QWidget* window);

    // The connection must open within `time`, else the operator is told and the console ends.
    void StartConnectionDeadline(std::chrono::milliseconds time);
    bool IsConnected() const { return m_connected; }
    bool IsShutdownRequested() const { return m_shutdownRequested; }

    void SetExitPrompter(Prompter prompter) { m_prompter = std::move(prompter); }
    void SetHelpOpener(HelpOpener opener) { m_helpOpener = std::move(opener); }
    void SetTeller(Teller teller) { m_teller = std::move(teller); }
    void SetModuleStarter(ModuleStarter starter) { m_moduleStarter = std::move(starter); }
    void SetPopupPlan(PopupPlan plan) { m_popupPlan = std::move(plan); }

    // While a question of the start-up is open (the remote console's password), the end of the
    // connection waits for it: `notice` tells the question, which ends itself, and the end is
    // handled once ReleaseConnectionEnd runs (nothing more when the shutdown was asked for
    // meanwhile). Without the hold the program would end under the question, which then never
    // shows what it has to say.
    void HoldConnectionEnd(std::function<void()> notice);
    void ReleaseConnectionEnd();
    // Asks the kernel to shut down; the window closes once every module has stopped.
    void RequestShutdown();
    // The line of the program (log and standard error output) when its server went away.
    std::string GetConnectionEndedText() const;

    // "%s %d %s": product name, major product version, release label.
    static std::string GetFrameTitle();

    QMdiArea* GetMdiArea() const { return m_mdiArea; }
    CFrameMenuBar& GetMenus() const { return *m_menus; }
    const CContextHelp& GetContextHelp() const { return m_help; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The operator closes the window: asks, saves the placement, asks the kernel to shut down.
    void OnClose();
    void OnConnectionClosed();
    void OnShutdown();
    void OnRegistrationReceived();
    void OnConnectionDeadline();
    bool AskExit(const std::string& text, const std::string& caption);
    QRect GetWorkArea() const;

    CConsoleApp* m_application = nullptr;
    CKernelInterface* m_kernel = nullptr;
    CQRVInterface* m_look = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    std::unique_ptr<CFrameMenuBar> m_menus;
    CContextHelp m_help;
    QTimer* m_connectionDeadline = nullptr;
    bool m_created = false;
    bool m_confirmOnClose = true;
    bool m_stopRequested = false;
    bool m_connected = false;
    bool m_shutdownRequested = false;
    bool m_closing = false;
    bool m_asking = false;
    // The operator is being told that the server's connection ended.
    bool m_telling = false;
    bool m_connectionEndHeld = false;
    bool m_connectionEndedMeanwhile = false;
    std::function<void()> m_connectionEndNotice;
    Prompter m_prompter;
    HelpOpener m_helpOpener;
    Teller m_teller;
    ModuleStarter m_moduleStarter;
    PopupPlan m_popupPlan;
};

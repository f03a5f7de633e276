// The timing server on a desktop: the Qt side of CServerDesktop (TarvexServer.h). The server
// stays headless unless OpenServerDesktop finds a display with a system tray; only then is Qt
// started at all, so a server without a display never needs one.
//
// CServerTrayMenu is the tray icon's menu, kept apart from the icon so that its items and
// commands can be driven where no system tray exists (tests on the offscreen platform).
//
// Ownership: the desktop owns the tray icon, its menu and (when OpenServerDesktop made it) the
// QApplication, which it destroys last. It refers to the message window between
// NotifyTrayIcon(window) and NotifyTrayIcon(nullptr).
// Threads: Post and ShowError on any thread; everything else on the thread that made the
// desktop (the main thread).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/shell/TarvexServer.h"

class QAction;
class QApplication;
class QMenu;
class QObject;
class QSystemTrayIcon;
class CQtKernelCallback;

class CServerTrayMenu {
public:
    // `onCommand` runs with the chosen item's command.
    explicit CServerTrayMenu(std::function<void(DWORD)> onCommand);
    ~CServerTrayMenu();

    QMenu* GetMenu() const { return m_menu.get(); }
    // Replaces the menu's items by `items`, in that order.
    void Fill(const std::vector<CTrayMenuItem>& items);
    // The action of `command`, or null.
    QAction* FindCommand(DWORD command) const;

private:
    std::function<void(DWORD)> m_onCommand;
    std::unique_ptr<QMenu> m_menu;
};

class CQtServerDesktop : public CServerDesktop {
public:
    // On the program's QApplication (which must exist and outlive the desktop unless given
    // here); `application` non-null is owned.
    explicit CQtServerDesktop(std::unique_ptr<QApplication> application = nullptr);
    ~CQtServerDesktop() override;

    // CServerDesktop
    void Post(std::function<void()> event) override;
    // Runs the application's event loop; afterwards no thread waits for it any more.
    void RunMessageLoop() override;
    // QCoreApplication::exit, which ends every loop of the main thread.
    void Quit() override;
    // The menu follows the window whether or not a system tray shows it; the icon itself exists
    // only where there is a system tray.
    void NotifyTrayIcon(CKernelMessageWindow* window) override;
    bool AskCloseServer(const std::string& text, const std::string& caption) override;
    void ShowWarning(const std::string& text, const std::string& caption) override;
    // Without a tray icon the note is not shown (the caller has written it to the standard
    // error output).
    void ShowTrayMessage(const std::string& title, const std::string& text) override;
    void ShowError(const CQRVException& exception) override;

    // The tray icon's menu, refilled from the window each time it opens; the double click.
    CServerTrayMenu& GetTrayMenu() { return m_menu; }
    void OnTrayMenuAboutToShow();
    void OnTrayDoubleClick();

private:
    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<CQtKernelCallback> m_relay;
    CServerTrayMenu m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    CKernelMessageWindow* m_window = nullptr;
};

// The desktop when a display with a system tray is there: Qt's platform is tried only when
// QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY is set, and a platform that cannot open falls
// back to none rather than ending the program. Null otherwise: the server runs headless and no
// Qt object remains. Called once, on the main thread.
std::unique_ptr<CServerDesktop> OpenServerDesktop(const char* programName);

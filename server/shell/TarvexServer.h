// The timing server program: one per computer, without a window of its own. CTarvexServer is the
// program's kernel callback; CKernelMessageWindow is its event loop, which stands where a
// window's message loop would stand: the kernel's posts (window codes 0-9) and the stop requests
// of SIGTERM and SIGINT are queued to it and handled one after another on the main thread.
//
// Start: the package, the single-instance lock, the kernel (server type, plug-ins loaded), the
// loop; on window code 0 the built-in modules are registered and started. Stop: a stop request
// asks the kernel to shut down; the kernel stops every module (the data manager saves as it is
// destroyed) and posts window code 7, which ends the loop.
//
// Headless by default. When a desktop with a system tray is there, main hands the server a
// CServerDesktop: the loop is then the desktop's event loop, the tray icon offers "start the
// console" and "exit the server", the exit question and the error report are windows. Without
// one every question takes its safe answer: the exit question keeps the server running (only a
// stop request ends it) and error reports go to the standard error output.
//
// Ownership: CTarvexServer owns the kernel and the event loop; the desktop belongs to main and
// outlives the server. Threads: Run, the loop and the tray on the main thread; PostWindowMessage,
// RequestStop and ShowError on any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/KernelCallback.h"
#include "kernel/KernelInterface.h"
#include "platform/Mutex.h"
#include "platform/ProgramOptions.h"

// What the command line and the environment choose: everything a test must point elsewhere
// ("--port N", "--lock-folder DIR" and "--loopback", after ProgramFolder took "--home DIR").
struct CServerOptions : platform::ProgramOptions {};

class CKernelMessageWindow;

// One item of the tray menu: a command, or a separator (command 0).
struct CTrayMenuItem {
    DWORD command = 0;
    std::string text;
    bool enabled = false;
    bool isDefault = false;
};

// What the server shows and asks on a desktop (see the top of this file).
// Threads: Post and ShowError on any thread; everything else on the main thread.
class CServerDesktop {
public:
    virtual ~CServerDesktop() = default;

    // Queues `event` for the main thread's event loop and returns at once.
    virtual void Post(std::function<void()> event) = 0;
    // Runs the event loop until Quit.
    virtual void RunMessageLoop() = 0;
    // Ends the event loop and any box open in it. From then on no thread waits for the main
    // thread: a later error report only reaches its file and the standard error output.
    virtual void Quit() = 0;
    // Adds the tray icon, whose menu and double click go to `window`; null removes it.
    virtual void NotifyTrayIcon(CKernelMessageWindow* window) = 0;
    // The exit question, Yes and No with No the default; true for any answer but No.
    virtual bool AskCloseServer(const std::string& text, const std::string& caption) = 0;
    // A warning box that returns when the operator has closed it.
    virtual void ShowWarning(const std::string& text, const std::string& caption) = 0;
    // A short note shown at the tray icon.
    virtual void ShowTrayMessage(const std::string& title, const std::string& text) = 0;
    // The server's error report window; returns when the operator has closed it.
    virtual void ShowError(const CQRVException& exception) = 0;
};

class CKernelMessageWindow {
public:
    // A queued event that is no window message: a stop request (signal).
    static constexpr DWORD kStopRequest = 0xFFFFFFFF;
    // The tray menu's commands.
    static constexpr DWORD kCommandStartConsole = 1;
    static constexpr DWORD kCommandExitServer = 11;
    // The console program, beside the server's executable.
    static constexpr const char* kConsoleProgram = "Tarvex";
    // The tray tooltip holds at most this many characters.
    static constexpr std::size_t kTrayTipMax = 63;

    // `desktop` null: headless.
    explicit CKernelMessageWindow(CKernelInterface* kernel, CServerDesktop* desktop = nullptr);

    // Queues a window message (or kStopRequest) for the loop; any thread.
    void Post(DWORD windowMessage, DWORD value);
    // Handles queued events until window code 7 arrives; with a desktop, shows the tray icon
    // meanwhile.
    void RunMessageLoop();

    // ---- Tray (main thread) -------------------------------------------------------------------
    std::string GetTrayTip() const;
    // The menu as it stands now: both commands are disabled while a console of this computer is
    // connected; otherwise starting the console is the default.
    std::vector<CTrayMenuItem> GetTrayMenu();
    void OnTrayCommand(DWORD command);
    // Starts the program `baseName` of the program folder (see SetProgramFolder) without waiting
    // for it, with the server's program folder as its working folder and home. When the file is
    // missing or cannot be run, says so at the tray and on the standard error output; false then.
    bool StartProgram(const std::string& baseName);
    // Asks whether the server shall close and asks the kernel to shut down on any answer but No.
    // Headless, or while the server stops already, nothing is asked and the server keeps running;
    // headless, it says so once kIdleLineDelay has passed without a stop or a console coming back.
    void ConfirmCloseServer();
    // A console's close is often followed at once by a stop (the run script stops the console,
    // then the server): a line saying the server waits would be wrong by then.
    static constexpr std::chrono::milliseconds kIdleLineDelay{5000};

    // Where StartProgram looks for programs: the folder of the server's executable unless set.
    void SetProgramFolder(const std::filesystem::path& folder) { m_programFolder = folder; }

private:
    void HandleEvent(DWORD windowMessage, DWORD value);
    void OnNotification(DWORD code, DWORD value);
    void RegisterModules();
    void OnConnectionClosed();
    // Collects the exit status of programs started here that have ended, so that none stays a
    // zombie; runs before every event and every start.
    void ReapPrograms();

    CKernelInterface* m_kernel;
    CServerDesktop* m_desktop;
    bool m_quit = false;
    bool m_shutdownRequested = false;
    bool m_asking = false;
    std::filesystem::path m_programFolder;
    std::vector<pid_t> m_programs;                               // started and not yet reaped
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);  // expires with the window

    platform::Mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::pair<DWORD, DWORD>> m_queue GUARDED_BY(m_mutex);  // headless only
    // Headless, on the loop's thread: when the line that the server waits for a console is due.
    std::optional<std::chrono::steady_clock::time_point> m_idleLineDue;
};

class CTarvexServer : public CKernelCallback {
public:
    // `desktop` null: headless. The desktop outlives the server.
    explicit CTarvexServer(CServerDesktop* desktop = nullptr);
    ~CTarvexServer() override;

    // Creates the kernel and the event loop, starts the kernel services and runs the loop until
    // every module has stopped; then releases the kernel. False when the kernel cannot be made.
    bool Run();
    // Asks for the orderly shutdown; any thread (the signal thread).
    void RequestStop();

    // The error report window on a desktop; headless the trace goes to the standard error output.
    void ShowError(const CQRVException& exception) override;
    // The server has no windows for modules.
    void* CreateDockableWindow(const std::string& title, DWORD value1, DWORD value2, DWORD value3,
                               DWORD value4, DWORD value5) override;

protected:
    int PostWindowMessage(void* window, DWORD windowMessage, std::uintptr_t parameter, DWORD value) override;

private:
    CServerDesktop* m_desktop;
    platform::Mutex m_windowMutex;
    std::unique_ptr<CKernelMessageWindow> m_window GUARDED_BY(m_windowMutex);  // for posts
    bool m_stopBeforeWindow GUARDED_BY(m_windowMutex) = false;
    std::unique_ptr<CKernelInterface> m_kernel;
};

// The module records the server registers, in registration order.
std::vector<ModuleInformation> ServerModuleInformation();

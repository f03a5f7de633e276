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
// Ownership: CTarvexServer owns the kernel and the event loop. Threads: Run and the loop on the
// main thread; PostWindowMessage and RequestStop on any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/KernelCallback.h"
#include "kernel/KernelInterface.h"

// What the command line and the environment choose: everything a test must point elsewhere.
struct CServerOptions {
    // Kernel port; 0 keeps the package's port.
    DWORD kernelPort = 0;
    // Folder of the single-instance lock; empty keeps the lock's default.
    std::filesystem::path lockFolder;
    // Serve on the loopback interface only (consoles of this computer), whatever networks exist.
    bool loopbackOnly = false;

    // Reads "--port N", "--lock-folder DIR" and "--loopback" (after ProgramFolder took "--home DIR"). False
    // and `error` set for anything else.
    static bool Parse(int argc, char** argv, CServerOptions& options, std::string& error);
};

class CKernelMessageWindow {
public:
    // A queued event that is no window message: a stop request (signal).
    static constexpr DWORD kStopRequest = 0xFFFFFFFF;

    explicit CKernelMessageWindow(CKernelInterface* kernel);

    // Queues a window message (or kStopRequest) for the loop; any thread.
    void Post(DWORD windowMessage, DWORD value);
    // Handles queued events until window code 7 arrives.
    void RunMessageLoop();

private:
    void OnNotification(DWORD code, DWORD value);
    void RegisterModules();
    void OnConnectionClosed();
    void ConfirmCloseServer();

    CKernelInterface* m_kernel;
    bool m_quit = false;
    bool m_shutdownRequested = false;

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::pair<DWORD, DWORD>> m_queue;  // guarded by m_mutex
};

class CTarvexServer : public CKernelCallback {
public:
    CTarvexServer();
    ~CTarvexServer() override;

    // Creates the kernel and the event loop, starts the kernel services and runs the loop until
    // every module has stopped; then releases the kernel. False when the kernel cannot be made.
    bool Run();
    // Asks for the orderly shutdown; any thread (the signal thread).
    void RequestStop();

    // No display: the trace goes to the standard error output.
    void ShowError(const CQRVException& exception) override;
    // The server has no windows for modules.
    void* CreateDockableWindow(const std::string& title, DWORD value1, DWORD value2, DWORD value3,
                               DWORD value4, DWORD value5) override;

protected:
    int PostWindowMessage(void* window, DWORD windowMessage, std::uintptr_t parameter, DWORD value) override;

private:
    std::mutex m_windowMutex;
    std::unique_ptr<CKernelMessageWindow> m_window;  // guarded by m_windowMutex for posts
    bool m_stopBeforeWindow = false;                 // guarded by m_windowMutex
    std::unique_ptr<CKernelInterface> m_kernel;
};

// The module records the server registers, in registration order.
std::vector<ModuleInformation> ServerModuleInformation();

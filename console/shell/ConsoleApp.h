// The console program Tarvex: its application object and the Qt application it runs in.
//
// CConsoleApp decides what happens from start to end. Start-up (InitInstance): the package, the
// local network interface, the profile "Config/Tarvex.ini", the shared look, the kernel, the main
// frame (hidden), the help folder, the timing server (found by its single-instance lock, or
// started and waited for), the kernel services, the splash window, the connection to the server,
// and the main frame shown maximised. Running (Run): the event loop; an exception that escapes a
// handler is shown in the error report with "CConsoleApp::Run()" added, and the program goes on.
// End: the frame closes once the kernel has stopped every module; ExitInstance then deletes the
// kernel, the look and the package, in this order.
//
// A start that cannot go on says why in a message box (and on the standard error output): no
// network interface, no server program, a server that ends or is not ready in time, a connection
// that does not open. The process-wide locale is left alone, so numbers keep the C locale.
//
// CConsoleApp is the kernel's callback (through the window-code relay it derives from): the kernel
// reaches the user-interface thread through it, and the frame receives its window codes.
//
// Ownership: the application owns the package, the profile, the look, the kernel and the frame;
// the Qt application belongs to main and outlives it. Threads: the user-interface thread, except
// where CQtKernelCallback says otherwise.
#pragma once

#include <QtWidgets/QApplication>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "console/shell/ConsoleOptions.h"
#include "console/shell/ServerLauncher.h"
#include "controls/QtKernelCallback.h"
#include "kernel/QRVException.h"

class CDialogFactory;
struct SConsoleAreaRegistry;
class CKernelInterface;
class CKeyEventFilter;
class CTitleFitFilter;
class CToolkitLanguage;
class CPaintPacer;
class CMainFrame;
class CProfile;
class CQRVInterface;
class CStopSignals;
class CTarvexPackage;
class CTarvexPageFactory;
class CConsolePageTable;

// The console's Qt application: an exception that escapes the handling of an event goes to the
// exception handler instead of through Qt, and the event loop goes on. The C library's number
// category stays "C" (KeepNumbersInCLocale), the other categories follow the user's settings.
class CConsoleApplication : public QApplication {
public:
    using ExceptionHandler = std::function<void(CQRVExceptionPtr)>;

    CConsoleApplication(int& argc, char** argv);
    ~CConsoleApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
    // Without a handler the exception's trace goes to the standard error output.
    void SetExceptionHandler(ExceptionHandler handler) { m_handler = std::move(handler); }

private:
    ExceptionHandler m_handler;
};

class CConsoleApp : public CQtKernelCallback {
public:
    // The program's name in its lines on the standard error output and in its log.
    static constexpr const char* kProgramName = "Tarvex";
    // The profile's file name, in the "Config" folder.
    static constexpr const char* kIniName = "Tarvex.ini";
    // The help pages, in the program folder.
    static constexpr const char* kHelpFolder = "Help";
    // The server program, beside the console's executable.
    static constexpr const char* kServerProgram = "TarvexServer";
    // The program kind of a console's kernel.
    static constexpr DWORD kProgramKind = 8;

    explicit CConsoleApp(CConsoleOptions options);
    ~CConsoleApp() override;

    // The areas above the shell register their dialogs and commands through this function, which
    // start-up calls on the program's dialog factory and command table;
    // set it before InitInstance.
    using AreaRegistration = void (*)(const SConsoleAreaRegistry&);
    void SetAreaRegistration(AreaRegistration registration) { m_areaRegistration = registration; }
    // The pages of the console's page selector, made by the program (not owned; it outlives the
    // console); without one, the pages the areas registered at start. Set before InitInstance.
    void SetPageFactory(CTarvexPageFactory* factory) { m_pageFactory = factory; }

    // What a program's main does with its console: start-up, event loop and end, an exception
    // shown; the exit status (0 after an orderly end, 1 when the start failed).
    int RunToEnd();
    // The start-up sequence; false ends the program (after ExitInstance).
    bool InitInstance();
    // The event loop with error display; its exit code.
    int Run();
    // Stops the kernel when it still runs, then deletes the frame, the kernel, the look and the
    // package; returns the exit code.
    int ExitInstance();

    // Makes "<program folder>/Config/<name>" the program's profile.
    void SetIniFilename(const std::string& name);
    const std::string& GetIniName() const { return m_iniName; }
    // Finds the server or starts it and waits until it is ready.
    CServerLauncher::Result ExecuteAndWaitForInitialize();
    // Asks the kernel to connect to the server of this computer; false when no server runs.
    bool MakeConnection();
    // Registers the console module once and starts it (a running module ignores the start); what
    // the frame does once the server's module configuration has arrived.
    static void StartConsoleModule(CKernelInterface& kernel);
    // SIGINT or SIGTERM arrived (see m_stopSignals).
    void OnStopSignal();
    // True (and logged) when a stop signal came during start-up.
    bool StartStopped();

    // The application's commands (help contents, the about box, the language and the server
    // password dialogs).
    bool IsCommandHandled(DWORD command) const;
    void OnCommand(DWORD command);
    // Command 57664: the about box, modal over the frame.
    void OnAppAbout();

    // Called by the frame once it has closed for good.
    void OnFrameClosed();
    // The connection did not open in time: tells the operator.
    void ReportConnectionFailure();
    // The server's connection ended and the console ends with it: a message box says so and what
    // to do, and returns once the operator has read it (tests record it).
    virtual void TellConnectionEnded();

    const std::filesystem::path& GetHelpFolder() const { return m_helpFolder; }
    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    CKernelInterface* GetKernel() const { return m_kernel.get(); }
    CQRVInterface* GetInterface() const { return m_look.get(); }
    const CServerLauncher::Result& GetLaunchResult() const { return m_launch; }
    bool IsFrameClosed() const { return m_frameClosed; }
    bool HaveAllModulesStopped() const { return m_allModulesStopped; }
    const CConsoleOptions& GetOptions() const { return m_options; }
    // kProgramName, or the edition's own.
    virtual const char* GetProgramName() const { return kProgramName; }

protected:
    // The steps of the start-up where an edition of the console differs (the remote console,
    // remote/). The package of the program, not yet initialised.
    virtual std::unique_ptr<CTarvexPackage> MakePackage();
    // Before the kernel's services start: the console finds or starts the server of this
    // computer; false ends the start (the reason told already).
    virtual bool PrepareServer();
    // The kernel's services run: the console shows its splash window and connects to the server
    // of this computer; false ends the start (the reason told already).
    virtual bool ConnectToServer();
    // The frame exists, hidden, with the console's module starter.
    virtual void OnFrameCreated(CMainFrame& /*frame*/) {}
    CTarvexPackage* GetPackage() const { return m_package.get(); }
    // Tells the operator why the console cannot go on: a message box (tests record it). The text
    // also goes to the standard error output.
    virtual void ShowStartError(const std::string& text);
    void ReportError(const std::string& text);
    // An exception that escaped an event handler.
    void OnRunException(CQRVExceptionPtr exception);
    // A module's docking bar in the main frame (CDockableDialog).
    void* OnCreateDockableWindow(const std::string& title, DWORD value1, DWORD value2, DWORD value3,
                                 DWORD value4, DWORD value5) override;

private:
    std::string DescribeLaunchFailure(const CServerLauncher::Result& result) const;
    void OnWindowCode(unsigned code);

    CConsoleOptions m_options;
    AreaRegistration m_areaRegistration = nullptr;
    CTarvexPageFactory* m_pageFactory = nullptr;
    // The pages the areas register at start.
    std::unique_ptr<CConsolePageTable> m_pages;
    // SIGINT and SIGTERM: the frame's exit without the question; before the frame shows, the
    // start-up ends at its next step.
    std::unique_ptr<CStopSignals> m_stopSignals;
    bool m_stopRequested = false;
    std::unique_ptr<CTarvexPackage> m_package;
    std::unique_ptr<CProfile> m_profile;
    std::unique_ptr<CQRVInterface> m_look;
    std::unique_ptr<CKernelInterface> m_kernel;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CKeyEventFilter> m_keyFilter;
    std::unique_ptr<CTitleFitFilter> m_titleFit;
    std::unique_ptr<CToolkitLanguage> m_toolkitLanguage;
    std::unique_ptr<CPaintPacer> m_paintPacer;
    std::string m_iniName;
    std::filesystem::path m_helpFolder;
    CServerLauncher::Result m_launch;
    bool m_servicesStarted = false;
    bool m_allModulesStopped = false;
    bool m_frameClosed = false;
};

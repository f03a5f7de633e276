/*
 * Takes the console from start to end on Qt's event loop. RunToEnd calls InitInstance, Run and
 * ExitInstance in that order, and a start that stops half way still reaches ExitInstance, which
 * tests what exists before it takes it down. Exceptions from event handlers are caught in the
 * application's notify and come back to the console object, which shows them. News from the kernel
 * arrives as window codes, wired up before its services start. Four flags tie the steps together:
 * stop requested, services started, all modules stopped and frame closed.
 */
#include "console/shell/ConsoleApp.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QMessageBox>

#include "common/ProgramContext.h"
#include "common/TarvexPackage.h"
#include "console/launch/LauncherServices.h"
#include "console/shell/AboutDlg.h"
#include "console/shell/ConsoleCommands.h"
#include "console/shell/ConsolePages.h"
#include "console/shell/DockableDialog.h"
#include "console/shell/FrameMenus.h"
#include "console/shell/LanguageDlg.h"
#include "console/shell/MainFrame.h"
#include "console/shell/SplashDlg.h"
#include "console/shell/StopSignals.h"
#include "console/shell/Tarvex.h"
#include "controls/KeyEventFilter.h"
#include "controls/PaintPacer.h"
#include "controls/Profile.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "controls/TitleFit.h"
#include "controls/ToolkitLanguage.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/KernelInterface.h"
#include "platform/InstanceLock.h"
#include "platform/Path.h"
#include "platform/Socket.h"

namespace {

// The name the event loop adds to the trace of an exception that escaped a handler.
constexpr const char* kRunTrace = "CConsoleApp::Run()";
// How long the end waits for the kernel to stop the modules of a start that did not finish.
constexpr int kStopWaitMs = 10000;

// The product package with the kernel port the command line chose.
class CConsolePackage : public CTarvexPackage {
public:
    // The port is a member inherited from the package class, so this small subclass exists to
    // reach it. MakePackage calls it before InitInstance initialises the package.
    void SetPort(DWORD port) { m_port = port; }
};

}  // namespace

// Registered once: a second registration would replace its container.
void CConsoleApp::StartConsoleModule(CKernelInterface& kernel) {
    if (kernel.ModuleFind(CTarvex::kModuleType) == nullptr)
        kernel.RegisterModule(CTarvex::GetModuleInformation());
    kernel.StartStopModule(CTarvex::kModuleType, 1);
}

CConsoleApplication::CConsoleApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt took every locale category from the user's settings; the numbers of files and messages
    // keep their point (see kernel/Format.h).
    KeepNumbersInCLocale();
}

CConsoleApplication::~CConsoleApplication() = default;

// Qt does not support exceptions that unwind through its event delivery, so each event runs inside
// QRVRunOutermost. The result is set by the inner call; when a handler throws, it keeps its
// starting value and the event is returned as false.
bool CConsoleApplication::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    QRVRunOutermost(
        kRunTrace, [&] { result = QApplication::notify(receiver, event); },
        [this](CQRVExceptionPtr exception) {
            // The handler is there only while a CConsoleApp lives: its constructor sets it and its
            // destructor clears it. Outside that time the exception goes to ReportException
            // instead.
            if (m_handler) {
                m_handler(std::move(exception));
                return;
            }
            ReportException("Tarvex: error", std::move(exception));
        });
    return result;
}

CConsoleApp::CConsoleApp(CConsoleOptions options) : m_options(std::move(options)) {
    // The cast gives null when the program runs on another kind of application object. No handler
    // is set then, and an exception that gets out of the loop is left to the guard in Run.
    if (auto* application = dynamic_cast<CConsoleApplication*>(QCoreApplication::instance()))
        application->SetExceptionHandler(
            [this](CQRVExceptionPtr exception) { OnRunException(std::move(exception)); });
    // Failures that no caller can take show in the error report window, like a module's.
    SetErrorReporter(this);
}

// The handler and the error reporter both refer to this object, so they are cleared before
// anything is taken down. ExitInstance runs under a guard because an exception must not leave a
// destructor. After RunToEnd it is the second call, which finds the owned objects gone and has no
// modules to wait for.
CConsoleApp::~CConsoleApp() {
    if (auto* application = dynamic_cast<CConsoleApplication*>(QCoreApplication::instance()))
        application->SetExceptionHandler(nullptr);
    // What is left to stop goes no longer to this object's windows.
    SetErrorReporter(nullptr);
    QRVRunOutermost(
        "CConsoleApp::~CConsoleApp()", [this] { ExitInstance(); }, ReportTo("Tarvex: error"));
}

// The order matters: the package supplies port, address and language to later steps, the kernel
// and the look must exist before the frame that is given them, and the window-code slots are
// connected before StartServices. A false return leaves the objects made so far in place for
// ExitInstance to delete.
bool CConsoleApp::InitInstance() {
    QRV_TRY {
        std::unique_ptr<CTarvexPackage> package = MakePackage();
        CPackage::SetProgramPackage(package.get());
        package->Initialize();
        m_package = std::move(package);
        if (!m_options.lockFolder.empty())
            platform::InstanceLock::SetFolder(m_options.lockFolder);

        // A computer whose only interface is the loopback one still reaches its own server.
        m_package->SetLoopbackAllowed(true);
        if (!m_options.loopbackOnly && !m_package->FindLocalInterface()) {
            // With loopbackOnly set, the condition stops at its first part and no interface is
            // looked for. At this point there is no frame yet, so the message box opens without a
            // parent.
            ReportError(CProgramContext::Translate("lgMsgError_No_Network_Interface"));
            return false;
        }

        m_stopSignals = std::make_unique<CStopSignals>([this] { OnStopSignal(); });

        // The profile comes before the look, whose scheme it keeps.
        SetIniFilename(kIniName);
        m_look = std::make_unique<CQRVInterface>();
        m_look->SetScheme(CQRVInterface::GetProfileScheme(m_profile.get()));
        m_look->Initialize();

        m_pages = std::make_unique<CConsolePageTable>();
        if (m_areaRegistration)
            m_areaRegistration(
                {CDialogFactory::GetProgramFactory(), CConsoleCommandTable::GetProgramTable(), *m_pages});

        m_kernel = CreateKernel(this, kProgramKind, 0);
        if (!m_kernel)
            return false;
        m_keyFilter = std::make_unique<CKeyEventFilter>(this);
        m_keyFilter->Install();
        // Message boxes show their captions whole.
        m_titleFit = std::make_unique<CTitleFitFilter>();
        m_titleFit->Install();
        // Passings at hundreds a second paint each window once a frame, not once a passing.
        m_paintPacer = std::make_unique<CPaintPacer>();
        m_paintPacer->Install();

        // The toolkit speaks the console's language, which is its server's: English until the
        // server's configuration tells it, and then before any window of that configuration is
        // made (this slot runs before the frame's).
        m_toolkitLanguage = std::make_unique<CToolkitLanguage>();
        m_toolkitLanguage->Install();
        m_toolkitLanguage->Apply(m_package->GetCurrentLanguageId());
        connect(this, &CQtKernelCallback::WindowCode, m_toolkitLanguage.get(),
                [this](unsigned code, quintptr, unsigned) {
                    // The signal carries every window code, so others are passed over here. The
                    // language is applied again only when it differs, which makes a repeated
                    // configuration in the same language cost nothing.
                    if (code == kWindowCodeServerConfiguration && m_package &&
                        m_package->GetCurrentLanguageId() != m_toolkitLanguage->GetLanguageId())
                        m_toolkitLanguage->Apply(m_package->GetCurrentLanguageId());
                });

        m_frame = std::make_unique<CMainFrame>();
        m_frame->Initialize(this, m_kernel.get(), m_look.get());
        CMainFrame* frame = m_frame.get();
        connect(this, &CQtKernelCallback::WindowCode, frame,
                [frame](unsigned code, quintptr, unsigned value) { frame->OnWindowCode(code, value); });
        connect(this, &CQtKernelCallback::WindowCode, this,
                [this](unsigned code, quintptr, unsigned) { OnWindowCode(code); });

        m_helpFolder = CProgramContext::GetProgramFolder() / kHelpFolder;
        if (!m_frame->Create())
            return false;
        SetMainWindow(m_frame.get());
        CTarvex::SetHostArea(m_frame->GetMdiArea());
        CTarvex::SetPageFactory(m_pageFactory != nullptr ? m_pageFactory : m_pages.get());
        m_frame->SetModuleStarter(&StartConsoleModule);
        OnFrameCreated(*m_frame);

        if (StartStopped())
            return false;
        if (!PrepareServer())
            return false;

        m_kernel->StartServices(0);
        m_servicesStarted = true;

        if (!ConnectToServer())
            return false;

        m_frame->LoadWindowPosition();
        m_frame->ShowMaximised();
        if (m_stopRequested)
            m_frame->StopWithoutQuestion();
        return true;
    }
    QRV_CATCH("CConsoleApp::InitInstance()")
}

// A kernelPort of 0 means that none was chosen, and the package keeps its own port. An override
// returns its package uninitialised, since InitInstance makes it the program's package first and
// then initialises it.
std::unique_ptr<CTarvexPackage> CConsoleApp::MakePackage() {
    QRV_TRY {
        auto package = std::make_unique<CConsolePackage>();
        if (m_options.kernelPort != 0)
            package->SetPort(m_options.kernelPort);
        return package;
    }
    QRV_CATCH("CConsoleApp::MakePackage()")
}

// Any outcome but Failed counts as success, whether the server was found or started. The result
// stays in m_launch; the second attempt in ConnectToServer overwrites it.
bool CConsoleApp::PrepareServer() {
    QRV_TRY {
        m_launch = ExecuteAndWaitForInitialize();
        if (m_launch.outcome == CServerLauncher::Outcome::Failed) {
            ReportError(DescribeLaunchFailure(m_launch));
            return false;
        }
        return true;
    }
    QRV_CATCH("CConsoleApp::PrepareServer()")
}

// True means that the connection was asked for, not that it is open. The deadline given to the
// frame covers the time after that, and it starts only once a request has been made.
bool CConsoleApp::ConnectToServer() {
    QRV_TRY {
        if (m_options.splashTime.count() > 0) {
            // exec runs an event loop of its own until the splash closes, so a stop signal can
            // arrive meanwhile. That is why StartStopped is asked right after it. A splash time of
            // 0 skips the window.
            CSplashDlg splash(m_frame.get(), m_look.get());
            splash.SetShowTime(m_options.splashTime);
            splash.exec();
        }

        if (StartStopped())
            return false;
        // A server found running may have been ending (its operator stopped it as this console
        // started): once its lock is free, this console starts the server as it would have.
        if (!MakeConnection()) {
            if (!PrepareServer())
                return false;  // told why
            // The lock is tested once more after the server was prepared again. If it is free even
            // now, the start ends with a message instead of trying a third time.
            if (!MakeConnection()) {
                ReportError(CProgramContext::Translate("lgMsgError_Server_Not_Running"));
                return false;
            }
        }
        m_frame->StartConnectionDeadline(m_options.connectionTimeout);
        return true;
    }
    QRV_CATCH("CConsoleApp::ConnectToServer()")
}

// The status begins at 1 and changes only when Run returns. A refused start or an exception
// therefore gives 1, while a frame that closes normally ends the loop with 0 and gives 0.
int CConsoleApp::RunToEnd() {
    int status = 1;
    QRVRunOutermost(
        "CConsoleApp::RunToEnd()",
        [&] {
            if (InitInstance())
                status = Run();
        },
        [&](CQRVExceptionPtr exception) {
            ShowError(*exception);
            status = 1;
        });
    ExitInstance();
    return status;
}

int CConsoleApp::Run() {
    // The handlers' exceptions are reported by the application's notify; this catches what
    // escapes the loop itself.
    int code = 0;
    // The flag is tested before each entry because QCoreApplication::exit does nothing when no
    // loop is running. If the frame closed before exec began, or while an exception was being
    // shown, a new loop would have nothing left to end it.
    while (!m_frameClosed) {
        // A true result means that exec returned by itself, and its code is passed on. After an
        // exception the result is false: the error has been shown and the loop is entered again.
        if (QRVRunOutermost(
                kRunTrace, [&] { code = QCoreApplication::exec(); },
                [this](CQRVExceptionPtr exception) { OnRunException(std::move(exception)); }))
            return code;
    }
    return 0;
}

// While the frame is hidden only the flag is set. StartStopped picks it up between the start-up
// steps, and InitInstance looks at it once more after showing the frame, so a signal that comes
// after the last of those checks still stops the console.
void CConsoleApp::OnStopSignal() {
    QRV_TRY {
        m_stopRequested = true;
        if (m_frame && m_frame->isVisible())
            m_frame->StopWithoutQuestion();
    }
    QRV_CATCH("CConsoleApp::OnStopSignal()")
}

// Writes its line on each call that finds the flag set, without a message box. The callers then
// return false, which ends the start.
bool CConsoleApp::StartStopped() {
    if (m_stopRequested)
        ReportProblem(std::string(GetProgramName()) + ": stopped during start-up");
    return m_stopRequested;
}

// The frame goes before the kernel and the look because it holds plain pointers to both. The
// profile and the package go later, so they are still there while those objects are destroyed.
// Pointers are reset on the way, which makes a second call harmless.
int CConsoleApp::ExitInstance() {
    QRV_TRY {
        if (m_kernel && m_servicesStarted && !m_allModulesStopped) {
            // A start that did not finish: the services and any module stop before the kernel goes.
            QEventLoop wait;
            // Limits the wait: if the modules have not reported their stop after kStopWaitMs, 10
            // seconds, the loop quits anyway and the kernel is deleted.
            QTimer deadline;
            deadline.setSingleShot(true);
            connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
            // Connected before the shutdown is requested, so that a quick answer is not missed.
            // The loop is the context object, which ties the connection to its lifetime.
            QMetaObject::Connection stopped = connect(this, &CQtKernelCallback::WindowCode, &wait,
                                                      [&wait](unsigned code, quintptr, unsigned) {
                                                          if (code == kWindowCodeAllModulesStopped)
                                                              wait.quit();
                                                      });
            // The stop code may arrive during this call, when the loop is not yet running and quit
            // has no effect. OnWindowCode has then set m_allModulesStopped, and the test below
            // skips a wait that would otherwise last until the deadline.
            m_kernel->RequestShutdown();
            deadline.start(kStopWaitMs);
            if (!m_allModulesStopped)
                wait.exec();
            disconnect(stopped);
        }
        m_frame.reset();
        CTarvex::SetPageFactory(nullptr);
        if (m_paintPacer) {
            // Uninstalled before it is deleted, as the key filter is below, so that no installed
            // filter is left pointing to a deleted object.
            m_paintPacer->Uninstall();
            m_paintPacer.reset();
        }
        if (m_keyFilter) {
            m_keyFilter->Uninstall();
            m_keyFilter.reset();
        }
        m_toolkitLanguage.reset();
        m_kernel.reset();
        m_look.reset();
        if (m_profile) {
            // Written after the frame, kernel and look are gone, so that anything they put into
            // the profile while being destroyed is included. The program-wide pointer is cleared
            // before the object it points to is deleted.
            m_profile->WriteHeld();
            CProfile::SetProgramProfile(nullptr);
            m_profile.reset();
        }
        if (m_package) {
            // Cleared first for the same reason. The message methods below ask for the program's
            // package and cope with null, so a late message finds no dangling pointer.
            CPackage::SetProgramPackage(nullptr);
            m_package.reset();
        }
        m_servicesStarted = false;
        m_stopSignals.reset();
        return 0;
    }
    QRV_CATCH("CConsoleApp::ExitInstance()")
}

// The path is built from the name without its extension: "Tarvex.ini" gives the stem "Tarvex".
// GetIniName still returns the full name.
void CConsoleApp::SetIniFilename(const std::string& name) {
    QRV_TRY {
        std::string stem = std::filesystem::path(name).stem().string();
        m_profile = std::make_unique<CProfile>(CProfile::GetProgramProfilePath(stem));
        CProfile::SetProgramProfile(m_profile.get());
        m_iniName = name;
    }
    QRV_CATCH("CConsoleApp::SetIniFilename()")
}

// Needs the package in m_package. The lock name passed here is the one MakeConnection tests later,
// so the launcher and the console agree on which server is meant. DescribeLaunchFailure picks the
// program path by the same rule; change both together.
CServerLauncher::Result CConsoleApp::ExecuteAndWaitForInitialize() {
    QRV_TRY {
        CServerLaunchSettings settings;
        settings.program = m_options.serverProgram.empty() ? platform::GetExecutableFolder() / kServerProgram
                                                           : m_options.serverProgram;
        settings.home = CProgramContext::GetProgramFolder();
        settings.port = m_package->GetPort();
        settings.address = m_package->GetLocalAddress();
        settings.lockName = m_package->GetProgramSemaphoreName();
        settings.loopbackOnly = m_options.loopbackOnly;
        settings.readyTimeout = m_options.serverReadyTimeout;
        return CServerLauncher(settings).FindOrStartServer();
    }
    QRV_CATCH("CConsoleApp::ExecuteAndWaitForInitialize()")
}

// A held lock is taken as the sign of a running server. With the lock free the kernel is not asked
// at all, and ConnectToServer uses the false to prepare the server again.
bool CConsoleApp::MakeConnection() {
    QRV_TRY {
        const DWORD address = m_package->GetLocalAddress();
        if (!platform::InstanceLock::IsHeld(m_package->GetProgramSemaphoreName()))
            return false;
        m_kernel->OpenConnection(address);
        return true;
    }
    QRV_CATCH("CConsoleApp::MakeConnection()")
}

// Names the same four commands that OnCommand acts on; a command added to one belongs in the other
// too.
bool CConsoleApp::IsCommandHandled(DWORD command) const {
    return command == FrameCommand::kHelpContents || command == FrameCommand::kAbout ||
           command == FrameCommand::kChangeLanguage || command == FrameCommand::kSetPassword;
}

// A command that is not known here does nothing. The dialogs are local and modal, so the call
// returns only after the operator has closed them; each gets the look before it is shown.
void CConsoleApp::OnCommand(DWORD command) {
    QRV_TRY {
        if (command == FrameCommand::kHelpContents && m_frame)
            m_frame->ShowContextHelp(nullptr);
        if (command == FrameCommand::kChangeLanguage) {
            CLanguageDialog dialog(m_frame.get(), m_kernel.get());
            dialog.Initialize(m_look.get());
            dialog.exec();
        }
        if (command == FrameCommand::kSetPassword) {
            CSetPasswordDialog dialog(m_frame.get(), m_kernel.get());
            dialog.Initialize(m_look.get());
            dialog.exec();
        }
        if (command == FrameCommand::kAbout)
            OnAppAbout();
    }
    QRV_CATCH("CConsoleApp::OnCommand()")
}

// Passes the title and the five values on unchanged and adds the main frame as the first argument,
// so modules need not know the frame.
void* CConsoleApp::OnCreateDockableWindow(const std::string& title, DWORD value1, DWORD value2, DWORD value3,
                                          DWORD value4, DWORD value5) {
    return CDockableDialog::CreateDockableWindow(m_frame.get(), title, value1, value2, value3, value4,
                                                 value5);
}

void CConsoleApp::OnAppAbout() {
    QRV_TRY {
        CAboutDlg about(m_frame.get());
        about.Initialize(m_look.get());
        about.SetKernelInterface(m_kernel.get());
        about.exec();
    }
    QRV_CATCH("CConsoleApp::OnAppAbout()")
}

// The flag comes first: exit ends a loop that is running, and the flag keeps Run from entering
// another one.
void CConsoleApp::OnFrameClosed() {
    m_frameClosed = true;
    QCoreApplication::exit(0);
}

// The address and port in the text come from the package, the same source MakeConnection takes its
// address from. Without a program package, as after ExitInstance, nothing is shown.
void CConsoleApp::ReportConnectionFailure() {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return;
        ReportError(package->GetTranslation("lgMsgError_Server_Connection_Failed",
                                            platform::FormatIpv4(package->GetLocalAddress()),
                                            static_cast<int>(package->GetPort())));
    }
    QRV_CATCH("CConsoleApp::ReportConnectionFailure()")
}

// Shows a warning box directly and does not go through ReportError, so nothing is written to the
// problem output. The frame is the parent only while it is visible. exec runs a nested event loop,
// so other events are still delivered while the box is open.
void CConsoleApp::TellConnectionEnded() {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return;
        QMessageBox box(QMessageBox::Warning, ToQString(package->GetProductName()),
                        ToQString(package->GetTranslation("lgMsgError_Server_Connection_Ended")),
                        QMessageBox::Ok, m_frame && m_frame->isVisible() ? m_frame.get() : nullptr);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
    QRV_CATCH("CConsoleApp::TellConnectionEnded()")
}

// The flag is set once and not taken back. ExitInstance reads it to decide whether there is still
// something to wait for.
void CConsoleApp::OnWindowCode(unsigned code) {
    if (code == kWindowCodeAllModulesStopped)
        m_allModulesStopped = true;
}

// Reached by two ways: from the application's notify for event handlers, and from Run for what
// escapes the loop. An empty pointer is ignored.
void CConsoleApp::OnRunException(CQRVExceptionPtr exception) {
    QRV_TRY {
        if (exception)
            ShowError(*exception);
    }
    QRV_CATCH("CConsoleApp::OnRunException()")
}

// The text is written out before the box opens, because the box blocks until it is closed.
void CConsoleApp::ReportError(const std::string& text) {
    QRV_TRY {
        ReportProblem(std::string(GetProgramName()) + ": " + text);
        ShowStartError(text);
    }
    QRV_CATCH("CConsoleApp::ReportError()")
}

// Works at any stage of the start: without a program package the caption is "Tarvex", and without
// a visible frame the box has no parent. It stays on top so that other windows do not cover it.
void CConsoleApp::ShowStartError(const std::string& text) {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        const std::string caption = package != nullptr ? package->GetProductName() : std::string("Tarvex");
        QMessageBox box(QMessageBox::Critical, ToQString(caption), ToQString(text), QMessageBox::Ok,
                        m_frame && m_frame->isVisible() ? m_frame.get() : nullptr);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        box.exec();
    }
    QRV_CATCH("CConsoleApp::ShowStartError()")
}

// Without a program package there are no translations, so the launcher's own error text is
// returned as it is.
std::string CConsoleApp::DescribeLaunchFailure(const CServerLauncher::Result& result) const {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return result.error;
        const std::string program =
            (m_options.serverProgram.empty() ? platform::GetExecutableFolder() / kServerProgram
                                             : m_options.serverProgram)
                .string();
        switch (result.failure) {
            case CServerLauncher::Failure::ProgramMissing:
                return package->GetTranslation("lgMsgError_Server_Program_Missing", program);
            // This text carries both the path and the launcher's error. A missing program is told
            // with the path alone, and a server that ended with the error alone.
            case CServerLauncher::Failure::StartFailed:
                return package->GetTranslation("lgMsgError_Server_Start_Failed", program, result.error);
            case CServerLauncher::Failure::Ended:
                return package->GetTranslation("lgMsgError_Server_Ended", result.error);
            // None and unknown values share the "not ready" text, so each failure yields a
            // message. The timeout is given in whole seconds, rounded down: 2500 ms would read as
            // 2.
            case CServerLauncher::Failure::NotReady:
            case CServerLauncher::Failure::None:
            default:
                return package->GetTranslation(
                    "lgMsgError_Server_Not_Ready", static_cast<int>(package->GetPort()),
                    static_cast<int>(
                        std::chrono::duration_cast<std::chrono::seconds>(m_options.serverReadyTimeout)
                            .count()));
        }
    }
    QRV_CATCH("CConsoleApp::DescribeLaunchFailure()")
}

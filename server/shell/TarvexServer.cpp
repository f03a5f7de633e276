#include "server/shell/TarvexServer.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Package.h"
#include "common/ProgramContext.h"
#include "kernel/ErrorReporter.h"
#include "kernel/KernelMessageId.h"
#include "kernel/QRVException.h"
#include "platform/Path.h"
#include "platform/Spawn.h"
#include "server/datafeed/Datafeed.h"
#include "server/datamanager/DataManager.h"
#include "server/decoder/DecoderManager.h"
#include "server/fileserver/FileServer.h"
#include "server/results/ResultManager.h"
#include "server/views/ResultViews.h"
#include "server/webserver/WebServer.h"

namespace {

void PrintLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

std::vector<ModuleInformation> ServerModuleInformation() {
    // The decoder manager comes before the data manager, so that it hears of the data manager's
    // start and only then opens its ports. The result manager's catalogue gets the result views
    // before its module is made. The datafeed, a client of the result manager, comes last.
    RegisterResultViews();
    return {FileServerModuleInformation(),     WebServerModuleInformation(),
            DecoderManagerModuleInformation(), DataManagerModuleInformation(),
            ResultManagerModuleInformation(),  DatafeedModuleInformation()};
}

CKernelMessageWindow::CKernelMessageWindow(CKernelInterface* kernel, CServerDesktop* desktop)
    : m_kernel(kernel), m_desktop(desktop), m_programFolder(platform::GetExecutableFolder()) {}

void CKernelMessageWindow::Post(DWORD windowMessage, DWORD value) {
    QRV_TRY {
        if (m_desktop != nullptr) {
            // An event still queued when the window is gone (the loop ended before it ran) is
            // dropped; the token is checked and released on the main thread only.
            std::weak_ptr<int> alive = m_lifetime;
            m_desktop->Post([this, alive, windowMessage, value] {
                if (alive.lock())
                    HandleEvent(windowMessage, value);
            });
            return;
        }
        {
            platform::MutexLock lock(m_mutex);
            m_queue.emplace_back(windowMessage, value);
        }
        m_posted.notify_one();
    }
    QRV_CATCH("CKernelMessageWindow::Post()")
}

void CKernelMessageWindow::RunMessageLoop() {
    QRV_TRY {
        if (m_desktop != nullptr) {
            m_desktop->NotifyTrayIcon(this);
            if (!m_quit)
                m_desktop->RunMessageLoop();
            m_desktop->NotifyTrayIcon(nullptr);
            return;
        }
        while (!m_quit) {
            std::pair<DWORD, DWORD> event;
            bool idleLine = false;
            {
                platform::MutexLock lock(m_mutex);
                while (m_queue.empty() && !idleLine) {
                    if (!m_idleLineDue)
                        m_posted.wait(lock.Native());
                    else if (m_posted.wait_until(lock.Native(), *m_idleLineDue) == std::cv_status::timeout)
                        idleLine = m_queue.empty();
                }
                if (!idleLine) {
                    event = m_queue.front();
                    m_queue.pop_front();
                }
            }
            if (idleLine) {
                m_idleLineDue.reset();
                if (!m_shutdownRequested && m_kernel->GetLocalConnectionCount() == 0)
                    PrintLine("TarvexServer: no console of this computer is connected (" +
                              std::to_string(m_kernel->GetRemoteConnectionCount()) +
                              " remote); waiting for a console or a stop");
                continue;
            }
            HandleEvent(event.first, event.second);
        }
    }
    QRV_CATCH("CKernelMessageWindow::RunMessageLoop()")
}

void CKernelMessageWindow::HandleEvent(DWORD windowMessage, DWORD value) {
    QRV_TRY {
        if (!m_programs.empty())
            ReapPrograms();
        if (windowMessage == kStopRequest) {
            if (!m_shutdownRequested) {
                m_shutdownRequested = true;
                PrintLine("TarvexServer: stopping every module");
                m_kernel->RequestShutdown();
            }
            return;
        }
        OnNotification(windowMessage - CKernelCallback::kWindowMessageBase, value);
    }
    QRV_CATCH("CKernelMessageWindow::HandleEvent()")
}

void CKernelMessageWindow::OnNotification(DWORD code, DWORD value) {
    QRV_TRY {
        switch (code) {
            case CKernelCallback::kWindowCodeServicesStarted:
                // A stop asked for before the services ran: no module is started any more.
                if (!m_shutdownRequested)
                    RegisterModules();
                break;
            case CKernelCallback::kWindowCodeConnectionClosed:
                OnConnectionClosed();
                break;
            case CKernelCallback::kWindowCodeModuleInitialized:
                if (value == kDataManagerModuleType) {
                    std::string folder = CProgramContext::GetProgramFolderText();
                    PrintLine("TarvexServer: running; data in " + folder + "Data, logs in " + folder +
                              "Log; SIGTERM or Ctrl+C stops it");
                }
                break;
            case CKernelCallback::kWindowCodeAllModulesStopped:
                m_quit = true;
                if (m_desktop != nullptr)
                    m_desktop->Quit();
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CKernelMessageWindow::OnNotification()")
}

void CKernelMessageWindow::RegisterModules() {
    QRV_TRY {
        for (const ModuleInformation& record : ServerModuleInformation())
            m_kernel->RegisterModule(record);
        m_kernel->StartAllModules();
    }
    QRV_CATCH("CKernelMessageWindow::RegisterModules()")
}

void CKernelMessageWindow::OnConnectionClosed() {
    QRV_TRY {
        if (m_kernel->GetLocalConnectionCount() == 0)
            ConfirmCloseServer();
    }
    QRV_CATCH("CKernelMessageWindow::OnConnectionClosed()")
}

std::string CKernelMessageWindow::GetTrayTip() const {
    QRV_TRY {
        std::string tip = CProgramContext::Translate("lgHint_Name_Server", "Tarvex 3");
        if (tip.size() > kTrayTipMax)
            tip.resize(kTrayTipMax);
        return tip;
    }
    QRV_CATCH("CKernelMessageWindow::GetTrayTip()")
}

std::vector<CTrayMenuItem> CKernelMessageWindow::GetTrayMenu() {
    QRV_TRY {
        CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return {};
        bool idle = m_kernel->GetLocalConnectionCount() == 0;
        return {
            {kCommandStartConsole, package->GetTranslation("lgMenu_Start_Console", "Tarvex"), idle, idle},
            {0, std::string(), false, false},
            {kCommandExitServer, package->GetTranslation("lgMenu_Exit_Server", package->GetProductName()),
             idle, false},
        };
    }
    QRV_CATCH("CKernelMessageWindow::GetTrayMenu()")
}

void CKernelMessageWindow::OnTrayCommand(DWORD command) {
    QRV_TRY {
        if (command == kCommandStartConsole)
            StartProgram(kConsoleProgram);
        else if (command == kCommandExitServer)
            ConfirmCloseServer();
    }
    QRV_CATCH("CKernelMessageWindow::OnTrayCommand()")
}

bool CKernelMessageWindow::StartProgram(const std::string& baseName) {
    QRV_TRY {
        ReapPrograms();
        std::string home = CProgramContext::GetProgramFolderText();
        std::filesystem::path program = m_programFolder / baseName;
        std::string problem;
        struct stat status {};
        if (::stat(program.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            ::access(program.c_str(), X_OK) != 0) {
            problem = CProgramContext::Translate("lgMsgError_File_not_found");
        } else {
            // The console shares the server's program folder, whichever one the server was given.
            std::vector<std::string> environment{"TARVEX_HOME=" + home};
            std::string error;
            std::optional<pid_t> pid = platform::SpawnProgram(program, {}, home, environment, error);
            if (pid) {
                m_programs.push_back(*pid);
                return true;
            }
            problem = error;
        }
        ReportProblem("TarvexServer: cannot start " + program.string() + ": " + problem);
        if (m_desktop != nullptr)
            m_desktop->ShowTrayMessage(GetTrayTip(), problem + ": " + program.string());
        return false;
    }
    QRV_CATCH("CKernelMessageWindow::StartProgram()")
}

void CKernelMessageWindow::ReapPrograms() {
    QRV_TRY {
        std::erase_if(m_programs, [](pid_t pid) {
            int status = 0;
            pid_t result = ::waitpid(pid, &status, WNOHANG);
            return result == pid || (result < 0 && errno == ECHILD);
        });
    }
    QRV_CATCH("CKernelMessageWindow::ReapPrograms()")
}

void CKernelMessageWindow::ConfirmCloseServer() {
    QRV_TRY {
        int remote = m_kernel->GetRemoteConnectionCount();
        // Connections close while the server stops, and a question that is open already is the
        // one the operator answers: neither asks again.
        if (m_shutdownRequested || m_quit || m_asking)
            return;
        if (m_desktop == nullptr) {
            // Nobody can answer the exit question without a display; the safe answer keeps the
            // server running for the consoles that come back. The line waits for a stop that
            // follows the console's close at once (Ctrl+C of the run script).
            m_idleLineDue = std::chrono::steady_clock::now() + kIdleLineDelay;
            return;
        }
        CPackage* package = CPackage::GetProgramPackage();
        if (package == nullptr)
            return;
        std::string text =
            remote != 0 ? package->GetTranslation("lgMsgGeneral_Close_Server_Remote_Connections", remote)
                        : package->GetTranslation("lgMsgGeneral_Close_Server");
        std::string caption = package->GetTranslation("lgHint_Name_Server", package->GetProductName());
        m_asking = true;
        bool close = m_desktop->AskCloseServer(text, caption);
        m_asking = false;
        // The box runs the event loop: a stop request may have been handled meanwhile.
        if (close && !m_shutdownRequested && !m_quit) {
            m_shutdownRequested = true;
            PrintLine("TarvexServer: stopping every module");
            m_kernel->RequestShutdown();
        }
    }
    QRV_CATCH("CKernelMessageWindow::ConfirmCloseServer()")
}

CTarvexServer::CTarvexServer(CServerDesktop* desktop) : m_desktop(desktop) {}

CTarvexServer::~CTarvexServer() {
    SetWindow(nullptr);
    // When Run failed, module threads may still wait for the loop; they must not hold up the
    // kernel's end.
    if (m_desktop != nullptr)
        m_desktop->Quit();
}

bool CTarvexServer::Run() {
    QRV_TRY {
        m_kernel = CreateKernel(this, kProgramTypeServer, 1);
        if (!m_kernel)
            return false;
        bool stopAtOnce = false;
        // This thread alone creates and destroys the window, so it keeps using it without the
        // mutex, which guards it for the posts of other threads.
        CKernelMessageWindow* window = nullptr;
        {
            platform::MutexLock lock(m_windowMutex);
            m_window = std::make_unique<CKernelMessageWindow>(m_kernel.get(), m_desktop);
            window = m_window.get();
            stopAtOnce = m_stopBeforeWindow;
        }
        SetMessageParameter(reinterpret_cast<std::uintptr_t>(window));
        SetWindow(window);
        if (stopAtOnce)
            window->Post(CKernelMessageWindow::kStopRequest, 0);
        m_kernel->StartServices(0);
        window->RunMessageLoop();
        SetWindow(nullptr);
        m_kernel.reset();
        platform::MutexLock lock(m_windowMutex);
        m_window.reset();
        return true;
    }
    QRV_CATCH("CTarvexServer::Run()")
}

void CTarvexServer::RequestStop() {
    platform::MutexLock lock(m_windowMutex);
    if (m_window)
        m_window->Post(CKernelMessageWindow::kStopRequest, 0);
    else
        m_stopBeforeWindow = true;
}

void CTarvexServer::ShowError(const CQRVException& exception) {
    QRV_TRY {
        // Always on the standard error output too: a tray-started server's report window may be
        // closed unread.
        CStandardErrorReporter().ReportException("TarvexServer: error", exception);
        if (m_desktop != nullptr)
            m_desktop->ShowError(exception);
    }
    QRV_CATCH("CTarvexServer::ShowError()")
}

void* CTarvexServer::CreateDockableWindow(const std::string&, DWORD, DWORD, DWORD, DWORD, DWORD) {
    return nullptr;
}

int CTarvexServer::PostWindowMessage(void* window, DWORD windowMessage, std::uintptr_t, DWORD value) {
    if (window == nullptr)
        return 0;
    static_cast<CKernelMessageWindow*>(window)->Post(windowMessage, value);
    return 1;
}

#include "server/shell/TarvexServer.h"

#include <cstdio>
#include <cstdlib>

#include "common/Package.h"
#include "kernel/KernelMessageId.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DataManager.h"
#include "server/fileserver/FileServer.h"
#include "server/webserver/WebServer.h"

namespace {

void PrintLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

bool CServerOptions::Parse(int argc, char** argv, CServerOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--loopback") {
            options.loopbackOnly = true;
            continue;
        }
        if ((argument == "--port" || argument == "--lock-folder") && i + 1 < argc) {
            std::string value = argv[++i];
            if (argument == "--lock-folder") {
                options.lockFolder = value;
                continue;
            }
            char* end = nullptr;
            unsigned long port = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port == 0 || port > 65535) {
                error = "not a port number: " + value;
                return false;
            }
            options.kernelPort = static_cast<DWORD>(port);
            continue;
        }
        error = "unknown argument: " + argument;
        return false;
    }
    return true;
}

std::vector<ModuleInformation> ServerModuleInformation() {
    // The decoder manager, result manager and datafeed join this list when they exist.
    return {FileServerModuleInformation(), WebServerModuleInformation(), DataManagerModuleInformation()};
}

CKernelMessageWindow::CKernelMessageWindow(CKernelInterface* kernel) : m_kernel(kernel) {}

void CKernelMessageWindow::Post(DWORD windowMessage, DWORD value) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.emplace_back(windowMessage, value);
    }
    m_posted.notify_one();
}

void CKernelMessageWindow::RunMessageLoop() {
    QRV_TRY {
        while (!m_quit) {
            std::pair<DWORD, DWORD> event;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_posted.wait(lock, [&] { return !m_queue.empty(); });
                event = m_queue.front();
                m_queue.pop_front();
            }
            if (event.first == kStopRequest) {
                if (!m_shutdownRequested) {
                    m_shutdownRequested = true;
                    PrintLine("TarvexServer: stopping every module");
                    m_kernel->RequestShutdown();
                }
                continue;
            }
            OnNotification(event.first - CKernelCallback::kWindowMessageBase, event.second);
        }
    }
    QRV_CATCH("CKernelMessageWindow::RunMessageLoop()")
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
                    CPackage* package = CPackage::GetProgramPackage();
                    std::string folder = package != nullptr ? package->GetProgramFolder() : std::string();
                    PrintLine("TarvexServer: running; data in " + folder + "Data, logs in " + folder +
                              "Log; SIGTERM or Ctrl+C stops it");
                }
                break;
            case CKernelCallback::kWindowCodeAllModulesStopped:
                m_quit = true;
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

void CKernelMessageWindow::ConfirmCloseServer() {
    QRV_TRY {
        // Nobody can answer the exit question without a display; the safe answer keeps the
        // server running for the consoles that come back.
        int remote = m_kernel->GetRemoteConnectionCount();
        PrintLine("TarvexServer: no console of this computer is connected (" + std::to_string(remote) +
                  " remote); the server keeps running");
    }
    QRV_CATCH("CKernelMessageWindow::ConfirmCloseServer()")
}

CTarvexServer::CTarvexServer() = default;

CTarvexServer::~CTarvexServer() {
    SetWindow(nullptr);
}

bool CTarvexServer::Run() {
    QRV_TRY {
        m_kernel = CreateKernel(this, kProgramTypeServer, 1);
        if (!m_kernel)
            return false;
        bool stopAtOnce = false;
        {
            std::lock_guard<std::mutex> lock(m_windowMutex);
            m_window = std::make_unique<CKernelMessageWindow>(m_kernel.get());
            stopAtOnce = m_stopBeforeWindow;
        }
        SetMessageParameter(reinterpret_cast<std::uintptr_t>(m_window.get()));
        SetWindow(m_window.get());
        if (stopAtOnce)
            m_window->Post(CKernelMessageWindow::kStopRequest, 0);
        m_kernel->StartServices(0);
        m_window->RunMessageLoop();
        SetWindow(nullptr);
        m_kernel.reset();
        std::lock_guard<std::mutex> lock(m_windowMutex);
        m_window.reset();
        return true;
    }
    QRV_CATCH("CTarvexServer::Run()")
}

void CTarvexServer::RequestStop() {
    std::lock_guard<std::mutex> lock(m_windowMutex);
    if (m_window)
        m_window->Post(CKernelMessageWindow::kStopRequest, 0);
    else
        m_stopBeforeWindow = true;
}

void CTarvexServer::ShowError(const CQRVException& exception) {
    QRV_TRY {
        std::fprintf(stderr, "TarvexServer: error\n%s\n", exception.TraceText().c_str());
        std::fflush(stderr);
    }
    QRV_CATCH("CTarvexServer::OnError()")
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

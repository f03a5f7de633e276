#include "kernel/KernelThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "common/IniFile.h"
#include "common/LanguageLocale.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "kernel/Computer.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/KernelCallback.h"
#include "kernel/KernelMessageId.h"
#include "kernel/ModuleContainer.h"
#include "kernel/PasswordCheck.h"
#include "kernel/QRVException.h"
#include "kernel/SocketListener.h"
#include "kernel/SocketPair.h"

namespace {

CPackage& Package() {
    CPackage* package = CPackage::GetProgramPackage();
    if (package == nullptr)
        ThrowQRVException("CPackage::GetProgramPackage()");
    return *package;
}

// The primary language id (English 9, German 7, ...) of the user's language setting, 9 when it
// names none we know.
DWORD UserDefaultLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
            return languagelocale::GetLanguageId(value);
    }
    return 9;
}

std::string DottedAddress(DWORD address) {
    return fmt::format("{}.{}.{}.{}", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                       (address >> 24) & 0xFF);
}

}  // namespace

std::unique_ptr<CKernelInterface> CreateKernel(CKernelCallback* callback, DWORD programType,
                                               int loadPlugIns) {
    std::unique_ptr<CKernelInterface> kernel;
    QRVRunOutermost(
        "CreateKernel()",
        [&] { kernel = std::make_unique<CKernelThread>(callback, programType, loadPlugIns); },
        ReportTo("The kernel cannot be created"));
    return kernel;
}

CKernelThread::CKernelThread(CKernelCallback* callback, DWORD programType, int loadPlugIns,
                             const KernelServicesFactory& servicesFactory)
    : m_callback(callback), m_programType(programType), m_refusals(CLogThrottle::WriteErrorOutput) {
    QRV_TRY {
        CPackage& package = Package();
        m_ownProcessId = package.GetProcessId();
        m_localAddress = package.GetLocalAddress();

        std::filesystem::path folder = CProgramContext::GetProgramFolder() / "Config";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        m_settings =
            std::make_unique<CIniFile>((folder / (IsConsole() ? "Console.ini" : "Server.ini")).string());
        m_settings->Load();
        ReadSettings();

        auto local = std::make_unique<CComputer>(this, callback, m_localAddress);
        local->InitializeLocal(loadPlugIns, programType);
        m_localComputer = local.get();
        m_computers[m_localAddress] = std::move(local);

        m_passwordCheck = std::make_unique<CPasswordCheck>(this);
        // The services exist before the thread routes anything that could reach them.
        m_services = servicesFactory(*this, programType);
        Start();
    }
    QRV_CATCH("CKernelThread::CKernelThread()")
}

CKernelThread::~CKernelThread() {
    // No message is routed while the parts below go away; what arrives from now on is deleted.
    QRVRunOutermost(
        "CKernelThread::~CKernelThread()",
        [this] {
            CQRVMessageThread::Stop();
            // A thread still routing its own message finishes before anything goes; later ones
            // find the kernel stopped.
            { std::lock_guard<std::mutex> route(m_routeMutex); }
            WriteSettings();
        },
        ReportTo("Kernel settings not saved"));
    m_settings.reset();  // saves when changed
    // Its delayed answers now reach a stopped kernel and are deleted.
    m_passwordCheck.reset();
    m_localComputer = nullptr;
    m_computers.clear();
    m_services.timeServer.reset();
    m_services.discovery.reset();
    m_services.timerThread.reset();
    m_services.listener.reset();
    m_services.keyboardHooks.reset();
    m_stopList.clear();
    ClearMessageQueue();
}

void CKernelThread::Start() {
    QRV_TRY {
        StartThread();
    }
    QRV_CATCH("CKernelThread::Start()")
}

void CKernelThread::ReadSettings() {
    QRV_TRY {
        // The limits of connections hold for both kinds of program; keys the file does not hold
        // leave what the program set before.
        CSocketPair::SetSettings(
            CConnectionSettings::Read(*m_settings, kSettingsSection, CSocketPair::GetSettings()));
        if (IsConsole())
            return;
        CPackage& package = Package();
        m_settings->Read(kSettingsSection, "Flags", m_flags, 3);
        DWORD language = 9;
        m_settings->Read(kSettingsSection, "Language", language, UserDefaultLanguage());
        package.SwitchLanguage(language);
        std::string remote;
        m_settings->Read(kSettingsSection, "Remote", remote, "");
        package.SetServerPassword(remote);
        // A password found in clear text does not stay in the file until the kernel ends.
        if (package.GetServerPassword() != remote) {
            m_settings->Write(kSettingsSection, "Remote", package.GetServerPassword());
            m_settings->Save();
        }
    }
    QRV_CATCH("CKernelThread::ReadSettings()")
}

void CKernelThread::WriteSettings() {
    QRV_TRY {
        if (IsConsole() || !m_settings)
            return;
        CPackage& package = Package();
        m_settings->Write(kSettingsSection, "Language", package.GetCurrentLanguageId());
        m_settings->Write(kSettingsSection, "Remote", package.GetServerPassword());
    }
    QRV_CATCH("CKernelThread::WriteSettings()")
}

void CKernelThread::PostCode(DWORD code, DWORD value) {
    if (m_callback != nullptr)
        m_callback->PostMessage(code, value);
}

BOOL CKernelThread::SendKernelMessage(std::unique_ptr<CMessage> message) {
    message->SetSpecial(kKernelModuleType, 0, 0, 0, 0, 0);
    return PushMessage(std::move(message));
}

// ---- Routing ----------------------------------------------------------------------------------

void CKernelThread::ProcessMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (m_shuttingDown) {
            if (message->GetDestinationType() == kKernelModuleType &&
                message->GetCode() == KernelMessage::ModifyLocalModule) {
                auto it = std::find(m_stopList.begin(), m_stopList.end(), message->GetSourceType());
                if (it != m_stopList.end())
                    m_stopList.erase(it);
                TraceMessage("  Module stopped  : 0x%04X\r\n", message->GetSourceType());
            }
            message.reset();
            if (m_stopList.empty())
                PostCode(CKernelCallback::kWindowCodeAllModulesStopped, 0);
            return;
        }

        const DWORD process = message->GetDestinationProcess();
        if (message->GetDestinationType() == kKernelModuleType &&
            (process == 0 || process == m_ownProcessId)) {
            ProcessKernelMessage(std::move(message));
            return;
        }
        RouteToComputer(std::move(message));
    }
    QRV_CATCH("CKernelThread::ProcessMessage()")
}

void CKernelThread::RouteToComputer(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        WORD type = message->GetDestinationType();
        DWORD process = message->GetDestinationProcess();
        DWORD computer = message->GetDestinationComputer();
        if (type == kKernelModuleType) {
            // The kernel of another process: its computer address is taken as it stands.
        } else if (type == kFileServerModuleType || type == kWebServerModuleType) {
            DWORD redirectProcess = type == kFileServerModuleType ? m_redirectProcess1 : m_redirectProcess2;
            DWORD redirectComputer =
                type == kFileServerModuleType ? m_redirectComputer1 : m_redirectComputer2;
            if (redirectComputer != 0xFFFFFFFF) {
                process = redirectProcess;
                computer = redirectComputer;
                message->SetDestination(type, process, computer);
            } else if (computer == 0) {
                computer = m_localAddress;
            }
        } else if (computer == 0) {
            computer = m_localAddress;
        }

        auto it = m_computers.find(computer);
        if (it == m_computers.end())
            return;  // no such computer: deleted without a word
        it->second->PushMessage(process, std::move(message));
    }
    QRV_CATCH("CKernelThread::RouteToComputer()")
}

namespace {

// True on a thread while it routes for the kernel: what it pushes meanwhile takes the queue.
thread_local bool t_routing = false;

class RoutingScope {
public:
    RoutingScope() { t_routing = true; }
    ~RoutingScope() { t_routing = false; }
    RoutingScope(const RoutingScope&) = delete;
    RoutingScope& operator=(const RoutingScope&) = delete;
};

}  // namespace

BOOL CKernelThread::PushMessage(std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (!message)
            return 0;
        if (t_routing || message->GetDestinationType() == kKernelModuleType)
            return CQRVMessageThread::PushMessage(std::move(message));
        std::unique_lock<std::mutex> route(m_routeMutex, std::try_to_lock);
        // The kernel thread takes the route mutex before it takes a message, so an empty queue
        // seen under it means every message pushed before has been routed.
        if (!route.owns_lock() || !IsRunning() || m_shuttingDown || HasQueuedMessages()) {
            if (route.owns_lock())
                route.unlock();
            return CQRVMessageThread::PushMessage(std::move(message));
        }
        RoutingScope routing;
        message->Reset();
        RouteToComputer(std::move(message));
        return 1;
    }
    QRV_CATCH("CKernelThread::PushMessage()")
}

void CKernelThread::ThreadMainLoop() {
    QRV_TRY {
        WaitForMessage();
        if (!IsRunning())
            return;
        std::lock_guard<std::mutex> route(m_routeMutex);
        RoutingScope routing;
        std::unique_ptr<CMessage> message = PopMessage();
        if (message)
            ProcessMessage(std::move(message));
    }
    QRV_CATCH("CKernelThread::ThreadMainLoop()")
}

void CKernelThread::LocalBroadcastMessage(const CMessage& message) {
    QRV_TRY {
        CProcess* own = m_localComputer->GetLocalProcess();
        if (own == nullptr)
            return;
        for (const CProcess::ModuleState& module : own->GetModuleStates()) {
            if (!module.running)
                continue;
            auto copy = std::make_unique<CMessage>(message.GetCode(), module.moduleType, m_ownProcessId,
                                                   m_localAddress);
            *copy = message;
            copy->SetSpecial(kKernelModuleType, m_ownProcessId, m_localAddress, 0, 0, 0);
            PushMessage(std::move(copy));
        }
    }
    QRV_CATCH("CKernelThread::LocalBroadcastMessage()")
}

void CKernelThread::RemoteBroadcastMessage(const CMessage& message) {
    QRV_TRY {
        for (auto& [address, computer] : m_computers)
            computer->BroadcastMessage(message);
    }
    QRV_CATCH("CKernelThread::RemoteBroadcastMessage()")
}

CComputer* CKernelThread::ComputerFind(DWORD computerAddress) const {
    auto it = m_computers.find(computerAddress);
    return it == m_computers.end() ? nullptr : it->second.get();
}

CComputer* CKernelThread::ComputerFindOrCreate(DWORD computerAddress) {
    std::unique_ptr<CComputer>& slot = m_computers[computerAddress];
    if (!slot)
        slot = std::make_unique<CComputer>(this, nullptr, computerAddress);
    return slot.get();
}

void CKernelThread::SetModuleRedirection(WORD moduleType, DWORD processId, DWORD computerAddress) {
    if (moduleType == kFileServerModuleType) {
        m_redirectProcess1 = processId;
        m_redirectComputer1 = computerAddress;
    } else if (moduleType == kWebServerModuleType) {
        m_redirectProcess2 = processId;
        m_redirectComputer2 = computerAddress;
    }
}

// ---- Messages to the kernel ---------------------------------------------------------------------

void CKernelThread::ProcessKernelMessage(std::unique_ptr<CMessage> message) {
    // A short or damaged body (it may come from a peer) costs that message only: the kernel
    // thread goes on routing.
    QRVRunOutermost(
        "CKernelThread::ProcessKernelMessage()", [&] { DispatchKernelMessage(std::move(message)); },
        [this](CQRVExceptionPtr exception) {
            m_refusals.Write("damaged", "Kernel message dropped:\n" + exception->ReportText());
        });
}

void CKernelThread::DispatchKernelMessage(std::unique_ptr<CMessage> message) {
    {
        switch (message->GetCode()) {
            case KernelMessage::AllModules:
                OnAllModules(*message);
                break;
            case KernelMessage::ModuleInitialized:
                OnModuleInitialized(*message);
                break;
            case KernelMessage::SetTimerInterval:
                if (m_services.timerThread)
                    m_services.timerThread->PushMessage(std::move(message));
                break;
            case KernelMessage::TimerEvent:
                OnTimerEvent(*message);
                break;
            case KernelMessage::KeyboardHook:
                if (m_services.keyboardHooks)
                    m_services.keyboardHooks->ProcessKernelMessage(std::move(message));
                break;
            case KernelMessage::SwitchSetup:
                OnSwitchSetup(*message);
                break;
            case KernelMessage::SwitchConsole:
                OnSwitchConsole(*message);
                break;
            case KernelMessage::ActivateConsole:
                OnActivateConsole(*message);
                break;
            case KernelMessage::RequestShutdown:
                OnRequestShutdown();
                break;
            case KernelMessage::StartAllModules:
                OnStartAllModules();
                break;
            case KernelMessage::StartModule:
            case KernelMessage::StopModule:
                // Addressed to the kernel itself: the container of the destination type (none,
                // the kernel's) decides; as the routing of any local message.
                m_localComputer->PushMessage(0, std::move(message));
                break;
            case KernelMessage::ModifyLocalModule:
                OnModifyLocalModule(*message);
                break;
            case KernelMessage::ModifyLanguage:
                OnModifyLanguage(*message);
                break;
            case KernelMessage::ModifyPassword:
                OnModifyPassword(*message);
                break;
            case KernelMessage::ConnectionAccept:
                OnConnectionAccept(*message);
                break;
            case KernelMessage::ConnectionOpen:
                OnConnectionOpen(*message);
                break;
            case KernelMessage::ConnectionOpened:
                OnConnectionOpened(*message);
                break;
            case KernelMessage::ConnectionClose:
                OnConnectionClose(*message);
                break;
            case KernelMessage::ConnectionCloseAll:
                OnConnectionCloseAll();
                break;
            case KernelMessage::ModuleConfiguration:
                OnModuleConfiguration(*message);
                break;
            case KernelMessage::ModifyRemoteModule:
                OnModifyRemoteModule(*message);
                break;
            case KernelMessage::PasswordChallenge:
                OnPasswordChallenge(*message);
                break;
            case KernelMessage::PasswordCheck:
                OnPasswordCheck(*message);
                break;
            default:
                // ModifyModule, ModuleRecord, EnableWaiting and unknown ids: no effect.
                break;
        }
    }
}

void CKernelThread::OnAllModules(CMessage& message) {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(KernelMessage::AllModules, message);
        *reply << static_cast<DWORD>(m_computers.size());
        for (auto& [address, computer] : m_computers)
            computer->ComputerToMessage(*reply, 0);
        PushMessage(std::move(reply));
    }
    QRV_CATCH("CKernelThread::OnAllModules()")
}

void CKernelThread::OnModuleInitialized(CMessage& message) {
    QRV_TRY {
        PostCode(CKernelCallback::kWindowCodeModuleInitialized, message.GetSourceType());
    }
    QRV_CATCH("CKernelThread::OnModuleInitialized()")
}

void CKernelThread::OnModifyModule(CModuleContainer& module, DWORD processId, DWORD computerAddress) {
    QRV_TRY {
        CMessage notification(KernelMessage::ModifyModule, kKernelModuleType, 0, 0);
        notification << computerAddress << processId;
        module.ContainerToMessage(notification);
        LocalBroadcastMessage(notification);
    }
    QRV_CATCH("CKernelThread::OnModifyModule()")
}

void CKernelThread::OnModifyLocalModule(CMessage& message) {
    QRV_TRY {
        CModuleContainer* module = m_localComputer->ModuleFind(0, message.GetSourceType());
        if (module == nullptr)
            return;
        int replyFlag = 0;
        message >> replyFlag;
        if (replyFlag != 0) {
            auto record = std::make_unique<CMessage>(KernelMessage::ModuleRecord, message);
            module->ContainerToMessage(*record);
            *record << m_flags;
            PushMessage(std::move(record));
        }
        OnModifyModule(*module, m_ownProcessId, m_localAddress);

        CMessage remote(KernelMessage::ModifyRemoteModule, kKernelModuleType, 0, 0);
        remote << m_localAddress << m_ownProcessId;
        module->ContainerToMessage(remote);
        RemoteBroadcastMessage(remote);
    }
    QRV_CATCH("CKernelThread::OnModifyLocalModule()")
}

void CKernelThread::OnStartAllModules() {
    QRV_TRY {
        CProcess* own = m_localComputer->GetLocalProcess();
        if (own == nullptr)
            return;
        for (const CProcess::ModuleState& module : own->GetModuleStates())
            SendKernelMessage(
                std::make_unique<CMessage>(KernelMessage::StartModule, module.moduleType, 0, 0));
    }
    QRV_CATCH("CKernelThread::OnStartAllModules()")
}

void CKernelThread::OnModifyLanguage(CMessage& message) {
    QRV_TRY {
        DWORD languageId = 0;
        message >> languageId;
        if (IsConsole()) {
            CMessage forward(KernelMessage::ModifyLanguage, kKernelModuleType, 0, 0);
            forward << languageId;
            RemoteBroadcastMessage(forward);
        } else {
            Package().SwitchLanguage(languageId);
        }
    }
    QRV_CATCH("CKernelThread::OnModifyLanguage()")
}

void CKernelThread::OnModifyPassword(CMessage& message) {
    QRV_TRY {
        std::string password;
        message >> password;
        if (IsConsole()) {
            CMessage forward(KernelMessage::ModifyPassword, kKernelModuleType, 0, 0);
            forward << password;
            RemoteBroadcastMessage(forward);
        } else {
            // Only a program on this computer, or a peer that has passed the password check (or
            // came while none was set), may change it.
            if (!IsFromThisComputer(message)) {
                CProcessConnection* connection = FindSenderConnection(message);
                if (connection == nullptr || !connection->IsChecked())
                    return;
            }
            Package().SetServerPassword(password);
        }
    }
    QRV_CATCH("CKernelThread::OnModifyPassword()")
}

void CKernelThread::OnTimerEvent(CMessage& /*message*/) {
    QRV_TRY {
        if (m_serverAddress == 0xFFFFFFFF || !m_services.timeServer)
            return;
        int result = m_services.timeServer->SynchronizeTime(m_serverAddress);
        PostCode(CKernelCallback::kWindowCodeTimeSynchronized, static_cast<DWORD>(result));
    }
    QRV_CATCH("CKernelThread::OnTimerEvent()")
}

void CKernelThread::OnSwitchSetup(CMessage& message) {
    QRV_TRY {
        DWORD value = 0;
        message >> value;
        PostCode(CKernelCallback::kWindowCodeSwitchSetup, value);
    }
    QRV_CATCH("CKernelThread::OnSwitchSetup()")
}

void CKernelThread::OnSwitchConsole(CMessage& message) {
    QRV_TRY {
        if (IsConsole()) {
            CMessage forward(KernelMessage::SwitchConsole, kKernelModuleType, 0, 0);
            RemoteBroadcastMessage(forward);
        } else {
            m_localComputer->OnSwitchConsole(message);
        }
    }
    QRV_CATCH("CKernelThread::OnSwitchConsole()")
}

void CKernelThread::OnActivateConsole(CMessage& /*message*/) {
    QRV_TRY {
        PostCode(CKernelCallback::kWindowCodeActivateConsole, 0);
    }
    QRV_CATCH("CKernelThread::OnActivateConsole()")
}

// ---- Connections --------------------------------------------------------------------------------

bool CKernelThread::IsFromThisComputer(const CMessage& message) const {
    return message.GetSourceComputer() == 0 || message.GetSourceComputer() == m_localAddress;
}

CProcessConnection* CKernelThread::FindSenderConnection(const CMessage& message) const {
    CComputer* computer = ComputerFind(message.GetSourceComputer());
    if (computer == nullptr)
        return nullptr;
    CProcess* process = computer->ProcessFind(message.GetSourceProcess());
    return process ? process->GetConnection() : nullptr;
}

void CKernelThread::OnConnectionAccept(CMessage& message) {
    QRV_TRY {
        DWORD address = 0;
        int handle = -1;
        message >> address >> handle;
        // Only the listener's own message holds a socket: a number in a body never becomes one.
        auto* accepted = dynamic_cast<CAcceptedSocketMessage*>(&message);
        if (accepted == nullptr)
            return;
        platform::SocketHandle socket = accepted->TakeSocket();
        if (address == platform::kIpv4Loopback)
            address = m_localAddress;  // a program on this computer is known under its address
        // Each connection holds two threads and their buffers: a computer that opens more than a
        // site has consoles is refused (the socket closes here) rather than exhaust the program.
        const CConnectionSettings limits = CSocketPair::GetSettings();
        size_t total = 0;
        for (const auto& [known, computer] : m_computers)
            total += computer->GetConnectionCount();
        CComputer* computer = ComputerFind(address);
        size_t ofComputer = computer != nullptr ? computer->GetConnectionCount() : 0;
        bool perComputer = ofComputer >= limits.maxConnectionsPerComputer;
        if (perComputer || total >= limits.maxConnections) {
            const char* what = perComputer ? "connections of that computer" : "connections";
            m_refusals.Write(
                what, fmt::format("Connection from {} refused: {} {} are open.",
                                  platform::FormatIpv4(address), perComputer ? ofComputer : total, what));
            return;
        }
        ComputerFindOrCreate(address)->AcceptConnection(std::move(socket));
    }
    QRV_CATCH("CKernelThread::OnConnectionAccept()")
}

void CKernelThread::OnConnectionOpen(CMessage& message) {
    QRV_TRY {
        DWORD address = 0;
        message >> address;
        // The connection opens on its own threads; ConnectionOpened follows when it is open,
        // nothing when it fails.
        ComputerFindOrCreate(address)->OpenConnection();
    }
    QRV_CATCH("CKernelThread::OnConnectionOpen()")
}

void CKernelThread::OnConnectionOpened(CMessage& message) {
    QRV_TRY {
        DWORD address = 0;
        DWORD processId = 0;
        DWORD connectionId = 0;
        message >> address >> processId;
        if (message.GetBytesLeft() >= 4)
            message >> connectionId;
        CComputer* computer = ComputerFind(address);
        if (computer == nullptr)
            return;
        if (connectionId != 0) {
            CSocketPair* pending = computer->FindPendingConnection(connectionId);
            if (pending == nullptr)
                return;  // closed while its report was on its way
            bool opener = pending->IsOpener();
            // Programs on this computer are never asked for the password, nor anybody when the
            // server has none.
            bool checked = IsConsole() || IsOwnComputerAddress(address, m_localAddress) ||
                           Package().GetServerPassword().empty();
            if (computer->ConfirmConnection(connectionId, checked) == nullptr)
                return;  // refused: the peer's next receive fails
            if (opener) {
                m_serverAddress = address;
                if (m_services.timeServer)
                    PostCode(CKernelCallback::kWindowCodeTimeSynchronized,
                             static_cast<DWORD>(m_services.timeServer->SynchronizeTime(address)));
            }
        }

        auto configuration = std::make_unique<CMessage>(KernelMessage::ModuleConfiguration, kKernelModuleType,
                                                        processId, address);
        configuration->SetSpecial(kKernelModuleType, m_ownProcessId, m_localAddress, 0, 0, 0);
        m_localComputer->ComputerToMessage(*configuration, 1);
        if (IsConsole()) {
            *configuration << 0;
        } else {
            CPackage& package = Package();
            *configuration << 1;
            package.WriteLanguage(*configuration);
            // Only whether a password is set, never the password or its protected form.
            *configuration << std::string(
                package.GetServerPassword().empty() ? "" : CPasswordCheck::kPasswordSetText);
        }
        PushMessage(std::move(configuration));

        if (address == m_localAddress)
            ++m_localConnections;
        else
            ++m_remoteConnections;
        PostCode(CKernelCallback::kWindowCodeConnectionOpened, address);
    }
    QRV_CATCH("CKernelThread::OnConnectionOpened()")
}

void CKernelThread::DropProcess(CComputer& computer, DWORD processId) {
    std::atomic<int>& count = &computer == m_localComputer ? m_localConnections : m_remoteConnections;
    int value = count.load();
    count.store(value > 0 ? value - 1 : 0);
    if (computer.GetComputerAddress() == m_serverAddress)
        m_serverAddress = 0xFFFFFFFF;
    CMessage notification(KernelMessage::AllModules, kKernelModuleType, 0, 0);
    computer.ModulesToMessage(notification, processId, 1);
    LocalBroadcastMessage(notification);
    computer.ProcessRemove(processId);
}

void CKernelThread::OnConnectionClose(CMessage& message) {
    QRV_TRY {
        DWORD address = 0;
        DWORD processId = 0;
        DWORD connectionId = 0;
        message >> address >> processId;
        if (message.GetBytesLeft() >= 4)
            message >> connectionId;
        CComputer* computer = ComputerFind(address);
        if (computer == nullptr)
            return;
        if (connectionId != 0) {
            // A handshake that failed: the connection was never reported open.
            if (computer->RemovePendingConnection(connectionId))
                return;
            // A late report of a connection that was closed or replaced since changes nothing.
            CProcess* process = computer->FindConnection(connectionId);
            if (process == nullptr)
                return;
            processId = process->GetProcessId();
            m_passwordCheck->Forget(connectionId);
        }
        DropProcess(*computer, processId);
        PostCode(CKernelCallback::kWindowCodeConnectionClosed, 0);
    }
    QRV_CATCH("CKernelThread::OnConnectionClose()")
}

void CKernelThread::OnConnectionCloseAll() {
    QRV_TRY {
        for (auto& [address, computer] : m_computers) {
            computer->CloseAllConnections();
            // Their processes go as after a lost connection, so the counts say that nothing is
            // connected, the modules hear of it, and a program that connects again is taken.
            for (DWORD processId : computer->GetConnectedProcesses()) {
                if (CProcess* process = computer->ProcessFind(processId))
                    m_passwordCheck->Forget(process->GetConnection()->GetConnectionId());
                DropProcess(*computer, processId);
            }
        }
        m_serverAddress = 0xFFFFFFFF;
        PostCode(CKernelCallback::kWindowCodeConnectionClosed, 0);
    }
    QRV_CATCH("CKernelThread::OnConnectionCloseAll()")
}

void CKernelThread::UpdateRedirections(CComputer& computer) {
    for (WORD type : {kFileServerModuleType, kWebServerModuleType}) {
        CModuleContainer* module = computer.ModuleFind(0xFFFFFFFF, type);
        if (module != nullptr && module->GetRunning())
            SetModuleRedirection(type, module->GetProcessId(), module->GetComputerAddress());
    }
}

void CKernelThread::OnModuleConfiguration(CMessage& message) {
    QRV_TRY {
        DWORD written = 0;
        message >> written;
        // A peer describes itself only: the computer is the one its connection belongs to (what
        // it writes is its own idea of its address), and the one process is the sender's, never
        // this program's own.
        DWORD address = message.GetSourceComputer() != 0 ? message.GetSourceComputer() : m_localAddress;
        CComputer* computer = ComputerFind(address);
        if (computer == nullptr)
            return;
        DWORD start = message.GetOffset();
        DWORD count = 0;
        message >> count;
        if (count > 1)
            return;
        if (count == 1) {
            DWORD processId = 0;
            message >> processId;
            if (processId != message.GetSourceProcess() || processId == 0 || processId == 0xFFFFFFFF)
                return;
            CProcess* process = computer->ProcessFind(processId);
            if (process != nullptr && process == computer->GetLocalProcess())
                return;
        }
        message.SetPosition(start);
        computer->MessageToComputer(message);

        int serverFlag = 0;
        message >> serverFlag;
        // A server takes language data from nobody: only a console follows its server's.
        if (serverFlag != 0 && IsConsole()) {
            Package().ReadLanguage(message);
            std::string password;
            message >> password;
            m_serverPasswordSet.store(password.empty() ? 0 : 1);
            PostCode(CKernelCallback::kWindowCodeServerConfiguration, address);
        }
        // A peer that has not passed the password check redirects nothing here.
        CProcessConnection* connection = FindSenderConnection(message);
        if (connection == nullptr || connection->IsChecked())
            UpdateRedirections(*computer);

        CMessage notification(KernelMessage::AllModules, kKernelModuleType, 0, 0);
        computer->ModulesToMessage(notification, message.GetSourceProcess(), 0);
        LocalBroadcastMessage(notification);
    }
    QRV_CATCH("CKernelThread::OnModuleConfiguration()")
}

void CKernelThread::OnModifyRemoteModule(CMessage& message) {
    QRV_TRY {
        DWORD written = 0;
        DWORD processId = 0;
        WORD type = 0;
        message >> written >> processId >> type;
        // As for the configuration: a peer announces only its own modules.
        DWORD address = message.GetSourceComputer() != 0 ? message.GetSourceComputer() : m_localAddress;
        if (processId != message.GetSourceProcess() || processId == 0 || processId == 0xFFFFFFFF)
            return;
        CComputer* computer = ComputerFind(address);
        if (computer == nullptr)
            return;
        CProcess* process = computer->ProcessFind(processId);
        if (process != nullptr && process == computer->GetLocalProcess())
            return;
        CModuleContainer* module = computer->ModuleFind(processId, type);
        if (module == nullptr)
            module = computer->CreateModule(processId, type);
        if (module == nullptr)
            return;
        module->MessageToModule(message);
        OnModifyModule(*module, processId, address);
    }
    QRV_CATCH("CKernelThread::OnModifyRemoteModule()")
}

CProcessConnection* CKernelThread::FindPasswordAsker(const CMessage& message, bool& known) const {
    // A program of this computer asks over its own connection too (the remote console beside
    // the server); only modules of this process have none.
    CProcessConnection* connection = FindSenderConnection(message);
    known = connection != nullptr ||
            (IsFromThisComputer(message) && message.GetSourceProcess() == Package().GetProcessId());
    return connection;
}

void CKernelThread::OnPasswordChallenge(CMessage& message) {
    QRV_TRY {
        bool known = false;
        CProcessConnection* connection = FindPasswordAsker(message, known);
        if (!known)
            return;  // nobody to answer
        m_passwordCheck->OnChallenge(message, connection);
    }
    QRV_CATCH("CKernelThread::OnPasswordChallenge()")
}

void CKernelThread::OnPasswordCheck(CMessage& message) {
    QRV_TRY {
        bool known = false;
        CProcessConnection* connection = FindPasswordAsker(message, known);
        if (!known)
            return;
        if (m_passwordCheck->OnCheck(message, connection)) {
            if (CComputer* computer = ComputerFind(message.GetSourceComputer()))
                UpdateRedirections(*computer);
        }
    }
    QRV_CATCH("CKernelThread::OnPasswordCheck()")
}

// ---- Services and shutdown ----------------------------------------------------------------------

void CKernelThread::StartServices(int hookArgument) {
    QRV_TRY {
        TraceMessage("   Starting services...\r\n");
        TraceMessage("   --------------------\r\n");
        if (m_services.timerThread)
            m_services.timerThread->Start();
        if (m_services.discovery)
            m_services.discovery->Start();
        if (!IsConsole()) {
            if (m_services.listener)
                m_services.listener->Start();
            if (m_services.timeServer)
                m_services.timeServer->Start();
        } else {
            if (m_services.keyboardHooks)
                m_services.keyboardHooks->StartKeyboardHooks(hookArgument);
            if (m_services.discovery)
                m_services.discovery->ScanNetwork();
            auto interval =
                std::make_unique<CMessage>(KernelMessage::SetTimerInterval, kKernelModuleType, 0, 0);
            *interval << 60000;
            SendKernelMessage(std::move(interval));
        }
        PostCode(CKernelCallback::kWindowCodeServicesStarted, m_localAddress);
    }
    QRV_CATCH("CKernelThread::StartServices()")
}

void CKernelThread::OnRequestShutdown() {
    QRV_TRY {
        if (m_shuttingDown)
            return;
        m_shuttingDown = 1;
        TraceMessage("   Stopping services...\r\n");
        TraceMessage("   --------------------\r\n");
        if (IsConsole()) {
            if (m_services.keyboardHooks)
                m_services.keyboardHooks->StopKeyboardHooks();
        } else {
            if (m_services.listener)
                m_services.listener->Stop();
            if (m_services.timeServer)
                m_services.timeServer->Stop();
        }
        if (m_services.discovery)
            m_services.discovery->Stop();
        if (m_services.timerThread)
            m_services.timerThread->Stop();

        TraceMessage("   Stopping modules...\r\n");
        TraceMessage("   --------------------\r\n");
        CProcess* own = m_localComputer->GetLocalProcess();
        if (own != nullptr) {
            for (const CProcess::ModuleState& module : own->GetModuleStates()) {
                if (!module.running)
                    continue;
                m_stopList.push_back(module.moduleType);
                auto stop = std::make_unique<CMessage>(KernelMessage::StopModule, module.moduleType, 0, 0);
                stop->SetSpecial(kKernelModuleType, 0, 0, 0, 0, 0);
                m_localComputer->PushMessage(0, std::move(stop));
                TraceMessage("  Request for stop: 0x%04X (%s)\r\n", module.moduleType, module.name);
            }
        }
        if (m_stopList.empty())
            PostCode(CKernelCallback::kWindowCodeAllModulesStopped, 0);
    }
    QRV_CATCH("CKernelThread::OnRequestShutdown()")
}

// ---- Interface ----------------------------------------------------------------------------------

BOOL CKernelThread::RequestShutdown() {
    QRV_TRY {
        return SendKernelMessage(std::make_unique<CMessage>(KernelMessage::RequestShutdown, 0, 0, 0));
    }
    QRV_CATCH("CKernelThread::RequestShutdown()")
}

BOOL CKernelThread::OpenConnection(DWORD computerAddress) {
    QRV_TRY {
        auto message = std::make_unique<CMessage>(KernelMessage::ConnectionOpen, 0, 0, 0);
        *message << computerAddress;
        return SendKernelMessage(std::move(message));
    }
    QRV_CATCH("CKernelThread::OpenConnection()")
}

BOOL CKernelThread::CloseAllConnections() {
    QRV_TRY {
        return SendKernelMessage(std::make_unique<CMessage>(KernelMessage::ConnectionCloseAll, 0, 0, 0));
    }
    QRV_CATCH("CKernelThread::CloseAllConnections()")
}

int CKernelThread::IsConnected() {
    return (m_localConnections.load() != 0 || m_remoteConnections.load() != 0) ? 1 : 0;
}

CModuleContainer* CKernelThread::RegisterModule(ModuleInformation record) {
    return m_localComputer->CreateModule(record, m_programType);
}

BOOL CKernelThread::StartStopModule(WORD moduleType, int start) {
    QRV_TRY {
        return SendKernelMessage(std::make_unique<CMessage>(
            start != 0 ? KernelMessage::StartModule : KernelMessage::StopModule, moduleType, 0, 0));
    }
    QRV_CATCH("CKernelThread::StartStopModule()")
}

BOOL CKernelThread::StartAllModules() {
    QRV_TRY {
        return SendKernelMessage(std::make_unique<CMessage>(KernelMessage::StartAllModules, 0, 0, 0));
    }
    QRV_CATCH("CKernelThread::StartAllModules()")
}

BOOL CKernelThread::ModifyLanguage(DWORD languageId) {
    auto message = std::make_unique<CMessage>(KernelMessage::ModifyLanguage, 0, 0, 0);
    *message << languageId;
    return SendKernelMessage(std::move(message));
}

BOOL CKernelThread::ModifyPassword(const std::string& password) {
    auto message = std::make_unique<CMessage>(KernelMessage::ModifyPassword, 0, 0, 0);
    *message << password;
    return SendKernelMessage(std::move(message));
}

CModuleContainer* CKernelThread::ModuleGetHead(ModuleCursor& cursor) {
    return m_localComputer->ModuleGetHead(cursor);
}

CModuleContainer* CKernelThread::ModuleGetNext(ModuleCursor& cursor) {
    return m_localComputer->ModuleGetNext(cursor);
}

CModuleContainer* CKernelThread::ModuleFind(WORD moduleType) {
    return m_localComputer->ModuleFind(0, moduleType);
}

void CKernelThread::ScanNetwork() {
    if (m_services.discovery)
        m_services.discovery->ScanNetwork();
}

CAvailableServer* CKernelThread::AvailableServerGetHead() {
    return m_services.discovery ? m_services.discovery->AvailableServerGetHead() : nullptr;
}

CAvailableServer* CKernelThread::AvailableServerGetNext() {
    return m_services.discovery ? m_services.discovery->AvailableServerGetNext() : nullptr;
}

CAvailableServer* CKernelThread::AvailableServerFind(DWORD computerAddress) {
    return m_services.discovery ? m_services.discovery->AvailableServerFind(computerAddress) : nullptr;
}

// ---- Text services ------------------------------------------------------------------------------

bool CKernelThread::FileExists(const std::string& path) {
    QRV_TRY {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info {};
        bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        ::close(fd);
        return regular;
    }
    QRV_CATCH("CKernelThread::FileExists()")
}

std::string CKernelThread::FormatMessage(const std::string& text, int indent) {
    QRV_TRY {
        std::string result;
        if (indent && !text.empty())
            result += "   ";
        result += text;
        result += "\r\n";
        if (indent)
            result += "   ";
        result += "Kernel@" + Package().GetHostName() + ":> ";
        return result;
    }
    QRV_CATCH("CKernelThread::FormatMessage()")
}

std::string CKernelThread::GetHostInformation(int withConnectionLine) {
    QRV_TRY {
        CPackage& package = Package();
        const std::string dashes(71, '-');
        std::string text;
        auto line = [&text](const std::string& value) { text += value + "\r\n"; };
        line(dashes);
        line("System Information: " +
             fmt::sprintf("'%s %s %s'-kernel", package.GetProductName(),
                          VersionToString(package.GetProductVersion(), false), package.GetReleaseLabel()) +
             " (v" + VersionToString(package.GetProductVersion(), true) + ")");
        line(dashes);
        line(fmt::sprintf("Codename         : %s", package.GetReleaseCodeName()));
        line("Hostname         : " + package.GetHostName());
        line(fmt::sprintf("Process ID       : %lX", static_cast<unsigned long>(m_ownProcessId)));
        line(fmt::sprintf("IP-address       : %s", DottedAddress(package.GetLocalAddress())));
        line(fmt::sprintf("Netmask          : %s", DottedAddress(package.GetNetmask())));
        line(fmt::sprintf("Broadcast        : %s", DottedAddress(package.GetBroadcastAddress())));
        line("OS-type          : Linux");
        line("Path             : " + package.GetProgramFolder());
        line("Kernel version   : " + VersionToString(package.GetKernelVersion(), false));
        line(fmt::sprintf("TCP/IP port      : %d", static_cast<int>(package.GetPort())));
        if (withConnectionLine)
            line(fmt::sprintf("Connected        : %s", IsConnected() ? "Yes" : "No"));
        line(dashes);
        struct utsname system {};
        if (::uname(&system) == 0)
            line(fmt::sprintf("OS version       : %s %s %s", system.sysname, system.release, system.machine));
        line(dashes);
        return text;
    }
    QRV_CATCH("CKernelThread::GetHostInformation()")
}

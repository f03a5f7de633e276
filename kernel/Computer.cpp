#include "kernel/Computer.h"

#include "common/Package.h"
#include "kernel/KernelMessageId.h"
#include "kernel/ModuleContainer.h"
#include "kernel/QRVException.h"
#include "kernel/SocketPair.h"

namespace {

// Handshakes under way from one computer; more are refused at once, so that a peer that opens
// connections and stays silent ties up a bounded number of threads.
constexpr size_t kMaxPendingHandshakes = 16;

DWORD OwnProcessId() {
    CPackage* package = CPackage::GetProgramPackage();
    return package ? package->GetProcessId() : 0;
}

DWORD LocalAddress() {
    CPackage* package = CPackage::GetProgramPackage();
    return package ? package->GetLocalAddress() : 0;
}

}  // namespace

bool IsOwnComputerAddress(DWORD address, DWORD localAddress) {
    return address == platform::kIpv4Loopback || (address != 0 && address == localAddress);
}

CComputer::CComputer(CKernelThread* kernel, CKernelCallback* callback, DWORD computerAddress)
    : m_kernel(kernel), m_callback(callback), m_computerAddress(computerAddress) {}

CComputer::~CComputer() {
    m_pendingPairs.clear();
    // Each process closes its connection first.
    m_localProcess = nullptr;
    m_processes.clear();
}

void CComputer::InitializeLocal(int loadPlugIns, DWORD programType) {
    QRV_TRY {
        auto process = std::make_unique<CProcess>(OwnProcessId(), m_kernel, m_callback, nullptr);
        if (loadPlugIns)
            process->LoadAllDLLs(programType);
        m_localProcess = process.get();
        m_processes[process->GetProcessId()] = std::move(process);
    }
    QRV_CATCH("CComputer::InitializeLocal()")
}

CModuleContainer* CComputer::CreateModule(const ModuleInformation& record, DWORD programType) {
    QRV_TRY {
        if (m_localProcess == nullptr)
            return nullptr;
        return m_localProcess->CreateModule(record, programType);
    }
    QRV_CATCH("CComputer::CreateModule()")
}

CModuleContainer* CComputer::CreateModule(DWORD processId, WORD moduleType) {
    QRV_TRY {
        CProcess* process = ProcessFind(processId);
        if (process == nullptr)
            return nullptr;
        return process->CreateModule(m_computerAddress, moduleType);
    }
    QRV_CATCH("CComputer::CreateModule()")
}

CModuleContainer* CComputer::ModuleGetHead(CProcess::ModuleCursor& cursor) const {
    QRV_TRY {
        return m_localProcess ? m_localProcess->ModuleGetHead(cursor) : nullptr;
    }
    QRV_CATCH("CComputer::ModuleGetHead()")
}

CModuleContainer* CComputer::ModuleGetNext(CProcess::ModuleCursor& cursor) const {
    QRV_TRY {
        return m_localProcess ? m_localProcess->ModuleGetNext(cursor) : nullptr;
    }
    QRV_CATCH("CComputer::ModuleGetNext()")
}

CModuleContainer* CComputer::ModuleFind(DWORD processId, WORD moduleType) const {
    QRV_TRY {
        if (processId == 0)
            return m_localProcess ? m_localProcess->ModuleFind(moduleType) : nullptr;
        if (processId == 0xFFFFFFFF) {
            for (const auto& [id, process] : m_processes)
                if (CModuleContainer* container = process->ModuleFind(moduleType))
                    return container;
            return nullptr;
        }
        CProcess* process = ProcessFind(processId);
        return process ? process->ModuleFind(moduleType) : nullptr;
    }
    QRV_CATCH("CComputer::ModuleFind()")
}

BOOL CComputer::PushMessage(DWORD processId, std::unique_ptr<CMessage> message) {
    QRV_TRY {
        if (m_localProcess != nullptr && (processId == 0 || processId == m_localProcess->GetProcessId()))
            return m_localProcess->PushMessage(std::move(message));
        CProcess* process = ProcessFind(processId);
        if (process == nullptr)
            return 0;  // deleted here; nobody is told
        return process->PushMessage(std::move(message));
    }
    QRV_CATCH("CComputer::PushMessage()")
}

void CComputer::BroadcastMessage(const CMessage& message) {
    QRV_TRY {
        DWORD ownProcess = OwnProcessId();
        for (const auto& [id, process] : m_processes) {
            if (id == ownProcess)
                continue;
            auto copy =
                std::make_unique<CMessage>(message.GetCode(), kKernelModuleType, id, m_computerAddress);
            *copy = message;
            copy->SetSpecial(kKernelModuleType, ownProcess, LocalAddress(), 0, 0, 0);
            process->PushMessage(std::move(copy));
        }
    }
    QRV_CATCH("CComputer::BroadcastMessage()")
}

CProcess* CComputer::ProcessAdd(DWORD processId, std::unique_ptr<CProcessConnection> connection) {
    auto process = std::make_unique<CProcess>(processId, m_kernel, m_callback, std::move(connection));
    CProcess* result = process.get();
    std::unique_ptr<CProcess>& slot = m_processes[processId];
    if (slot.get() == m_localProcess)
        m_localProcess = nullptr;
    slot = std::move(process);
    return result;
}

CProcess* CComputer::ProcessFind(DWORD processId) const {
    auto it = m_processes.find(processId);
    return it == m_processes.end() ? nullptr : it->second.get();
}

void CComputer::ProcessRemove(DWORD processId) {
    QRV_TRY {
        auto it = m_processes.find(processId);
        if (it == m_processes.end())
            return;
        if (it->second.get() == m_localProcess)
            m_localProcess = nullptr;
        m_processes.erase(it);
    }
    QRV_CATCH("CComputer::ProcessRemove()")
}

void CComputer::CloseAllConnections() {
    QRV_TRY {
        for (auto& [id, process] : m_processes)
            process->CloseConnection();
        m_pendingPairs.clear();
    }
    QRV_CATCH("CComputer::CloseAllConnections()")
}

int CComputer::AcceptConnection(platform::SocketHandle socket) {
    QRV_TRY {
        if (m_pendingPairs.size() >= kMaxPendingHandshakes)
            return 0;  // the socket closes here
        auto pair = std::make_unique<CSocketPair>(m_computerAddress, 0xFFFFFFFF, m_kernel);
        if (!pair->AcceptConnection(std::move(socket)))
            return 0;
        DWORD id = pair->GetConnectionId();
        m_pendingPairs[id] = std::move(pair);
        return 1;
    }
    QRV_CATCH("CComputer::AcceptConnection()")
}

int CComputer::OpenConnection() {
    QRV_TRY {
        auto pair = std::make_unique<CSocketPair>(m_computerAddress, 0xFFFFFFFF, m_kernel);
        if (!pair->OpenConnection())
            return 0;
        DWORD id = pair->GetConnectionId();
        m_pendingPairs[id] = std::move(pair);
        return 1;
    }
    QRV_CATCH("CComputer::OpenConnection()")
}

CSocketPair* CComputer::FindPendingConnection(DWORD connectionId) const {
    auto it = m_pendingPairs.find(connectionId);
    return it == m_pendingPairs.end() ? nullptr : it->second.get();
}

CProcess* CComputer::ConfirmConnection(DWORD connectionId, bool checked) {
    QRV_TRY {
        auto it = m_pendingPairs.find(connectionId);
        if (it == m_pendingPairs.end())
            return nullptr;
        std::unique_ptr<CSocketPair> pair = std::move(it->second);
        m_pendingPairs.erase(it);
        DWORD processId = pair->GetPeerProcessId();
        // 0 and 0xFFFFFFFF name the own process and "any process" in addresses.
        if (processId == 0 || processId == 0xFFFFFFFF)
            return nullptr;
        CProcess* known = ProcessFind(processId);
        // Never replace this program's own process; an accepted peer never replaces anybody.
        if (known != nullptr && (known == m_localProcess || !pair->IsOpener()))
            return nullptr;  // the pair closes here: its peer's next receive fails
        if (checked)
            pair->SetChecked();
        CSocketPair* confirmed = pair.get();
        CProcess* process = ProcessAdd(processId, std::move(pair));
        confirmed->ConfirmConnection();
        return process;
    }
    QRV_CATCH("CComputer::ConfirmConnection()")
}

bool CComputer::RemovePendingConnection(DWORD connectionId) {
    QRV_TRY {
        auto it = m_pendingPairs.find(connectionId);
        if (it == m_pendingPairs.end())
            return false;
        std::unique_ptr<CSocketPair> pair = std::move(it->second);
        m_pendingPairs.erase(it);
        return true;
    }
    QRV_CATCH("CComputer::RemovePendingConnection()")
}

CProcess* CComputer::FindConnection(DWORD connectionId) const {
    if (connectionId == 0)
        return nullptr;
    for (const auto& [id, process] : m_processes) {
        CProcessConnection* connection = process->GetConnection();
        if (connection != nullptr && connection->GetConnectionId() == connectionId)
            return process.get();
    }
    return nullptr;
}

std::vector<DWORD> CComputer::GetConnectedProcesses() const {
    std::vector<DWORD> result;
    for (const auto& [id, process] : m_processes)
        if (process->HasConnection())
            result.push_back(id);
    return result;
}

size_t CComputer::GetConnectionCount() const {
    size_t count = m_pendingPairs.size();
    for (const auto& [id, process] : m_processes)
        if (process->HasConnection())
            ++count;
    return count;
}

void CComputer::ComputerToMessage(CMessage& message, int localOnly) {
    QRV_TRY {
        message << m_computerAddress;
        if (localOnly) {
            message << static_cast<DWORD>(m_localProcess ? 1 : 0);
            if (m_localProcess)
                m_localProcess->ProcessToMessage(message, 0);
            return;
        }
        message << static_cast<DWORD>(m_processes.size());
        for (auto& [id, process] : m_processes)
            process->ProcessToMessage(message, 0);
    }
    QRV_CATCH("CComputer::ComputerToMessage()")
}

void CComputer::ModulesToMessage(CMessage& message, DWORD processId, int markStopped) {
    QRV_TRY {
        message << static_cast<DWORD>(1) << m_computerAddress;
        CProcess* process = ProcessFind(processId);
        message << static_cast<DWORD>(process ? 1 : 0);
        if (process)
            process->ProcessToMessage(message, markStopped);
    }
    QRV_CATCH("CComputer::ModulesToMessage()")
}

void CComputer::MessageToComputer(CMessage& message) {
    QRV_TRY {
        DWORD count = 0;
        message >> count;
        for (DWORD i = 0; i < count; ++i) {
            DWORD processId = 0;
            message >> processId;
            CProcess* process = ProcessFind(processId);
            if (process == nullptr)
                process = ProcessAdd(processId, nullptr);
            process->MessageToProcess(m_computerAddress, message);
        }
    }
    QRV_CATCH("CComputer::MessageToComputer()")
}

void CComputer::OnSwitchConsole(const CMessage& message) {
    QRV_TRY {
        if (m_processes.size() <= 2)
            return;
        auto sender = m_processes.find(message.GetSourceProcess());
        if (sender == m_processes.end())
            return;
        auto it = sender;
        for (;;) {
            ++it;
            if (it == m_processes.end())
                it = m_processes.begin();
            if (it == sender)
                return;
            if (it->second.get() != m_localProcess)
                break;
        }
        auto activate = std::make_unique<CMessage>(KernelMessage::ActivateConsole, kKernelModuleType,
                                                   it->first, m_computerAddress);
        activate->SetSpecial(kKernelModuleType, OwnProcessId(), LocalAddress(), 0, 0, 0);
        it->second->PushMessage(std::move(activate));
    }
    QRV_CATCH("CComputer::OnSwitchConsole()")
}

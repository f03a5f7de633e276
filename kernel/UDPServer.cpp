#include "kernel/UDPServer.h"

#include <chrono>

#include "common/IniFile.h"
#include "common/Package.h"
#include "kernel/ErrorReporter.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// How long one receive and one send may wait.
constexpr int kWaitMs = 1000;
// After an unexpected receive error the thread waits this long before it reads again.
constexpr auto kErrorPause = std::chrono::milliseconds(100);
// The package port that discovery does not use as it is.
constexpr DWORD kKernelDefaultPort = 51605;

const CPackage& ProgramPackage() {
    CPackage* package = CPackage::GetProgramPackage();
    if (package == nullptr)
        ThrowQRVException("CPackage::GetProgramPackage()");
    return *package;
}

// Datagrams come from anyone on the network: what cannot be used is traced, not shown.
void ReportDroppedRecord(CQRVExceptionPtr exception) {
    TraceText("Discovery record dropped:\r\n" + exception->TraceText());
}

}  // namespace

CDiscoverySettings CDiscoverySettings::Read(CIniFile& file, const std::string& section) {
    QRV_TRY {
        CDiscoverySettings settings;
        DWORD loopback = 0;
        file.Read(section, kLoopbackKey, loopback, 0);
        settings.multicastLoopback = loopback != 0;
        std::string interfaceText;
        file.Read(section, kInterfaceKey, interfaceText, "");
        if (std::optional<DWORD> address = platform::ParseIpv4(interfaceText))
            settings.interfaceAddress = *address;
        return settings;
    }
    QRV_CATCH("CDiscoverySettings::Read()")
}

CUDPServer::CUDPServer(DWORD programType, const CDiscoverySettings& settings, const CPackage* package)
    : m_package(package != nullptr ? *package : ProgramPackage()),
      m_programType(programType),
      m_settings(settings) {
    QRV_TRY {
        m_group = *platform::ParseIpv4(kGroup);
        m_port = GetDiscoveryPort(m_package.GetPort());
        m_parser.SetListener(this);
    }
    QRV_CATCH("CUDPServer::CUDPServer()")
}

CUDPServer::~CUDPServer() {
    QRVRunOutermost(
        "CUDPServer::~CUDPServer()", [this] { Stop(); }, ReportTo("Discovery service not stopped cleanly"));
}

WORD CUDPServer::GetDiscoveryPort(DWORD packagePort) {
    return static_cast<WORD>(packagePort == kKernelDefaultPort ? kKernelDefaultPort - 1 : packagePort);
}

int CUDPServer::OpenServerSocket() {
    QRV_TRY {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        const DWORD interfaceAddress = m_settings.interfaceAddress;
        bool opened =
            !m_socket.Open(platform::kIpv4Any, m_port, true) &&
            !m_socket.JoinGroup(m_group, interfaceAddress) && !m_socket.SetMulticastTtl(kTimeToLive) &&
            !m_socket.SetMulticastLoop(m_settings.multicastLoopback) &&
            (interfaceAddress == platform::kIpv4Any || !m_socket.SetMulticastInterface(interfaceAddress));
        if (!opened)
            m_socket.Close();
        return opened ? 1 : 0;
    }
    QRV_CATCH("CUDPServer::OpenServerSocket()")
}

void CUDPServer::CloseServerSocket() {
    QRV_TRY {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_socket.Close();
    }
    QRV_CATCH("CUDPServer::CloseServerSocket()")
}

void CUDPServer::Start() {
    QRV_TRY {
        if (m_thread.joinable())
            return;
        if (!OpenServerSocket())
            return;
        TraceMessage("   - Multicast connection service started.\r\n");
        m_running.store(true);
        m_thread = std::thread([this] { Run(); });
    }
    QRV_CATCH("CUDPServer::Start()")
}

void CUDPServer::Stop() {
    QRV_TRY {
        if (!m_thread.joinable())
            return;
        m_running.store(false);
        m_socket.Wake();
        m_thread.join();
        CloseServerSocket();
        TraceMessage("   - Multicast connection service stopped.\r\n");
    }
    QRV_CATCH("CUDPServer::Stop()")
}

void CUDPServer::Run() {
    QRVRunOutermost(
        "CUDPServer::Run()",
        [this] {
            std::vector<BYTE> block(kReceiveBlock);
            std::vector<std::vector<BYTE>> answers;
            while (m_running.load()) {
                platform::UdpDatagram datagram;
                std::error_code ec = m_socket.ReceiveFrom(block.data(), block.size(), datagram, kWaitMs);
                if (ec == std::errc::timed_out || ec == std::errc::operation_canceled)
                    continue;
                if (ec) {
                    std::this_thread::sleep_for(kErrorPause);
                    continue;
                }
                if (datagram.size == 0)
                    continue;
                {
                    platform::MutexLock lock(m_parserMutex);
                    m_parser.AddData(block.data(), static_cast<DWORD>(datagram.size));
                    answers.swap(m_answers);
                }
                for (const std::vector<BYTE>& answer : answers)
                    Send(answer);
                answers.clear();
            }
        },
        ReportTo("Discovery service ended"));
}

std::size_t CUDPServer::Send(const std::vector<BYTE>& bytes) {
    QRV_TRY {
        if (bytes.empty())
            return 0;
        std::lock_guard<std::mutex> lock(m_sendMutex);
        if (!m_socket.IsOpen())
            return 0;
        if (m_socket.SendTo(bytes.data(), bytes.size(), m_group, m_port, kWaitMs))
            return 0;
        return bytes.size();
    }
    QRV_CATCH("CUDPServer::Send()")
}

void CUDPServer::ScanNetwork() {
    QRV_TRY {
        std::vector<BYTE> request;
        {
            platform::MutexLock lock(m_parserMutex);
            CP3Record* record = m_parser.BeginCreateRecord(kRecordType, 0);
            if (record == nullptr)
                return;
            for (BYTE tag = 1; tag <= 8; ++tag)
                record->AddField(tag);
            m_parser.EndCreateRecord(request);
        }
        Send(request);
    }
    QRV_CATCH("CUDPServer::ScanNetwork()")
}

void CUDPServer::OnRecordsAvailable(CP3Parser* parser) {
    QRV_TRY {
        while (std::unique_ptr<CP3Record> record = parser->PopRecord()) {
            // A record that cannot be used costs that record only; the rest of the datagram and
            // the thread go on.
            QRVRunOutermost(
                "CUDPServer::OnRecordsAvailable()", [&] { ProcessRecord(*record); }, ReportDroppedRecord);
        }
    }
    QRV_CATCH("CUDPServer::OnRecordsAvailable()")
}

void CUDPServer::ProcessRecord(CP3Record& record) {
    QRV_TRY {
        if (record.GetType() != kRecordType || record.GetFieldCount() == 0)
            return;
        if (record.FieldGetHead()->GetDataLength() == 0) {
            std::vector<BYTE> answer;
            BuildAnswer(record, answer);
            if (!answer.empty())
                m_answers.push_back(std::move(answer));
            return;
        }
        StoreAnswer(record);
    }
    QRV_CATCH("CUDPServer::ProcessRecord()")
}

void CUDPServer::BuildAnswer(CP3Record& request, std::vector<BYTE>& out) {
    QRV_TRY {
        out.clear();
        CP3Record* answer = m_parser.BeginCreateRecord(kRecordType, 0);
        if (answer == nullptr)
            return;
        for (CP3Field* asked = request.FieldGetHead(); asked != nullptr; asked = request.FieldGetNext()) {
            CP3Field& value = *answer->AddField(asked->GetTag());
            switch (asked->GetTag()) {
                case 1:
                    value << m_package.GetHostName();
                    break;
                case 2:
                    value << m_package.GetLocalAddress();
                    break;
                case 3:
                    value << m_package.GetNetmask();
                    break;
                case 4:
                    value << m_package.GetPackageNumber();
                    break;
                case 5:
                    value << m_package.GetCurrentLanguageId();
                    break;
                case 6:
                    value << m_package.GetKernelVersion();
                    break;
                case 7:
                    value << m_package.GetProductVersion();
                    break;
                case 8:
                    value << m_programType;
                    break;
                default:
                    break;  // unknown tags are answered empty
            }
        }
        m_parser.EndCreateRecord(out);
    }
    QRV_CATCH("CUDPServer::BuildAnswer()")
}

void CUDPServer::StoreAnswer(CP3Record& answer) {
    QRV_TRY {
        auto server = std::make_unique<CAvailableServer>();
        server->RecordToServer(answer);
        const DWORD address = server->GetAddress();
        if (address == platform::kIpv4Loopback)
            return;
        platform::MutexLock lock(m_serversMutex);
        if (m_servers.size() >= kMaxServers)
            return;
        m_servers.try_emplace(address, std::move(server));
    }
    QRV_CATCH("CUDPServer::StoreAnswer()")
}

CAvailableServer* CUDPServer::AvailableServerGetHead() {
    QRV_TRY {
        platform::MutexLock lock(m_serversMutex);
        m_cursor = m_servers.begin();
        return m_cursor == m_servers.end() ? nullptr : m_cursor->second.get();
    }
    QRV_CATCH("CUDPServer::AvailableServerGetHead()")
}

CAvailableServer* CUDPServer::AvailableServerGetNext() {
    QRV_TRY {
        platform::MutexLock lock(m_serversMutex);
        if (m_cursor == m_servers.end())
            return nullptr;
        ++m_cursor;
        return m_cursor == m_servers.end() ? nullptr : m_cursor->second.get();
    }
    QRV_CATCH("CUDPServer::AvailableServerGetNext()")
}

CAvailableServer* CUDPServer::AvailableServerFind(DWORD address) {
    QRV_TRY {
        platform::MutexLock lock(m_serversMutex);
        auto it = m_servers.find(address);
        return it == m_servers.end() ? nullptr : it->second.get();
    }
    QRV_CATCH("CUDPServer::AvailableServerFind()")
}

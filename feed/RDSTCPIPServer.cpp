#include "feed/RDSTCPIPServer.h"

#include <string>

#include "common/IniFile.h"
#include "kernel/ErrorReporter.h"
#include "kernel/WebServerPage.h"

namespace {

int FormNumber(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// What the system holds for one client: small, so that a client that stopped reading is found
// out by its own queue's limit, not after megabytes the system took on.
constexpr int kClientSendBuffer = 64 * 1024;
constexpr int kPollMs = 500;

}  // namespace

CRDSTCPIPSocket::CRDSTCPIPSocket(DWORD portId, platform::TcpConnection connection, long handle)
    : CRDSOutputPort(portId), m_connection(std::move(connection)) {
    m_name = "TCP/IP";
    m_handle = handle;
    m_active = 1;
}

CRDSTCPIPSocket::~CRDSTCPIPSocket() {
    m_active = 0;
    StopBase();
    WriteLog("Closing connection (Handle = 0x" + std::to_string(m_handle.load()) + ").");
    m_connection.Shutdown();
    m_connection.Close();
}

bool CRDSTCPIPSocket::Write() {
    const std::size_t packetSize = std::size_t(GetFeedPacketSize());
    while (m_connected) {
        if (!m_sending) {
            m_sending = PopPacket();
            m_offset = 0;
            if (!m_sending)
                return true;
        }
        while (m_offset < m_sending->size()) {
            std::size_t sent = 0;
            const std::error_code error =
                m_connection.SendSome(m_sending->data() + m_offset, m_sending->size() - m_offset, sent);
            if (error == std::errc::resource_unavailable_try_again)
                return true;
            if (error) {
                m_connected = false;
                m_active = 0;
                WriteLog("Send failed (Handle = 0x" + std::to_string(m_handle.load()) +
                         "): " + error.message());
                m_sending.reset();
                return false;
            }
            m_offset += sent;
        }
        m_sending.reset();
        CountSent(int(packetSize));
    }
    return false;
}

CRDSTCPIPServer::CRDSTCPIPServer(DWORD portId) : CRDSOutputPort(portId) {
    m_name = "Network [unicast]";
    m_kind = kRDSPortTCPIP;
}

CRDSTCPIPServer::~CRDSTCPIPServer() {
    Stop();
}

void CRDSTCPIPServer::LoadSettings(const std::string& section, CIniFile& settings) {
    DWORD value = 0;
    settings.Read(section, "port", value, DWORD(kDefaultPort));
    m_portNumber = int(value);
    settings.Read(section, "maxclients", value, DWORD(kDefaultMaxClients));
    m_maxClients = int(value) > 0 ? int(value) : kDefaultMaxClients;
    settings.Read(section, "queuelimit", value, DWORD(kDefaultQueueLimit));
    m_queueLimit = int(value) > 0 ? int(value) : kDefaultQueueLimit;
    std::string bind;
    settings.Read(section, "bindaddress", bind, "");
    if (auto address = platform::ParseIpv4(bind))
        m_bindAddress = *address;
    else if (!bind.empty())
        WriteLog("Bind address \"" + bind + "\" is no IPv4 address; listening on every interface.");
}

void CRDSTCPIPServer::SaveSettings(const std::string& section, CIniFile& settings) {
    settings.Write(section, "ID", m_portId);
    settings.Write(section, "port", DWORD(m_portNumber));
}

int CRDSTCPIPServer::Start() {
    if (m_listenThread.joinable()) {
        if (m_running)
            return 1;
        m_listenThread.join();  // a listening thread that gave up
    }
    WriteLog("Starting TCP/IP server (Port " + std::to_string(m_portNumber) + ").");
    m_settled = false;
    m_running = true;
    try {
        m_listenThread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_running = false;
        return 0;
    }
    return 1;
}

void CRDSTCPIPServer::Stop() {
    if (!m_listenThread.joinable())
        return;
    m_running = false;
    m_poller.Wake();
    m_listenThread.join();
    WriteLog("Stopping TCP/IP server.");
    Clear();
}

void CRDSTCPIPServer::Run() {
    QRVRunOutermost(
        "CRDSTCPIPServer::Run()",
        [this] {
            SetStatus("Port: " + std::to_string(m_portNumber), "IP: " + platform::FormatIpv4(m_bindAddress));
            std::error_code error = m_portNumber < 0 || m_portNumber > 65535
                                        ? std::make_error_code(std::errc::invalid_argument)
                                        : m_listener.Open(m_bindAddress, WORD(m_portNumber));
            if (error) {
                WriteLog("Listening on port " + std::to_string(m_portNumber) + " failed: " + error.message());
                m_running = false;
                m_settled = true;
                return;
            }
            m_listeningPort = m_listener.GetLocalPort();
            SetStatus("Port: " + std::to_string(m_listeningPort.load()),
                      "IP: " + platform::FormatIpv4(m_bindAddress));
            m_active = 1;
            m_settled = true;
            auto& clients = ThreadClients();
            std::vector<const platform::TcpConnection*> waiting;
            std::vector<std::size_t> waitingIndex;
            std::vector<bool> writable;
            while (m_running) {
                // A client over its queue's limit has stopped reading.
                for (std::size_t i = 0; i < clients.size();) {
                    if (clients[i]->GetQueuedBytes() > m_queueLimit.load())
                        DropClient(i, "queue over its limit");
                    else
                        ++i;
                }
                waiting.clear();
                waitingIndex.clear();
                for (std::size_t i = 0; i < clients.size(); ++i) {
                    if (clients[i]->HasPendingData()) {
                        waiting.push_back(&clients[i]->GetConnection());
                        waitingIndex.push_back(i);
                    }
                }
                bool acceptable = false;
                error = m_poller.WaitWritable(&m_listener, waiting, acceptable, writable, kPollMs);
                if (error == std::errc::operation_canceled || error == std::errc::timed_out)
                    continue;
                if (error) {
                    WriteLog("Waiting for clients failed: " + error.message());
                    break;
                }
                // Back to front, so that dropping a client leaves the other indexes as they are.
                for (std::size_t w = waiting.size(); w-- > 0;) {
                    if (writable[w] && !clients[waitingIndex[w]]->Write())
                        DropClient(waitingIndex[w], "send failed");
                }
                if (acceptable)
                    AcceptConnections();
            }
            {
                platform::MutexLock lock(m_clientMutex);
                m_clients.clear();
            }
            m_listener.Close();
            m_listeningPort = 0;
            m_active = 0;
        },
        ReportTo("feed TCP server"));
    m_active = 0;
    m_settled = true;
}

void CRDSTCPIPServer::AcceptConnections() {
    for (;;) {
        platform::TcpConnection connection;
        if (m_listener.Accept(connection, 0))
            return;
        const std::string peer = platform::FormatIpv4(connection.GetPeerAddress());
        if (int(ThreadClients().size()) >= m_maxClients.load()) {
            WriteLog("Refusing connection from " + peer + ": " + std::to_string(m_maxClients.load()) +
                     " clients are served already.");
            continue;
        }
        const long handle = m_nextHandle++;
        WriteLog("Accepting Connection (Handle = 0x" + std::to_string(handle) + ", IP = " + peer + ").");
        (void)connection.SetKeepAlive(false);
        (void)connection.SetSendBufferSize(kClientSendBuffer);
        auto client = std::make_unique<CRDSTCPIPSocket>(m_portId, std::move(connection), handle);
        platform::MutexLock lock(m_clientMutex);
        m_clients.push_back(std::move(client));
    }
}

void CRDSTCPIPServer::DropClient(std::size_t index, const std::string& why) {
    std::unique_ptr<CRDSTCPIPSocket> client;
    {
        platform::MutexLock lock(m_clientMutex);
        client = std::move(m_clients[index]);
        m_clients.erase(m_clients.begin() + std::ptrdiff_t(index));
    }
    WriteLog("Dropping client (Handle = 0x" + std::to_string(client->GetHandle()) + "): " + why + ".");
}

void CRDSTCPIPServer::UpdatePage(DWORD pageKey, BYTE pageSequence, const FeedPacketList& packets) {
    {
        platform::MutexLock lock(m_clientMutex);
        for (auto& client : m_clients)
            client->UpdatePage(pageKey, pageSequence, packets);
    }
    m_poller.Wake();
}

void CRDSTCPIPServer::ClearAllPackets(int siteNumber) {
    platform::MutexLock lock(m_clientMutex);
    for (auto& client : m_clients)
        client->ClearAllPackets(siteNumber);
}

std::string CRDSTCPIPServer::GetStatisticsAsHTML() {
    std::string rows;
    platform::MutexLock lock(m_clientMutex);
    for (auto& client : m_clients)
        rows += client->GetStatisticsAsHTML();
    return rows;
}

void CRDSTCPIPServer::DetermineDataRate() {
    platform::MutexLock lock(m_clientMutex);
    for (auto& client : m_clients)
        client->DetermineDataRate();
}

int CRDSTCPIPServer::GetClientCount() {
    platform::MutexLock lock(m_clientMutex);
    return int(m_clients.size());
}

std::string CRDSTCPIPServer::GetSettingsAsHTML() {
    return "<TABLE width='100%'><TR><TD style='vertical-align: middle; width: 100px;'>Port Number:</TD>"
           "<TD style='text-align: right'><INPUT type='text' name=tcpipport maxlength='5' "
           "style='width:90px;' "
           "value='" +
           std::to_string(m_portNumber) + "'></TD></TR></TABLE>\n";
}

int CRDSTCPIPServer::ProcessPost(const CQRVHttpRequest& request) {
    const bool wantActive = request.FormGetValue("portactive") == "on";
    const int port = FormNumber(request.FormGetValue("tcpipport"));
    if (port == m_portNumber && wantActive == IsActive())
        return 0;
    Stop();
    m_portNumber = port;
    if (wantActive)
        Start();
    return 1;
}

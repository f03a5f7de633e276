// CRDSTCPIPServer: the output of kind 2. It listens on a TCP port and gives every accepted
// connection a CRDSTCPIPSocket, itself an output port with its own queue, pending marks and data
// rate: pages offered to the server are offered to each client, so a slow or newly connected
// client never holds back the others, and each client gets every page whole from the next offer
// after it connected.
//
// One listening thread accepts and writes for all clients, waiting in poll for the listening
// socket, for clients with bytes to send that can take them, and for the module thread's wake after
// each offer. A client is written only as far as its socket takes bytes now; a packet half sent
// stays and goes on at the next chance. Limits (settings of the port's section): at most
// "maxclients" clients (64) at once, further connections are closed at once; a client whose queue
// passes "queuelimit" bytes (8 MiB, room for
// every page of several sites offered at once) has stalled and is dropped. The address listened on is
// "bindaddress" (every interface by default). Nothing here raises SIGPIPE.
//
// Threads and locks: the listening thread is the only one that changes the client list (under the
// client list mutex) and reads it without the mutex; the module thread walks it under the mutex.
// Lock order: the client list mutex, then a client's queue mutex.
#pragma once

#include <memory>
#include <vector>

#include "feed/RDSOutputPort.h"
#include "platform/Socket.h"

class CRDSTCPIPSocket : public CRDSOutputPort {
public:
    CRDSTCPIPSocket(DWORD portId, platform::TcpConnection connection, long handle);
    ~CRDSTCPIPSocket() override;

    // Listening thread: sends queued packets while the socket takes them. False once a send
    // failed (the client is then not connected and inactive).
    bool Write();
    // Listening thread: bytes wait (queued, or a packet half sent).
    bool HasPendingData() const { return m_sending != nullptr || GetQueuedBytes() > 0; }
    bool IsConnected() const { return m_connected; }
    const platform::TcpConnection& GetConnection() const { return m_connection; }

private:
    platform::TcpConnection m_connection;
    bool m_connected = true;
    FeedPacketBuffer m_sending;  // the packet being sent and how far
    std::size_t m_offset = 0;
};

class CRDSTCPIPServer : public CRDSOutputPort {
public:
    static constexpr int kDefaultPort = 51000;
    static constexpr int kDefaultMaxClients = 64;
    static constexpr int kDefaultQueueLimit = 8 * 1024 * 1024;

    explicit CRDSTCPIPServer(DWORD portId);
    ~CRDSTCPIPServer() override;

    void LoadSettings(const std::string& section, CIniFile& settings) override;
    void SaveSettings(const std::string& section, CIniFile& settings) override;
    // Starts the listening thread; the server becomes active once it listens.
    int Start() override;
    void Stop() override;
    void UpdatePage(DWORD pageKey, BYTE pageSequence, const FeedPacketList& packets) override;
    void ClearAllPackets(int siteNumber) override;
    std::string GetStatisticsAsHTML() override;
    void DetermineDataRate() override;
    std::string GetSettingsAsHTML() override;
    int ProcessPost(const CQRVHttpRequest& request) override;

    int GetPortNumber() const { return m_portNumber; }
    // The port listened on while active (the system's choice for port 0), else 0.
    int GetListeningPort() const { return m_listeningPort.load(); }
    int GetClientCount();
    void SetPortNumber(int port) { m_portNumber = port; }
    void SetBindAddress(DWORD address) { m_bindAddress = address; }
    void SetMaxClients(int clients) { m_maxClients = clients; }
    void SetQueueLimit(int bytes) { m_queueLimit = bytes; }
    // True once the listening thread has either listened or given up.
    bool HasSettled() const { return m_settled.load(); }

private:
    void Run();
    void AcceptConnections();
    void DropClient(std::size_t index, const std::string& why);
    std::vector<std::unique_ptr<CRDSTCPIPSocket>>& ThreadClients() NO_THREAD_SAFETY_ANALYSIS {
        return m_clients;
    }

    int m_portNumber = kDefaultPort;
    DWORD m_bindAddress = platform::kIpv4Any;
    std::atomic<int> m_maxClients{kDefaultMaxClients};
    std::atomic<int> m_queueLimit{kDefaultQueueLimit};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_settled{false};
    std::atomic<int> m_listeningPort{0};
    long m_nextHandle = 1;  // listening thread
    std::thread m_listenThread;
    platform::TcpListener m_listener;  // listening thread while it runs
    platform::SocketPoller m_poller;

    platform::Mutex m_clientMutex;
    std::vector<std::unique_ptr<CRDSTCPIPSocket>> m_clients GUARDED_BY(m_clientMutex);
};

// CUDPServer: the server discovery of every program. It joins the multicast group 239.254.1.2 on
// the discovery port (the package port; 51605 becomes 51604), answers every discovery request with
// a description of its own program and computer (consoles answer too), and lists the programs
// that answer its own requests (ScanNetwork) as CAvailableServer entries, one per address: the
// first answer from an address is kept, later ones change nothing, and answers that name
// 127.0.0.1 are not listed. Entries stay until the service is destroyed. Requests and answers are
// P3 records of type 1: a request carries tags 1 to 8 with empty values; an answer carries one
// field for each tag of the request, in ascending order (see ProcessRecord).
//
// Multicast loopback is off, so a program never hears datagrams sent from its own computer. The
// settings can turn it on and pick the interface, so that two programs on one computer (tests)
// find each other.
//
// The list holds at most kMaxServers entries; answers for further addresses are dropped, so a
// flood of forged answers cannot grow it without end.
//
// Ownership: the service owns its socket, its receive thread, its parser and its entries. The
// package it describes outlives it.
// Threads: Start, Stop and destruction on the owner's thread (the kernel's). The receive thread
// runs Run, the parser and ProcessRecord. ScanNetwork and the enumeration may be called from any
// thread: the entries and the cursor are guarded by m_serversMutex, the parser (its one record
// under construction) by m_parserMutex, the sending socket by m_sendMutex.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/AvailableServer.h"
#include "kernel/KernelServices.h"
#include "kernel/P3Parser.h"
#include "platform/Mutex.h"
#include "platform/Socket.h"
#include "platform/Types.h"
#include "platform/UdpSocket.h"

class CIniFile;
class CPackage;

struct CDiscoverySettings {
    // Section keys in the kernel's settings file.
    static constexpr const char* kLoopbackKey = "MulticastLoopback";
    static constexpr const char* kInterfaceKey = "MulticastInterface";

    // Lets the sockets of this computer receive what this program sends.
    bool multicastLoopback = false;
    // The interface that joins the group and sends ("a.b.c.d" in the file); kIpv4Any: the
    // system's default.
    DWORD interfaceAddress = platform::kIpv4Any;

    // The settings of `section` in the kernel's settings file; missing or unreadable keys keep the
    // defaults.
    static CDiscoverySettings Read(CIniFile& file, const std::string& section);
};

class CUDPServer : public CP3ParserListener, public CKernelDiscoveryService {
public:
    static constexpr const char* kGroup = "239.254.1.2";
    static constexpr WORD kRecordType = 1;
    static constexpr int kTimeToLive = 2;
    // One datagram is read with at most this many bytes.
    static constexpr std::size_t kReceiveBlock = 1024;
    static constexpr std::size_t kMaxServers = 256;

    // `programType` is the kernel's (sent as tag 8). A null package means the program's package;
    // it gives the port and every value of the answers.
    explicit CUDPServer(DWORD programType, const CDiscoverySettings& settings = {},
                        const CPackage* package = nullptr);
    // Stops the service and deletes every entry.
    ~CUDPServer() override;

    CUDPServer(const CUDPServer&) = delete;
    CUDPServer& operator=(const CUDPServer&) = delete;

    // The discovery port for a package port: the same number, except that 51605 becomes 51604.
    static WORD GetDiscoveryPort(DWORD packagePort);

    // Opens the socket and starts the receive thread. When a socket step fails nothing runs
    // (IsRunning stays false), nothing is shown, and requests go nowhere.
    void Start() override;
    // Ends the receive thread and closes the socket; nothing when not running.
    void Stop() override;
    bool IsRunning() const { return m_running.load(); }

    // Sends a request to the group.
    void ScanNetwork() override;

    // Enumeration in ascending address order. Head puts the cursor on the first entry (nullptr
    // when there is none), Next moves it on (nullptr at the end). Find leaves the cursor alone.
    CAvailableServer* AvailableServerGetHead() override;
    CAvailableServer* AvailableServerGetNext() override;
    CAvailableServer* AvailableServerFind(DWORD address) override;

    // CP3ParserListener: pops every queued record and hands it to ProcessRecord (receive thread).
    void OnRecordsAvailable(CP3Parser* parser) override;

protected:
    // Receive thread, m_parserMutex held. A derived class that overrides it calls Stop in its own
    // destructor. Ignores records that are not of type 1 or have no fields. A record whose lowest-tag field
    // is empty is a request: its answer is built and queued for sending. Any other record is an answer and is
    // listed (see the file comment). The parser makes the call, so the analysis cannot see the
    // mutex held and does not check this function.
    virtual void ProcessRecord(CP3Record& record) NO_THREAD_SAFETY_ANALYSIS;

private:
    // Creates the socket, binds it, joins the group and sets time-to-live and loopback. Closes it
    // again and returns 0 at the first failing step; 1 when all succeed.
    int OpenServerSocket();
    void CloseServerSocket();
    // The receive thread: hands every datagram to the parser until Stop.
    void Run();
    // Sends `bytes` to the group; the number of bytes sent, 0 on failure or without a socket.
    std::size_t Send(const std::vector<BYTE>& bytes);
    // Writes the answer to `request` on the parser (m_parserMutex held).
    void BuildAnswer(CP3Record& request, std::vector<BYTE>& out) REQUIRES(m_parserMutex);
    // Lists an answer unless its address is 127.0.0.1, listed already, or the list is full.
    void StoreAnswer(CP3Record& answer);

    const CPackage& m_package;
    const DWORD m_programType;
    const CDiscoverySettings m_settings;
    DWORD m_group = 0;
    WORD m_port = 0;

    platform::UdpSocket m_socket;
    std::atomic<bool> m_running{false};
    std::thread m_thread;  // owner's thread only

    // Guards the socket for sending, opening and closing (receiving needs no lock: the owner
    // closes the socket only after the receive thread has ended).
    std::mutex m_sendMutex;

    platform::Mutex m_parserMutex;
    CP3Parser m_parser GUARDED_BY(m_parserMutex);
    std::vector<std::vector<BYTE>> m_answers GUARDED_BY(m_parserMutex);  // built, not yet sent

    platform::Mutex m_serversMutex;
    // The entries themselves never change once listed.
    std::map<DWORD, std::unique_ptr<CAvailableServer>> m_servers GUARDED_BY(m_serversMutex);
    std::map<DWORD, std::unique_ptr<CAvailableServer>>::iterator m_cursor = m_servers.end();
};

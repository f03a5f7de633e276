// CSocketPair: the TCP connection to one other program, with a send thread and a receive thread.
//
// Frame of one message (every value little-endian, no gaps, nothing between frames): WORD code,
// WORD destination type, DWORD destination process, DWORD destination computer, WORD source type,
// DWORD source process, DWORD source computer, BYTE synchronous, BYTE empty reply, BYTE reserved,
// int body length n (29 bytes of header), then the n body bytes. A received message takes the
// connection's peer computer as its source computer, whatever the frame says. A frame whose length
// is negative or above CConnectionSettings::maxBodyLength ends the connection (logged).
//
// Opening: the opening side sends its process id (4 bytes), the accepting side reads it and
// answers with its own. This runs on the receive thread with a time limit
// (handshakeTimeout), never on the kernel thread: OpenConnection and AcceptConnection only start
// the threads. The kernel hears of the result as a message addressed to itself: ConnectionOpened
// (DWORD peer computer, DWORD peer process, DWORD connection id) once the ids are exchanged, or
// ConnectionClose (same body) when the handshake fails or, later, when the connection is lost.
// After ConnectionOpened the pair reads no frame until the kernel has entered its process
// (ConfirmConnection) or refused it (CloseConnection), so nothing of a refused peer is routed.
//
// Idle slices: the receive thread waits for bytes in slices of idleSlice (one second); a slice in
// which nothing arrived counts on two counts. Received: at 15 slices without bytes from the peer
// the connection counts as lost; bytes that arrive and messages other than keep-alives that the
// send thread finished reset that count, our own keep-alives do not, so a peer that stays silent
// is lost after 15 slices even while our keep-alives still fit into its socket. Sent: after 5
// such slices in which the send thread finished nothing (keep-alives included) a KeepAlive (4096)
// is queued for the peer; what arrives does not put it off. Both ends of a quiet connection thus
// send their own keep-alive every 5 slices and hear the other's well within 15 (were a received
// keep-alive to put off the own one, the end that sent first would keep the other silent and
// lose it). A keep-alive from the peer (source type 0) is dropped on arrival.
//
// What a peer may send (checked on the receive thread before the kernel sees anything; what
// fails is dropped, with a log line on the standard error output that a flood cannot multiply,
// see CLogThrottle):
//  - only as itself: the frame's source process must be the peer process id of the handshake
//    (its source computer is always the connection's peer computer), so a peer can pass neither
//    for this program's own process nor for another program;
//  - to a kernel, only the messages kernels exchange: AllModules, SwitchConsole, ActivateConsole,
//    ModuleConfiguration, ModifyRemoteModule, ModifyLanguage, ModifyPassword and the password
//    check (PasswordChallenge, PasswordCheck). The messages a program makes for itself
//    (ConnectionAccept with a socket, ConnectionClose, RequestShutdown...) never come from a peer.
//  - to a module, never as a kernel (source module type 0): start, stop, initialise and module
//    changes come from the module's own kernel only. The one exception are the answers of a
//    server's password check (PasswordChallenge, PasswordResult), which its kernel sends to the
//    module that asked; a container takes them only as the reply it awaits.
//  - until the pair is checked (SetChecked: the peer passed the server's password check or needs
//    none), only ModuleConfiguration and the password check to our own kernel.
//
// Sending: frames are copied into a 64 KB send buffer (the header, then the body in pieces of at
// most 4096 bytes) and consecutive queued frames share one send; Nagle is off, so the buffer is
// what keeps small frames from travelling one packet each. A send that fails or makes no progress
// for 15 idle slices ends the connection; the rest of the queue is dropped unsent (a frame cut
// short would leave the stream without frame boundaries).
//
// Send queue: besides the count (maxQueuedMessages) the bytes waiting are capped
// (maxQueuedBytes, headers and bodies): a peer that asks for large answers and never reads them
// ends its connection instead of growing the program. A message is taken while fewer bytes wait,
// so one large answer (a whole file) still goes out, and the queue holds at most the cap and one
// message.
//
// Ownership: the pair owns its socket and every queued message. Until the kernel confirms it the
// pair belongs to its computer's pending list, then to its process (CProcess).
//
// Threads: PushMessage runs on any thread. OpenConnection, AcceptConnection, ConfirmConnection,
// SetChecked, CloseConnection and the destructor run on the owner's thread (the kernel thread, or
// the thread destroying the kernel), never on the pair's own threads. The socket is read by the
// receive thread only and written by the send thread only (the handshake writes its 4 bytes on the
// receive thread before any frame is queued); the owner only wakes it, and closes it after both
// threads have ended.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "kernel/LogThrottle.h"
#include "kernel/Message.h"
#include "kernel/Process.h"
#include "platform/Mutex.h"
#include "platform/Socket.h"
#include "platform/Types.h"

class CIniFile;
class CKernelThread;

// Timing and limits of the program's connections. Each pair takes a copy when it is made, so a
// change applies to later connections; tests shorten the times. The limits a site may need to
// change are keys of the kernel's settings file (section "System" of "Server.ini" or
// "Console.ini"), read by the kernel at its construction.
struct CConnectionSettings {
    static constexpr const char* kMaxQueuedBytesKey = "MaxQueuedBytes";
    static constexpr const char* kMaxConnectionsPerComputerKey = "MaxConnectionsPerComputer";
    static constexpr const char* kMaxConnectionsKey = "MaxConnections";

    std::chrono::milliseconds idleSlice{1000};
    std::chrono::milliseconds handshakeTimeout{5000};
    // How long closing by request waits for the queue to be sent before it cuts the send short.
    std::chrono::milliseconds drainTimeout{5000};
    // Larger than any message of the system, a whole file of the file service included.
    DWORD maxBodyLength = 256u << 20;
    // A message pushed while this many wait ends the connection (logged).
    DWORD maxQueuedMessages = 100000;
    // A message pushed while this many bytes wait ends the connection (logged); see the class
    // comment of CSocketPair.
    DWORD maxQueuedBytes = 64u << 20;
    // Connections a server takes from one computer, and from all computers together (handshakes
    // under way included); further ones are closed at once (logged).
    DWORD maxConnectionsPerComputer = 16;
    DWORD maxConnections = 128;

    // `base` with the keys of `section` that the file holds; a value of 0 (no limit makes
    // sense at 0) keeps the base's.
    static CConnectionSettings Read(CIniFile& file, const std::string& section,
                                    const CConnectionSettings& base);
};

class CSocketPair : public CProcessConnection {
public:
    static constexpr DWORD kHeaderSize = 29;
    static constexpr DWORD kPieceSize = 4096;
    static constexpr int kKeepAliveSlices = 5;
    static constexpr int kLostSlices = 15;

    static void SetSettings(const CConnectionSettings& settings);
    static CConnectionSettings GetSettings();
    // Pairs whose threads have been started and not yet joined, in the whole program.
    static int GetOpenCount();

    // An unconnected pair for the program at that computer (process id 0xFFFFFFFF when not yet
    // known). `kernel` gets everything the pair reports and reads; it outlives the pair.
    CSocketPair(DWORD peerComputerAddress, DWORD peerProcessId, CKernelThread* kernel);
    // Closes the connection when it is open, then deletes what is still queued.
    ~CSocketPair() override;

    CSocketPair(const CSocketPair&) = delete;
    CSocketPair& operator=(const CSocketPair&) = delete;

    // Client side: starts the threads; the receive thread connects to the kernel port of the peer
    // computer (127.0.0.1 when that is this computer) and exchanges the process ids. 1 when
    // started, 0 when the pair was started before.
    int OpenConnection();
    // Server side: takes over an accepted socket and starts the threads, which exchange the
    // process ids. 1 when started; 0 (the socket closed) when the pair has a socket already or
    // the socket cannot be used.
    int AcceptConnection(platform::SocketHandle socket);
    // The kernel has entered the pair's process: frames may flow.
    void ConfirmConnection();

    // CProcessConnection
    // Queues the message for the send thread (null is ignored). Dropped when the pair is closing;
    // when maxQueuedMessages or maxQueuedBytes would be passed, dropped and the connection is
    // ended.
    void PushMessage(std::unique_ptr<CMessage> message) override;
    // Closes by request: what was queued is sent first (for at most drainTimeout while the
    // connection is healthy; at once dropped when it is lost), then both threads end and the
    // socket is closed. Reports no ConnectionClose. Nothing when closing already.
    void CloseConnection() override;
    DWORD GetConnectionId() const override { return m_connectionId; }
    bool IsChecked() const override { return m_checked.load(); }
    void SetChecked() override { m_checked.store(true); }

    DWORD GetPeerComputerAddress() const { return m_peerComputerAddress; }
    // Known after the handshake (the kernel reads it once ConnectionOpened arrived).
    DWORD GetPeerProcessId() const { return m_peerProcessId.load(); }
    bool IsOpener() const { return m_opener; }

private:
    void StartThreads();
    void ReceiveThread();
    void SendThread();
    bool ConnectAndHandshake();
    bool AcceptHandshake();
    // Waits until `count` bytes are buffered. Idle slices count (CheckConnection) unless a
    // handshake deadline is given, which ends the wait instead. False when the connection ends.
    bool FillInput(size_t count, const std::chrono::steady_clock::time_point* deadline = nullptr);
    // Receives exactly `count` bytes into `data`, taking buffered bytes first.
    bool ReadBytes(BYTE* data, size_t count);
    // One frame, or null when the connection ends.
    std::unique_ptr<CMessage> ReadMessage();
    // True when the input holds a whole frame (ReadMessage would not wait).
    bool HasBufferedFrame() const;
    // Whether a message from the peer may reach the kernel (see the class comment); the log line
    // of a refusal goes through m_refusals.
    bool Admit(const CMessage& message);
    void CheckConnection();
    // ConnectionOpened or ConnectionClose to the kernel.
    void Report(WORD code);
    void AddMessageToQueue(std::unique_ptr<CMessage> message);
    std::unique_ptr<CMessage> PopMessage();
    void WriteMessage(const CMessage& message);
    void Flush();

    const CConnectionSettings m_settings;
    const DWORD m_connectionId;
    CKernelThread* const m_kernel;
    const DWORD m_peerComputerAddress;
    std::atomic<DWORD> m_peerProcessId;
    bool m_opener = false;               // owner's thread, set before the threads start
    std::atomic<bool> m_started{false};  // set by the owner before the threads start
    std::atomic<BOOL> m_running{0};
    std::atomic<BOOL> m_closing{0};
    std::atomic<bool> m_confirmed{false};
    std::atomic<bool> m_checked{false};
    std::atomic<int> m_idleCount{0};      // idle slices since bytes came (lost at kLostSlices)
    std::atomic<int> m_sendIdleCount{0};  // idle slices since the send thread wrote anything

    platform::TcpConnection m_connection;

    platform::Mutex m_queueMutex;
    std::deque<std::unique_ptr<CMessage>> m_sendQueue GUARDED_BY(m_queueMutex);
    size_t m_queuedBytes GUARDED_BY(m_queueMutex) = 0;
    bool m_overflowed GUARDED_BY(m_queueMutex) = false;
    std::counting_semaphore<> m_queueCount{0};
    std::binary_semaphore m_sendEnded{0};
    std::binary_semaphore m_receiveEnded{0};
    std::counting_semaphore<> m_confirmSignal{0};  // released by ConfirmConnection and by closing

    // Receive thread only (its lines go to the standard error output).
    CLogThrottle m_refusals;
    std::vector<BYTE> m_input;
    size_t m_inputStart = 0;
    size_t m_inputEnd = 0;

    // Send thread only.
    std::vector<BYTE> m_output;
    size_t m_outputUsed = 0;
    bool m_outputActivity = false;  // a frame other than a keep-alive waits in m_output
    bool m_sendFailed = false;

    std::thread m_receiveThread;
    std::thread m_sendThread;
};

// CTCPIPServer: the scoreboard TCP server. Scoreboards (or programs that drive them) connect and
// receive every scoreboard record as a plain byte stream; what they send is never read.
//
// One server thread listens, accepts and sends. Each connection (CTCPIPSocket) has its own queue:
// the datafeed module's thread only appends to the queues (WriteToPorts) and wakes the server
// thread, which sends each queue, in pieces of at most 4096 bytes, as far as that connection's
// socket takes data without waiting. A slow or stalled client so holds up neither the other
// clients nor the datafeed. The server thread sleeps in poll until a connection arrives, a
// waiting socket can take data again, or the module thread queued records.
//
// Limits: a connection whose queue would pass the queue limit (1 MiB by default) is dropped, its
// queue freed, and logged; when it connects again the datafeed refreshes the scoreboard. The
// system's send buffer of each connection is capped too (64 KiB), so that a client that stops
// reading is found out after about the queue limit, not after megabytes the system took on. At most
// the connection limit of clients are served at once, and at most the per-computer limit from
// one computer (by the client's address), so that one computer cannot take every slot and shut
// out the scoreboards of others; further ones are closed at once and logged, a flood of them as
// the kernel's refusals are (CLogThrottle: a line, then one summary a minute). A connection
// whose send fails is dropped and logged. Nothing here raises SIGPIPE.
//
// Ownership: the output stream owns the server; the server owns its connections.
// Threads: the datafeed module's thread calls Start, Stop, WriteToPorts, StatisticsToMessage and
// the getters; the server thread runs while started. m_connectionMutex guards the connection
// array (the server thread changes it under the mutex and reads it without, being its only
// writer); each connection's m_queueMutex guards its queue, byte counters and data rate, taken
// after m_connectionMutex, never held across a send.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "datamodel/DatafeedSettings.h"
#include "kernel/LogThrottle.h"
#include "platform/Mutex.h"
#include "platform/Socket.h"
#include "platform/Types.h"
#include "server/datafeed/DataRate.h"

class CKXBuffer;
class CLogRelay;

class CTCPIPSocket {
public:
    // Largest piece given to one send.
    static constexpr std::size_t kSendPiece = 4096;

    // Takes over an accepted connection; `handle` identifies it in the statistics.
    CTCPIPSocket(platform::TcpConnection connection, DWORD handle);
    // Closes the connection: shuts it down in both directions and reads at most a bounded amount
    // of what the client still sent before closing, so that a client that keeps sending cannot
    // hold the server thread.
    virtual ~CTCPIPSocket();

    CTCPIPSocket(const CTCPIPSocket&) = delete;
    CTCPIPSocket& operator=(const CTCPIPSocket&) = delete;

    // Module thread: appends the text to the queue. Returns false, queueing nothing, once the
    // queue would pass `limit` bytes (0: no limit); the connection is then over its limit for good
    // and only waits to be dropped.
    bool SendString(const std::string& text, std::size_t limit);
    bool IsBufferEmpty();

    // Server thread: sends queued bytes while the socket takes them. Returns false when a send
    // failed (the connection is then not connected).
    bool Write();
    // Server thread: whether queued bytes wait (in the queue or half sent).
    bool HasPendingData();
    // Server thread: whether the last Write stopped at a full socket.
    bool IsBlocked() const { return m_blocked; }
    bool IsOverLimit();
    // Server thread: the poller saw the socket take data again.
    void Unblock() { m_blocked = false; }
    // Server thread: the error of the failed send.
    const std::error_code& GetFailure() const { return m_failure; }
    // Server thread: makes the closing a reset: the client learns at once and the bytes the system
    // still held for it are freed.
    void Abort();

    // Appends address (DWORD), handle (DWORD), bytes queued, bytes sent and data rate (int32 each).
    void StatisticsToMessage(CKXBuffer& message);
    // Takes a data-rate sample and returns the rate in bits per second.
    int GetDataRate();

    int IsConnected() const { return m_connected.load(); }
    DWORD GetAddress() const { return m_address; }
    DWORD GetHandle() const { return m_handle; }
    const platform::TcpConnection& GetConnection() const { return m_connection; }
    int GetBytesQueued();
    int GetBytesSent();

private:
    platform::TcpConnection m_connection;
    DWORD m_address;
    DWORD m_handle;
    std::atomic<int> m_connected{1};

    platform::Mutex m_queueMutex;
    std::string m_queue GUARDED_BY(m_queueMutex);  // records waiting, oldest first
    bool m_overLimit GUARDED_BY(m_queueMutex) = false;
    // Bytes queued include the unsent part of m_sending.
    COutputCounters m_counters GUARDED_BY(m_queueMutex);

    // Server thread only: the bytes taken off the queue and being sent, and how far.
    std::string m_sending;
    std::size_t m_sendingOffset = 0;
    bool m_blocked = false;
    bool m_aborted = false;
    std::error_code m_failure;
};

class CTCPIPServer {
public:
    static constexpr std::size_t kMaxConnections = 64;
    static constexpr std::size_t kMaxConnectionsPerComputer = 16;
    static constexpr std::size_t kDefaultQueueLimit = 1024 * 1024;

    explicit CTCPIPServer(CLogRelay& log);
    // Stop.
    virtual ~CTCPIPServer();

    CTCPIPServer(const CTCPIPServer&) = delete;
    CTCPIPServer& operator=(const CTCPIPServer&) = delete;

    // Listens on `port` of every interface (0: a port the system picks, see GetPort) and starts
    // the server thread. Returns 1 when it runs; 0 when the port cannot be listened on (logged).
    int Start(int port);
    // Ends the server thread, closes every connection and the listening socket, and returns once
    // the thread has ended; at once when it does not run.
    void Stop();

    // Gives every connection its own copy of the text; drops (and logs) a connection that would
    // pass the queue limit.
    void WriteToPorts(const std::string& text);
    // Appends the number of connections (int32) and each connection's statistics. Also tells the
    // end of a flood of refused connections.
    void StatisticsToMessage(CKXBuffer& message);

    int IsRunning() const { return m_running.load(); }
    // The port listened on while running, else 0.
    int GetPort() const { return m_running.load() ? m_boundPort : 0; }
    int GetConnectionCount();
    // 0: no limit. Taken by the next WriteToPorts.
    void SetQueueLimit(std::size_t bytes) { m_queueLimit.store(bytes); }
    // Clients served at once, in all and from one computer (0 keeps a limit as it is). Taken by
    // the next connection; connections already served stay.
    void SetConnectionLimits(std::size_t total, std::size_t perComputer);
    std::size_t GetMaxConnections() const { return m_maxConnections.load(); }
    std::size_t GetMaxConnectionsPerComputer() const { return m_maxConnectionsPerComputer.load(); }

private:
    void ThreadMainLoop();
    // Accepts every waiting connection; returns an error of the listening socket itself.
    std::error_code AcceptConnections();
    // Removes and deletes connection `index`, logging `why`.
    void DropConnection(std::size_t index, const std::string& why, bool reset);
    DWORD NextHandle();
    // The server thread is the only one that changes the list (with the mutex held), so it reads
    // the list without the mutex; every other thread takes it.
    std::vector<std::unique_ptr<CTCPIPSocket>>& ServerThreadConnections() NO_THREAD_SAFETY_ANALYSIS {
        return m_connections;
    }

    CLogRelay& m_log;
    int m_boundPort = 0;  // module thread; fixed while the thread runs
    std::atomic<int> m_running{0};
    std::atomic<bool> m_keepRunning{false};
    std::atomic<std::size_t> m_queueLimit{kDefaultQueueLimit};
    std::atomic<std::size_t> m_maxConnections{kMaxConnections};
    std::atomic<std::size_t> m_maxConnectionsPerComputer{kMaxConnectionsPerComputer};
    CLogThrottle m_refusals;                 // its own lock; writes to m_log
    std::atomic<bool> m_wakePending{false};  // a wake is on its way to the server thread
    std::thread m_thread;
    platform::TcpListener m_listener;  // opened by Start, used by the server thread, closed by Stop
    platform::SocketPoller m_poller;   // server thread, but for Wake
    DWORD m_nextHandle = kDFFirstConnectionHandle;  // server thread

    platform::Mutex m_connectionMutex;
    std::vector<std::unique_ptr<CTCPIPSocket>> m_connections GUARDED_BY(m_connectionMutex);
};

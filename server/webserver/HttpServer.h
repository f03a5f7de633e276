// CHttpServer: the HTTP side of the web-server module. It accepts connections, gathers the head of
// each request on one front thread, and hands complete requests to a fixed pool of workers, on
// which cpp-httplib reads the rest of the request, calls the handler and writes the response.
//
// Why the front thread: a worker is held only by a request whose head has arrived whole. A client
// that sends its request a byte at a time, or nothing at all, waits on the front thread (one poll
// over every such connection) until its request time runs out, so no number of slow clients up
// to the connection limit delays the requests of others. The front only looks for the blank line
// that ends a head; reading and checking the request itself is cpp-httplib's.
//
// Limits (CHttpServerSettings): a request's head and body must arrive within requestTimeout of
// its first byte (of the connection, for the first request); a response must be taken within
// writeTimeout; a kept-alive connection without a new request is closed after keepAliveTimeout; a
// head larger than maxHeadSize ends its connection; connections beyond maxConnections, or beyond
// maxConnectionsPerClient from one address, are closed at once (logged, see CLogThrottle).
//
// Ownership: the server owns its listener, the connections and its threads. The handler runs on
// the workers and must outlive the server's Stop.
//
// Threads: Start, Stop and the destructor on the owner's thread; the front thread accepts and
// gathers; the workers serve. The queues between them, the connection counts and the stop flag
// are guarded by m_mutex. Stop wakes every connection a worker serves; a handler that waits for
// something else must be woken by the owner before Stop (CWebServer does).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "kernel/LogThrottle.h"
#include "platform/Mutex.h"
#include "platform/Socket.h"
#include "platform/Types.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

struct CHttpServerSettings {
    size_t workers = 8;
    std::chrono::milliseconds requestTimeout{10000};
    std::chrono::milliseconds writeTimeout{10000};
    std::chrono::milliseconds keepAliveTimeout{2000};
    size_t keepAliveMaxCount = 100;
    size_t maxConnections = 256;
    size_t maxConnectionsPerClient = 32;
    size_t maxHeadSize = 64 * 1024;
    size_t maxRequestBody = 1024 * 1024;
};

class CHttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // `handler` answers every GET and POST.
    CHttpServer(const CHttpServerSettings& settings, Handler handler);
    // Stops.
    ~CHttpServer();

    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    // Listens on every interface at `port` (0: a free one, see GetPort) and starts the threads.
    std::error_code Start(WORD port);
    WORD GetPort() const { return m_listener.GetLocalPort(); }
    // Closes every connection and ends the threads. Nothing when not started.
    void Stop();

private:
    using Clock = std::chrono::steady_clock;
    class Parser;
    class Stream;
    struct Connection {
        platform::TcpConnection socket;
        std::string input;       // bytes received and not yet read by the parser, from inputStart
        size_t inputStart = 0;   // the parser's position in input
        size_t searched = 0;     // input before this holds no end of a head
        bool wholeHead = false;  // input holds the whole head of the next request
        bool idle = false;       // kept alive, waiting for the first byte of its next request
        Clock::time_point deadline;
        Clock::time_point requestDeadline;
        size_t served = 0;
    };

    void FrontLoop();
    void WorkerLoop();
    // Front thread: takes new connections while the limits allow; false when the listener
    // failed (out of descriptors).
    bool AcceptConnections(std::vector<std::unique_ptr<Connection>>& waiting);
    // Front thread: reads what arrived; false when the connection is to be closed.
    bool ReceiveHead(Connection& connection);
    // Front thread: true when the connection holds the whole head of its next request.
    static bool HasWholeHead(Connection& connection);
    // Front thread: to a worker, or back to the waiting ones.
    void Dispatch(std::unique_ptr<Connection> connection, std::vector<std::unique_ptr<Connection>>& waiting);
    // Worker: one request; the connection comes back for the next one, or is closed.
    void Serve(std::unique_ptr<Connection> connection);
    // Any thread: the counts forget the connection, which closes.
    void Close(std::unique_ptr<Connection> connection);

    const CHttpServerSettings m_settings;
    std::unique_ptr<Parser> m_parser;
    platform::TcpListener m_listener;
    platform::SocketPoller m_poller;
    CLogThrottle m_refusals;

    platform::Mutex m_mutex;
    std::condition_variable m_workReady;
    std::deque<std::unique_ptr<Connection>> m_ready GUARDED_BY(m_mutex);      // heads for the workers
    std::vector<std::unique_ptr<Connection>> m_returned GUARDED_BY(m_mutex);  // back from the workers
    std::set<Connection*> m_serving GUARDED_BY(m_mutex);                      // with a worker now
    std::map<DWORD, size_t> m_perClient GUARDED_BY(m_mutex);                  // open, by address
    size_t m_open GUARDED_BY(m_mutex) = 0;
    bool m_stopping GUARDED_BY(m_mutex) = false;

    std::thread m_front;
    std::vector<std::thread> m_workers;
};

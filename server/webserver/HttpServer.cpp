/*
 * Serves HTTP with one front thread and a pool of workers. The front thread accepts connections
 * and gathers bytes until a request's head is whole, then queues the connection in m_ready; a
 * worker lets cpp-httplib read, route and answer one request on it and hands it back through
 * m_returned. Clients that are idle or slow with a head thus occupy no worker. A connection has
 * one owner at a time, moved from stage to stage, while m_mutex guards the shared queues, the
 * counts, m_serving and m_stopping. Start() opens the port and the threads, and Stop() ends them
 * and closes what is left.
 */
#include "server/webserver/HttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "kernel/QRVException.h"

namespace {

constexpr int kListenBacklog = 128;
constexpr size_t kReceiveBlock = 16 * 1024;
// Connections taken in one turn of the front thread, so that those already open are read too.
constexpr int kAcceptsPerTurn = 64;
// After an accept error of the listener itself (out of descriptors), it is left alone this long.
constexpr std::chrono::milliseconds kAcceptPause{100};
// The front thread looks at the time at least this often.
constexpr std::chrono::milliseconds kLongestWait{1000};
constexpr char kEndOfHead[] = "\r\n\r\n";

// Gives 0 for a deadline that has passed and caps the rest at the largest int. The cast cuts
// fractions, so 1.5 milliseconds left become 1, and less than one becomes 0, a wait that returns
// at once.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 0x7FFFFFFF));
}

}  // namespace

// cpp-httplib's reading, routing and writing of one request on a stream of ours.
class CHttpServer::Parser : public httplib::Server {
public:
    using httplib::Server::process_request;
};

// A connection as cpp-httplib reads and writes it: the bytes the front thread gathered first,
// then the socket, within the request's and the response's time.
class CHttpServer::Stream : public httplib::Stream {
public:
    Stream(Connection& connection, const CHttpServerSettings& settings)
        : m_connection(connection), m_settings(settings) {}

    bool Failed() const { return m_failed; }

    // Buffered bytes count first, because the socket may have nothing more to deliver once the
    // front thread has taken them. WaitReadable returns an error code, hence the negation.
    bool is_readable() const override {
        if (m_connection.inputStart < m_connection.input.size())
            return true;
        return !m_connection.socket.WaitReadable(MillisecondsUntil(m_connection.requestDeadline));
    }
    bool is_writable() const override { return !m_failed; }

    ssize_t read(char* data, size_t size) override {
        if (size == 0)
            return 0;
        std::string& input = m_connection.input;
        // The socket is read once the buffer is used up. The search state describes the old
        // contents, so it is reset together with them.
        if (m_connection.inputStart == input.size()) {
            input.clear();
            m_connection.inputStart = 0;
            m_connection.searched = 0;
            m_connection.wholeHead = false;
            // The deadline covers the whole request, not one read, so a client that sends its body
            // in small pieces gains no time by it.
            int left = MillisecondsUntil(m_connection.requestDeadline);
            if (left <= 0)
                return Fail();
            char block[kReceiveBlock];
            size_t received = 0;
            std::error_code ec = m_connection.socket.ReceiveSome(block, sizeof block, received, left);
            if (ec == platform::SocketErrc::kPeerClosed)
                return 0;
            if (ec)
                return Fail();
            input.assign(block, received);
        }
        size_t count = std::min(size, input.size() - m_connection.inputStart);
        std::memcpy(data, input.data() + m_connection.inputStart, count);
        m_connection.inputStart += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* data, size_t size) override {
        // The time for writing starts at the first write, so what the handler spent before it is
        // not charged. All writes of one response share this deadline, and the next request gets a
        // new Stream and with it a new one.
        if (!m_writing) {
            m_writing = true;
            m_writeDeadline = std::chrono::steady_clock::now() + m_settings.writeTimeout;
        }
        int left = MillisecondsUntil(m_writeDeadline);
        if (m_failed || left <= 0 || m_connection.socket.SendAll(data, size, left))
            return Fail();
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = platform::FormatIpv4(m_connection.socket.GetPeerAddress());
        port = m_connection.socket.GetPeerPort();
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = platform::FormatIpv4(m_connection.socket.GetLocalAddress());
        port = m_connection.socket.GetLocalPort();
    }
    // The socket stays ours: the library gets no descriptor to work on behind the limits.
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    // The failure sticks: later writes are refused at once, and Serve() closes the connection
    // instead of keeping it.
    ssize_t Fail() {
        m_failed = true;
        return -1;
    }

    Connection& m_connection;
    const CHttpServerSettings& m_settings;
    bool m_failed = false;
    bool m_writing = false;
    std::chrono::steady_clock::time_point m_writeDeadline;
};

CHttpServer::CHttpServer(const CHttpServerSettings& settings, Handler handler)
    : m_settings(settings), m_parser(std::make_unique<Parser>()), m_refusals(CLogThrottle::WriteErrorOutput) {
    // The workers share this one parser and call it without a lock, so the handler can run on
    // several threads at the same time and has to guard any state it shares.
    auto route = [handler = std::move(handler)](const httplib::Request& request,
                                                httplib::Response& response) { handler(request, response); };
    // Every path, line breaks included ("." would not match them): the handler judges paths.
    m_parser->Get(R"([\s\S]*)", route);
    m_parser->Post(R"([\s\S]*)", route);
    m_parser->set_payload_max_length(m_settings.maxRequestBody);
    // Only for the Keep-Alive header of the responses: the connections are kept here.
    m_parser->set_keep_alive_max_count(m_settings.keepAliveMaxCount);
    // The header counts in whole seconds: 2500 ms is announced as 2, and anything below a second,
    // which the cast makes 0, as 1.
    m_parser->set_keep_alive_timeout(std::max<time_t>(
        1, std::chrono::duration_cast<std::chrono::seconds>(m_settings.keepAliveTimeout).count()));
}

CHttpServer::~CHttpServer() {
    Stop();
}

std::error_code CHttpServer::Start(WORD port) {
    if (m_front.joinable())
        return std::make_error_code(std::errc::already_connected);
    // The port is opened before any thread exists, so a failure returns with nothing to undo.
    if (std::error_code ec = m_listener.Open(platform::kIpv4Any, port, kListenBacklog))
        return ec;
    m_front = std::thread([this] { FrontLoop(); });
    for (size_t i = 0; i < std::max<size_t>(1, m_settings.workers); ++i)
        m_workers.emplace_back([this] { WorkerLoop(); });
    return {};
}

// Does nothing without a joinable front thread, so the destructor may call it after an explicit
// Stop().
void CHttpServer::Stop() {
    if (!m_front.joinable())
        return;
    {
        // Serve() takes a connection out of m_serving under this mutex before it gives it up, so
        // the pointers woken here are still valid. Workers and Dispatch() test m_stopping under
        // the same mutex and cannot miss the change.
        platform::MutexLock lock(m_mutex);
        m_stopping = true;
        // Reads and writes of the requests being served end now.
        for (Connection* connection : m_serving)
            connection->socket.Wake();
    }
    m_workReady.notify_all();
    m_poller.Wake();
    m_front.join();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
    // With the threads joined, these are the connections that no worker took or the front thread
    // did not take back. They are moved to locals because Close() locks m_mutex itself.
    std::deque<std::unique_ptr<Connection>> ready;
    std::vector<std::unique_ptr<Connection>> returned;
    {
        platform::MutexLock lock(m_mutex);
        ready.swap(m_ready);
        returned.swap(m_returned);
    }
    for (auto& connection : ready)
        Close(std::move(connection));
    for (auto& connection : returned)
        Close(std::move(connection));
    m_listener.Close();
}

// For connections counted by AcceptConnections(), and to be called without m_mutex held. A
// client's entry goes with its last connection (2 becomes 1 and stays, 1 becomes 0 and is erased),
// so the map does not grow with every address seen.
void CHttpServer::Close(std::unique_ptr<Connection> connection) {
    if (!connection)
        return;
    {
        platform::MutexLock lock(m_mutex);
        --m_open;
        auto it = m_perClient.find(connection->socket.GetPeerAddress());
        if (it != m_perClient.end() && --it->second == 0)
            m_perClient.erase(it);
    }
    connection->socket.Shutdown();
    connection->socket.Close();
}

// ---- Front thread ---------------------------------------------------------------------------

void CHttpServer::FrontLoop() {
    // Owned by the front thread alone and so used without the mutex; other threads hand
    // connections over through m_returned.
    std::vector<std::unique_ptr<Connection>> waiting;
    Clock::time_point acceptPausedUntil{};
    for (;;) {
        std::vector<std::unique_ptr<Connection>> returned;
        {
            platform::MutexLock lock(m_mutex);
            if (m_stopping)
                break;
            returned.swap(m_returned);
        }
        // A returned connection may already hold the whole head of its next request. The poller
        // would not report bytes that have left the socket, so the buffer is looked at first.
        for (auto& connection : returned)
            Dispatch(std::move(connection), waiting);

        // Clients whose request (or next request) did not come in time are closed.
        Clock::time_point now = Clock::now();
        Clock::time_point next = now + kLongestWait;
        for (auto& connection : waiting) {
            if (now >= connection->deadline)
                Close(std::move(connection));
            else
                next = std::min(next, connection->deadline);
        }
        // Closed connections left null pointers behind. They must go before the sockets are
        // listed, since that loop dereferences each entry and readable[i] has to belong to
        // waiting[i].
        std::erase(waiting, nullptr);
        bool listen = now >= acceptPausedUntil;
        if (!listen)
            next = std::min(next, acceptPausedUntil);

        std::vector<const platform::TcpConnection*> sockets;
        sockets.reserve(waiting.size());
        for (const auto& connection : waiting)
            sockets.push_back(&connection->socket);
        bool acceptable = false;
        std::vector<bool> readable;
        // The wait ends at the nearest deadline or when Serve() or Stop() wakes the poller. While
        // accepting is paused the listener is left out, as it would end the wait at once.
        m_poller.WaitReadable(listen ? &m_listener : nullptr, sockets, acceptable, readable,
                              MillisecondsUntil(next));

        std::vector<std::unique_ptr<Connection>> complete;
        for (size_t i = 0; i < waiting.size(); ++i) {
            if (!readable[i])
                continue;
            if (!ReceiveHead(*waiting[i]))
                Close(std::move(waiting[i]));
            else if (HasWholeHead(*waiting[i]))
                complete.push_back(std::move(waiting[i]));
        }
        // New connections are added to `waiting` after this point, when the indexes of `readable`
        // are no longer needed.
        std::erase(waiting, nullptr);
        // The listener stays readable while an error of its own lasts: it gets a rest then.
        if (acceptable && !AcceptConnections(waiting))
            acceptPausedUntil = Clock::now() + kAcceptPause;
        for (auto& connection : complete)
            Dispatch(std::move(connection), waiting);
    }
    for (auto& connection : waiting)
        Close(std::move(connection));
}

// Returns false just for an error of the listener itself. After a full turn it returns true, and
// clients still queued are taken in the next round.
bool CHttpServer::AcceptConnections(std::vector<std::unique_ptr<Connection>>& waiting) {
    for (int turn = 0; turn < kAcceptsPerTurn; ++turn) {
        auto connection = std::make_unique<Connection>();
        std::error_code ec = m_listener.Accept(connection->socket, 0);
        if (ec == std::errc::timed_out || ec == std::errc::operation_canceled)
            return true;  // none waits any more
        if (ec)
            return false;
        DWORD client = connection->socket.GetPeerAddress();
        const char* refusal = nullptr;
        size_t count = 0;
        {
            platform::MutexLock lock(m_mutex);
            // The lookup creates an entry of 0 for a new client, which is erased below if the
            // connection is refused. With a limit of 4 per client, the fifth connection finds 4
            // here and is refused.
            size_t& ofClient = m_perClient[client];
            if (m_open >= m_settings.maxConnections) {
                refusal = "connections";
                count = m_open;
            } else if (ofClient >= m_settings.maxConnectionsPerClient) {
                refusal = "connections of that client";
                count = ofClient;
            } else {
                ++m_open;
                ++ofClient;
            }
            if (ofClient == 0)
                m_perClient.erase(client);
        }
        if (refusal != nullptr) {
            m_refusals.Write(refusal, fmt::format("Web server: connection from {} refused: {} {} are open.",
                                                  platform::FormatIpv4(client), count, refusal));
            // Closed directly, since Close() would take back a count that this connection was
            // never given.
            connection->socket.Close();
            continue;
        }
        // The front thread goes by `deadline`, the worker's Stream by `requestDeadline`. Both
        // start equal, so head and body share one allowance.
        connection->deadline = connection->requestDeadline = Clock::now() + m_settings.requestTimeout;
        waiting.push_back(std::move(connection));
    }
    return true;
}

bool CHttpServer::ReceiveHead(Connection& connection) {
    char block[kReceiveBlock];
    size_t received = 0;
    std::error_code ec = connection.socket.ReceiveSome(block, sizeof block, received, 0);
    if (ec == std::errc::timed_out)
        return true;
    if (ec)
        return false;  // the client left, or the connection failed
    // The first bytes after an idle spell end the keep-alive wait and start the request's time.
    // Later bytes do not extend it.
    if (connection.idle) {
        connection.idle = false;
        connection.deadline = connection.requestDeadline = Clock::now() + m_settings.requestTimeout;
    }
    connection.input.append(block, received);
    // The size counts while the end of the head is still missing; once it is found, the buffer may
    // also hold part of a body, which this limit is not about.
    return HasWholeHead(connection) ||
           connection.input.size() - connection.inputStart <= m_settings.maxHeadSize;
}

bool CHttpServer::HasWholeHead(Connection& connection) {
    if (!connection.wholeHead) {
        // Only the bytes that came since the last look are searched, with the few before them
        // that an end split across two receives may start in.
        const size_t tail = sizeof kEndOfHead - 2;
        // The tail is 3, one less than the four characters sought. With 100 bytes searched, the
        // next search starts at 97 and finds an end whose first three characters had already come.
        size_t from =
            std::max(connection.inputStart, connection.searched > tail ? connection.searched - tail : 0);
        connection.wholeHead = connection.input.find(kEndOfHead, from) != std::string::npos;
        connection.searched = connection.input.size();
    }
    return connection.wholeHead;
}

void CHttpServer::Dispatch(std::unique_ptr<Connection> connection,
                           std::vector<std::unique_ptr<Connection>>& waiting) {
    if (!HasWholeHead(*connection)) {
        waiting.push_back(std::move(connection));
        return;
    }
    {
        platform::MutexLock lock(m_mutex);
        // Registering and queuing happen under one lock with the test of m_stopping, so Stop()
        // either finds the connection in m_serving or it is not queued at all. The raw pointer is
        // taken before the move empties `connection`.
        if (!m_stopping) {
            m_serving.insert(connection.get());
            m_ready.push_back(std::move(connection));
        }
    }
    if (connection)
        Close(std::move(connection));
    else
        m_workReady.notify_one();
}

// ---- Workers ----------------------------------------------------------------------------------

void CHttpServer::WorkerLoop() {
    for (;;) {
        std::unique_ptr<Connection> connection;
        {
            platform::MutexLock lock(m_mutex);
            // The condition is tested again after each wake-up, as a wait may end without cause or
            // another worker may have taken the connection.
            while (!m_stopping && m_ready.empty())
                m_workReady.wait(lock.Native());
            if (m_stopping)
                return;
            connection = std::move(m_ready.front());
            m_ready.pop_front();
        }
        Serve(std::move(connection));
    }
}

void CHttpServer::Serve(std::unique_ptr<Connection> connection) {
    bool keep = false;
    {
        // The count includes this request: with a maximum of 5, the fifth is served as the last
        // and the connection closes after it.
        bool last = ++connection->served >= m_settings.keepAliveMaxCount;
        Stream stream(*connection, m_settings);
        bool closed = false;
        bool answered = false;
        // An exception leaving the thread's function would end the whole process. Caught here, it
        // leaves `answered` false and costs this connection alone.
        try {
            answered = m_parser->process_request(stream, last, closed, nullptr);
        } catch (...) {
            // The request ends unanswered; a peer that keeps causing this is counted, not listed.
            m_refusals.Write("failed", "Web server: request failed: " + ConsumeCurrentException());
        }
        keep = answered && !closed && !last && !stream.Failed();
    }
    if (keep) {
        // What the client sent beyond this request starts the next one.
        connection->input.erase(0, connection->inputStart);
        connection->inputStart = 0;
        connection->searched = 0;
        connection->wholeHead = false;
        // Leftover bytes mean that the next request has begun, so it gets the request's time; an
        // empty buffer gets the keep-alive time.
        connection->idle = connection->input.empty();
        Clock::time_point now = Clock::now();
        connection->deadline =
            now + (connection->idle ? m_settings.keepAliveTimeout : m_settings.requestTimeout);
        connection->requestDeadline = now + m_settings.requestTimeout;
    }
    {
        platform::MutexLock lock(m_mutex);
        // Must come before the connection is handed on or closed, or Stop() could wake a socket
        // that no longer exists.
        m_serving.erase(connection.get());
        if (keep && !m_stopping) {
            m_returned.push_back(std::move(connection));
        }
    }
    // A pointer still set means the connection was not handed back. Otherwise the wake-up makes
    // the front thread take it now instead of when its current wait runs out, up to a second
    // later.
    if (connection)
        Close(std::move(connection));
    else
        m_poller.Wake();
}

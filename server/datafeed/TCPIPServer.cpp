/*
 * Sends the same text to many TCP clients without making the sender wait for a slow one.
 * WriteToPorts appends the text to each client's queue and wakes the server thread, which alone
 * writes to the sockets, accepts clients and drops them. m_connectionMutex guards the client list,
 * and each client's m_queueMutex guards its queue and counters. While the server thread runs,
 * nobody else changes the list, so that thread reads it without the lock and takes the lock only
 * to change it.
 */
#include "server/datafeed/TCPIPServer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "kernel/ErrorReporter.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "kernel/ServerWarnings.h"
#include "platform/Clock.h"
#include "server/datafeed/DatafeedLog.h"

namespace {

// What a closing connection reads at most of what its client still sends.
constexpr std::size_t kCloseDrainLimit = 64 * 1024;
// What the system may hold for one client beyond its queue.
constexpr int kSendBufferSize = 64 * 1024;
// How long the server stops accepting after the listening socket failed (out of descriptors).
constexpr int kAcceptPauseMs = 1000;

// The handle tells apart several clients of one computer, which share an address.
std::string ClientName(const CTCPIPSocket& socket) {
    return fmt::format("{} (handle {})", platform::FormatIpv4(socket.GetAddress()), socket.GetHandle());
}

}  // namespace

// ---- CTCPIPSocket ----

CTCPIPSocket::CTCPIPSocket(platform::TcpConnection connection, DWORD handle)
    : m_connection(std::move(connection)), m_address(m_connection.GetPeerAddress()), m_handle(handle) {}

// Closing a socket with unread input makes TCP send a reset, which can destroy the last records on
// their way to the client, so pending input is read first. The loop ends when a read reports an
// error or after 64 KiB, that is 16 full blocks, so a client that keeps sending cannot hold it for
// ever.
CTCPIPSocket::~CTCPIPSocket() {
    if (!m_aborted) {
        m_connection.Shutdown();
        char block[4096];
        for (std::size_t drained = 0; drained < kCloseDrainLimit;) {
            std::size_t received = 0;
            if (m_connection.ReceiveSome(block, sizeof block, received, 0))
                break;
            drained += received;
        }
    }
    m_connection.Close();
}

// bytesQueued covers both m_queue and the unsent rest of m_sending, so the limit applies to all
// that the client is behind. With a limit of 1000 and 950 bytes queued, a text of 50 still fits
// and one of 51 does not. From then on m_overLimit stays set and every text is refused, until the
// server thread sees the mark and drops the client.
bool CTCPIPSocket::SendString(const std::string& text, std::size_t limit) {
    QRV_TRY {
        platform::MutexLock lock(m_queueMutex);
        if (m_overLimit)
            return false;
        if (limit != 0 && static_cast<std::size_t>(m_counters.bytesQueued) + text.size() > limit) {
            m_overLimit = true;
            // Swapping with an empty string gives the memory back at once, where clear would
            // usually keep it.
            std::string().swap(m_queue);
            return false;
        }
        m_queue += text;
        m_counters.bytesQueued += static_cast<int>(text.size());
        return true;
    }
    QRV_CATCH("CTCPIPSocket::SendString()")
}

bool CTCPIPSocket::IsBufferEmpty() {
    platform::MutexLock lock(m_queueMutex);
    return m_counters.bytesQueued == 0;
}

// Looks at m_sending and its offset without the lock, so it is for the server thread, on which
// Write changes them.
bool CTCPIPSocket::HasPendingData() {
    if (m_sendingOffset < m_sending.size())
        return true;
    platform::MutexLock lock(m_queueMutex);
    return !m_queue.empty();
}

bool CTCPIPSocket::IsOverLimit() {
    platform::MutexLock lock(m_queueMutex);
    return m_overLimit;
}

// Returns true both when all is sent and when the socket takes no more, and m_blocked tells the
// two apart; false means a failed send. The lock is held for the swap and the counters but not
// during SendSome, so a slow send does not hold up the thread that fills the queue.
bool CTCPIPSocket::Write() {
    QRV_TRY {
        m_blocked = false;
        for (;;) {
            if (m_sendingOffset == m_sending.size()) {
                platform::MutexLock lock(m_queueMutex);
                if (m_queue.empty())
                    return true;
                // The queue's bytes change hands in one step; the module thread goes on filling
                // the emptied string, which keeps its room.
                m_sending.swap(m_queue);
                // After the swap m_queue holds the bytes that were sent before; without the clear
                // they would go out a second time.
                m_queue.clear();
                m_sendingOffset = 0;
            }
            std::size_t piece = std::min(kSendPiece, m_sending.size() - m_sendingOffset);
            std::size_t sent = 0;
            std::error_code ec = m_connection.SendSome(m_sending.data() + m_sendingOffset, piece, sent);
            if (ec == std::errc::resource_unavailable_try_again) {
                m_blocked = true;
                return true;
            }
            if (ec) {
                m_failure = ec;
                m_connected.store(0);
                return false;
            }
            // The system may take only part of a piece: if 600 of 1000 bytes went, the next round
            // goes on 600 bytes further.
            m_sendingOffset += sent;
            platform::MutexLock lock(m_queueMutex);
            m_counters.bytesQueued -= static_cast<int>(sent);
            m_counters.AddSent(static_cast<int>(sent));
        }
    }
    QRV_CATCH("CTCPIPSocket::Write()")
}

void CTCPIPSocket::Abort() {
    // Linger with a time of zero makes the close send a reset and discard unsent bytes. m_aborted
    // lets the destructor skip the shutdown and the draining.
    m_connection.SetLinger(true, 0);
    m_aborted = true;
}

int CTCPIPSocket::GetDataRate() {
    QRV_TRY {
        platform::MutexLock lock(m_queueMutex);
        return m_counters.SampleRate();
    }
    QRV_CATCH("CTCPIPSocket::GetDataRate()")
}

void CTCPIPSocket::StatisticsToMessage(CKXBuffer& message) {
    QRV_TRY {
        message << m_address << m_handle;
        platform::MutexLock lock(m_queueMutex);
        m_counters.StatisticsToMessage(message);
    }
    QRV_CATCH("CTCPIPSocket::StatisticsToMessage()")
}

int CTCPIPSocket::GetBytesQueued() {
    platform::MutexLock lock(m_queueMutex);
    return m_counters.bytesQueued;
}

int CTCPIPSocket::GetBytesSent() {
    platform::MutexLock lock(m_queueMutex);
    return m_counters.bytesSent;
}

// ---- CTCPIPServer ----

CTCPIPServer::CTCPIPServer(CLogRelay& log)
    : m_log(log), m_refusals([this](const std::string& line) { m_log.Post(line); }) {}

CTCPIPServer::~CTCPIPServer() {
    QRVRunOutermost(
        "CTCPIPServer::~CTCPIPServer()", [this] { Stop(); },
        ReportTo("Scoreboard TCP server not stopped cleanly"));
}

// Tests joinable and not m_running: a thread that ended by itself after a failed wait has set
// m_running to 0, yet it must be joined before m_thread is assigned again. The flags are set
// before the thread starts, because its loop tests m_keepRunning at once.
int CTCPIPServer::Start(int port) {
    QRV_TRY {
        if (m_thread.joinable())
            Stop();
        if (port < 0 || port > 65535) {
            m_log.Post(fmt::format("Scoreboard TCP server: {} is no port.", port));
            return 0;
        }
        if (std::error_code ec = m_listener.Open(platform::kIpv4Any, static_cast<WORD>(port), 10)) {
            m_log.Post(
                fmt::format("Scoreboard TCP server: cannot listen on port {} ({}).", port, ec.message()));
            ReportServerWarning(ListenFailureWarning("lgLabel_Service_Scoreboard_Output", port, ec.message(),
                                                     {"KSTCPIPPort", "Modules\\Datafeed", "Scoreboard.ini"}));
            return 0;
        }
        m_boundPort = m_listener.GetLocalPort();
        m_keepRunning.store(true);
        m_running.store(1);
        m_thread = std::thread([this] { ThreadMainLoop(); });
        m_log.Post(fmt::format("Scoreboard TCP server listening on port {}.", m_boundPort));
        return 1;
    }
    QRV_CATCH("CTCPIPServer::Start()")
}

// The order matters. The flag is cleared before Wake, as the thread may be waiting without a
// timeout and looks at the flag only when it wakes; the listener is closed after the join, because
// the thread uses it until then.
void CTCPIPServer::Stop() {
    QRV_TRY {
        if (!m_thread.joinable())
            return;
        m_keepRunning.store(false);
        m_poller.Wake();
        m_thread.join();
        m_listener.Close();
        m_running.store(0);
        m_refusals.Flush(true);
        m_log.Post(fmt::format("Scoreboard TCP server on port {} stopped.", m_boundPort));
    }
    QRV_CATCH("CTCPIPServer::Stop()")
}

// A client over its limit is only marked here, since removing it is up to the server thread. The
// exchange lets just the first call after the loop's last reset wake the poller, so twenty records
// queued in between cost one Wake.
void CTCPIPServer::WriteToPorts(const std::string& text) {
    QRV_TRY {
        std::size_t limit = m_queueLimit.load();
        {
            platform::MutexLock lock(m_connectionMutex);
            if (m_connections.empty())
                return;
            for (const auto& connection : m_connections)
                connection->SendString(text, limit);
        }
        if (!m_wakePending.exchange(true))
            m_poller.Wake();
    }
    QRV_CATCH("CTCPIPServer::WriteToPorts()")
}

void CTCPIPServer::SetConnectionLimits(std::size_t total, std::size_t perComputer) {
    if (total != 0)
        m_maxConnections.store(total);
    if (perComputer != 0)
        m_maxConnectionsPerComputer.store(perComputer);
}

void CTCPIPServer::StatisticsToMessage(CKXBuffer& message) {
    QRV_TRY {
        m_refusals.Flush();
        platform::MutexLock lock(m_connectionMutex);
        message << static_cast<int>(m_connections.size());
        for (const auto& connection : m_connections)
            connection->StatisticsToMessage(message);
    }
    QRV_CATCH("CTCPIPServer::StatisticsToMessage()")
}

int CTCPIPServer::GetConnectionCount() {
    platform::MutexLock lock(m_connectionMutex);
    return static_cast<int>(m_connections.size());
}

// After 0xFFFFFFFF the counter wraps to 0 and is lifted to kDFFirstConnectionHandle, so the values
// below that are passed over.
DWORD CTCPIPServer::NextHandle() {
    DWORD handle = m_nextHandle++;
    if (m_nextHandle < kDFFirstConnectionHandle)
        m_nextHandle = kDFFirstConnectionHandle;
    return handle;
}

// The connection leaves the list under the lock but is destroyed on return, after the lock is
// released, so closing it does not hold up other threads. Later connections move down by one, so a
// caller walking the list must look at the same index again.
void CTCPIPServer::DropConnection(std::size_t index, const std::string& why, bool reset) {
    QRV_TRY {
        // Logged before the count drops, so that whoever sees the count sees the reason too.
        m_log.Post("Scoreboard client " + ClientName(*ServerThreadConnections()[index]) + " dropped: " + why);
        std::unique_ptr<CTCPIPSocket> connection;
        {
            platform::MutexLock lock(m_connectionMutex);
            connection = std::move(m_connections[index]);
            m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(index));
        }
        if (reset)
            connection->Abort();
    }
    QRV_CATCH("CTCPIPServer::DropConnection()")
}

std::error_code CTCPIPServer::AcceptConnections() {
    QRV_TRY {
        for (;;) {
            platform::TcpConnection accepted;
            std::error_code ec = m_listener.Accept(accepted, 0);
            // Accept is called with a wait of 0, so a timeout means that no further client is
            // pending, the normal way out.
            if (ec == std::errc::timed_out)
                return {};
            if (ec)
                return ec;
            const DWORD address = accepted.GetPeerAddress();
            const std::size_t total = ServerThreadConnections().size();
            const std::size_t ofComputer = static_cast<std::size_t>(
                std::count_if(ServerThreadConnections().begin(), ServerThreadConnections().end(),
                              [&](const auto& connection) { return connection->GetAddress() == address; }));
            const bool perComputer = ofComputer >= m_maxConnectionsPerComputer.load();
            // The counts do not include the new client: with 16 allowed per computer, the
            // seventeenth finds 16 and is refused.
            if (perComputer || total >= m_maxConnections.load()) {
                const char* what = perComputer ? "clients of that computer" : "clients";
                m_refusals.Write(
                    what, fmt::format("Scoreboard client {} refused: {} {} are served already.",
                                      platform::FormatIpv4(address), perComputer ? ofComputer : total, what));
                accepted.Shutdown();
                continue;
            }
            accepted.SetKeepAlive(false);
            accepted.SetSendBufferSize(kSendBufferSize);
            auto connection = std::make_unique<CTCPIPSocket>(std::move(accepted), NextHandle());
            m_log.Post("Scoreboard client " + ClientName(*connection) + " connected.");
            // Adding an element may move the whole array while another thread walks it, hence the
            // lock.
            platform::MutexLock lock(m_connectionMutex);
            m_connections.push_back(std::move(connection));
        }
    }
    QRV_CATCH("CTCPIPServer::AcceptConnections()")
}

void CTCPIPServer::ThreadMainLoop() {
    QRVRunOutermost(
        "CTCPIPServer::ThreadMainLoop()",
        [this] {
            // The connections whose sockets took no more data, and those sockets.
            std::vector<CTCPIPSocket*> waiting;
            std::vector<const platform::TcpConnection*> waitingSockets;
            std::vector<bool> writable;
            std::int64_t acceptPausedUntil = 0;
            while (m_keepRunning.load()) {
                // Cleared before the queues are looked at: records queued from here on wake the
                // next wait.
                m_wakePending.store(false);
                for (std::size_t i = 0; i < ServerThreadConnections().size();) {
                    CTCPIPSocket& connection = *ServerThreadConnections()[i];
                    // Comes before the blocked test, so a client whose socket takes nothing more
                    // is still dropped once its queue has passed the limit.
                    if (connection.IsOverLimit()) {
                        DropConnection(i,
                                       "its queue passed the limit of " +
                                           std::to_string(m_queueLimit.load()) +
                                           " bytes (it stopped reading).",
                                       true);
                        continue;
                    }
                    // A blocked socket is not tried again until the poller has found it writable.
                    if (!connection.IsBlocked() && connection.HasPendingData() && !connection.Write()) {
                        DropConnection(i, "send failed (" + connection.GetFailure().message() + ").", false);
                        continue;
                    }
                    ++i;
                }

                std::int64_t now = platform::GetMonotonicMilliseconds();
                int timeoutMs = platform::kNoTimeout;
                const platform::TcpListener* listener = &m_listener;
                // While accepting pauses, the listener is not watched, and the wait needs an end
                // so that watching resumes: at 5400 with a pause until 6000 it lasts at most 600
                // ms.
                if (now < acceptPausedUntil) {
                    listener = nullptr;
                    timeoutMs = static_cast<int>(acceptPausedUntil - now);
                }
                // Both lists and writable go by the same index. The plain pointers stay valid
                // because no connection is dropped between here and the Unblock calls.
                waiting.clear();
                waitingSockets.clear();
                for (const auto& connection : ServerThreadConnections())
                    if (connection->IsBlocked()) {
                        waiting.push_back(connection.get());
                        waitingSockets.push_back(&connection->GetConnection());
                    }

                bool acceptable = false;
                std::error_code ec =
                    m_poller.WaitWritable(listener, waitingSockets, acceptable, writable, timeoutMs);
                // A timeout or a cancelled wait only leads to the next round; any other error ends
                // the loop.
                if (ec && ec != std::errc::timed_out && ec != std::errc::operation_canceled) {
                    m_log.Post("Scoreboard TCP server: waiting failed (" + ec.message() +
                               "); the server stops.");
                    break;
                }
                for (std::size_t i = 0; i < waiting.size(); ++i)
                    if (writable[i])
                        waiting[i]->Unblock();
                if (acceptable) {
                    if (std::error_code failure = AcceptConnections()) {
                        // Out of descriptors, most likely: the listener stays ready while the
                        // cause lasts, so it is left alone for a while.
                        m_log.Post("Scoreboard TCP server: accepting failed (" + failure.message() +
                                   "); accepting pauses for a second.");
                        acceptPausedUntil = platform::GetMonotonicMilliseconds() + kAcceptPauseMs;
                    }
                }
            }
        },
        [this](CQRVExceptionPtr e) { m_log.Post("Scoreboard TCP server stopped:\r\n" + e->TraceText()); });

    // Runs after a requested stop and after a failed wait alike. The list is emptied under the
    // lock and the sockets close outside it; m_running falls after that, when the clients are
    // already closed.
    std::vector<std::unique_ptr<CTCPIPSocket>> closing;
    {
        platform::MutexLock lock(m_connectionMutex);
        closing.swap(m_connections);
    }
    closing.clear();
    m_running.store(0);
}

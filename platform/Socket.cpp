/*
 * Runs IPv4 TCP on non-blocking sockets and does the waiting for them, for serial lines and for
 * sets of sockets in poll. Transfers and accepts try the system call first and go to
 * detail::WaitForSocket when it would block; that polls the descriptor together with a latch
 * another thread can set. Each call turns its timeout into one steady-clock deadline that all its
 * retries share. A latch stays set until the next opening call resets it, whereas a wake of
 * SocketPoller is used up by the wait that sees it. Addresses are kept in network byte order,
 * ports in host order.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/SerialPort.h"
#include "platform/UdpSocket.h"

namespace platform {
namespace {

// Reads errno as it stands, so it must directly follow the failing call. In a return statement the
// value is built before local handles close their descriptors and can change errno.
std::error_code LastError() {
    return std::error_code(errno, std::system_category());
}

std::error_code ErrorOf(std::errc value) {
    return std::make_error_code(value);
}

// The steady clock does not jump when the system time is set, so deadlines built on it keep their
// length.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// `address` is already in network byte order and is stored as it is; only the port is converted.
sockaddr_in MakeSockaddr(DWORD address, WORD port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    return sa;
}

// The check lets the option setters of a closed connection report bad_file_descriptor without a
// system call.
std::error_code SetIntOption(int fd, int level, int option, int value) {
    if (fd < 0)
        return ErrorOf(std::errc::bad_file_descriptor);
    if (::setsockopt(fd, level, option, &value, sizeof value) != 0)
        return LastError();
    return {};
}

// Errors of accept that belong to the connection being taken, not to the listener: the next
// connection may be fine.
bool IsAcceptRetryable(int error) {
    // Linux hands network errors already pending on the new connection to accept, which is why
    // codes such as EHOSTUNREACH turn up here. A lack of descriptors (EMFILE) is not among them
    // and ends Accept.
    switch (error) {
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
}

// A category of its own keeps an orderly close by the peer apart from errno values, since no errno
// stands for it.
class SocketCategoryImpl : public std::error_category {
public:
    const char* name() const noexcept override { return "socket"; }
    std::string message(int value) const override {
        switch (static_cast<SocketErrc>(value)) {
            case SocketErrc::kPeerClosed:
                return "connection closed by peer";
        }
        return "unknown socket error";
    }
};

}  // namespace

// The setting holds for the whole process: a write to a pipe or socket without a reader then fails
// with EPIPE instead of ending the program.
void IgnoreSigPipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

std::optional<DWORD> ParseIpv4(std::string_view text) {
    // inet_pton takes exactly four decimal parts without leading zeros; the copy makes sure a
    // NUL inside the text cannot cut it short.
    if (text.empty() || text.size() > 15 || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string copy(text);
    in_addr address{};
    if (::inet_pton(AF_INET, copy.c_str(), &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

// INET_ADDRSTRLEN has room for the longest dotted address and its NUL, so the conversion cannot
// run out of space.
std::string FormatIpv4(DWORD address) {
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

// A numeric address returns without a lookup. A name goes to the system resolver, which blocks
// this thread for as long as it takes; no timeout or latch applies here.
std::optional<DWORD> ResolveIpv4(std::string_view host) {
    if (std::optional<DWORD> address = ParseIpv4(host))
        return address;
    if (host.empty() || host.find('\0') != std::string_view::npos)
        return std::nullopt;
    // A string_view need not end in a NUL, which getaddrinfo relies on.
    std::string copy(host);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(copy.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    // The AF_INET hint makes this cast valid. Only the first address found is used, and it is
    // copied out before the list is freed.
    DWORD address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return address;
}

// Error codes compare their categories by address, so all of them must refer to this one object.
// Its initialisation as a local static is thread-safe.
const std::error_category& SocketCategory() {
    static const SocketCategoryImpl category;
    return category;
}

std::error_code make_error_code(SocketErrc value) {
    return std::error_code(static_cast<int>(value), SocketCategory());
}

// ---- SocketHandle ----

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
    if (this != &other)
        Reset(other.Release());
    return *this;
}

// The caller must close the returned descriptor; the handle is left at -1, and its destructor has
// nothing to close.
int SocketHandle::Release() {
    return std::exchange(m_fd, -1);
}

// The new descriptor is stored before the old one is closed. Passing the descriptor already held
// keeps it open.
void SocketHandle::Reset(int fd) {
    int old = std::exchange(m_fd, fd);
    // Linux frees the descriptor even when close reports EINTR, so it is never retried.
    if (old >= 0 && old != fd)
        ::close(old);
}

namespace detail {

// ---- WakeLatch ----

WakeLatch::WakeLatch() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// An atomic cannot be moved, so its value is copied. The source keeps its flag but loses its
// eventfd, and Reset makes it a new one.
WakeLatch::WakeLatch(WakeLatch&& other) noexcept
    : m_fd(std::move(other.m_fd)), m_set(other.m_set.load(std::memory_order_acquire)) {}

WakeLatch& WakeLatch::operator=(WakeLatch&& other) noexcept {
    if (this != &other) {
        m_fd = std::move(other.m_fd);
        m_set.store(other.m_set.load(std::memory_order_acquire), std::memory_order_release);
    }
    return *this;
}

// The flag is set before the eventfd is written, so a thread that poll releases finds it set.
// Without a valid eventfd the flag alone still stops calls that check it before they wait.
void WakeLatch::Set() {
    m_set.store(true, std::memory_order_release);
    if (m_fd.IsValid()) {
        std::uint64_t one = 1;
        // Fails only when the counter is about to overflow, and then it is readable already.
        [[maybe_unused]] ssize_t written = ::write(m_fd.Get(), &one, sizeof one);
    }
}

// Creates the eventfd again when it is missing, as after a move or a failed creation, so the
// opening calls can report that error.
std::error_code WakeLatch::Reset() {
    if (!m_fd.IsValid()) {
        m_fd.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!m_fd.IsValid())
            return LastError();
    }
    std::uint64_t count;
    // One read takes the whole count: after three calls of Set it returns 3 and leaves 0. With
    // nothing to read it fails at once, as the descriptor is non-blocking, and that is ignored.
    [[maybe_unused]] ssize_t got = ::read(m_fd.Get(), &count, sizeof count);  // empties the counter
    m_set.store(false, std::memory_order_release);
    return {};
}

// A negative timeout becomes -1, which means no limit. Otherwise the deadline is absolute: 250 ms
// asked for at 5000 gives 5250, and 0 gives the present moment.
long long DeadlineFromTimeout(int timeoutMs) {
    return timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
}

// Success means that the caller should repeat its system call, not that the call will succeed.
// Even with an expired deadline the descriptor is polled once, so one that is ready already is
// still found.
std::error_code WaitForSocket(int fd, short events, const WakeLatch& latch, long long deadline) {
    for (;;) {
        if (latch.IsSet())
            return ErrorOf(std::errc::operation_canceled);
        int waitMs = -1;
        if (deadline >= 0) {
            long long left = deadline - NowMs();
            // Worked out again on each round, so an interrupted poll waits only for the rest: with
            // a deadline of 5250 and the clock at 5100, 150 ms remain.
            waitMs = left > 0 ? static_cast<int>(left) : 0;
        }
        // poll skips negative descriptors, so a latch without an eventfd does no harm here, but it
        // cannot end the wait either.
        pollfd fds[2] = {{fd, events, 0}, {latch.GetFd(), POLLIN, 0}};
        int ready = ::poll(fds, 2, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        // A wake wins over a ready socket, so a steady stream of data cannot hide it.
        if (fds[1].revents != 0 || latch.IsSet())
            return ErrorOf(std::errc::operation_canceled);
        if (fds[0].revents & POLLNVAL)
            return ErrorOf(std::errc::bad_file_descriptor);
        // Errors and hang-ups count as ready too: the call that follows reports them.
        if (fds[0].revents != 0)
            return {};
        // When poll returns slightly before the deadline, the loop goes round once more instead of
        // reporting the timeout early.
        if (deadline >= 0 && NowMs() >= deadline)
            return ErrorOf(std::errc::timed_out);
    }
}

// `address` and `port` are written only on success, so callers can pass their own fields directly.
std::error_code GetSocketName(int fd, bool peer, DWORD& address, WORD& port) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    int result = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &length)
                      : ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
    if (result != 0)
        return LastError();
    if (sa.sin_family != AF_INET)
        return ErrorOf(std::errc::address_family_not_supported);
    address = sa.sin_addr.s_addr;
    port = ntohs(sa.sin_port);
    return {};
}

}  // namespace detail

// ---- TcpListener ----

std::error_code TcpListener::Open(DWORD address, WORD port, int backlog) {
    // The new socket stays in a local handle until all steps have succeeded, so a failure closes
    // it and leaves the listener closed.
    Close();
    if (std::error_code ec = m_latch.Reset())
        return ec;
    SocketHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.IsValid())
        return LastError();
    // Lets a restarted program bind its port while connections of the previous run are still in
    // TIME_WAIT. It has to be set before bind.
    if (std::error_code ec = SetIntOption(socket.Get(), SOL_SOCKET, SO_REUSEADDR, 1))
        return ec;
    sockaddr_in sa = MakeSockaddr(address, port);
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return LastError();
    if (::listen(socket.Get(), backlog) != 0)
        return LastError();
    DWORD boundAddress = 0;
    // With port 0 the kernel picks a free one, so the real port is read back from the socket
    // instead of being copied from the argument.
    if (std::error_code ec = detail::GetSocketName(socket.Get(), false, boundAddress, m_localPort))
        return ec;
    m_socket = std::move(socket);
    return {};
}

// The latch is left alone; Open clears it.
void TcpListener::Close() {
    m_socket.Reset();
    m_localPort = 0;
}

// Connections that fail while being taken are skipped, and the loop goes on to the next within the
// same deadline.
std::error_code TcpListener::Accept(TcpConnection& connection, int timeoutMs) {
    if (!m_socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    long long deadline = detail::DeadlineFromTimeout(timeoutMs);
    for (;;) {
        if (m_latch.IsSet())
            return ErrorOf(std::errc::operation_canceled);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        // On Linux an accepted socket does not inherit the non-blocking mode of its listener, so
        // both flags are given again.
        int fd = ::accept4(m_socket.Get(), reinterpret_cast<sockaddr*>(&peer), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            SocketHandle accepted(fd);
            // The connection passed in is closed only now that a new one has arrived; a timeout or
            // a wake leaves it as it was.
            connection.Close();
            if (std::error_code ec = connection.m_latch.Reset())
                return ec;
            return connection.TakeOver(std::move(accepted), &peer);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The pending connection can vanish between poll and accept, which then reports EAGAIN
            // again and leads back to this wait.
            if (std::error_code ec = detail::WaitForSocket(m_socket.Get(), POLLIN, m_latch, deadline))
                return ec;
        } else if (!IsAcceptRetryable(errno)) {
            return LastError();
        }
    }
}

// ---- TcpConnection ----

std::error_code TcpConnection::TakeOver(SocketHandle socket, const sockaddr_in* peer) {
    // Both addresses are read into locals first, so on an error the connection's fields stay
    // unchanged and the `socket` parameter closes the descriptor. A null `peer` means that the far
    // end has to be asked of the socket.
    DWORD localAddress = 0, peerAddress = 0;
    WORD localPort = 0, peerPort = 0;
    if (std::error_code ec = detail::GetSocketName(socket.Get(), false, localAddress, localPort))
        return ec;
    if (peer) {
        peerAddress = peer->sin_addr.s_addr;
        peerPort = ntohs(peer->sin_port);
    } else if (std::error_code ec = detail::GetSocketName(socket.Get(), true, peerAddress, peerPort)) {
        return ec;
    }
    m_socket = std::move(socket);
    m_localAddress = localAddress;
    m_localPort = localPort;
    m_peerAddress = peerAddress;
    m_peerPort = peerPort;
    return {};
}

std::error_code TcpConnection::Connect(DWORD address, WORD port, int timeoutMs, DWORD source) {
    Close();
    if (std::error_code ec = m_latch.Reset())
        return ec;
    // The deadline covers the connection attempt only; later sends and receives bring their own
    // timeouts.
    long long deadline = detail::DeadlineFromTimeout(timeoutMs);
    SocketHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.IsValid())
        return LastError();
    if (source != kIpv4Any) {
        // Port 0 fixes just the source address and leaves the choice of the local port to the
        // kernel.
        sockaddr_in local = MakeSockaddr(source, 0);
        if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            return LastError();
    }
    sockaddr_in sa = MakeSockaddr(address, port);
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        // An interrupted connect goes on in the background, like one in progress.
        if (errno != EINPROGRESS && errno != EINTR)
            return LastError();
        if (std::error_code ec = detail::WaitForSocket(socket.Get(), POLLOUT, m_latch, deadline))
            return ec;
        // Writable means only that the attempt is over. SO_ERROR tells how it ended: 0 for
        // connected, or a code such as ECONNREFUSED, which is returned as the system error.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return LastError();
        if (error != 0)
            return std::error_code(error, std::system_category());
    }
    return TakeOver(std::move(socket), &sa);
}

// Takes ownership at once: when a step fails, the socket is closed with the parameter and does not
// go back to the caller.
std::error_code TcpConnection::Adopt(SocketHandle socket) {
    Close();
    if (!socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    if (std::error_code ec = m_latch.Reset())
        return ec;
    // The present flags are read first so that O_NONBLOCK is added to them. The transfer loops
    // need it, as a blocking send or receive would ignore both deadline and latch.
    int flags = ::fcntl(socket.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(socket.Get(), F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(socket.Get(), F_SETFD, FD_CLOEXEC) != 0)
        return LastError();
    return TakeOver(std::move(socket), nullptr);
}

// The descriptor is taken out before Close, which then finds nothing to close and only clears the
// addresses. The socket stays connected and non-blocking.
SocketHandle TcpConnection::Release() {
    SocketHandle socket(m_socket.Release());
    Close();
    return socket;
}

// Does not touch the latch, so a wake set earlier lasts until Connect, Adopt or Accept sets the
// connection up again.
void TcpConnection::Close() {
    m_socket.Reset();
    m_peerAddress = m_localAddress = 0;
    m_peerPort = m_localPort = 0;
}

std::error_code TcpConnection::SetNoDelay(bool on) {
    return SetIntOption(m_socket.Get(), IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0);
}

std::error_code TcpConnection::SetKeepAlive(bool on) {
    return SetIntOption(m_socket.Get(), SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0);
}

std::error_code TcpConnection::SetSendBufferSize(int bytes) {
    return SetIntOption(m_socket.Get(), SOL_SOCKET, SO_SNDBUF, bytes);
}

// Turned on with 0 seconds, closing drops unsent data and resets the connection instead of ending
// it in the normal way.
std::error_code TcpConnection::SetLinger(bool on, int seconds) {
    if (!m_socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    linger value{on ? 1 : 0, seconds};
    if (::setsockopt(m_socket.Get(), SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0)
        return LastError();
    return {};
}

// Success means that the kernel has taken all bytes, not that the peer has received them. After an
// error the caller is not told how many went out, so the stream cannot be resumed at a known
// place.
std::error_code TcpConnection::SendAll(const void* data, std::size_t size, int timeoutMs) {
    if (!m_socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    long long deadline = detail::DeadlineFromTimeout(timeoutMs);
    const char* bytes = static_cast<const char*>(data);
    std::size_t sent = 0;
    while (sent < size) {
        // Checked before each send, since a socket that keeps taking data never gets to the wait
        // below.
        if (m_latch.IsSet())
            return ErrorOf(std::errc::operation_canceled);
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE, whatever the process does
        // with SIGPIPE.
        ssize_t n = ::send(m_socket.Get(), bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return SocketErrc::kPeerClosed;  // not seen on Linux; never loop on it
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (std::error_code ec = detail::WaitForSocket(m_socket.Get(), POLLOUT, m_latch, deadline))
                return ec;
        } else if (errno != EINTR) {
            return LastError();
        }
    }
    return {};
}

// Never waits and does not look at the latch. It may take only part of the data: with 3 of 10
// bytes taken it succeeds with `sent` 3, and the caller offers the other 7 later.
std::error_code TcpConnection::SendSome(const void* data, std::size_t size, std::size_t& sent) {
    sent = 0;
    if (!m_socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    if (size == 0)
        return {};
    for (;;) {
        ssize_t n = ::send(m_socket.Get(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent = static_cast<std::size_t>(n);
            return {};
        }
        if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK)
            return ErrorOf(std::errc::resource_unavailable_try_again);
        if (errno != EINTR)
            return LastError();
    }
}

// Also succeeds when the peer has closed or the connection has failed; the receive that follows
// tells which.
std::error_code TcpConnection::WaitReadable(int timeoutMs) {
    if (!m_socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    return detail::WaitForSocket(m_socket.Get(), POLLIN, m_latch, detail::DeadlineFromTimeout(timeoutMs));
}

std::error_code TcpConnection::ReceiveSome(void* data, std::size_t capacity, std::size_t& received,
                                           int timeoutMs) {
    received = 0;
    if (!m_socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    // Must return before recv, which gives 0 for an empty buffer, and that would be taken for a
    // close by the peer.
    if (capacity == 0)
        return {};
    long long deadline = detail::DeadlineFromTimeout(timeoutMs);
    for (;;) {
        if (m_latch.IsSet())
            return ErrorOf(std::errc::operation_canceled);
        ssize_t n = ::recv(m_socket.Get(), data, capacity, 0);
        if (n > 0) {
            received = static_cast<std::size_t>(n);
            return {};
        }
        // Zero bytes mean that the peer has ended its sending side in order; data sent before that
        // has been delivered by earlier calls.
        if (n == 0)
            return SocketErrc::kPeerClosed;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (std::error_code ec = detail::WaitForSocket(m_socket.Get(), POLLIN, m_latch, deadline))
                return ec;
        } else if (errno != EINTR) {
            return LastError();
        }
    }
}

// The deadline covers all `size` bytes together. If the peer closes after 3 of 8 bytes, the result
// is kPeerClosed with `*received` 3, and those 3 bytes are in the buffer.
std::error_code TcpConnection::ReceiveExactly(void* data, std::size_t size, int timeoutMs,
                                              std::size_t* received) {
    std::size_t got = 0;
    std::error_code ec;
    if (!m_socket.IsValid())
        ec = ErrorOf(std::errc::bad_file_descriptor);
    long long deadline = detail::DeadlineFromTimeout(timeoutMs);
    char* bytes = static_cast<char*>(data);
    while (!ec && got < size) {
        if (m_latch.IsSet()) {
            ec = ErrorOf(std::errc::operation_canceled);
            break;
        }
        ssize_t n = ::recv(m_socket.Get(), bytes + got, size - got, 0);
        // A short receive only moves the offset, and the next pass asks for the remainder.
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (n == 0)
            ec = SocketErrc::kPeerClosed;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            ec = detail::WaitForSocket(m_socket.Get(), POLLIN, m_latch, deadline);
        else if (errno != EINTR)
            ec = LastError();
    }
    if (received)
        *received = got;
    return ec;
}

// Ends both directions but keeps the descriptor, so a thread waiting on it is released by the
// hang-up and its number cannot be reused meanwhile. Close is still needed to free it.
void TcpConnection::Shutdown() {
    if (m_socket.IsValid())
        ::shutdown(m_socket.Get(), SHUT_RDWR);
}

// ---- SocketPoller ----

SocketPoller::SocketPoller() : m_event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// The count stays in the eventfd, so a wake sent while nobody waits ends the next wait. Several
// wakes before that wait add up and are taken as one.
void SocketPoller::Wake() {
    std::uint64_t one = 1;
    // Fails only when the counter is about to overflow, and then it is readable already.
    [[maybe_unused]] ssize_t written = ::write(m_event.Get(), &one, sizeof one);
}

std::error_code SocketPoller::WaitReadable(const TcpListener* listener,
                                           const std::vector<const TcpConnection*>& connections,
                                           bool& acceptable, std::vector<bool>& readable, int timeoutMs) {
    return Wait(listener, connections, POLLIN, acceptable, readable, timeoutMs);
}

// Only the connections are watched for room to write; the listener is still watched for incoming
// connections.
std::error_code SocketPoller::WaitWritable(const TcpListener* listener,
                                           const std::vector<const TcpConnection*>& connections,
                                           bool& acceptable, std::vector<bool>& writable, int timeoutMs) {
    return Wait(listener, connections, POLLOUT, acceptable, writable, timeoutMs);
}

// The listener has slot 0 even when it is null, as -1, which poll skips; this keeps the positions
// fixed. With two connections `all` holds listener, first, second, and `ready` gets the last two
// in the order of `connections`.
std::error_code SocketPoller::Wait(const TcpListener* listener,
                                   const std::vector<const TcpConnection*>& connections, short events,
                                   bool& acceptable, std::vector<bool>& ready, int timeoutMs) {
    std::vector<std::pair<int, short>> entries;
    entries.reserve(connections.size() + 1);
    entries.emplace_back(listener != nullptr ? listener->m_socket.Get() : -1, POLLIN);
    for (const TcpConnection* connection : connections)
        entries.emplace_back(connection->m_socket.Get(), events);
    std::vector<bool> all;
    std::error_code error = WaitFor(entries, all, timeoutMs);
    // Valid after an error too, because WaitFor sizes its result before it can return.
    acceptable = all[0];
    ready.assign(all.begin() + 1, all.end());
    return error;
}

// Always watches for input; `writable` adds output to it, and `ready` does not tell which of the
// two came.
std::error_code SocketPoller::WaitOne(const TcpConnection& connection, bool writable, bool& ready,
                                      int timeoutMs) {
    return WaitOne(connection, true, writable, ready, timeoutMs);
}

std::error_code SocketPoller::WaitOne(const SerialPort& line, bool writable, bool& ready, int timeoutMs) {
    return WaitOne(line, true, writable, ready, timeoutMs);
}

namespace {

// With both false the mask is 0, and poll then reports only errors and hang-ups.
short PollEvents(bool readable, bool writable) {
    return static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0));
}

}  // namespace

// `ready` is false after a timeout or a wake, since the one slot of `all` exists whatever the
// outcome. A closed connection has descriptor -1 and is never ready.
std::error_code SocketPoller::WaitOne(const TcpConnection& connection, bool readable, bool writable,
                                      bool& ready, int timeoutMs) {
    std::vector<bool> all;
    std::error_code error =
        WaitFor({{connection.m_socket.Get(), PollEvents(readable, writable)}}, all, timeoutMs);
    ready = all[0];
    return error;
}

// Watches the descriptor of the line and the poller's own event, not the latch of the line, so
// SerialPort::Wake does not end this wait.
std::error_code SocketPoller::WaitOne(const SerialPort& line, bool readable, bool writable, bool& ready,
                                      int timeoutMs) {
    std::vector<bool> all;
    std::error_code error = WaitFor({{line.m_fd.Get(), PollEvents(readable, writable)}}, all, timeoutMs);
    ready = all[0];
    return error;
}

// The results have the order of `sockets`. An empty list is allowed and waits for a wake or the
// timeout only.
std::error_code SocketPoller::WaitReadable(const std::vector<const UdpSocket*>& sockets,
                                           std::vector<bool>& readable, int timeoutMs) {
    std::vector<std::pair<int, short>> entries;
    entries.reserve(sockets.size());
    for (const UdpSocket* socket : sockets)
        entries.emplace_back(socket->m_socket.Get(), POLLIN);
    return WaitFor(entries, readable, timeoutMs);
}

// All waits of the poller end here. Each entry is a descriptor with its poll mask, and `ready`
// gets one flag per entry, all false until poll has answered.
std::error_code SocketPoller::WaitFor(const std::vector<std::pair<int, short>>& entries,
                                      std::vector<bool>& ready, int timeoutMs) {
    ready.assign(entries.size(), false);
    if (!m_event.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    std::vector<pollfd> fds;
    fds.reserve(entries.size() + 1);
    // The poller's own event takes slot 0, so entry i is found at fds[i + 1] below.
    fds.push_back({m_event.Get(), POLLIN, 0});
    for (const auto& [fd, events] : entries)
        fds.push_back({fd, events, 0});
    long long deadline = detail::DeadlineFromTimeout(timeoutMs);
    for (;;) {
        int waitMs = -1;
        if (deadline >= 0) {
            long long left = deadline - NowMs();
            waitMs = left > 0 ? static_cast<int>(left) : 0;
        }
        int count = ::poll(fds.data(), fds.size(), waitMs);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        bool any = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            // Errors and hang-ups count as ready: the receive or send that follows reports them.
            ready[i] = fds[i + 1].revents != 0;
            any = any || ready[i];
        }
        if (fds[0].revents != 0) {
            std::uint64_t wakes;
            // Empties the event so that the next wait does not end at once. If a descriptor is
            // ready in the same round, the call reports success and this wake is used up with it.
            [[maybe_unused]] ssize_t got = ::read(m_event.Get(), &wakes, sizeof wakes);
            if (!any)
                return ErrorOf(std::errc::operation_canceled);
        }
        if (any)
            return {};
        // A timeout is reported only once the deadline has really passed; a poll that ends a
        // little early starts another round.
        if (deadline >= 0 && NowMs() >= deadline)
            return ErrorOf(std::errc::timed_out);
    }
}

}  // namespace platform

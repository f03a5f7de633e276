// IPv4 TCP sockets: the layer under the kernel connections between programs, the time service and
// the scoreboard and feed servers.
//
// Every socket is non-blocking and close-on-exec; waits happen in poll, so each of them has a time
// limit (milliseconds, kNoTimeout for none) and can be cut short from another thread with Wake().
// A woken object stays woken: every wait in progress and every later call returns
// std::errc::operation_canceled, until the object is opened again. This is how a program stops
// the threads that sit in Accept or Receive*: wake the object, join the threads, then destroy it.
//
// Errors are std::error_code values. Besides the errno of a failing call (its message() is the
// errno text) they are:
//   std::errc::timed_out           the time limit passed;
//   std::errc::operation_canceled  Wake() was called;
//   SocketErrc::kPeerClosed        the peer ended the stream before the bytes asked for arrived.
// Nothing here throws (short of std::bad_alloc); destructors close quietly.
//
// Addresses are IPv4 DWORDs as the kernel messages carry them: a.b.c.d lies in memory as the bytes
// a, b, c, d (network byte order, the form of in_addr). Ports are plain host numbers.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Types.h"

struct sockaddr_in;

namespace platform {

// Makes a broken connection a send error (EPIPE) instead of a signal that ends the process. Every
// send here passes MSG_NOSIGNAL already; this covers writes made elsewhere. Programs call it once
// at start, before they start threads; calling it again does no harm.
void IgnoreSigPipe();

inline constexpr int kNoTimeout = -1;

// The address a.b.c.d in the DWORD form described above.
constexpr DWORD MakeIpv4(BYTE a, BYTE b, BYTE c, BYTE d) {
    if constexpr (std::endian::native == std::endian::little)
        return DWORD(a) | DWORD(b) << 8 | DWORD(c) << 16 | DWORD(d) << 24;
    else
        return DWORD(a) << 24 | DWORD(b) << 16 | DWORD(c) << 8 | DWORD(d);
}
inline constexpr DWORD kIpv4Any = 0;  // every local interface
inline constexpr DWORD kIpv4Loopback = MakeIpv4(127, 0, 0, 1);

// "a.b.c.d" (four decimal numbers 0-255, nothing else) to the DWORD form; nullopt otherwise.
std::optional<DWORD> ParseIpv4(std::string_view text);
// The DWORD form to "a.b.c.d".
std::string FormatIpv4(DWORD address);
// The first IPv4 address of a host name, or of "a.b.c.d" as it stands; nullopt when there is none.
// A name goes to the system's resolver, which may wait on the network.
std::optional<DWORD> ResolveIpv4(std::string_view host);

enum class SocketErrc {
    kPeerClosed = 1,
};
const std::error_category& SocketCategory();
std::error_code make_error_code(SocketErrc value);

// Owns one file descriptor and closes it on destruction. Move-only.
class SocketHandle {
public:
    SocketHandle() = default;
    explicit SocketHandle(int fd) : m_fd(fd) {}
    ~SocketHandle() { Reset(); }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    SocketHandle(SocketHandle&& other) noexcept : m_fd(other.Release()) {}
    SocketHandle& operator=(SocketHandle&& other) noexcept;

    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it; the caller owns it from then on.
    int Release();
    // Closes the descriptor (if any) and takes `fd` in its place.
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

namespace detail {

// A latch that wakes waits on a socket: an eventfd that becomes readable once set and stays so
// until Reset. Set may be called from any thread while other threads wait on it. The eventfd is
// made at construction, so Set never races with its creation.
class WakeLatch {
public:
    WakeLatch();
    WakeLatch(WakeLatch&& other) noexcept;
    WakeLatch& operator=(WakeLatch&& other) noexcept;

    void Set();
    bool IsSet() const { return m_set.load(std::memory_order_acquire); }
    // Unsets the latch, making the eventfd if the constructor could not (or it was moved away).
    // Only while no other thread uses the latch.
    std::error_code Reset();
    int GetFd() const { return m_fd.Get(); }

private:
    SocketHandle m_fd;
    std::atomic<bool> m_set{false};
};

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT), the latch is set or `deadline` passes.
// The deadline is a steady-clock time in milliseconds, or -1 for none (see DeadlineFromTimeout).
std::error_code WaitForSocket(int fd, short events, const WakeLatch& latch, long long deadline);
long long DeadlineFromTimeout(int timeoutMs);

// Fills `address`/`port` from getsockname or getpeername.
std::error_code GetSocketName(int fd, bool peer, DWORD& address, WORD& port);

}  // namespace detail

class TcpConnection;
class SocketPoller;
class SerialPort;
class UdpSocket;

// A listening TCP socket (address reuse on). One thread accepts; Wake() may come from any thread.
// Open and Close belong to the owner while no other thread uses the object.
class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener() = default;
    TcpListener(TcpListener&&) noexcept = default;
    TcpListener& operator=(TcpListener&&) noexcept = default;

    // Binds to `address` (kIpv4Any for every interface) and `port` (0: the system picks one, see
    // GetLocalPort) and listens. Closes what was open before and clears a wake.
    std::error_code Open(DWORD address, WORD port, int backlog = 10);
    void Close();
    bool IsOpen() const { return m_socket.IsValid(); }
    WORD GetLocalPort() const { return m_localPort; }

    // Waits up to `timeoutMs` for a connection and hands it to `connection` (closing what that
    // held). Connections that the peer aborted before they were taken are skipped. Errors of the
    // listener itself, such as EMFILE when the process is out of descriptors, return at once and
    // keep returning while the cause lasts: an accept loop must not retry them without a pause.
    std::error_code Accept(TcpConnection& connection, int timeoutMs = kNoTimeout);

    void Wake() { m_latch.Set(); }

private:
    friend class SocketPoller;

    SocketHandle m_socket;
    detail::WakeLatch m_latch;
    WORD m_localPort = 0;
};

// One TCP connection. Threads: one thread sends (SendAll) while another receives (WaitReadable,
// ReceiveSome, ReceiveExactly); Wake() and Shutdown() may come from any third thread and wake both.
// Options and the address getters may be called from any thread. Connect, Adopt, Close and
// destruction belong to the owner while no other thread is inside a call.
class TcpConnection {
public:
    TcpConnection() = default;
    ~TcpConnection() = default;
    TcpConnection(TcpConnection&&) noexcept = default;
    TcpConnection& operator=(TcpConnection&&) noexcept = default;

    // Connects to `address`:`port`, giving up after `timeoutMs` (kNoTimeout: the system's own
    // limit), from the local address `source` (kIpv4Any: the one the system chooses). Closes
    // what was open before and clears a wake.
    std::error_code Connect(DWORD address, WORD port, int timeoutMs = kNoTimeout, DWORD source = kIpv4Any);
    // Takes over a connected socket (made non-blocking and close-on-exec here), as one that an
    // accept thread handed on. On failure the socket is closed.
    std::error_code Adopt(SocketHandle socket);
    // Gives the socket up without closing it (for handing it to another thread as a number).
    SocketHandle Release();
    void Close();
    bool IsOpen() const { return m_socket.IsValid(); }

    std::error_code SetNoDelay(bool on);                  // TCP_NODELAY: Nagle off when on
    std::error_code SetKeepAlive(bool on);                // SO_KEEPALIVE
    std::error_code SetLinger(bool on, int seconds = 0);  // SO_LINGER
    // SO_SNDBUF: caps what the system holds for the peer (it doubles the value for its own
    // bookkeeping) and ends the system's own growing of the buffer.
    std::error_code SetSendBufferSize(int bytes);

    // Sends all `size` bytes, waiting while the send buffer is full; `timeoutMs` bounds the whole
    // call. On an error an unknown part may have gone out: the stream is then unusable.
    std::error_code SendAll(const void* data, std::size_t size, int timeoutMs = kNoTimeout);
    // Sends what the send buffer takes now, without waiting, and tells how much in `sent`. A full
    // buffer is std::errc::resource_unavailable_try_again with `sent` 0. For a thread that serves
    // many connections and waits for them together (SocketPoller::WaitWritable).
    std::error_code SendSome(const void* data, std::size_t size, std::size_t& sent);
    // Waits until bytes (or the end of the stream) can be read, without reading them.
    std::error_code WaitReadable(int timeoutMs = kNoTimeout);
    // Waits up to `timeoutMs` for bytes and reads what is there, at most `capacity`. The end of the
    // stream is SocketErrc::kPeerClosed with `received` 0.
    std::error_code ReceiveSome(void* data, std::size_t capacity, std::size_t& received,
                                int timeoutMs = kNoTimeout);
    // Reads exactly `size` bytes; `timeoutMs` bounds the whole call. On an error the bytes read so
    // far are in `data` and their count in `*received` (when given).
    std::error_code ReceiveExactly(void* data, std::size_t size, int timeoutMs = kNoTimeout,
                                   std::size_t* received = nullptr);

    // Ends both directions (shutdown): the peer sees the end of the stream, our own receives see
    // it too and a blocked send fails. The socket stays open until Close.
    void Shutdown();
    void Wake() { m_latch.Set(); }

    // Addresses as they were when the connection was made (still known after the peer left).
    DWORD GetPeerAddress() const { return m_peerAddress; }
    WORD GetPeerPort() const { return m_peerPort; }
    DWORD GetLocalAddress() const { return m_localAddress; }
    WORD GetLocalPort() const { return m_localPort; }

private:
    friend class TcpListener;
    friend class SocketPoller;
    // Takes a connected socket; `peer` is its peer when known already (else asked for).
    std::error_code TakeOver(SocketHandle socket, const sockaddr_in* peer);

    SocketHandle m_socket;
    detail::WakeLatch m_latch;
    DWORD m_peerAddress = 0;
    WORD m_peerPort = 0;
    DWORD m_localAddress = 0;
    WORD m_localPort = 0;
};

// One thread's wait for many sockets at once: for servers that hold many connections of which
// few have something to say at a time. Wake() may come from any thread; it ends the wait in
// progress, or the next one when none is in progress, once.
class SocketPoller {
public:
    SocketPoller();
    SocketPoller(const SocketPoller&) = delete;
    SocketPoller& operator=(const SocketPoller&) = delete;

    // Waits up to `timeoutMs` (kNoTimeout: no limit) until `listener` (may be null) has a
    // connection to accept or one of `connections` has bytes, its end or an error to read.
    // `acceptable` and `readable` (one flag per connection) tell which. Returns {} when one of
    // them is ready, std::errc::operation_canceled when woken, std::errc::timed_out when the
    // time passed, the errno of poll otherwise.
    std::error_code WaitReadable(const TcpListener* listener,
                                 const std::vector<const TcpConnection*>& connections, bool& acceptable,
                                 std::vector<bool>& readable, int timeoutMs);
    // The same for servers that only write: one of `connections` can take data again (or
    // failed, which the send that follows reports); `writable` tells which.
    std::error_code WaitWritable(const TcpListener* listener,
                                 const std::vector<const TcpConnection*>& connections, bool& acceptable,
                                 std::vector<bool>& writable, int timeoutMs);
    // For a thread that serves one connection besides its own queue (a decoder port): waits
    // until the connection has bytes, its end or an error to read, or, with `writable`, can take
    // data again; `ready` tells whether it is. Returns as WaitReadable. A serial line opened for
    // reading is waited for alike.
    std::error_code WaitOne(const TcpConnection& connection, bool writable, bool& ready, int timeoutMs);
    std::error_code WaitOne(const SerialPort& line, bool writable, bool& ready, int timeoutMs);
    // The same for a thread that may not read now (what it read before has not been dealt with
    // yet): without `readable` the connection's bytes do not end the wait, only its room to
    // write (with `writable`), an error, the wake or the time.
    std::error_code WaitOne(const TcpConnection& connection, bool readable, bool writable, bool& ready,
                            int timeoutMs);
    std::error_code WaitOne(const SerialPort& line, bool readable, bool writable, bool& ready, int timeoutMs);
    // Waits until one of `sockets` has a datagram to read; `readable` tells which. With no
    // sockets the wait is for the wake (or the time) alone.
    std::error_code WaitReadable(const std::vector<const UdpSocket*>& sockets, std::vector<bool>& readable,
                                 int timeoutMs);
    void Wake();

private:
    std::error_code Wait(const TcpListener* listener, const std::vector<const TcpConnection*>& connections,
                         short events, bool& acceptable, std::vector<bool>& ready, int timeoutMs);
    // The wait itself: each entry is a descriptor (-1: none) and the poll events wanted.
    std::error_code WaitFor(const std::vector<std::pair<int, short>>& entries, std::vector<bool>& ready,
                            int timeoutMs);

    SocketHandle m_event;  // eventfd
};

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::SocketErrc> : std::true_type {};

/*
 * Wraps a non-blocking IPv4 datagram socket so that its calls behave like blocking ones with a
 * time limit. Open builds and binds the descriptor and publishes it in m_socket only as its last
 * step; the option calls and both transfer calls refuse to work until then. SendTo and ReceiveFrom
 * share one pattern: check the wake latch, try the system call, and wait for readiness only when
 * the kernel says it would block. Addresses pass through in network order, while ports are host
 * order in the interface and swapped at the system call.
 */
#include "platform/UdpSocket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

// Reads errno, so it has to run before another call can overwrite it. In Open the returned value
// is built before the local handle is destroyed, so cleanup cannot change the reported error.
std::error_code LastError() {
    return std::error_code(errno, std::system_category());
}

std::error_code ErrorOf(std::errc value) {
    return std::make_error_code(value);
}

}  // namespace

std::error_code UdpSocket::Open(DWORD address, WORD port, bool reuseAddress) {
    Close();
    // Close leaves the latch alone, so a wake outlasts closing and is cleared only here.
    if (std::error_code ec = m_latch.Reset())
        return ec;
    // Held in a local until every step has succeeded: after an early return m_socket is still
    // invalid and IsOpen() is false.
    SocketHandle socket(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.IsValid())
        return LastError();
    // Has to come before bind, which is where the kernel decides whether the port may be shared.
    if (reuseAddress) {
        int on = 1;
        if (::setsockopt(socket.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
            return LastError();
    }
#ifdef IP_MULTICAST_ALL
    // Linux otherwise hands a socket the datagrams of every group that any socket of the computer
    // joined on its port; membership is meant to be the socket's own.
    int all = 0;
    if (::setsockopt(socket.Get(), IPPROTO_IP, IP_MULTICAST_ALL, &all, sizeof all) != 0)
        return LastError();
#endif
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return LastError();
    // Asks the kernel for the bound name because with port 0 the real number exists only after
    // bind. The address is required by the call but not used.
    DWORD boundAddress = 0;
    if (std::error_code ec = detail::GetSocketName(socket.Get(), false, boundAddress, m_localPort))
        return ec;
    m_socket = std::move(socket);
    return {};
}

void UdpSocket::Close() {
    m_socket.Reset();
    m_localPort = 0;
}

std::error_code UdpSocket::SetIpOption(int option, const void* value, unsigned size) {
    if (!m_socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    if (::setsockopt(m_socket.Get(), IPPROTO_IP, option, value, size) != 0)
        return LastError();
    return {};
}

std::error_code UdpSocket::JoinGroup(DWORD group, DWORD interfaceAddress) {
    ip_mreq request{};
    request.imr_multiaddr.s_addr = group;
    request.imr_interface.s_addr = interfaceAddress;
    return SetIpOption(IP_ADD_MEMBERSHIP, &request, sizeof request);
}

// The group and interface pair should match the one given to JoinGroup, since the kernel looks the
// membership up by it.
std::error_code UdpSocket::LeaveGroup(DWORD group, DWORD interfaceAddress) {
    ip_mreq request{};
    request.imr_multiaddr.s_addr = group;
    request.imr_interface.s_addr = interfaceAddress;
    return SetIpOption(IP_DROP_MEMBERSHIP, &request, sizeof request);
}

std::error_code UdpSocket::SetMulticastTtl(int ttl) {
    // Checked here because Linux accepts -1 as a request for its default instead of refusing it. 0
    // is valid and keeps the datagrams on this computer.
    if (ttl < 0 || ttl > 255)
        return ErrorOf(std::errc::invalid_argument);
    return SetIpOption(IP_MULTICAST_TTL, &ttl, sizeof ttl);
}

std::error_code UdpSocket::SetMulticastLoop(bool on) {
    int value = on ? 1 : 0;
    return SetIpOption(IP_MULTICAST_LOOP, &value, sizeof value);
}

std::error_code UdpSocket::SetMulticastInterface(DWORD interfaceAddress) {
    in_addr address{};
    address.s_addr = interfaceAddress;
    return SetIpOption(IP_MULTICAST_IF, &address, sizeof address);
}

std::error_code UdpSocket::SetBroadcast(bool on) {
    // Repeats the check of SetIpOption, which cannot be used here: this option lives at
    // SOL_SOCKET, not IPPROTO_IP.
    if (!m_socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    int value = on ? 1 : 0;
    if (::setsockopt(m_socket.Get(), SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0)
        return LastError();
    return {};
}

std::error_code UdpSocket::SendTo(const void* data, std::size_t size, DWORD address, WORD port,
                                  int timeoutMs) {
    if (!m_socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    // Fixed once before the loop, so that interrupted or repeated attempts share one time limit
    // instead of starting it anew.
    long long deadline = detail::DeadlineFromTimeout(timeoutMs);
    for (;;) {
        // Tested before each attempt, so a wake wins even when the socket could send at once.
        if (m_latch.IsSet())
            return ErrorOf(std::errc::operation_canceled);
        ssize_t n = ::sendto(m_socket.Get(), data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa),
                             sizeof sa);
        if (n >= 0)
            return {};  // a datagram goes out whole or not at all
        // Readiness is only a hint: after the wait the loop tries again and may find the buffer
        // full once more. EINTR retries without waiting.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (std::error_code ec = detail::WaitForSocket(m_socket.Get(), POLLOUT, m_latch, deadline))
                return ec;
        } else if (errno != EINTR) {
            return LastError();
        }
    }
}

std::error_code UdpSocket::ReceiveFrom(void* data, std::size_t capacity, UdpDatagram& datagram,
                                       int timeoutMs) {
    // Cleared first, so after any error the caller sees size 0 and no sender rather than the
    // previous datagram's.
    datagram = UdpDatagram{};
    if (!m_socket.IsValid())
        return ErrorOf(std::errc::bad_file_descriptor);
    long long deadline = detail::DeadlineFromTimeout(timeoutMs);
    for (;;) {
        if (m_latch.IsSet())
            return ErrorOf(std::errc::operation_canceled);
        sockaddr_in from{};
        // Set anew on each turn because recvfrom overwrites it with the length of the address it
        // stored.
        socklen_t length = sizeof from;
        // MSG_TRUNC makes recvfrom return the datagram's full length, so a cut is seen.
        ssize_t n = ::recvfrom(m_socket.Get(), data, capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                               &length);
        // Zero is a success here: UDP allows empty datagrams, and there is no end of stream.
        if (n >= 0) {
            std::size_t full = static_cast<std::size_t>(n);
            // With a capacity of 1500, a 2000-byte datagram gives size 1500 and truncated true;
            // one of exactly 1500 bytes is complete.
            datagram.size = full < capacity ? full : capacity;
            datagram.truncated = full > capacity;
            datagram.address = from.sin_addr.s_addr;
            datagram.port = ntohs(from.sin_port);
            return {};
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (std::error_code ec = detail::WaitForSocket(m_socket.Get(), POLLIN, m_latch, deadline))
                return ec;
        } else if (errno != EINTR) {
            return LastError();
        }
    }
}

}  // namespace platform

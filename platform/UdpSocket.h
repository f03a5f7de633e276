// An IPv4 UDP socket: the layer under server discovery (multicast), the feed's multicast output and
// decoder discovery (broadcast). Conventions as in platform/Socket.h: non-blocking and
// close-on-exec, waits with a time limit and a wake from another thread, std::error_code results,
// addresses as network-order DWORDs.
//
// Threads: one thread receives while another sends; Wake() may come from any thread and makes every
// wait in progress and every later call return std::errc::operation_canceled until the socket is
// opened again. Open, the group and option calls, Close and destruction belong to the owner while
// no other thread is inside a call.
#pragma once

#include <cstddef>
#include <system_error>

#include "platform/Socket.h"
#include "platform/Types.h"

namespace platform {

// What one ReceiveFrom got.
struct UdpDatagram {
    std::size_t size = 0;    // bytes stored
    bool truncated = false;  // the datagram was longer than the buffer; the rest is lost
    DWORD address = 0;       // sender
    WORD port = 0;
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket() = default;
    UdpSocket(UdpSocket&&) noexcept = default;
    UdpSocket& operator=(UdpSocket&&) noexcept = default;

    // Binds to `address` (kIpv4Any: every interface) and `port` (0: the system picks one). With
    // `reuseAddress` several sockets, also of other programs, can bind one port; each of them then
    // receives the multicast and broadcast datagrams sent to it. Multicast datagrams arrive only
    // for the groups this socket joined. Closes what was open before and clears a wake.
    std::error_code Open(DWORD address, WORD port, bool reuseAddress = true);
    void Close();
    bool IsOpen() const { return m_socket.IsValid(); }
    WORD GetLocalPort() const { return m_localPort; }

    // Membership of a multicast group, on the interface that has the address `interfaceAddress`
    // (kIpv4Any: the system's choice).
    std::error_code JoinGroup(DWORD group, DWORD interfaceAddress = kIpv4Any);
    std::error_code LeaveGroup(DWORD group, DWORD interfaceAddress = kIpv4Any);
    // Options of the multicast datagrams this socket sends: hops, whether sockets of this computer
    // receive them, and the interface they leave by.
    std::error_code SetMulticastTtl(int ttl);
    std::error_code SetMulticastLoop(bool on);
    std::error_code SetMulticastInterface(DWORD interfaceAddress);
    // Permission to send to broadcast addresses.
    std::error_code SetBroadcast(bool on);

    // Sends one datagram, waiting up to `timeoutMs` while the send buffer is full.
    std::error_code SendTo(const void* data, std::size_t size, DWORD address, WORD port,
                           int timeoutMs = kNoTimeout);
    // Waits up to `timeoutMs` for one datagram and stores at most `capacity` bytes of it.
    std::error_code ReceiveFrom(void* data, std::size_t capacity, UdpDatagram& datagram,
                                int timeoutMs = kNoTimeout);

    void Wake() { m_latch.Set(); }

private:
    friend class SocketPoller;

    std::error_code SetIpOption(int option, const void* value, unsigned size);

    SocketHandle m_socket;
    detail::WakeLatch m_latch;
    WORD m_localPort = 0;
};

}  // namespace platform

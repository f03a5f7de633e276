/*
 * Supplies the socket work behind the receiver base: opening and joining the group, passing on
 * datagrams, and closing.
 */
#include "handheld/RDSMulticastClient.h"

CRDSMulticastClient::CRDSMulticastClient()
    : CRDSEndpointSubject(kFeedPortKindMulticast, kDefaultGroup, kDefaultPort), m_readBuffer(kDatagramSize) {}

CRDSMulticastClient::~CRDSMulticastClient() {
    // Stopping here matters: by the time the base's destructor runs, the socket, the buffer and
    // this class's overrides are gone.
    Stop();
}

bool CRDSMulticastClient::OpenPort() {
    const std::optional<DWORD> group = platform::ResolveIpv4(GetGroup());
    DWORD interfaceAddress = platform::kIpv4Any;
    if (!m_interface.empty()) {
        const std::optional<DWORD> resolved = platform::ResolveIpv4(m_interface);
        if (!resolved)
            return false;
        interfaceAddress = *resolved;
    }
    // Open and JoinGroup return an error that tests true on failure. Joining needs the open
    // socket, so the order is fixed.
    if (!group || m_socket.Open(platform::kIpv4Any, GetPort(), true) ||
        m_socket.JoinGroup(*group, interfaceAddress))
        return false;
    m_boundPort.store(m_socket.GetLocalPort(), std::memory_order_release);
    return true;
}

void CRDSMulticastClient::ClosePort() {
    // Also after a failed open: the socket is released whatever step failed.
    m_socket.Close();
    m_boundPort.store(0, std::memory_order_release);
}

bool CRDSMulticastClient::ReceiveData() {
    platform::UdpDatagram datagram;
    const std::error_code error =
        m_socket.ReceiveFrom(m_readBuffer.data(), m_readBuffer.size(), datagram, 1000);
    // A quiet group is normal, so a timeout counts as success.
    if (error == std::errc::timed_out)
        return true;
    if (error)
        return false;
    if (IsRunning())
        PushData(datagram.address, m_readBuffer.data(), datagram.size);
    return true;
}

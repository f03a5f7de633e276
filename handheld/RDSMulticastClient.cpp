#include "handheld/RDSMulticastClient.h"

#include "common/XmlDocument.h"

CRDSMulticastClient::CRDSMulticastClient()
    : m_group(kDefaultGroup), m_port(kDefaultPort), m_readBuffer(kDatagramSize) {
    m_portKind = kFeedPortKindMulticast;
}

CRDSMulticastClient::~CRDSMulticastClient() {
    Stop();
}

void CRDSMulticastClient::Initialize(const std::string& group, WORD port) {
    m_group = group;
    m_port = port;
}

void CRDSMulticastClient::SaveSetup(CXmlDocument& document) const {
    document.AttributeSet("address", m_group);
    document.AttributeSet("portnr", static_cast<int>(m_port));
}

void CRDSMulticastClient::LoadSetup(CXmlDocument& document) {
    m_group = document.AttributeGet("address");
    unsigned long port = 0;
    for (char c : document.AttributeGet("portnr")) {
        if (c < '0' || c > '9')
            break;
        port = port * 10 + static_cast<unsigned long>(c - '0');
        if (port > 65535)
            break;
    }
    m_port = port > 65535 ? 0 : static_cast<WORD>(port);
}

bool CRDSMulticastClient::OpenPort() {
    const std::optional<DWORD> group = platform::ResolveIpv4(m_group);
    DWORD interfaceAddress = platform::kIpv4Any;
    if (!m_interface.empty()) {
        const std::optional<DWORD> resolved = platform::ResolveIpv4(m_interface);
        if (!resolved)
            return false;
        interfaceAddress = *resolved;
    }
    if (!group || m_socket.Open(platform::kIpv4Any, m_port, true) ||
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
    if (error == std::errc::timed_out)
        return true;
    if (error)
        return false;
    if (IsRunning())
        PushData(datagram.address, m_readBuffer.data(), datagram.size);
    return true;
}

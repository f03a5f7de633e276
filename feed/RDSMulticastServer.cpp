/*
 * Sends feed packets as UDP datagrams to a multicast group and lets a web form change address,
 * port and state. Start opens and sets up the socket before it starts the sending thread, and Stop
 * ends the sending before it closes the socket. Loaded or posted values are stored unchecked;
 * OpenServerSocket checks group and port at each start.
 */
#include "feed/RDSMulticastServer.h"

#include <string>

#include "common/IniFile.h"
#include "feed/FeedWebText.h"
#include "kernel/WebServerPage.h"
#include "platform/Socket.h"

namespace {

// A decimal number as the form posts it; text that is no number gives 0.
int FormNumber(const std::string& text) {
    // stoi throws for text without a number and for one too large for an int; "5000x" still gives
    // 5000 and "-5" gives -5.
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

CRDSMulticastServer::CRDSMulticastServer(DWORD portId) : CRDSOutputPort(portId) {
    m_name = "Network (multicast)";
    m_kind = kRDSPortMulticast;
    m_burstSize = 3;
}

// Stops while m_socket still exists; members are destroyed before the base class's destructor
// runs.
CRDSMulticastServer::~CRDSMulticastServer() {
    Stop();
}

void CRDSMulticastServer::LoadSettings(const std::string& section, CIniFile& settings) {
    settings.Read(section, "address", m_groupAddress, kDefaultGroup);
    DWORD port = 0;
    settings.Read(section, "port", port, DWORD(kDefaultPort));
    // A number too large for a port is refused later, when the socket is opened.
    m_portNumber = int(port);
    std::string interfaceText;
    settings.Read(section, "interface", interfaceText, "");
    if (auto address = platform::ParseIpv4(interfaceText))
        m_interface = *address;
    else if (!interfaceText.empty())
        WriteLog("Multicast interface \"" + interfaceText + "\" is no IPv4 address; the system chooses.");
}

void CRDSMulticastServer::SaveSettings(const std::string& section, CIniFile& settings) {
    settings.Write(section, "ID", m_portId);
    settings.Write(section, "address", m_groupAddress);
    settings.Write(section, "port", m_portNumber);
}

int CRDSMulticastServer::Start() {
    WriteLog("Starting multicast server (Address: " + m_groupAddress +
             ", Port: " + std::to_string(m_portNumber) + ").");
    if (!OpenServerSocket()) {
        // Opening can fail halfway, with the socket already open, so it is closed here too.
        CloseServerSocket();
        return 0;
    }
    if (!StartSendingThread()) {
        CloseServerSocket();
        return 0;
    }
    return 1;
}

void CRDSMulticastServer::Stop() {
    // Read before StopBase, which may change the answer.
    const bool wasActive = IsActive();
    StopBase();
    if (wasActive)
        CloseServerSocket();
}

bool CRDSMulticastServer::OpenServerSocket() {
    SetStatus("Port: " + std::to_string(m_portNumber), "IP: " + m_groupAddress);
    const std::optional<DWORD> group = platform::ParseIpv4(m_groupAddress);
    // Only a multicast group (224.0.0.0/4) is joined; the first byte lies first in memory.
    if (!group || (reinterpret_cast<const BYTE*>(&*group)[0] & 0xF0) != 0xE0 || m_portNumber < 1 ||
        m_portNumber > 65535) {
        WriteLog("Multicast address or port refused: " + m_groupAddress + ":" + std::to_string(m_portNumber));
        return false;
    }
    m_group = *group;
    // Port 0 lets the system choose the sending port. Each later step runs only while there is no
    // error, so the first failure is the one logged.
    std::error_code error = m_socket.Open(platform::kIpv4Any, 0, false);
    if (!error)
        error = m_socket.JoinGroup(m_group, m_interface);
    if (!error)
        error = m_socket.SetMulticastTtl(kTimeToLive);
    if (!error)
        error = m_socket.SetMulticastLoop(m_loop);
    // An interface of 0 leaves the outgoing interface to the system.
    if (!error && m_interface != 0)
        error = m_socket.SetMulticastInterface(m_interface);
    if (error) {
        WriteLog("Multicast socket failed: " + error.message());
        return false;
    }
    return true;
}

void CRDSMulticastServer::CloseServerSocket() {
    m_socket.Close();
}

void CRDSMulticastServer::SendPacket(const std::vector<BYTE>& packet) {
    if (!IsActive())
        return;
    // A lost datagram is not retried; a full send buffer is not waited for long.
    (void)m_socket.SendTo(packet.data(), packet.size(), m_group, WORD(m_portNumber), 100);
}

// The field names must match those ProcessPost reads. The address goes through HtmlText because it
// may be any posted text and stands inside a quoted attribute.
std::string CRDSMulticastServer::GetSettingsAsHTML() {
    return "<TABLE width='100%'><TR><TD style='vertical-align: middle; width: 100px;'>Address:</TD>"
           "<TD style='text-align: right'><INPUT type='text' name=multicastaddress maxlength='16' "
           "style='width:90px;' value='" +
           HtmlText(m_groupAddress) +
           "'></TD></TR>\n<TR><TD style='vertical-align: middle'>Port Number:</TD><TD style='text-align: "
           "right'><INPUT type='text' name=multicastport maxlength='5' style='width:90px;' value='" +
           std::to_string(m_portNumber) + "'></TD></TR></TABLE>\n";
}

// Returns 0 when the form changes nothing, and 1 otherwise, even if the restart fails: a posted
// port "abc" becomes 0, which Start refuses, and the server stays stopped.
int CRDSMulticastServer::ProcessPost(const CQRVHttpRequest& request) {
    const bool wantActive = request.FormGetValue("portactive") == "on";
    const std::string address = request.FormGetValue("multicastaddress");
    const int port = FormNumber(request.FormGetValue("multicastport"));
    if (address == m_groupAddress && port == m_portNumber && wantActive == IsActive())
        return 0;
    // The old values must stay in place until sending has ended, and the new group is joined only
    // when the socket is opened again.
    Stop();
    m_groupAddress = address;
    m_portNumber = port;
    if (wantActive)
        Start();
    return 1;
}

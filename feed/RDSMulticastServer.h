// CRDSMulticastServer: the output of kind 3. Every packet is one UDP datagram to an IPv4
// multicast group (default 239.254.1.2:7125, time-to-live 2). The sending thread is the base's
// (at most 3 packets per packet delay).
//
// Besides the group and port, the port's section may name the local interface the datagrams
// leave by ("interface", default the system's choice); tests keep them on this computer with it
// and with the loop switch (SetLoopForTests), which lets this computer's sockets receive them.
#pragma once

#include "feed/RDSOutputPort.h"
#include "platform/UdpSocket.h"

class CRDSMulticastServer : public CRDSOutputPort {
public:
    static constexpr const char* kDefaultGroup = "239.254.1.2";
    static constexpr int kDefaultPort = 7125;
    static constexpr int kTimeToLive = 2;

    explicit CRDSMulticastServer(DWORD portId);
    ~CRDSMulticastServer() override;

    void LoadSettings(const std::string& section, CIniFile& settings) override;
    void SaveSettings(const std::string& section, CIniFile& settings) override;
    int Start() override;
    void Stop() override;
    std::string GetSettingsAsHTML() override;
    int ProcessPost(const CQRVHttpRequest& request) override;
    void SendPacket(const std::vector<BYTE>& packet) override;

    const std::string& GetGroupAddress() const { return m_groupAddress; }
    int GetPortNumber() const { return m_portNumber; }
    void SetGroup(const std::string& address, int port) {
        m_groupAddress = address;
        m_portNumber = port;
    }
    void SetInterface(DWORD interfaceAddress) { m_interface = interfaceAddress; }
    void SetLoopForTests(bool on) { m_loop = on; }

private:
    bool OpenServerSocket();
    void CloseServerSocket();

    std::string m_groupAddress = kDefaultGroup;
    int m_portNumber = kDefaultPort;
    DWORD m_interface = 0;
    bool m_loop = false;
    DWORD m_group = 0;  // parsed while open
    platform::UdpSocket m_socket;
};

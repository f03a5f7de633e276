// The handheld viewer's multicast receiver: joins the feed's UDP multicast group and hands every
// datagram (at most 512 bytes) to the receiver base, with the sender's address as its source, so
// that two feed servers on one group are framed apart. Group, port and the interface that joins
// are settings; the defaults are the feed output's.
//
// Threads: as CRDSPortSubject (the receive thread reads the socket; Initialize, Start and Stop
// belong to the owner).
#pragma once

#include <string>
#include <vector>

#include "feed/RDSReceiver.h"
#include "platform/UdpSocket.h"

inline constexpr int kFeedPortKindMulticast = 3;

class CRDSMulticastClient : public CRDSEndpointSubject {
public:
    static constexpr const char* kDefaultGroup = "239.254.1.2";
    static constexpr WORD kDefaultPort = 7125;
    static constexpr std::size_t kDatagramSize = 512;

    CRDSMulticastClient();
    ~CRDSMulticastClient() override;

    // The address of the local interface that joins the group ("" or "0.0.0.0": the system's
    // choice).
    void SetInterface(const std::string& interfaceAddress) { m_interface = interfaceAddress; }
    const std::string& GetInterface() const { return m_interface; }
    // Initialize and the setup's "address" take the group.
    const std::string& GetGroup() const { return GetEndpointAddress(); }
    // The port the socket is bound to while it is open (0 otherwise).
    WORD GetBoundPort() const { return m_boundPort.load(std::memory_order_acquire); }

protected:
    bool OpenPort() override;
    void ClosePort() override;
    bool ReceiveData() override;
    void WakePort() override { m_socket.Wake(); }

private:
    std::string m_interface;
    std::atomic<WORD> m_boundPort{0};
    platform::UdpSocket m_socket;
    std::vector<BYTE> m_readBuffer;
};

// What the decoder ports and the decoder UDP service need of the decoder manager: its queue (for
// decoded records and for the ports' reports), the clock, the table of serial devices, the TCP
// ports of P3 decoders and the access code of the switch-protocol command. The decoder manager implements it;
// tests record what arrives and point serial ports at pseudo-terminals.
//
// Threads: every operation is called from the port threads and from the UDP service's thread,
// several at once; the implementation makes each of them safe from any thread and never blocks
// on the decoder manager's own work (PostDecoderMessage only queues).
#pragma once

#include <cstddef>
#include <string>

#include "server/decoder/BaseProtocol.h"

class CDecoderPortServices : public CProtocolServices {
public:
    // The device of serial port "COM" `portNumber` (1 or more) from the decoder manager's table
    // (common/SerialDevices.h); empty when there is none. Peers only ever name the number.
    virtual std::string GetSerialDevice(int portNumber) = 0;
    // The seven-digit access code that the switch-protocol command carries (CP98Protocol); empty
    // when none is configured, and then no such command is sent.
    virtual std::string GetSwitchProtocolAccessCode() = 0;
    // Whether a decoder at this TCP port speaks P3 (any other speaks P98): the decoders' P3
    // ports 5400 and 5403.
    virtual bool IsP3TCPPort(DWORD tcpPort) { return tcpPort == 5400 || tcpPort == 5403; }
    // The most bytes of decoded records one port may have waiting in the decoder manager's
    // queue before it stops reading (CPortBacklog). Asked once, when a port is made.
    virtual size_t GetPortBacklogLimit() { return kDefaultPortBacklogLimit; }

    static constexpr size_t kDefaultPortBacklogLimit = 256 * 1024;

protected:
    ~CDecoderPortServices() = default;
};

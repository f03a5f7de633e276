// CSocketThread: a decoder port over TCP. The server connects to the decoder (or to a
// serial-to-network converter) at Hostname and TCPIPPort; Nagle is off, keep-alive and lingering
// too.
//
// The thread waits on the connection and its wake together: bytes that arrive are handed on in
// chunks as they come, and queued bytes are written as fast as the connection takes them (a
// partial write leaves the rest queued). When the decoder ends the connection or a socket call
// fails, the connection is marked broken and its loss is reported once
// (SendClosePortToManager); the port list then closes the port and may reconnect it.
//
// A host name that does not resolve connects nowhere: the open fails and the port stays closed.
// A connection attempt gives up after kConnectTimeoutMs.
//
// Ownership and threads: as CCommunicationThread; the connection is touched by the port thread
// only (ClosePort hands the close to it).
#pragma once

#include "platform/Socket.h"
#include "server/decoder/CommunicationThread.h"

class CSocketThread : public CCommunicationThread {
public:
    static constexpr int kConnectTimeoutMs = 20000;

    CSocketThread(DWORD portId, CDecoderPortServices* module);
    // Stops the thread; the connection closes with the object, without a report.
    ~CSocketThread() override;

protected:
    bool OpenPort() override;
    void CloseConnection() override;
    void SendReceive() override;

private:
    // Marks the connection broken and reports its loss (once per connection).
    void FailConnection();

    platform::TcpConnection m_connection;
    // A socket call failed on this connection: no more reading and writing until ClosePort.
    bool m_broken = false;
};

// CSerialThread: a decoder port on a serial line. The port's COM number goes through the decoder
// manager's table of serial devices (CDecoderPortServices::GetSerialDevice); the line is opened
// for reading and writing with the port's speed, data bits, parity and stop bits, DTR low and
// RTS high, and held exclusively while open.
//
// The thread sleeps in one wait on the line and its wake: bytes that arrive are handed on in
// chunks of at most kReceiveChunk as they come, queued bytes are written as fast as the line takes
// them (nothing already queued is thrown away), and a message or new data for the port ends the
// wait at once.
//
// A failing line gives one warning with the system's text, and the port leaves the line alone
// until it is closed or reopened: a line that failed (its adapter was removed, the device hung
// up) fails every later read at once, and must not keep the thread spinning. A serial port has
// no lost-connection report.
//
// Ownership and threads: as CCommunicationThread; the line is touched by the port thread only
// (ClosePort hands the close to it).
#pragma once

#include "platform/SerialPort.h"
#include "server/decoder/CommunicationThread.h"

class CSerialThread : public CCommunicationThread {
public:
    CSerialThread(DWORD portId, CDecoderPortServices* module);
    // Stops the thread; the line closes with the object.
    ~CSerialThread() override;

    // The line settings of `settings`, parity values 0 to 4 being none, odd, even, mark, space.
    static platform::SerialSettings LineSettings(const CPortSettings& settings);

protected:
    bool OpenPort() override;
    void CloseConnection() override;
    void SendReceive() override;

private:
    // Warns with the system's text and leaves the line alone from then on.
    void LineFailed(const std::error_code& error);

    platform::SerialPort m_line;
    // The line failed for good: no more reading and writing until ClosePort.
    bool m_broken = false;
};

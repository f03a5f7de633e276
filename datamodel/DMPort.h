// A port of the server's decoder manager: a serial line or a TCP/IP connection through which it
// reaches decoders. CDMPort is the mirrored record; CModifyPort the editable copy.
//
// Wire form: id DWORD, type BYTE (held as a DWORD), opened int, auto reconnect int, serial port
// number BYTE, baud rate int, data bits BYTE, parity BYTE, stop bits BYTE, host name, TCP/IP port
// int, modem init, telephone (texts), auto redial int, P98 mode int. The reader starts after
// the id; values are not range-checked. The decoder manager keeps the same values in its
// settings file under "Type", "Opened", "AutoReconnect", "RS232Port", "Baudrate", "Databits",
// "Parity", "Stopbits", "Hostname", "TCPIPPort", "ModemInit", "Telephone", "AutoRedial" and
// "P98Mode".
//
// Threads: the console's user-interface thread.
#pragma once

#include <string>

#include "platform/Types.h"

class CKXBuffer;

inline constexpr DWORD kPortTypeSerial = 0;
inline constexpr DWORD kPortTypeTcp = 1;

class CDMPort {
public:
    CDMPort() = default;
    CDMPort(const CDMPort&) = default;
    CDMPort& operator=(const CDMPort&) = default;

    void PortToMessage(CKXBuffer& message) const;
    void MessageToPort(CKXBuffer& message);

    DWORD GetID() const { return m_id; }
    void SetID(DWORD id) { m_id = id; }
    DWORD GetType() const { return m_type; }
    int GetOpened() const { return m_opened; }
    int GetAutoReconnect() const { return m_autoReconnect; }
    BYTE GetSerialPort() const { return m_serialPort; }
    int GetBaudrate() const { return m_baudrate; }
    BYTE GetDatabits() const { return m_databits; }
    BYTE GetParity() const { return m_parity; }
    BYTE GetStopbits() const { return m_stopbits; }
    const std::string& GetHostname() const { return m_hostname; }
    int GetTcpPort() const { return m_tcpPort; }
    const std::string& GetModemInit() const { return m_modemInit; }
    const std::string& GetTelephone() const { return m_telephone; }
    int GetAutoRedial() const { return m_autoRedial; }
    int GetP98Mode() const { return m_p98Mode; }

protected:
    DWORD m_id = 0;
    DWORD m_type = kPortTypeSerial;  // travels as a BYTE
    int m_opened = 0;
    int m_autoReconnect = 1;
    BYTE m_serialPort = 1;  // COM port number
    int m_baudrate = 9600;
    BYTE m_databits = 8;
    BYTE m_parity = 0;
    BYTE m_stopbits = 0;
    std::string m_hostname;
    int m_tcpPort = 5400;
    std::string m_modemInit;
    std::string m_telephone;
    int m_autoRedial = 0;
    int m_p98Mode = 0;  // a serial port speaks the P98 text protocol instead of P3
};

class CModifyPort : public CDMPort {
public:
    CModifyPort() = default;
    CModifyPort(const CModifyPort&) = default;
    CModifyPort& operator=(const CModifyPort& port) { return operator=(static_cast<const CDMPort&>(port)); }
    // Copies all fifteen fields.
    CModifyPort& operator=(const CDMPort& port);

    void SetType(DWORD type) { m_type = type; }
    void SetOpened(int opened) { m_opened = opened; }
    void SetAutoReconnect(int reconnect) { m_autoReconnect = reconnect; }
    void SetSerialPort(BYTE port) { m_serialPort = port; }
    void SetBaudrate(int baudrate) { m_baudrate = baudrate; }
    void SetDatabits(BYTE bits) { m_databits = bits; }
    void SetParity(BYTE parity) { m_parity = parity; }
    void SetStopbits(BYTE bits) { m_stopbits = bits; }
    void SetHostname(const std::string& host) { m_hostname = host; }
    void SetTcpPort(int port) { m_tcpPort = port; }
    void SetModemInit(const std::string& text) { m_modemInit = text; }
    void SetTelephone(const std::string& text) { m_telephone = text; }
    void SetAutoRedial(int redial) { m_autoRedial = redial; }
    void SetP98Mode(int mode) { m_p98Mode = mode; }
};

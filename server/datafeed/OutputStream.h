// COutputStream: the scoreboard output. It holds the output settings, reads them from
// "Config/Scoreboard.ini" when the datafeed starts and writes them back when it ends, applies the
// settings a console sends, and gives every scoreboard record first to the serial line and then
// to every connection of the TCP server. It owns both outputs.
//
// Scoreboard.ini, section "Modules\Datafeed", decimal values (default when the key is missing):
//   KSEnable (1), KSComPort (0), KSBaudrate (9600), KSParity (0), KSDatabits (8), KSStopbits (0),
//   KSTCPIPPort (50000), KSEnableSP (0), KSEnableSR (0), KSNumberOfLines (75).
// Values from the file are taken as they are; an output they cannot open is logged and stays
// closed. Hold and the record counter are never stored.
//
// "Config/Server.ini" holds what only the computer's administrator sets: the COM port table
// (section "SerialPorts", see common/SerialDevices.h) and, in section "Datafeed", the queue limits
// "TCPQueueLimit" (bytes a TCP client may fall behind before it is dropped, default 1 MiB) and
// "SerialQueueLimit" (bytes queued for the line past which class 2 and 3 records are dropped,
// default 64 KiB); 0 turns a limit off. In the same section, "MaxConnections" (default 64) and
// "MaxConnectionsPerComputer" (default 16) cap the TCP server's clients in all and from one
// computer; 0 keeps the default.
//
// Settings from a console are checked before they are taken: a COM port outside 0-255, a baud
// rate the line cannot set, data bits outside 5-8, a parity index outside 0-4 or a stop-bits index
// outside 0-2 keeps all serial settings as they were; a TCP port outside 1-65535 or one the server
// uses itself (51000, 51001 and the kernel port) keeps the previous port. Refusals and every
// change are logged.
//
// Record key: record class (0 to 15) in the top four bits, record counter in the low 28. The
// serial queue is ordered by it; class 1 alone passes while the output is held.
//
// Ownership: the datafeed module owns the output stream and the log it is given, which outlives
// it. Threads: the datafeed module's thread calls everything; the outputs run threads of their
// own (see DFSerialPort.h, TCPIPServer.h) whose log lines reach the log when this object is next
// called.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "datamodel/DatafeedSettings.h"
#include "platform/Types.h"
#include "server/datafeed/DatafeedLog.h"

class CKXBuffer;
class CDFSerialPort;
class CTCPIPServer;

class COutputStream {
public:
    static constexpr const char* kSection = "Modules\\Datafeed";
    static constexpr const char* kServerSection = "Datafeed";
    static constexpr const char* kTCPQueueLimitKey = "TCPQueueLimit";
    static constexpr const char* kSerialQueueLimitKey = "SerialQueueLimit";
    static constexpr const char* kMaxConnectionsKey = "MaxConnections";
    static constexpr const char* kMaxConnectionsPerComputerKey = "MaxConnectionsPerComputer";
    static constexpr int kDefaultNumberOfLines = 75;

    // Creates both outputs, closed; the settings hold the constructed values (output off, no COM
    // port, 9600 baud, no parity, 8 data bits, one stop bit, TCP port 50000, 0 lines).
    explicit COutputStream(CDatafeedLog& log);
    // Closes the serial port, then stops the TCP server. Does not save the settings.
    virtual ~COutputStream();

    COutputStream(const COutputStream&) = delete;
    COutputStream& operator=(const COutputStream&) = delete;

    // Reads the settings file and, when the output is enabled, opens the serial port (COM port
    // above 0) and starts the TCP server.
    void LoadSettings();
    // Writes the ten keys and saves the file, creating it (and the Config folder) when missing.
    void SaveSettings();

    // Appends fields 1 to 11 of the settings body.
    void SettingsToMessage(CKXBuffer& message);
    // Reads fields 1 to 11, checks them and applies them: hold, $SP, $SR and lines at once; the
    // outputs are reopened only when the TCP port, the enabled flag or a serial setting changed.
    // A body too short for the fields throws and changes nothing.
    void MessageToSettings(CKXBuffer& message);
    // Appends the statistics body: the serial part, then the TCP part.
    void InformationToMessage(CKXBuffer& message);

    // With a nonzero flag, empties the serial queue; the TCP queues are left alone.
    void ClearBuffers(int flag, int unused);
    // 1 for an open serial port plus the number of TCP connections.
    int GetClientCount();
    // Sends one record: dropped while held unless its class is 1; else queued for the serial port
    // (while it is open) and for every TCP connection.
    void KSSendRecord(int recordClass, const std::string& text);

    const CScoreboardSettings& GetSettings() const { return m_settings; }
    int GetEnabled() const { return m_settings.enabled; }
    int GetHold() const { return m_settings.hold; }
    void SetHold(int hold) { m_settings.hold = hold; }
    int GetSendSP() const { return m_settings.sendSP; }
    int GetSendSR() const { return m_settings.sendSR; }
    int GetNumberOfLines() const { return m_settings.numberOfLines; }
    DWORD GetRecordCounter() const { return m_recordCounter; }

    CDFSerialPort& GetSerialPort() { return *m_serialPort; }
    CTCPIPServer& GetTCPServer() { return *m_tcpServer; }

    // "Config/Scoreboard.ini" and "Config/Server.ini" in the program folder.
    static std::string GetSettingsFileName();
    static std::string GetServerSettingsFileName();

private:
    // The queue and connection limits of Server.ini.
    void ReadQueueLimits();
    // Resets the record counter and opens the serial port with the current settings.
    void OpenSerialPort();
    // Whether a console may move the TCP server to `port`.
    static bool IsAcceptableTCPPort(int port);
    static bool AreValidSerialSettings(const CScoreboardSettings& settings);
    void LogSettings(const std::string& why);

    CDatafeedLog& m_log;
    CLogRelay m_relay;  // before the outputs: they post to it until they are gone
    std::unique_ptr<CDFSerialPort> m_serialPort;
    std::unique_ptr<CTCPIPServer> m_tcpServer;
    CScoreboardSettings m_settings;
    DWORD m_recordCounter = 0;  // low 28 bits used
};

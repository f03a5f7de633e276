/*
 * Holds the scoreboard settings and passes each record to the serial port and the TCP server.
 * LoadSettings fills the settings, then the limits, and opens the outputs last; MessageToSettings
 * applies later changes and reopens what they touch; KSSendRecord is the path of the records. The
 * outputs post their log lines to m_relay, where they wait until a method here flushes them into
 * m_log on the caller's thread.
 */
#include "server/datafeed/OutputStream.h"

#include <fmt/format.h>

#include <filesystem>

#include "common/IniFile.h"
#include "common/Package.h"
#include "common/ProgramContext.h"
#include "common/SerialDevices.h"
#include "kernel/ErrorReporter.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/SerialPort.h"
#include "server/datafeed/DFSerialPort.h"
#include "server/datafeed/TCPIPServer.h"

namespace {

constexpr DWORD kCounterMask = 0x0FFFFFFF;

// The keys of Scoreboard.ini in the order they are written, each with its member (an int, or a
// BYTE that keeps the low 8 bits of the value) and its default when missing.
struct SettingsKey {
    const char* name;
    // Each row sets one of the two member pointers and leaves the other null. Loading and saving
    // test intMember to choose the path, so a row with both null would dereference a null member
    // pointer.
    int CScoreboardSettings::*intMember;
    BYTE CScoreboardSettings::*byteMember;
    int defaultValue;
};
constexpr SettingsKey kSettingsKeys[] = {
    {"KSEnable", &CScoreboardSettings::enabled, nullptr, 1},
    {"KSComPort", &CScoreboardSettings::comPort, nullptr, 0},
    {"KSBaudrate", &CScoreboardSettings::baudRate, nullptr, 9600},
    {"KSParity", nullptr, &CScoreboardSettings::parity, kDFParityNone},
    {"KSDatabits", nullptr, &CScoreboardSettings::dataBits, 8},
    {"KSStopbits", nullptr, &CScoreboardSettings::stopBits, kDFStopBitsOne},
    {"KSTCPIPPort", &CScoreboardSettings::tcpPort, nullptr, 50000},
    {"KSEnableSP", &CScoreboardSettings::sendSP, nullptr, 0},
    {"KSEnableSR", &CScoreboardSettings::sendSR, nullptr, 0},
    {"KSNumberOfLines", &CScoreboardSettings::numberOfLines, nullptr, COutputStream::kDefaultNumberOfLines},
};

// Ports of the server's own services that the scoreboard server must not take: the feed
// plug-in's TCP outputs.
constexpr int kReservedPorts[] = {51000, 51001};

std::string DescribeSettings(const CScoreboardSettings& s) {
    return fmt::format(
        "output {}, COM{} {} baud parity {} data bits {} stop bits {}, TCP port {}, hold {}, "
        "$SP {}, $SR {}, {} lines",
        s.enabled ? "on" : "off", s.comPort, s.baudRate, s.parity, s.dataBits, s.stopBits, s.tcpPort, s.hold,
        s.sendSP, s.sendSR, s.numberOfLines);
}

// Leaves out the TCP port, which MessageToSettings compares on its own, and hold, $SP, $SR and the
// line count, which take effect without reopening an output.
bool SameOutputs(const CScoreboardSettings& a, const CScoreboardSettings& b) {
    return a.enabled == b.enabled && a.comPort == b.comPort && a.baudRate == b.baudRate &&
           a.parity == b.parity && a.dataBits == b.dataBits && a.stopBits == b.stopBits;
}

void CopySerial(const CScoreboardSettings& from, CScoreboardSettings& to) {
    to.comPort = from.comPort;
    to.baudRate = from.baudRate;
    to.parity = from.parity;
    to.dataBits = from.dataBits;
    to.stopBits = from.stopBits;
}

}  // namespace

COutputStream::COutputStream(CDatafeedLog& log)
    : m_log(log),
      m_serialPort(std::make_unique<CDFSerialPort>(m_relay)),
      m_tcpServer(std::make_unique<CTCPIPServer>(m_relay)) {}

// The outputs go first, so that what they post while closing is in the relay when it is flushed.
// The flush runs under QRVRunOutermost because an exception leaving a destructor would end the
// program.
COutputStream::~COutputStream() {
    m_serialPort.reset();
    m_tcpServer.reset();
    QRVRunOutermost(
        "COutputStream::~COutputStream()", [this] { m_relay.Flush(m_log); },
        ReportTo("Scoreboard log lines not written"));
}

std::string COutputStream::GetSettingsFileName() {
    return (CProgramContext::GetProgramFolder() / "Config" / "Scoreboard.ini").string();
}

std::string COutputStream::GetServerSettingsFileName() {
    return (CProgramContext::GetProgramFolder() / "Config" / "Server.ini").string();
}

void COutputStream::LoadSettings() {
    QRV_TRY {
        CIniFile file(GetSettingsFileName());
        file.Load();
        for (const SettingsKey& key : kSettingsKeys) {
            if (key.intMember != nullptr) {
                // An int member passes through a DWORD here and in SaveSettings, and the two casts
                // undo each other: -1 is written as 4294967295 and becomes -1 again.
                DWORD value = 0;
                file.Read(kSection, key.name, value, static_cast<DWORD>(key.defaultValue));
                m_settings.*key.intMember = static_cast<int>(value);
            } else {
                file.Read(kSection, key.name, m_settings.*key.byteMember,
                          static_cast<BYTE>(key.defaultValue));
            }
        }
        LogSettings("Scoreboard settings loaded");

        ReadQueueLimits();
        if (m_settings.enabled) {
            // COM port 0 stands for no serial line, and TCP output then runs alone.
            if (m_settings.comPort > 0)
                OpenSerialPort();
            m_tcpServer->Start(m_settings.tcpPort);
        }
        m_relay.Flush(m_log);
    }
    QRV_CATCH("COutputStream::LoadSettings()")
}

// The error_code overload of create_directories does not throw, and a folder that exists already
// is no error to it. The same table drives this loop and the one in LoadSettings, so a key added
// there is both read and written.
void COutputStream::SaveSettings() {
    QRV_TRY {
        std::string fileName = GetSettingsFileName();
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ec);
        CIniFile file(fileName);
        file.Load();  // keeps what else the file holds
        for (const SettingsKey& key : kSettingsKeys) {
            if (key.intMember != nullptr)
                file.Write(kSection, key.name, static_cast<DWORD>(m_settings.*key.intMember));
            else
                file.Write(kSection, key.name, m_settings.*key.byteMember);
        }
        file.Save();
    }
    QRV_CATCH("COutputStream::SaveSettings()")
}

// Zero means two things here: a queue limit of 0 switches that limit off, while a connection limit
// of 0 is skipped by SetConnectionLimits and leaves the server's value alone. LoadSettings calls
// this before it opens an output, so the limits hold from the first record on.
void COutputStream::ReadQueueLimits() {
    QRV_TRY {
        CIniFile file(GetServerSettingsFileName());
        file.Load();
        DWORD tcpLimit = 0;
        DWORD serialLimit = 0;
        file.Read(kServerSection, kTCPQueueLimitKey, tcpLimit,
                  static_cast<DWORD>(CTCPIPServer::kDefaultQueueLimit));
        file.Read(kServerSection, kSerialQueueLimitKey, serialLimit,
                  static_cast<DWORD>(CDFSerialPort::kDefaultQueueLimit));
        m_tcpServer->SetQueueLimit(tcpLimit);
        m_serialPort->SetQueueLimit(serialLimit);
        DWORD maxConnections = 0;
        DWORD maxPerComputer = 0;
        file.Read(kServerSection, kMaxConnectionsKey, maxConnections,
                  static_cast<DWORD>(CTCPIPServer::kMaxConnections));
        file.Read(kServerSection, kMaxConnectionsPerComputerKey, maxPerComputer,
                  static_cast<DWORD>(CTCPIPServer::kMaxConnectionsPerComputer));
        // "-1" and other negative texts read as huge values: no limit is what they ask for.
        m_tcpServer->SetConnectionLimits(maxConnections, maxPerComputer);
    }
    QRV_CATCH("COutputStream::ReadQueueLimits()")
}

// Server.ini is read at each opening, so a changed device table counts from the next one. The
// counter restarts before the port opens, and the record keys begin anew with it.
void COutputStream::OpenSerialPort() {
    QRV_TRY {
        CIniFile file(GetServerSettingsFileName());
        file.Load();
        m_recordCounter = 0;
        m_serialPort->OpenPort(m_settings.comPort, GetSerialDevice(file, m_settings.comPort),
                               m_settings.baudRate, m_settings.parity, m_settings.dataBits,
                               m_settings.stopBits);
    }
    QRV_CATCH("COutputStream::OpenSerialPort()")
}

bool COutputStream::IsAcceptableTCPPort(int port) {
    if (port < 1 || port > 65535)
        return false;
    for (int reserved : kReservedPorts)
        if (port == reserved)
            return false;
    CPackage* package = CPackage::GetProgramPackage();
    return package == nullptr || package->GetPort() != static_cast<DWORD>(port);
}

// Parity and stop bits need no lower bound because BYTE is unsigned.
bool COutputStream::AreValidSerialSettings(const CScoreboardSettings& settings) {
    return settings.comPort >= 0 && settings.comPort <= kDFMaxComPort &&
           platform::IsSerialBaudRate(settings.baudRate) && settings.dataBits >= 5 &&
           settings.dataBits <= 8 && settings.parity <= kDFParitySpace && settings.stopBits <= kDFStopBitsTwo;
}

void COutputStream::LogSettings(const std::string& why) {
    m_log.WriteLog(why + ": " + DescribeSettings(m_settings) + ".");
}

void COutputStream::SettingsToMessage(CKXBuffer& message) {
    QRV_TRY {
        m_settings.SettingsToMessage(message);
    }
    QRV_CATCH("COutputStream::SettingsToMessage()")
}

void COutputStream::MessageToSettings(CKXBuffer& message) {
    QRV_TRY {
        CScoreboardSettings received;
        received.MessageToSettings(message);
        const CScoreboardSettings before = m_settings;

        m_settings.hold = received.hold;
        m_settings.sendSP = received.sendSP;
        m_settings.sendSR = received.sendSR;
        m_settings.numberOfLines = received.numberOfLines;

        if (!AreValidSerialSettings(received)) {
            m_log.WriteLog(fmt::format(
                "Scoreboard serial settings refused (COM{} {} baud parity {} data bits {} "
                "stop bits {}); the serial settings stay.",
                received.comPort, received.baudRate, received.parity, received.dataBits, received.stopBits));
            // Copies from the current settings into the received ones. SameOutputs then sees no
            // serial difference, and the later copy back into m_settings changes nothing, while a
            // new enabled flag or TCP port from the same message still applies.
            CopySerial(m_settings, received);
        }

        bool changed = false;
        if (received.tcpPort != m_settings.tcpPort) {
            // The server stops before the new port is judged, so its clients are cut off even when
            // the port is refused.
            m_tcpServer->Stop();
            if (IsAcceptableTCPPort(received.tcpPort))
                m_settings.tcpPort = received.tcpPort;
            else
                m_log.WriteLog(fmt::format("Scoreboard TCP port {} refused; port {} stays.", received.tcpPort,
                                           m_settings.tcpPort));
            // Set for a refused port too, since the server is down by now and the block below has
            // to start it again. Going from 50000 to 51000 while enabled: the server stops, 51000
            // is refused, the serial port is closed and reopened, and the server listens on 50000
            // again.
            changed = true;
        }

        if (changed || !SameOutputs(received, m_settings)) {
            m_serialPort->ClosePort();
            m_settings.enabled = received.enabled;
            CopySerial(received, m_settings);
            if (m_settings.enabled) {
                if (m_settings.comPort > 0)
                    OpenSerialPort();
                // When only serial settings changed the server is still running; it is left alone
                // and its clients stay connected.
                if (!m_tcpServer->IsRunning())
                    m_tcpServer->Start(m_settings.tcpPort);
            } else if (m_tcpServer->IsRunning()) {
                m_tcpServer->Stop();
            }
        }
        if (!(m_settings == before))
            LogSettings("Scoreboard settings changed");
        m_relay.Flush(m_log);
    }
    QRV_CATCH("COutputStream::MessageToSettings()")
}

void COutputStream::InformationToMessage(CKXBuffer& message) {
    QRV_TRY {
        m_serialPort->StatisticsToMessage(message);
        m_tcpServer->StatisticsToMessage(message);
        m_relay.Flush(m_log);
    }
    QRV_CATCH("COutputStream::InformationToMessage()")
}

void COutputStream::ClearBuffers(int flag, int /*unused*/) {
    QRV_TRY {
        if (flag)
            m_serialPort->ClearPort();
    }
    QRV_CATCH("COutputStream::ClearBuffers()")
}

// Flushes the relay as well, so asking for the count brings the lines of the outputs' threads into
// the log even while no record is sent.
int COutputStream::GetClientCount() {
    QRV_TRY {
        m_relay.Flush(m_log);
        return (m_serialPort->IsOpen() ? 1 : 0) + m_tcpServer->GetConnectionCount();
    }
    QRV_CATCH("COutputStream::GetClientCount()")
}

// A held record leaves before the counter is touched and uses up no number. The counter is masked
// before the key is built: the step after 0x0FFFFFFF is 0x10000000, which would change the class
// bits, so it becomes 0. Class 2 with counter 5 gives the key 0x20000005, and a class 1 key is
// smaller whatever its counter. The TCP server gets the text without a key, in the order of the
// calls.
void COutputStream::KSSendRecord(int recordClass, const std::string& text) {
    QRV_TRY {
        if (m_settings.hold && recordClass != 1)
            return;
        m_recordCounter &= kCounterMask;
        DWORD key =
            (static_cast<DWORD>(recordClass) & 0xF) << CDFSerialPort::kRecordClassShift | m_recordCounter;
        m_serialPort->WriteToPort(key, text);
        m_tcpServer->WriteToPorts(text);
        ++m_recordCounter;
        m_relay.Flush(m_log);
    }
    QRV_CATCH("COutputStream::KSSendRecord()")
}

#include "server/decoder/PortSettings.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "common/IniFile.h"
#include "kernel/QRVException.h"
#include "platform/SerialPort.h"

namespace {

// Why a text cannot be kept, or empty.
std::string CheckText(const char* name, const std::string& text) {
    if (text.size() > CPortSettings::kMaximumText)
        return fmt::format("{} longer than {} characters", name, CPortSettings::kMaximumText);
    bool control = std::any_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (control)
        return fmt::format("{} with a control character", name);
    return {};
}

}  // namespace

CPortSettings::CPortSettings(BYTE type) {
    m_type = type;
    m_autoReconnect = 0;
    m_tcpPort = 5100;
}

std::string CPortSettings::Check() const {
    QRV_TRY {
        if (m_type == kTypeSerial) {
            if (m_serialPort == 0)
                return "serial port 0";
            if (!platform::IsSerialBaudRate(m_baudrate))
                return fmt::format("baud rate {}", m_baudrate);
            if (m_databits < 5 || m_databits > 8)
                return fmt::format("data bits {}", m_databits);
            if (m_parity > 4)
                return fmt::format("parity {}", m_parity);
            if (m_stopbits > 2)
                return fmt::format("stop bits {}", m_stopbits);
        } else if (m_type == kTypeTCPIP) {
            if (m_tcpPort < 0 || m_tcpPort > 0xFFFF)
                return fmt::format("TCP port {}", m_tcpPort);
        } else {
            return fmt::format("port type {}", m_type);
        }
        const std::pair<const char*, const std::string*> texts[] = {
            {"host name", &m_hostname}, {"modem settings", &m_modemInit}, {"telephone number", &m_telephone}};
        for (const auto& [name, text] : texts) {
            std::string refusal = CheckText(name, *text);
            if (!refusal.empty())
                return refusal;
        }
        return {};
    }
    QRV_CATCH("CPortSettings::Check()")
}

bool CPortSettings::Read(CIniFile& file, const std::string& section) {
    QRV_TRY {
        BYTE type = kTypeNone;
        file.Read(section, "Type", type, kTypeNone);
        if (type == kTypeNone)
            return false;
        m_type = type;
        // The file holds 32-bit patterns; the record's signed values are the same bits.
        auto readInt = [&](const char* key, int& value, int defaultValue) {
            DWORD bits = 0;
            file.Read(section, key, bits, static_cast<DWORD>(defaultValue));
            value = static_cast<int>(bits);
        };
        if (m_type == kTypeSerial) {
            file.Read(section, "RS232Port", m_serialPort, 1);
            readInt("Baudrate", m_baudrate, 9600);
            file.Read(section, "Databits", m_databits, 8);
            file.Read(section, "Parity", m_parity, 0);
            file.Read(section, "Stopbits", m_stopbits, 0);
        } else if (m_type == kTypeTCPIP) {
            file.Read(section, "Hostname", m_hostname, "Localhost");
            readInt("TCPIPPort", m_tcpPort, 10001);
        }
        file.Read(section, "ModemInit", m_modemInit, "");
        file.Read(section, "Telephone", m_telephone, "");
        readInt("AutoRedial", m_autoRedial, 0);
        readInt("Opened", m_opened, 0);
        readInt("AutoReconnect", m_autoReconnect, 1);
        readInt("P98Mode", m_p98Mode, 0);
        return true;
    }
    QRV_CATCH("CPortSettings::Read()")
}

void CPortSettings::Write(CIniFile& file, const std::string& section) const {
    QRV_TRY {
        file.Write(section, "Type", static_cast<BYTE>(m_type));
        if (m_type == kTypeSerial) {
            file.Write(section, "RS232Port", m_serialPort);
            file.Write(section, "Baudrate", m_baudrate);
            file.Write(section, "Databits", m_databits);
            file.Write(section, "Parity", m_parity);
            file.Write(section, "Stopbits", m_stopbits);
        } else if (m_type == kTypeTCPIP) {
            file.Write(section, "Hostname", m_hostname);
            file.Write(section, "TCPIPPort", m_tcpPort);
        }
        file.Write(section, "ModemInit", m_modemInit);
        file.Write(section, "Telephone", m_telephone);
        file.Write(section, "AutoRedial", m_autoRedial);
        file.Write(section, "Opened", m_opened);
        file.Write(section, "AutoReconnect", m_autoReconnect);
        file.Write(section, "P98Mode", m_p98Mode);
    }
    QRV_CATCH("CPortSettings::Write()")
}

bool CPortSettings::ConnectionDiffers(const CPortSettings& other) const {
    return m_serialPort != other.m_serialPort || m_baudrate != other.m_baudrate ||
           m_databits != other.m_databits || m_parity != other.m_parity || m_stopbits != other.m_stopbits ||
           m_hostname != other.m_hostname || m_tcpPort != other.m_tcpPort;
}

const char* CPortSettings::ParityName(BYTE parity) {
    static const char* const kNames[] = {"None", "Odd", "Even", "Mark", "Space"};
    return parity < std::size(kNames) ? kNames[parity] : "?";
}

const char* CPortSettings::StopbitsName(BYTE stopbits) {
    static const char* const kNames[] = {"1", "1.5", "2"};
    return stopbits < std::size(kNames) ? kNames[stopbits] : "?";
}

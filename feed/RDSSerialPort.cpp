/*
 * Runs one serial output: settings or a posted form choose a COM number and a baud rate, Start
 * opens the line with them and has the base start the sending thread, and SendPacket writes what
 * it is given. The device is looked up in m_devices, by number, when the line is opened. New
 * values of the number or the rate therefore take effect only through a Stop and a Start, which
 * ProcessPost does itself.
 */
#include "feed/RDSSerialPort.h"

#include <filesystem>

#include "common/IniFile.h"
#include "common/SerialDevices.h"
#include "kernel/WebServerPage.h"

namespace {

// Leading digits count, so "12ab" gives 12; empty text, text without a number and a number too
// large for int give 0. As a COM number, 0 has no device, and OpenPort refuses it.
int FormNumber(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

// Until LoadSettings or SetDeviceTable replaces the table, COM n is /dev/ttyS<n-1>: COM1 is
// /dev/ttyS0 and COM15 is /dev/ttyS14.
CRDSSerialPort::CRDSSerialPort(DWORD portId) : CRDSOutputPort(portId) {
    m_name = "Serial";
    m_kind = kRDSPortSerial;
    m_burstSize = 20;
    for (int n = 1; n <= kMaxComPort; ++n)
        m_devices[std::size_t(n)] = "/dev/ttyS" + std::to_string(n - 1);
}

// Stop has to run here, while m_line still exists: the sending thread may be writing to it.
CRDSSerialPort::~CRDSSerialPort() {
    Stop();
}

CRDSSerialPort::DeviceTable CRDSSerialPort::ReadDeviceTable(CIniFile& settings) {
    DeviceTable devices;
    for (int n = 1; n <= kMaxComPort; ++n)
        devices[std::size_t(n)] = GetSerialDevice(settings, n);
    return devices;
}

std::string CRDSSerialPort::GetDevice(int comPort) const {
    if (comPort < 1 || comPort > kMaxComPort)
        return {};
    return m_devices[std::size_t(comPort)];
}

// The numbers are taken as they stand; OpenPort checks them, so a bad entry shows up as a log line
// when the port starts.
void CRDSSerialPort::LoadSettings(const std::string& section, CIniFile& settings) {
    DWORD value = 0;
    settings.Read(section, "port", value, 1);
    m_comPort = int(value);
    settings.Read(section, "baudrate", value, DWORD(kDefaultBaudRate));
    m_baudRate = int(value);
    m_devices = ReadDeviceTable(settings);
}

void CRDSSerialPort::SaveSettings(const std::string& section, CIniFile& settings) {
    settings.Write(section, "ID", m_portId);
    settings.Write(section, "port", DWORD(m_comPort));
    settings.Write(section, "baudrate", DWORD(m_baudRate));
}

bool CRDSSerialPort::OpenPort() {
    SetStatus("COM " + std::to_string(m_comPort), "Baudrate: " + std::to_string(m_baudRate));
    const std::string device = GetDevice(m_comPort);
    // An empty device means a COM number outside 1 to kMaxComPort or an empty table entry; neither
    // reaches the open call.
    if (device.empty() || !platform::IsSerialBaudRate(m_baudRate)) {
        WriteLog("No serial line COM" + std::to_string(m_comPort) + " at " + std::to_string(m_baudRate) +
                 " baud.");
        return false;
    }
    platform::SerialSettings settings;
    settings.baudRate = m_baudRate;
    settings.dataBits = 8;
    settings.parity = platform::SerialParity::kNone;
    settings.stopBits = platform::SerialStopBits::kOne;
    // Open reports how far it came, so that the log can tell a device that would not open from one
    // that refused the line settings.
    platform::SerialOpenStep step = platform::SerialOpenStep::kNone;
    if (const std::error_code error = m_line.Open(device, settings, &step)) {
        WriteLog(std::string(step == platform::SerialOpenStep::kOpen ? "Cannot open "
                                                                     : "Error: SetCommState() on ") +
                 device + ": " + error.message());
        return false;
    }
    return true;
}

void CRDSSerialPort::ClosePort() {
    m_line.Close();
    m_handle = -1;
}

// Answers 1 when the port runs, also when it ran already, and 0 when the line or the thread could
// not be started. Each failure goes through ClosePort, which leaves m_handle at -1.
int CRDSSerialPort::Start() {
    if (IsActive())
        return 1;
    if (!OpenPort()) {
        ClosePort();
        return 0;
    }
    m_handle = m_comPort;
    WriteLog("Starting serial server (Port: COM" + std::to_string(m_comPort) +
             ", Baudrate: " + std::to_string(m_baudRate) + ").");
    if (!StartSendingThread()) {
        ClosePort();
        return 0;
    }
    return 1;
}

// The sending side is ended before the line it writes to is closed; the other order would close
// the line under a write in progress.
void CRDSSerialPort::Stop() {
    StopBase();
    ClosePort();
}

void CRDSSerialPort::SendPacket(const std::vector<BYTE>& packet) {
    if (!IsActive())
        return;
    // A packet the line did not take in time is dropped; the next one is tried as usual.
    std::size_t written = 0;
    // A cancelled write is the normal result of waking the line to stop, so it is not logged.
    if (const std::error_code error =
            m_line.WriteAll(packet.data(), packet.size(), kWriteTimeoutMs, &written);
        error && error != std::errc::operation_canceled)
        WriteLog("Serial write failed after " + std::to_string(written) + " bytes: " + error.message());
}

std::string CRDSSerialPort::GetCOMPorts() const {
    std::string options;
    for (int n = 1; n <= kMaxComPort; ++n) {
        std::error_code ignored;
        // The port's own number stays in the list even when its device is gone, for instance an
        // unplugged adapter; otherwise posting the unchanged form would select another line.
        if (n != m_comPort && !std::filesystem::exists(m_devices[std::size_t(n)], ignored))
            continue;
        options += "<OPTION VALUE='" + std::to_string(n) + "'" + (n == m_comPort ? " SELECTED" : "") +
                   ">COM" + std::to_string(n);
    }
    return options.empty() ? "<OPTION VALUE='0'>None" : options;
}

std::string CRDSSerialPort::GetSettingsAsHTML() {
    std::string html =
        "<TABLE width='100%'><TR><TD style='vertical-align: middle; width: 100px;'>Connect "
        "using:</TD><TD style='text-align: right'><SELECT name=comport style='width:90px;'>" +
        GetCOMPorts() +
        "</SELECT></TD></TR>\n<TR><TD style='vertical-align: middle'>Baudrate:</TD><TD "
        "style='text-align: right'><SELECT name=baudrate style='width:90px;'>";
    for (int rate : kBaudRates) {
        const std::string text = std::to_string(rate);
        html += "<OPTION VALUE='" + text + "'" + (rate == m_baudRate ? " SELECTED" : "") + ">" + text;
    }
    html += "</SELECT></TD></TR></TABLE>\n";
    return html;
}

int CRDSSerialPort::ProcessPost(const CQRVHttpRequest& request) {
    const bool wantActive = request.FormGetValue("portactive") == "on";
    const int comPort = FormNumber(request.FormGetValue("comport"));
    const int baudRate = FormNumber(request.FormGetValue("baudrate"));
    // The running state is compared too: posting the same values for a port that should run but
    // failed to open tries again.
    if (comPort == m_comPort && baudRate == m_baudRate && wantActive == IsActive())
        return 0;
    Stop();
    m_comPort = comPort;
    m_baudRate = baudRate;
    if (wantActive)
        Start();
    return 1;
}

// CRDSSerialPort: the output of kind 1. Packets go back to back to a serial line, 8 data bits, no
// parity, one stop bit, no flow control, at the port's baud rate (115200 by default); the sending
// thread is the base's (at most 20 packets per packet delay).
//
// The line is named by its COM number only: the device of COM n comes from the "SerialPorts"
// table of the plug-in's settings file (COM3=/dev/ttyUSB0; /dev/ttyS<n-1> without an entry), never
// from a form. The line's buffer is emptied once, when it is opened; each packet is written within
// a time limit, and Stop cuts a write in progress short, so a line that stopped taking bytes never
// holds the module. The form's list of lines names the devices that exist, without opening them.
#pragma once

#include <array>
#include <string>

#include "feed/RDSOutputPort.h"
#include "platform/SerialPort.h"

class CRDSSerialPort : public CRDSOutputPort {
public:
    static constexpr int kMaxComPort = 15;
    static constexpr int kDefaultBaudRate = 115200;
    static constexpr int kWriteTimeoutMs = 1000;
    static constexpr int kBaudRates[] = {9600, 19200, 38400, 57600, 115200, 230400};
    // The devices of COM1 to COM15 (index n for COM n; index 0 unused).
    using DeviceTable = std::array<std::string, kMaxComPort + 1>;

    explicit CRDSSerialPort(DWORD portId);
    ~CRDSSerialPort() override;

    // The "SerialPorts" table of `settings` for COM1 to COM15.
    static DeviceTable ReadDeviceTable(CIniFile& settings);

    void LoadSettings(const std::string& section, CIniFile& settings) override;
    void SaveSettings(const std::string& section, CIniFile& settings) override;
    int Start() override;
    void Stop() override;
    std::string GetSettingsAsHTML() override;
    int ProcessPost(const CQRVHttpRequest& request) override;
    void SendPacket(const std::vector<BYTE>& packet) override;

    // The form's options for the lines whose device exists (the port's own always).
    std::string GetCOMPorts() const;
    int GetComPort() const { return m_comPort; }
    int GetBaudRate() const { return m_baudRate; }
    void SetLine(int comPort, int baudRate) {
        m_comPort = comPort;
        m_baudRate = baudRate;
    }
    void SetDeviceTable(const DeviceTable& devices) { m_devices = devices; }
    // The device of COM `comPort`, empty when there is none.
    std::string GetDevice(int comPort) const;

protected:
    void WakeSending() override { m_line.Wake(); }

private:
    bool OpenPort();
    void ClosePort();

    int m_comPort = 0;
    int m_baudRate = kDefaultBaudRate;
    DeviceTable m_devices;
    platform::SerialPort m_line;
};

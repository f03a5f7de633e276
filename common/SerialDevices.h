// The system names serial ports "COM" n; the program's settings map each name to a device. The
// table is the section "SerialPorts" of the program's settings file ("Config/Server.ini" for the
// server), one key per port: COM3=/dev/ttyUSB0. A port without an entry is /dev/ttyS<n-1>, the
// n-th serial port of the computer. Peers only ever name a port number, never a device.
#pragma once

#include <string>

class CIniFile;

inline constexpr const char* kSerialPortsSection = "SerialPorts";

// The device of "COM" `portNumber` (1 or more); empty for 0 and below.
std::string GetSerialDevice(CIniFile& settings, int portNumber);

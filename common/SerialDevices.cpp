/*
 * Looks up a port's device in the settings, with a default counted from zero: port 1 gives
 * /dev/ttyS0.
 */
#include "common/SerialDevices.h"

#include "common/IniFile.h"

std::string GetSerialDevice(CIniFile& settings, int portNumber) {
    if (portNumber <= 0)
        return std::string();
    std::string device;
    settings.Read(kSerialPortsSection, "COM" + std::to_string(portNumber), device,
                  "/dev/ttyS" + std::to_string(portNumber - 1));
    return device;
}

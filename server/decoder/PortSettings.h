// The settings of one decoder port, on the server's side: the port record of the data model
// (CModifyPort, whose wire form this keeps) with what the port list and the port thread need
// besides: the port's section of "DecoderManager.ini", the checks of records from consoles, and
// the port's initial values.
//
// Parity values 0 to 4 are none, odd, even, mark and space, in the port's description and on the
// line alike.
//
// Records from consoles are checked (Check) before they replace anything: a port's own fields must
// be values its line can take, and every text must be one a settings file can hold.
//
// Threads: a plain value; its owner guards it.
#pragma once

#include <string>

#include "datamodel/DMPort.h"
#include "platform/Types.h"

class CIniFile;

class CPortSettings : public CModifyPort {
public:
    enum : BYTE {
        kTypeSerial = 0,
        kTypeTCPIP = 1,
        // "Type" in a section that holds no port.
        kTypeNone = 255,
    };
    // The longest host name, modem text and telephone number a record may carry.
    static constexpr size_t kMaximumText = 255;

    // A new port's values: closed, COM1 at 9600 baud, 8 data bits, no parity, one stop bit, no
    // host, TCP port 5100, no automatic reconnection, P3.
    explicit CPortSettings(BYTE type = kTypeSerial);

    // Why the settings cannot be used, or empty when they can: the serial fields of a serial port
    // (COM number 1 or more, a known baud rate, 5 to 8 data bits, parity 0 to 4, stop bits 0 to
    // 2), the TCP port of a TCP/IP port (0 to 65535) and every text (at most kMaximumText bytes,
    // no control characters).
    std::string Check() const;

    // Reads the section: false, with nothing else read, when "Type" is missing or 255; else the
    // keys of the type and the common keys, each with its default.
    bool Read(CIniFile& file, const std::string& section);
    // Writes "Type", the keys of the type, then the common keys.
    void Write(CIniFile& file, const std::string& section) const;

    // Whether the serial line or TCP address differs: what makes an open port reconnect.
    bool ConnectionDiffers(const CPortSettings& other) const;

    // "None", "Odd", "Even", "Mark", "Space"; "?" outside 0 to 4.
    static const char* ParityName(BYTE parity);
    // "1", "1.5", "2"; "?" outside 0 to 2.
    static const char* StopbitsName(BYTE stopbits);
};

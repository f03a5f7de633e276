// The wire forms of two records of the decoder manager that it sends to its clients: a decoder's
// status report and a loop's ping box. The server's decoder list writes them and the console's
// decoder-manager client reads them through these definitions only.
//
// Status (DM_STATUS_ADD 0x51, 12 bytes, little-endian):
//   DWORD decoder id (the decoder's own id), WORD noise, BYTE GPS state, BYTE temperature,
//   BYTE AC, BYTE voltage (0.1 V), BYTE satellites, BYTE ping
// Ping box (one of DM_PINGBOX_ALL 0x4A after its DWORD count, DM_PINGBOX_ADD 0x4B,
// DM_PINGBOX_MODIFY 0x4C):
//   text code (DWORD length, bytes), DWORD decoder id, QRVTIME clock time, QRVTIME UTC time
//   (0 none), QRVTIME time offset, WORD flags, WORD strength, WORD temperature (0.1 degree),
//   BYTE activity, DWORD count, BYTE loop id, BYTE act
//
// Reading is bounded: a record the bytes left cannot hold throws a CQRVException* and leaves the
// record as it was. The defaults before a first report are each owner's (the server's status
// starts at 20 degrees, the client's at "no temperature"); they never travel.
//
// Threads: none of their own; plain values.
#pragma once

#include <string>

#include "platform/Types.h"

class CKXBuffer;

struct SDecoderStatusWire {
    static constexpr DWORD kSize = 12;
    static constexpr DWORD kBodySize = kSize - 4;

    DWORD decoderId = 0;
    WORD noise = 0;
    BYTE gps = 0;
    BYTE temperature = 0;
    BYTE ac = 0;
    BYTE voltage = 0;
    BYTE satellites = 0;
    BYTE ping = 0;

    // Appends the 12 bytes.
    void ToMessage(CKXBuffer& message) const;
    // Reads the 12 bytes.
    void FromMessage(CKXBuffer& message);
    // Reads the 8 bytes after the decoder id; the decoder id stays. The decoder protocols report
    // a status in this form, behind port and decoder of their own.
    void BodyFromMessage(CKXBuffer& message);
};

struct SPingBoxWire {
    // Decoder id to act, after the code.
    static constexpr DWORD kSizeAfterCode = 41;

    std::string code;
    DWORD decoderId = 0;
    QRVTIME clockTime = QRVTIME_NONE;
    QRVTIME utcTime = 0;
    INT64 timeOffset = 0;
    WORD flags = 0;
    WORD strength = 0;
    WORD temperature = 20;
    BYTE activity = 0;
    DWORD count = 0;
    BYTE loopId = 0;
    BYTE act = 0;

    // Appends the code and the rest.
    void ToMessage(CKXBuffer& message) const;
    // Reads the code and the rest.
    void FromMessage(CKXBuffer& message);
    // Reads everything after the code (which its reader needed first to find the box); the code
    // stays.
    void FromMessageAfterCode(CKXBuffer& message);
};

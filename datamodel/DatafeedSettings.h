// What the server's datafeed module and its clients (the console, any other module) share: the
// module type, the datafeed message codes and the scoreboard output settings as they travel.
//
// Message bodies (little-endian, strings as a DWORD length and the bytes):
//   DF_CONNECT            request empty; the reply is empty
//   DF_DISCONNECT         empty, no reply
//   DF_SETTINGS_GET       request empty; reply (and broadcast after every change and when the
//                         output is put on hold): the settings body
//   DF_SETTINGS_SET       the settings body
//   DF_QUEUE_INFO         broadcast five times a second while the output is on: the statistics
//   DF_TIE_DETECTED       broadcast, empty
//   DF_SCOREBOARD_REFRESH int32 run id (0xFFFFFFFF: no run)
//   DF_SCOREBOARD_CLEAR   empty
//
// Settings body: the eleven output fields of CScoreboardSettings (SettingsToMessage), then two
// DWORDs, nine DWORDs and two strings that the datafeed keeps and echoes without reading them.
//
// Statistics body: the serial output (int32 COM port number, 0 while the port is closed; int32
// bytes queued; int32 bytes sent since the port was opened; int32 data rate), then int32 N and N
// times a TCP connection (DWORD client IPv4 address, its octets in their usual order; DWORD
// connection handle, never below kDFFirstConnectionHandle so that it cannot be taken for a COM
// port number; int32 bytes queued; int32 bytes sent; int32 data rate). Data rates are in bits per
// second, over about the last two seconds.
#pragma once

#include <string>

#include "platform/Types.h"

class CKXBuffer;

inline constexpr WORD kDatafeedModuleType = 0x20;

inline constexpr WORD DF_CONNECT = 0x200;
inline constexpr WORD DF_DISCONNECT = 0x201;
inline constexpr WORD DF_SETTINGS_GET = 0x202;
inline constexpr WORD DF_SETTINGS_SET = 0x203;
inline constexpr WORD DF_QUEUE_INFO = 0x208;
inline constexpr WORD DF_TIE_DETECTED = 0x209;
inline constexpr WORD DF_SCOREBOARD_REFRESH = 0x210;
inline constexpr WORD DF_SCOREBOARD_CLEAR = 0x211;

// Parity index of the settings.
inline constexpr BYTE kDFParityNone = 0;
inline constexpr BYTE kDFParityEven = 1;
inline constexpr BYTE kDFParityOdd = 2;
inline constexpr BYTE kDFParityMark = 3;
inline constexpr BYTE kDFParitySpace = 4;

// Stop-bits index of the settings.
inline constexpr BYTE kDFStopBitsOne = 0;
inline constexpr BYTE kDFStopBitsOneAndHalf = 1;
inline constexpr BYTE kDFStopBitsTwo = 2;

// The COM port numbers a setting may name (0: no serial output).
inline constexpr int kDFMaxComPort = 255;

// The smallest connection handle of the statistics.
inline constexpr DWORD kDFFirstConnectionHandle = 0x100;

// The scoreboard output settings: fields 1 to 11 of the settings body, in this order.
struct CScoreboardSettings {
    int enabled = 0;      // nonzero: the scoreboard output is on
    int comPort = 0;      // n of "COM" n; 0 or less: no serial output
    int baudRate = 9600;  // bits per second
    BYTE parity = kDFParityNone;
    BYTE dataBits = 8;
    BYTE stopBits = kDFStopBitsOne;
    int tcpPort = 50000;    // port of the scoreboard TCP server
    int hold = 0;           // nonzero while only class-1 records pass
    int sendSP = 0;         // send $SP records (qualifying results)
    int sendSR = 0;         // send $SR records (race results)
    int numberOfLines = 0;  // result lines of the scoreboard

    // Appends the eleven fields.
    void SettingsToMessage(CKXBuffer& message) const;
    // Reads the eleven fields; a body too short for them throws before anything is changed.
    void MessageToSettings(CKXBuffer& message);

    bool operator==(const CScoreboardSettings&) const = default;
};

// The whole settings body: the output fields, then the fields the datafeed keeps for itself
// (two DWORDs, nine DWORDs, two strings), which a client carries back unchanged.
struct CDatafeedSettingsRecord {
    CScoreboardSettings output;
    DWORD reservedPair[2] = {0, 0};
    DWORD reservedNine[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string reservedText[2];

    void RecordToMessage(CKXBuffer& message) const;
    // A body too short for the record throws before anything is changed.
    void MessageToRecord(CKXBuffer& message);

    bool operator==(const CDatafeedSettingsRecord&) const = default;
};

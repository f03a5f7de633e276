// The decoder manager's internal message codes: between the module, its port threads, the
// decoder protocols and the decoder UDP service. They never leave the server process, except the
// two port-record codes, which the subscribers know as well.
//
// Every decoder command and every decoded record (0x1000 to 0x1102) starts with DWORD port id
// (0xFFFFFFFF: the UDP service) and DWORD decoder id (0xFFFFFFFF in a command: every decoder of
// the line). The codes from 0x2001 on carry only what their comment says.
#pragma once

#include "platform/Types.h"

// Unscoped, so that the codes read as plain names in the protocols' switch statements.
enum DecoderManagerMessageId : WORD {
    DM_DEC_RESET = 0x1000,
    DM_DEC_PASSING = 0x1001,
    DM_DEC_STATUS = 0x1002,
    DM_DEC_VERSION = 0x1003,
    DM_DEC_RESEND_PASSINGS = 0x1004,
    DM_DEC_NET_SETTINGS = 0x1011,
    DM_DEC_TIMING_SETTINGS = 0x1012,
    DM_DEC_PASSINGS_INFO = 0x1015,
    DM_DEC_NET_SETTINGS_V2 = 0x1016,
    DM_DEC_PING = 0x1020,
    DM_DEC_GET_TIME = 0x1024,
    DM_DEC_BEEP = 0x102D,
    DM_DEC_POWER_OFF = 0x102E,
    DM_DEC_PING_BOX = 0x102F,
    DM_DEC_ERROR = 0x1031,
    DM_DEC_DISPLAY_TEXT = 0x1033,
    DM_DEC_DISPLAY = 0x1034,
    // Commands that stay with a port thread and its protocol.
    DM_DEC_SWITCH_PROTOCOL = 0x1100,
    DM_DEC_ADD_PASSING = 0x1101,
    DM_DEC_MODIFY_PASSING = 0x1102,
    // Module to the UDP service: DWORD port id 0xFFFFFFFF, int 1 when a subscriber asked.
    DM_THREAD_SCAN_NETWORK = 0x2001,
    // Module to the UDP service: DWORD port id 0xFFFFFFFF only.
    DM_THREAD_SYNCHRONIZE = 0x2002,
    // UDP service to module: the QRVTIME put into the get-time command only.
    DM_THREAD_SYNC_AT = 0x2003,
    // Port thread to module: WORD code of the message to broadcast, then its payload.
    DM_THREAD_BROADCAST = 0x2005,
    // Port thread to module: DWORD port id only.
    DM_THREAD_CLOSE_PORT = 0x2006,
    // Port thread or protocol to module: the warning text (string) only.
    DM_THREAD_ADD_WARNING = 0x2007,
};

// Port records: the codes by which the decoder manager's subscribers hear of a port added or
// changed, the same codes with which the port list pushes a port record into a port thread.
enum DecoderPortMessageId : WORD {
    DM_PORT_ADD = 0x21,
    DM_PORT_MODIFY = 0x22,
};

// The port id of the decoder UDP service's protocols and of commands for it.
inline constexpr DWORD kUDPServicePortID = 0xFFFFFFFFu;
// The decoder id of a command for every decoder of the line.
inline constexpr DWORD kAllDecoders = 0xFFFFFFFFu;

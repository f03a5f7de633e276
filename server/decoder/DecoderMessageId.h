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

// The codes between the decoder manager and its subscribers (consoles, plug-ins). A request's
// reply carries the request's code.
enum DecoderClientMessageId : WORD {
    // Request: empty. Reply: int 0, string host name of the server computer.
    DM_CONNECT = 0x10,
    DM_DISCONNECT = 0x11,
    // Reply: int line count, that many strings: the complete lines of today's module log.
    DM_LOG = 0x12,
    // Reply: DWORD count, that many warning records. Broadcast: one warning record.
    DM_WARNINGS_ALL = 0x13,
    DM_WARNING_ADD = 0x14,
    DM_SCAN_NETWORK = 0x16,
    DM_SCAN_MODEMS = 0x17,
    // Reply: DWORD count, that many port records (DM_PORT_ADD and DM_PORT_MODIFY above).
    DM_PORTS_ALL = 0x20,
    // Request and broadcast: DWORD port id.
    DM_PORT_REMOVE = 0x23,
    DM_SYNCHRONIZE = 0x25,
    DM_MODEMS_ALL = 0x33,
    DM_DECODERS_ALL = 0x40,
    DM_DECODER_ADD = 0x41,
    DM_DECODER_MODIFY = 0x42,
    DM_DECODER_POWER_OFF = 0x44,
    DM_DECODER_RESET = 0x45,
    // Request and broadcast: DWORD timebase decoder id, int UTC offset, DWORD time-zone index.
    DM_TIMEBASE = 0x46,
    DM_DECODER_SYNC = 0x47,
    DM_PINGBOXES_ALL = 0x4A,
    DM_PINGBOX_ADD = 0x4B,
    DM_PINGBOX_MODIFY = 0x4C,
    DM_PINGBOX_ASK = 0x4D,
    // Broadcast: DWORD run id (0xFFFFFFFF: the run being timed), DWORD count, that many passing
    // records, each with its passing id first.
    DM_PASSINGS_ADD = 0x50,
    DM_STATUS_ADD = 0x51,
    // Reply and broadcast: DWORD count, that many passing records, then the numbering of each
    // (CDecoder::GetNumbering).
    DM_RESTORED_PASSINGS_ALL = 0x52,
    // Request: DWORD count, that many pairs of DWORD decoder id and DWORD passing number, then
    // (optional) that many DWORD numberings, one for each pair, as DM_RESTORED_PASSINGS_ALL
    // gives them after its passing records.
    DM_RESTORE_PASSINGS = 0x53,
    DM_RESTORE_STATUS = 0x54,
    // Request, laid out as DM_RESTORE_PASSINGS: those held-back passings are left out for good.
    DM_DISCARD_RESTORED_PASSINGS = 0x55,
    // Broadcast: the data folder's state as the data manager told it (the body of
    // DM_DATA_FOLDER_STATE): whether changes and passings wait for the disk.
    DM_DATA_FOLDER = 0x56,
    // TSUs and the track picture (CTSUList).
    DM_TSUS_ALL = 0x60,
    DM_TSU_ADD = 0x61,
    DM_TSU_MODIFY = 0x62,
    DM_TSU_REMOVE = 0x63,
    DM_TRACK_PICTURE_GET = 0x64,
    DM_TRACK_PICTURE_MODIFY = 0x65,
    DM_DISPLAY_ASK = 0x70,
    DM_DECODER_DISPLAY = 0x71,
};

// The data manager's codes that the decoder manager exchanges with it (the data manager's own
// numbers; only these are taken from the decoder manager).
enum DecoderDataManagerMessageId : WORD {
    // Both ways: the body of a DM_PASSINGS_ADD message.
    DM_DATA_ADD_PASSINGS = 0x71,
    // Request: DWORD decoder id, int power cycled, DWORD numbering (the session id the decoder
    // numbers in). Reply: DWORD decoder id, int last passing id, DWORD gap count, and each gap's
    // DWORD first and DWORD last number (missing among that numbering's stored numbers).
    DM_DATA_LAST_PASSING_ID = 0x74,
    // Request: empty. Reply: DWORD session key of the passing store.
    DM_DATA_SESSION_KEY = 0x75,
    // To the data manager: DWORD decoder id of a decoder whose live passing numbers went back (its
    // memory was cleared), DWORD its new numbering: the numbers stored of it are forgotten, so that
    // the new ones are stored. No reply.
    DM_DATA_DECODER_RENUMBERED = 0x76,
    // Request: DWORD token. Reply, once every passing sent before the request is handled: DWORD
    // token, int 1 when all of them reached the passing file (or were there already), 0 when
    // some could not be stored.
    DM_DATA_PASSINGS_STORED = 0x77,
    // From the data manager: DWORD decoder key, string track name, string run name: the run being
    // timed took no passing of that decoder. No reply.
    DM_DATA_PASSINGS_NOT_IN_RUN = 0x78,
    // From the data manager: DWORD waiting (1) or all on the disk (0), DWORD passings waiting,
    // string reason. Broadcast on as DM_DATA_FOLDER. No reply.
    DM_DATA_FOLDER_STATE = 0x79,
    // From the data manager: DWORD decoder id, DWORD first, DWORD last: the decoder is asked to
    // send those passings again (they did not fit in the server's memory while its disk refused).
    DM_DATA_ASK_PASSINGS_AGAIN = 0x7A,
    // To the data manager, right before restored passings: DWORD count, then for each DWORD
    // decoder id, DWORD passing number and DWORD numbering, so that a passing of a numbering its
    // decoder has left is not taken for a copy of the present numbering's. No reply.
    DM_DATA_RESTORED_NUMBERINGS = 0x7B,
};

// The port id of the decoder UDP service's protocols and of commands for it.
inline constexpr DWORD kUDPServicePortID = 0xFFFFFFFFu;
// The decoder id of a command for every decoder of the line.
inline constexpr DWORD kAllDecoders = 0xFFFFFFFFu;

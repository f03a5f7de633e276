// The wire form of a lap row: one entry of a run's timing record (a passing, a flag, a photocell
// or manual entry) as the result manager streams it to its clients and as the clients send
// flags, manual passings and corrections back. The server's lap rows and the clients' lap view
// share this one coding.
//
// Record (58 bytes, little-endian, no padding):
//   0 passing id int32 (-1 none)       4 competitor id int32 (-1 none)   8 transponder DWORD (0 none)
//   12 timeline BYTE (255 none)        13 flags DWORD                    17 lap WORD
//   19 lead lap WORD                   21 lap time                       29 passing time (of day)
//   37 elapsed time                    45 photocell time (of day)        53 hits WORD
//   55 strength WORD                   57 noise BYTE
// Times are QRVTIME (microseconds; QRVTIME_NONE unset). Lap and lead lap carry their low 16 bits;
// a reader keeps them zero-extended.
//
// Flags word: bit 0 deleted, bit 1 invalid, bits 2-4 row kind (0 transponder, 1 and 2
// photocell, 3 manual, 4 flag), bits 5-7 further passing flags; on passing rows bits 8-15 the
// passing's properties (bit 11 in pit); bits 16-18 flag colour, bits 19-21 flag kind, bits 22-23
// further flag-state bits; bits 24-31 are 0.
//
// Messages of the result manager that carry lap rows (every body starts with the run id):
//   0x8000 attach    client: nothing             server: DWORD count n, n records (all rows)
//   0x8001 add       client: one record (a flag or manual passing; its passing id is ignored)
//                    server: one record (a new row)
//   0x8002 modify    both: DWORD count n, n records (server: changed rows; client: corrections
//                    of the rows with those passing ids)
//   0x8003 detach    client: nothing
//   0x8004 simulated passing  client: one passing record (CBasePassing::PassingToMessage)
//
// Reading is bounded: a record or a count of records that the bytes left cannot hold throws a
// CQRVException* before anything is read or sized.
//
// Threads: none of their own; plain values and functions.
#pragma once

#include "platform/Types.h"

class CKXBuffer;

namespace LapRowMessage {
inline constexpr WORD kLapViewAttach = 0x8000;
inline constexpr WORD kLapRowAdd = 0x8001;
inline constexpr WORD kLapRowsModify = 0x8002;
inline constexpr WORD kLapViewDetach = 0x8003;
inline constexpr WORD kSimulationPassing = 0x8004;
}  // namespace LapRowMessage

struct SLapRowWire {
    static constexpr DWORD kSize = 58;

    // Bits of the flags word.
    static constexpr DWORD kDeleted = 0x00000001;
    static constexpr DWORD kInvalid = 0x00000002;
    static constexpr DWORD kInPit = 0x00000800;
    static constexpr int kKindShift = 2;
    static constexpr int kFlagStateShift = 16;
    static constexpr int kFlagKindShift = 19;
    static constexpr DWORD kFlagStateMask = 0x003F0000;  // colour and kind
    // Row kinds.
    static constexpr int kRowTransponder = 0;
    static constexpr int kRowPhotocell = 1;
    static constexpr int kRowPhotocell2 = 2;
    static constexpr int kRowManual = 3;
    static constexpr int kRowFlag = 4;

    int passingId = -1;
    int competitorId = -1;
    DWORD transponder = 0;
    BYTE timeline = 255;
    DWORD flags = 0;
    DWORD lap = 0;
    DWORD leadLap = 0;
    QRVTIME lapTime = QRVTIME_NONE;
    QRVTIME passingTime = QRVTIME_NONE;
    QRVTIME elapsedTime = QRVTIME_NONE;
    QRVTIME photocellTime = QRVTIME_NONE;
    WORD hits = 0;
    WORD strength = 0;
    BYTE noise = 0;

    int GetRowKind() const { return static_cast<int>((flags >> kKindShift) & 7); }
    int GetFlagColour() const { return static_cast<int>((flags >> kFlagStateShift) & 7); }
    int GetFlagKind() const { return static_cast<int>((flags >> kFlagKindShift) & 7); }

    // Appends the 58 bytes.
    void ToMessage(CKXBuffer& message) const;
    // Reads the 58 bytes.
    void FromMessage(CKXBuffer& message);
    // Reads the 54 bytes after the passing id (the caller has read it).
    void FromMessageAfterId(CKXBuffer& message);
    // Reads a DWORD count and checks that that many records are left; the count.
    static DWORD ReadCount(CKXBuffer& message);
};

// The system's 16-bit CRC: polynomial 0x1021, most significant bit first, register preset
// 0xFFFF, no final XOR, and each input value entering the low byte after the table step (so a
// message followed by two zero bytes gives the CRC-16/AUG-CCITT of the message). P3 records,
// feed packets, P98 records and generated registration codes all depend on these exact values.
//
// Threads: read-only after construction; one instance may be shared by any number of threads.
#pragma once

#include "platform/Types.h"

class CCrc16 {
public:
    // Builds the tables.
    CCrc16();

    // CRC of the characters before the terminator, each taken as a signed character: a
    // character from 0x80 up enters as 0xFF00 plus its byte and so changes the high byte too.
    // NULL counts as the empty text.
    WORD CalculateString(const char* text) const;

    // CRC of `count` bytes, each taken as unsigned; a count of 0 or less (or NULL) gives 0xFFFF.
    WORD Calculate(const void* bytes, int count) const;

private:
    // The register after one byte: m_table[high byte] ^ (register << 8) ^ byte. The step is
    // linear, so eight bytes at once are the register's two bytes and seven of the eight input
    // bytes each carried forward by a table of its own (m_ahead[k][b]: the byte b followed by k
    // zero bytes; m_high[h]: the register h << 8 followed by eight), with no byte waiting for
    // the one before it.
    WORD m_table[256];
    WORD m_ahead[9][256];
    WORD m_high[256];
};

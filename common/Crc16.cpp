/*
 * Fills three lookup tables once, then folds input through a 16-bit register, either a signed
 * character at a time or eight unsigned bytes per round. Both calculations begin at the same
 * preset and are equivalent for text whose bytes are all below 0x80.
 */
#include "common/Crc16.h"

#include "kernel/QRVException.h"

namespace {

constexpr WORD kPolynomial = 0x1021;
constexpr WORD kPreset = 0xFFFF;

}  // namespace

CCrc16::CCrc16() {
    QRV_TRY {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned reg = i << 8;
            for (int bit = 0; bit < 8; ++bit)
                reg = (reg & 0x8000) ? (reg << 1) ^ kPolynomial : reg << 1;
            // The cast drops bits shifted past bit 15: for i = 1 the loop ends at 0x11021 and
            // 0x1021 is stored.
            m_table[i] = static_cast<WORD>(reg);
        }
        auto step = [this](unsigned reg) { return (m_table[reg >> 8] ^ (reg << 8)) & 0xFFFF; };
        for (unsigned b = 0; b < 256; ++b) {
            unsigned reg = b;
            for (int k = 0; k < 9; ++k) {
                // Stored before stepping, so k = 0 keeps the byte itself; b = 1 gives 0x0001,
                // 0x0100, 0x1021. Stepping reads m_table, which must already be complete.
                m_ahead[k][b] = static_cast<WORD>(reg);
                reg = step(reg);
            }
            reg = b << 8;
            for (int k = 0; k < 8; ++k)
                reg = step(reg);
            m_high[b] = static_cast<WORD>(reg);
        }
    }
    QRV_CATCH("CCrc16::CCrc16()")
}

WORD CCrc16::CalculateString(const char* text) const {
    QRV_TRY {
        unsigned reg = kPreset;
        if (text == nullptr)
            return static_cast<WORD>(reg);
        for (; *text != '\0'; ++text) {
            // Sign extension on purpose: stored codes were made with signed characters.
            unsigned value = static_cast<WORD>(static_cast<signed char>(*text));
            // The mask keeps reg >> 8 within the table's 256 entries on the next pass.
            reg = (m_table[reg >> 8] ^ (reg << 8) ^ value) & 0xFFFF;
        }
        return static_cast<WORD>(reg);
    }
    QRV_CATCH("CCrc16::CalculateString()")
}

// 19 bytes take two rounds of eight, then three single steps; the rounds need no mask because
// their operands fit 16 bits.
WORD CCrc16::Calculate(const void* bytes, int count) const {
    QRV_TRY {
        unsigned reg = kPreset;
        const BYTE* p = static_cast<const BYTE*>(bytes);
        if (p == nullptr)
            count = 0;
        int i = 0;
        for (; i + 8 <= count; i += 8)
            reg = m_high[reg >> 8] ^ m_ahead[8][reg & 0xFF] ^ m_ahead[7][p[i]] ^ m_ahead[6][p[i + 1]] ^
                  m_ahead[5][p[i + 2]] ^ m_ahead[4][p[i + 3]] ^ m_ahead[3][p[i + 4]] ^ m_ahead[2][p[i + 5]] ^
                  m_ahead[1][p[i + 6]] ^ p[i + 7];
        for (; i < count; ++i)
            reg = (m_table[reg >> 8] ^ (reg << 8) ^ p[i]) & 0xFFFF;
        return static_cast<WORD>(reg);
    }
    QRV_CATCH("CCrc16::Calculate()")
}

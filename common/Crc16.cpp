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
            m_table[i] = static_cast<WORD>(reg);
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
            reg = (m_table[reg >> 8] ^ (reg << 8) ^ value) & 0xFFFF;
        }
        return static_cast<WORD>(reg);
    }
    QRV_CATCH("CCrc16::CalculateString()")
}

WORD CCrc16::Calculate(const void* bytes, int count) const {
    QRV_TRY {
        unsigned reg = kPreset;
        const BYTE* p = static_cast<const BYTE*>(bytes);
        if (p == nullptr)
            count = 0;
        for (int i = 0; i < count; ++i)
            reg = (m_table[reg >> 8] ^ (reg << 8) ^ p[i]) & 0xFFFF;
        return static_cast<WORD>(reg);
    }
    QRV_CATCH("CCrc16::Calculate()")
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Crc16.h"

namespace crc16_test {

std::vector<BYTE> AllByteValues() {
    std::vector<BYTE> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<BYTE>(i);
    return bytes;
}

TEST(Crc16, BytesGiveTheRecordedValues) {
    struct Row {
        const char* name;
        std::string bytes;
        WORD crc;
    };
    const std::string all(reinterpret_cast<const char*>(AllByteValues().data()), 256);
    const Row rows[] = {
        {"empty", "", 0xFFFF},
        {"abc", "abc", 0xD278},
        {"digits", "123456789", 0xA69D},
        // Two trailing zero bytes give the published CRC-16/AUG-CCITT check value of "123456789".
        {"digits with two zeros", std::string("123456789\0\0", 11), 0xE5CC},
        {"high byte", "\x80", 0xE170},
        {"zero byte inside", std::string("a\0b", 3), 0xB079},
        {"all byte values", all, 0x7214},
    };
    CCrc16 crc;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(crc.Calculate(row.bytes.data(), static_cast<int>(row.bytes.size())), row.crc);
    }
}

TEST(Crc16, StringTakesCharactersAsSigned) {
    CCrc16 crc;
    EXPECT_EQ(crc.CalculateString("abc"), 0xD278);
    EXPECT_EQ(crc.CalculateString("123456789"), 0xA69D);
    EXPECT_EQ(crc.CalculateString(""), 0xFFFF);
    // Characters from 0x80 up enter as 0xFF00 plus the byte.
    EXPECT_EQ(crc.CalculateString("\x80"), 0x1E70);
    EXPECT_EQ(crc.CalculateString("A\xE9"
                                  "B"),
              0x63CB);
    EXPECT_EQ(crc.Calculate("A\xE9"
                            "B",
                            3),
              0x7D3B);
    // The terminator ends the text.
    EXPECT_EQ(crc.CalculateString(std::string("abc\0def", 7).c_str()), 0xD278);
}

// The register stepped one byte at a time, as the recorded values were made.
WORD OneByteAtATime(const BYTE* bytes, size_t count) {
    unsigned reg = 0xFFFF;
    for (size_t i = 0; i < count; ++i) {
        unsigned top = reg & 0xFF00;
        for (int bit = 0; bit < 8; ++bit)
            top = (top & 0x8000) ? (top << 1) ^ 0x1021 : top << 1;
        reg = ((top ^ (reg << 8)) ^ bytes[i]) & 0xFFFF;
    }
    return static_cast<WORD>(reg);
}

// Blocks of every length around the eight bytes taken at once, at every alignment, of bytes
// that include the frame and escape values of the records that carry the CRC.
TEST(Crc16, EveryLengthAndAlignmentGivesTheByteWiseValue) {
    std::vector<BYTE> bytes(96);
    unsigned seed = 12345;
    for (BYTE& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<BYTE>(seed >> 16);
    }
    bytes[3] = 0x8E;
    bytes[17] = 0x8D;
    bytes[40] = 0x8F;
    bytes[41] = 0xFF;
    bytes[42] = 0x00;
    CCrc16 crc;
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t length = 0; offset + length <= bytes.size(); ++length)
            ASSERT_EQ(crc.Calculate(bytes.data() + offset, static_cast<int>(length)),
                      OneByteAtATime(bytes.data() + offset, length))
                << "offset " << offset << ", length " << length;
}

TEST(Crc16, NoBytesGiveThePreset) {
    CCrc16 crc;
    EXPECT_EQ(crc.Calculate("abc", 0), 0xFFFF);
    EXPECT_EQ(crc.Calculate("abc", -5), 0xFFFF);
    EXPECT_EQ(crc.Calculate(nullptr, 10), 0xFFFF);
    EXPECT_EQ(crc.CalculateString(nullptr), 0xFFFF);
}

}  // namespace crc16_test

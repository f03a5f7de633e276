/*
 * Pins down the byte layout and the refusal rules of the little-endian codecs in
 * platform/Coding.h. The store and append tests compare against bytes written out by hand, so a
 * matching mistake in encoder and decoder cannot cancel out. The SpanReader tests walk a cursor
 * through small buffers and check both what is decoded and that a refused read changes neither the
 * cursor nor the output.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Coding.h"

namespace coding_test {

using Bytes = std::vector<BYTE>;

// The buffer is exactly as wide as T and prefilled with 0xEE, so a byte the store skips shows up
// in the comparison.
template <class T>
Bytes Stored(T value) {
    Bytes bytes(sizeof(T), 0xEE);
    platform::StoreLittleEndian(bytes.data(), value);
    return bytes;
}

// Boundary values of every width, as the bytes the formats hold.
TEST(Coding, StoresAndLoadsBoundariesAsLittleEndianBytes) {
    EXPECT_EQ(Stored<BYTE>(0xFF), (Bytes{0xFF}));
    EXPECT_EQ(Stored<char>(-1), (Bytes{0xFF}));
    EXPECT_EQ(Stored<WORD>(0x1234), (Bytes{0x34, 0x12}));
    EXPECT_EQ(Stored<WORD>(0xFFFF), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(Stored<DWORD>(0x03010233), (Bytes{0x33, 0x02, 0x01, 0x03}));
    EXPECT_EQ(Stored<DWORD>(0x80000000u), (Bytes{0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(Stored<int>(-2), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Stored<int>(std::numeric_limits<int>::min()), (Bytes{0x00, 0x00, 0x00, 0x80}));
    EXPECT_EQ(Stored<QRVTIME>(QRVTIME_NONE), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
    // Parentheses matter: this is eight bytes of 0xFF, while braces would make the two bytes 8 and
    // 0xFF.
    EXPECT_EQ(Stored<INT64>(-1), (Bytes(8, 0xFF)));
    EXPECT_EQ(Stored<UINT64>(0x0102030405060708ull), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Stored<double>(1.0), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    // -2.5 is -1.25 * 2: sign and exponent give 0xC00, the fraction .25 gives a leading 4, so the
    // top bytes are C0 04 and come last.
    EXPECT_EQ(Stored<double>(-2.5), (Bytes{0, 0, 0, 0, 0, 0, 0x04, 0xC0}));

    // One buffer serves every width, each load taking only its leading bytes. The final 0x80 sets
    // the sign bit of the 64-bit loads alone.
    const Bytes high{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};
    // The cast keeps the expectation right whether plain char is signed or not.
    EXPECT_EQ(platform::LoadLittleEndian<char>(high.data()), static_cast<char>(0xFE));
    EXPECT_EQ(platform::LoadWord(high.data()), 0xFFFEu);
    EXPECT_EQ(platform::LoadDword(high.data()), 0xFFFFFFFEu);
    EXPECT_EQ(platform::LoadLittleEndian<int>(high.data()), -2);
    EXPECT_EQ(platform::LoadQword(high.data()), 0x80FFFFFFFFFFFFFEull);
    EXPECT_EQ(platform::LoadLittleEndian<INT64>(high.data()), static_cast<INT64>(0x80FFFFFFFFFFFFFEull));
    const Bytes one{0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(platform::LoadLittleEndian<double>(one.data()), 1.0);
}

TEST(Coding, AppendsTheSameBytesAsItStores) {
    std::string text;
    platform::AppendLittleEndian(text, DWORD{0x03000002});
    platform::AppendCounted(text, std::string("ab\0", 3));
    // Four value bytes, a four-byte count of 3, then the text with its NUL: 11 in all. The length
    // is explicit because the literal contains NULs, and it is split because "\x00ab" would read a
    // and b as further hex digits.
    EXPECT_EQ(text, std::string("\x02\x00\x00\x03\x03\x00\x00\x00"
                                "ab\0",
                                11));
    Bytes bytes;
    platform::AppendLittleEndian(bytes, WORD{0x0102});
    platform::AppendLittleEndian(bytes, BYTE{7});
    EXPECT_EQ(bytes, (Bytes{0x02, 0x01, 0x07}));
}

TEST(SpanReader, DecodesInOrderAndRefusesShortReadsWithoutMoving) {
    // Two, four and one bytes. The DWORD starts at offset 2, so it is also read from an address
    // that need not be aligned.
    const Bytes bytes{0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xAA};
    platform::SpanReader reader(bytes);
    WORD word = 0;
    DWORD dword = 0;
    ASSERT_TRUE(reader.Read(word));
    ASSERT_TRUE(reader.Read(dword));
    EXPECT_EQ(word, 0x1234u);
    EXPECT_EQ(dword, 0x12345678u);
    EXPECT_EQ(reader.GetBytesLeft(), 1u);

    // One byte left: every wider read is refused and leaves the cursor where it was.
    EXPECT_FALSE(reader.Read(word));
    EXPECT_FALSE(reader.Read(dword));
    EXPECT_FALSE(reader.Skip(2));
    const BYTE* at = nullptr;
    EXPECT_FALSE(reader.ReadBytes(2, at));
    // Get reports a short read by throwing where Read returns false; the cursor has to stay put in
    // both cases.
    EXPECT_THROW(reader.Get<WORD>(), std::out_of_range);
    EXPECT_EQ(reader.GetPosition(), 6u);
    EXPECT_EQ(word, 0x1234u);

    EXPECT_EQ(reader.Get<BYTE>(), 0xAA);
    EXPECT_TRUE(reader.IsAtEnd());
    // Asking for nothing succeeds even at the end.
    EXPECT_TRUE(reader.Has(0));
    EXPECT_FALSE(reader.Has(1));
}

TEST(SpanReader, CheckOnceThenDecode) {
    // A fixed header of WORD, DWORD, BYTE: one check, then three decodes.
    const Bytes frame{0x71, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    // Every prefix from 0 to 7 bytes is tried. If Has refused the full frame, the EXPECT_LT would
    // fail, since 7 is not less than 7; if it accepted a shorter one, a Get would run out of
    // bytes.
    for (size_t size = 0; size <= frame.size(); ++size) {
        SCOPED_TRACE(size);
        platform::SpanReader reader(frame.data(), size);
        if (!reader.Has(7)) {
            EXPECT_LT(size, frame.size());
            continue;
        }
        EXPECT_EQ(reader.Get<WORD>(), 113u);
        EXPECT_EQ(reader.Get<DWORD>(), QRV_NO_ID);
        EXPECT_EQ(reader.Get<BYTE>(), 1u);
    }
}

TEST(SpanReader, CountedTextIsCheckedAgainstWhatIsThereAndTheLimit) {
    struct Row {
        const char* name;
        Bytes bytes;
        DWORD maximum;
        bool accepted;
        std::string text;
    };
    // The first four bytes of a row are the count. In the last row 0xFFFFFFFD plus the 4 header
    // bytes wraps to 1 in 32 bits, which would seem to fit the 5 bytes present; the limit is set
    // to the maximum there so that only the length check can refuse.
    const Row rows[] = {
        {"empty text", {0, 0, 0, 0}, 10, true, ""},
        {"exact fit", {3, 0, 0, 0, 'a', 'b', 'c'}, 10, true, "abc"},
        {"at the limit", {3, 0, 0, 0, 'a', 'b', 'c'}, 3, true, "abc"},
        {"above the limit", {3, 0, 0, 0, 'a', 'b', 'c'}, 2, false, ""},
        {"one byte short", {4, 0, 0, 0, 'a', 'b', 'c'}, 10, false, ""},
        {"count cut", {3, 0, 0}, 10, false, ""},
        // A count near 4 GB must not wrap the length check or allocate anything.
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 0xFFFFFFFFu, false, ""},
        {"count wrapping with the header", {0xFD, 0xFF, 0xFF, 0xFF, 'a'}, 0xFFFFFFFFu, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::SpanReader reader(row.bytes);
        // A marker that no row expects, so a refused read that clears or partly fills the text is
        // noticed.
        std::string text = "untouched";
        EXPECT_EQ(reader.ReadCounted(text, row.maximum), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(text, row.text);
            EXPECT_TRUE(reader.IsAtEnd());
        } else {
            EXPECT_EQ(text, "untouched");
            // The count itself was readable in most refused rows, yet it must not stay consumed:
            // the position goes back to 0.
            EXPECT_EQ(reader.GetPosition(), 0u);
        }
    }
}

TEST(SpanReader, ReadsBytesInPlaceAndIntoACopy) {
    const std::string source("\x01\x02\x03\x04\x05", 5);
    platform::SpanReader reader(source);
    const BYTE* at = nullptr;
    ASSERT_TRUE(reader.ReadBytes(2, at));
    // Comparing addresses, not contents, proves that nothing was copied; the pointer is therefore
    // good only while source lives unchanged.
    EXPECT_EQ(at, reinterpret_cast<const BYTE*>(source.data()));
    BYTE copy[3] = {};
    ASSERT_TRUE(reader.ReadBytes(copy, 3));
    EXPECT_EQ(copy[0], 3);
    EXPECT_EQ(copy[2], 5);
    EXPECT_THROW(reader.GetBytes(1), std::out_of_range);
    // A null pointer counts as an empty span whatever size is claimed with it.
    platform::SpanReader none(nullptr, 10);
    EXPECT_EQ(none.GetBytesLeft(), 0u);
}

}  // namespace coding_test

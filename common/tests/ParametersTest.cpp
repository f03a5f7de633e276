/*
 * Checks a map of named text values: how it turns into a byte block and back, how numbers become
 * text and text becomes numbers, and when two maps are equal. BlockOf writes a map into a buffer
 * and copies the bytes out; ReadBlock goes the other way and turns a thrown exception into a
 * return value, so a test can inspect it. Most block tests lean on one hand-written constant,
 * kBlock, which fixes the format independently of the writer. A change of byte order, sorting or
 * number text therefore fails here even if writer and reader still agree with each other.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/Parameters.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"

namespace parameters_test {

using Bytes = std::vector<BYTE>;

// The bytes are copied into a vector because the buffer they lie in ends with this function.
Bytes BlockOf(const CParameters& parameters) {
    CKXBuffer buffer(64);
    parameters.ParametersToBuffer(buffer);
    const BYTE* data = buffer.GetData();
    return Bytes(data, data + buffer.GetDataLength());
}

// Reads `bytes` as a block into `parameters`; hands back the exception it throws, or null.
CQRVExceptionPtr ReadBlock(const Bytes& bytes, CParameters& parameters) {
    CKXBuffer buffer(16);
    // data() of an empty vector may be null, so an empty block writes nothing and the reader meets
    // an empty buffer.
    if (!bytes.empty())
        buffer.WriteBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
    // Comes between writing and reading, so that the reader starts at the first byte written.
    buffer.Reset();
    try {
        parameters.BufferToParameters(buffer);
    } catch (CQRVException* e) {
        // The exception is thrown as a pointer, so whoever catches it owns it; the smart pointer
        // takes that over.
        return CQRVExceptionPtr(e);
    }
    return nullptr;
}

// The block of {"B" = "x", "UniqueID" = 0x40000001 as DWORD, "a" = "", "\xC4" = 1}, written by
// hand: names in unsigned byte order, so "\xC4" comes last.
const Bytes kBlock = {
    0x04, 0x00, 0x00, 0x00,                                                         // 4 pairs
    0x01, 0x00, 0x00, 0x00, 'B',  0x01, 0x00, 0x00, 0x00, 'x',                      // B = x
    0x08, 0x00, 0x00, 0x00, 'U',  'n',  'i',  'q',  'u',  'e', 'I', 'D',            // UniqueID
    0x0A, 0x00, 0x00, 0x00, '1',  '0',  '7',  '3',  '7',  '4', '1', '8', '2', '5',  // = 1073741825
    0x01, 0x00, 0x00, 0x00, 'a',  0x00, 0x00, 0x00, 0x00,                           // a = ""
    0x01, 0x00, 0x00, 0x00, 0xC4, 0x01, 0x00, 0x00, 0x00, '1',                      // \xC4 = 1
};

// The first map is filled in the reverse of the block's order and the second in another one. Equal
// bytes then show that the order comes from the names alone.
TEST(Parameters, BlockHasTheExactBytesWhateverTheOrderOfAdding) {
    CParameters first;
    first.Add("\xC4", 1);
    first.Add("a", std::string());
    first.Add("UniqueID", DWORD{0x40000001});
    first.Add("B", "x");

    CParameters second;
    second.Add("B", "old");
    second.Add("UniqueID", DWORD{0x40000001});
    second.Add("a", "");
    second.Add("B", "x");  // replaces, the count does not grow
    // A different integer type than in the first map; both store the text "1", so the blocks stay
    // the same.
    second.Add("\xC4", INT64{1});

    EXPECT_EQ(BlockOf(first), kBlock);
    EXPECT_EQ(BlockOf(second), kBlock);
    EXPECT_TRUE(first == second);
    // An empty map still writes its pair count, four zero bytes.
    EXPECT_EQ(BlockOf(CParameters()), (Bytes{0, 0, 0, 0}));
}

TEST(Parameters, ReadingABlockKeepsOtherNamesAndReplacesTheSame) {
    CParameters parameters;
    parameters.Add("Keep", "k");
    parameters.Add("B", "old");
    // "Keep" is not in the block and must survive, "B" is in it and must be overwritten. Reading
    // merges into the map and does not clear it first.
    ASSERT_EQ(ReadBlock(kBlock, parameters), nullptr);
    ASSERT_EQ(ReadBlock(kBlock, parameters), nullptr);  // twice changes nothing

    EXPECT_EQ(parameters.GetString("Keep"), "k");
    EXPECT_EQ(parameters.GetString("B"), "x");
    EXPECT_EQ(parameters.GetValue("UniqueID"), 0x40000001);
    EXPECT_EQ(parameters.GetValue("\xC4"), 1);
    // Checked by finding the pair, since GetString gives "" for an absent name too.
    EXPECT_TRUE(parameters.FindParameter("a", ""));

    parameters.Remove("Keep");
    // Removing an unknown name changes nothing, so the map is left with exactly the four pairs of
    // the block.
    parameters.Remove("never there");
    EXPECT_EQ(BlockOf(parameters), kBlock);
}

TEST(Parameters, ShortOrHostileBlocksThrowAndKeepThePairsReadBefore) {
    struct Row {
        const char* name;
        Bytes bytes;
        const char* keptName;  // a pair that must be in the map afterwards, or null
    };
    // The counts cover both ends: FF FF FF FF is -1 as a signed number, FF FF FF 7F is the largest
    // positive one with no pair behind it. The last row promises two pairs and holds one, so "a"
    // must be kept although the read fails.
    const Row rows[] = {
        {"count cut short", {0x01, 0x00, 0x00}, nullptr},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, nullptr},
        {"count without pairs", {0xFF, 0xFF, 0xFF, 0x7F}, nullptr},
        {"name length past the block", {0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, nullptr},
        {"value missing", {0x01, 0, 0, 0, 0x01, 0, 0, 0, 'a'}, nullptr},
        {"second pair missing", {0x02, 0, 0, 0, 0x01, 0, 0, 0, 'a', 0x01, 0, 0, 0, 'v'}, "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CParameters parameters;
        auto error = ReadBlock(row.bytes, parameters);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetTrace().back(), "CParameters::BufferToParameters()");
        if (row.keptName) {
            EXPECT_EQ(parameters.GetString(row.keptName), "v");
        }
    }

    // Every proper prefix of a valid block is refused.
    for (size_t length = 0; length < kBlock.size(); ++length) {
        // The cut runs from 0 bytes, where even the count is missing, to one byte short, where
        // only the final '1' is.
        CParameters parameters;
        EXPECT_NE(ReadBlock(Bytes(kBlock.begin(), kBlock.begin() + length), parameters), nullptr)
            << "prefix of " << length << " bytes";
    }
}

TEST(Parameters, IntegersAreStoredAsTheirDecimalText) {
    CParameters parameters;
    parameters.Add("word", WORD{0xFFFF});
    // The same 32 bits as the dword below: as int they read -1, as DWORD 4294967295. The text
    // follows the type of the argument.
    parameters.Add("int", static_cast<int>(0xFFFFFFFFu));
    parameters.Add("dword", DWORD{0xFFFFFFFFu});
    parameters.Add("min", std::numeric_limits<INT64>::min());
    // A double is stored as its 64 bits read as a signed integer. 1.0 is 0x3FF0000000000000, hence
    // 4607182418800017408; -0.0 has only the sign bit set, hence the smallest INT64.
    parameters.Add("double zero", 0.0);
    parameters.Add("double one", 1.0);
    parameters.Add("negative zero", -0.0);
    EXPECT_EQ(parameters.GetString("word"), "65535");
    EXPECT_EQ(parameters.GetString("int"), "-1");
    EXPECT_EQ(parameters.GetString("dword"), "4294967295");
    EXPECT_EQ(parameters.GetString("min"), "-9223372036854775808");
    EXPECT_EQ(parameters.GetString("double zero"), "0");
    EXPECT_EQ(parameters.GetString("double one"), "4607182418800017408");
    EXPECT_EQ(parameters.GetString("negative zero"), "-9223372036854775808");

    // The top bit is set, so text made through a signed 32-bit type would come out negative.
    CParameters one("UniqueID", 0x80000000u);
    EXPECT_EQ(one.GetString("UniqueID"), "2147483648");
}

TEST(Parameters, DoublesComeBackWithIdenticalBits) {
    const UINT64 patterns[] = {
        0x8000000000000000ull,  // negative zero
        0x7FF8000000000001ull,  // quiet NaN with payload
        0xFFF4000000000000ull,  // negative signalling NaN
        0x7FF0000000000000ull,  // infinity
        0x0000000000000001ull,  // smallest subnormal
        0x3FF8000000000000ull,  // 1.5
    };
    for (UINT64 bits : patterns) {
        SCOPED_TRACE(bits);
        CParameters parameters;
        parameters.Add("d", std::bit_cast<double>(bits));
        double back = 0;
        parameters.GetValue("d", back);
        // Bits are compared, not values: a NaN is unequal to itself, and -0.0 equals 0.0, so a
        // comparison of doubles would fail on the one and miss the other.
        EXPECT_EQ(std::bit_cast<UINT64>(back), bits);
    }
}

TEST(Parameters, ReadsTextAsSignedDecimalAndAbsenceAsItsMarker) {
    struct Row {
        const char* text;
        INT64 value;
    };
    // Leading white space and one sign are accepted and reading stops at the first other
    // character, so "  -42x" gives -42. Text without digits gives 0, and a number out of range is
    // held at the nearest limit.
    const Row rows[] = {
        {"42", 42},
        {"  -42x", -42},
        {"\t+7", 7},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"9223372036854775807", std::numeric_limits<INT64>::max()},
        {"-9223372036854775808", std::numeric_limits<INT64>::min()},
        {"99999999999999999999", std::numeric_limits<INT64>::max()},
        {"-99999999999999999999", std::numeric_limits<INT64>::min()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        CParameters parameters;
        parameters.Add("n", std::string(row.text));
        EXPECT_EQ(parameters.GetValue("n"), row.value);
    }

    CParameters parameters;
    // The marker for absence is the largest INT64, which a stored text can yield as well; the
    // value alone does not tell the two apart.
    EXPECT_EQ(parameters.GetValue("absent"), 0x7FFFFFFFFFFFFFFF);
    // Starts at 1.0 so that the 0.0 below proves the call wrote to it.
    double value = 1.0;
    parameters.GetValue("absent", value);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(parameters.GetString("absent"), "");
}

TEST(Parameters, EnabledMeansPresentWithText) {
    CParameters parameters;
    // "0" counts as enabled: what matters is that the text is not empty, not the number it spells.
    parameters.Add("zero", "0");
    parameters.Add("empty", "");
    EXPECT_EQ(parameters.IsEnabled("zero"), 1);
    EXPECT_EQ(parameters.IsEnabled("empty"), 0);
    EXPECT_EQ(parameters.IsEnabled("absent"), 0);
}

TEST(Parameters, EqualityComparesTextsAndCopiesAreIndependent) {
    CParameters numbers;
    numbers.Add("n", 1);
    CParameters text;
    text.Add("n", "01");
    // "1" and "01" are the same number but different texts.
    EXPECT_FALSE(numbers == text);
    text.Add("n", "1");
    EXPECT_TRUE(numbers == text);
    text.Add("more", "x");
    // Asked in both directions, because a comparison that walks only the left map would miss the
    // extra name on the right.
    EXPECT_FALSE(numbers == text);
    EXPECT_FALSE(text == numbers);

    CParameters copy(text);
    EXPECT_TRUE(copy == text);
    copy.Clear();
    EXPECT_EQ(text.GetString("more"), "x");
    EXPECT_EQ(BlockOf(copy), (Bytes{0, 0, 0, 0}));
    copy = text;
    EXPECT_TRUE(copy == text);
}

}  // namespace parameters_test

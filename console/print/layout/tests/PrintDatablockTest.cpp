// The template byte block: exact bytes of every encoding, round trips, and short or hostile
// blocks refused without reading past the data.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/tests/PrintTestSupport.h"

namespace print_datablock_test {

using Bytes = std::vector<BYTE>;

// Takes the bytes written so far and not the capacity, which is already 1024 in a new block.
Bytes Written(const CPrintDatablock& block) {
    return Bytes(block.GetData(), block.GetData() + block.GetDataLength());
}

// A block holding `bytes` as a received file does: fixed size, read from the start.
void Fill(CPrintDatablock& block, const Bytes& bytes) {
    // Giving a size also turns off automatic growth, so the block behaves like received data with
    // a fixed end.
    block.SetSize(static_cast<DWORD>(bytes.size()));
    // An empty vector may have a null data pointer, which memcpy does not accept even for zero
    // bytes. The prefix of length 0 comes through here.
    if (!bytes.empty())
        std::memcpy(block.GetData(), bytes.data(), bytes.size());
    block.SetPosition(0);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The values differ as far as they can, so that two exchanged fields show up in the bytes.
// Escapement and orientation share 900 and the three style flags share 1; an exchange among those
// would go unnoticed.
SLogFont SampleFont() {
    SLogFont font;
    font.charSet = 0xA1;
    font.clipPrecision = 0xA2;
    font.escapement = 900;
    font.faceName = "Arial";
    font.height = -14;
    font.italic = 1;
    font.orientation = 900;
    font.outPrecision = 0xA3;
    font.pitchAndFamily = 0x22;
    font.quality = 0xA4;
    font.strikeOut = 1;
    font.underline = 1;
    font.weight = 700;
    font.width = 8;
    return font;
}

// Numbers are stored with the low byte first, and a string as one length byte and then its
// characters. That byte can hold at most 255, which is why longer text is cut and the next field
// follows the part that was kept.
TEST(PrintDatablock, EachEncodingWritesItsExactBytes) {
    // Declared before the rows because one of their functions refers to it and runs later, in the
    // loop.
    const std::string longText(300, 'x');
    struct Row {
        const char* name;
        std::function<void(CPrintDatablock&)> write;
        Bytes bytes;
    } rows[] = {
        {"byte", [](CPrintDatablock& b) { b << BYTE{0xAB}; }, {0xAB}},
        {"16-bit paper code", [](CPrintDatablock& b) { b << std::int16_t{9}; }, {0x09, 0x00}},
        {"16-bit word", [](CPrintDatablock& b) { b << WORD{0xBEEF}; }, {0xEF, 0xBE}},
        {"int -1", [](CPrintDatablock& b) { b << -1; }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"int", [](CPrintDatablock& b) { b << 0x01020304; }, {0x04, 0x03, 0x02, 0x01}},
        {"colour", [](CPrintDatablock& b) { b << DWORD{0x00332211}; }, {0x11, 0x22, 0x33, 0x00}},
        {"float 1.0", [](CPrintDatablock& b) { b << 1.0f; }, {0x00, 0x00, 0x80, 0x3F}},
        {"float -2.5", [](CPrintDatablock& b) { b << -2.5f; }, {0x00, 0x00, 0x20, 0xC0}},
        {"empty string", [](CPrintDatablock& b) { b << std::string(); }, {0x00}},
        {"code page 1252 string",
         [](CPrintDatablock& b) { b << std::string("R\xE9sum\xE9"); },
         {0x06, 'R', 0xE9, 's', 'u', 'm', 0xE9}},
        {"255 characters", [](CPrintDatablock& b) { b << std::string(255, 'y'); },
         Concat({{0xFF}, Text(std::string(255, 'y'))})},
        {"300 characters keep 255, the next field follows them",
         [&](CPrintDatablock& b) { b << longText << BYTE{0x5A}; },
         Concat({{0xFF}, Text(std::string(255, 'x')), {0x5A}})},
        {"raw bytes carry no length",
         [](CPrintDatablock& b) { b.WriteBuffer(3, "\x01\x00\x02"); },
         {0x01, 0x00, 0x02}},
        {"font record in the order of its field names", [](CPrintDatablock& b) { b << SampleFont(); },
         Concat({{0xA1, 0xA2},                     // character set, clip precision
                 {0x84, 0x03, 0x00, 0x00},         // escapement 900
                 {0x05, 'A', 'r', 'i', 'a', 'l'},  // face name
                 {0xF2, 0xFF, 0xFF, 0xFF},         // height -14
                 {0x01},                           // italic
                 {0x84, 0x03, 0x00, 0x00},         // orientation 900
                 {0xA3, 0x22, 0xA4, 0x01, 0x01},   // output precision, pitch and family, quality,
                                                   // strike-out, underline
                 {0xBC, 0x02, 0x00, 0x00},         // weight 700
                 {0x08, 0x00, 0x00, 0x00}})},      // width 8
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPrintDatablock block;
        row.write(block);
        EXPECT_EQ(row.bytes, Written(block));
        // Writing moves the position along, so after a write to an empty block it equals the
        // number of bytes.
        EXPECT_EQ(row.bytes.size(), block.GetOffset());
    }
}

TEST(PrintDatablock, ARecordReadsBackWhatWasWritten) {
    CPrintDatablock block;
    // The starting capacity matters to the growth test below, which has to write more than this to
    // make the block grow.
    EXPECT_EQ(1024u, block.GetCapacity());
    EXPECT_TRUE(block.IsAutoGrow());
    SLogFont font = SampleFont();
    block << BYTE{7} << std::int16_t{-2} << WORD{65535} << -123456 << DWORD{0xFFFFFFFE} << 1.0f
          << std::string("Header") << std::string(300, 'z') << font << std::string();
    // These four bytes go in without a length, so the reader has to know the count and ask for
    // exactly 4.
    block.WriteBuffer(4, "\xDE\xAD\xBE\xEF");

    CPrintDatablock read;
    Fill(read, Written(block));
    BYTE b = 0;
    std::int16_t s = 0;
    WORD w = 0;
    int i = 0;
    DWORD d = 0;
    float f = 0;
    // The stale text shows that reading an empty string clears its target and does not merely skip
    // it.
    std::string header, cut, empty = "stale";
    SLogFont readFont;
    // Fields carry no names or types in the block, so they must be read in the order and with the
    // types they were written in.
    read >> b >> s >> w >> i >> d >> f >> header >> cut >> readFont >> empty;
    std::vector<BYTE> raw = read.ReadBuffer(4);
    EXPECT_EQ(7, b);
    EXPECT_EQ(-2, s);
    EXPECT_EQ(65535, w);
    EXPECT_EQ(-123456, i);
    EXPECT_EQ(0xFFFFFFFEu, d);
    EXPECT_EQ(1.0f, f);
    EXPECT_EQ("Header", header);
    EXPECT_EQ(std::string(255, 'z'), cut);
    EXPECT_EQ(font, readFont);
    EXPECT_EQ("", empty);
    EXPECT_EQ((Bytes{0xDE, 0xAD, 0xBE, 0xEF}), raw);
    EXPECT_EQ(0u, read.GetBytesLeft());
}

TEST(PrintDatablock, AFaceNameLongerThanTheDescriptionHoldsIsCutWhenRead) {
    SLogFont font = SampleFont();
    font.faceName = std::string(40, 'F');
    CPrintDatablock block;
    block << font;
    CPrintDatablock read;
    Fill(read, Written(block));
    SLogFont readFont;
    read >> readFont;
    // The writer stores all 40 characters and the reader keeps 31, but it still has to step over
    // all 40. Otherwise the height would be read from the middle of the name; the empty remainder
    // below confirms the step.
    EXPECT_EQ(std::string(31, 'F'), readFont.faceName);
    EXPECT_EQ(0u, read.GetBytesLeft());
}

TEST(PrintDatablock, GrowingPastTheFirstBlockKeepsEveryByteAndThePosition) {
    CPrintDatablock block;
    // The first 256 numbers fill the 1024 bytes, so the block must grow during this loop and carry
    // the earlier numbers over.
    for (int i = 0; i < 1000; ++i)
        block << i;
    EXPECT_EQ(4000u, block.GetDataLength());
    EXPECT_EQ(4000u, block.GetOffset());
    EXPECT_GE(block.GetCapacity(), 4000u);
    // Reading and writing share one position, which stands at the end after the loop.
    block.SetPosition(0);
    for (int i = 0; i < 1000; ++i) {
        int value = -1;
        block >> value;
        ASSERT_EQ(i, value);
    }
}

TEST(PrintDatablock, EveryPrefixOfAValidRecordIsRefusedWhereItEnds) {
    CPrintDatablock whole;
    whole << 42 << std::string("Title") << SampleFont() << 2.5f << std::int16_t{9} << BYTE{1};
    whole.WriteBuffer(3, "abc");
    const Bytes bytes = Written(whole);
    // The record is 54 bytes long: 4 for the number, 6 for the title, 34 for the font, 4 + 2 + 1
    // for the next three and 3 raw. The full length is left out because that read would succeed.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        CPrintDatablock block;
        Fill(block, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
        int i = 0;
        // The targets start with recognisable values, so a refused read that had changed one of
        // them would be seen.
        std::string title = "kept";
        SLogFont font = SLogFont::Arial(-7, 400);
        float f = 0;
        std::int16_t code = 0;
        BYTE flag = 0;
        char raw[3] = {};
        DWORD before = 0;
        try {
            block >> i;
            block >> title;
            // Remembers where the font starts. If the position is still here after the exception,
            // the font was the field that was refused.
            before = block.GetOffset();
            block >> font;
            block >> f >> code >> flag;
            block.ReadBuffer(3, raw);
            ADD_FAILURE() << "a prefix was read whole";
        } catch (CQRVException* e) {
            // The exception is thrown as a pointer, so whoever catches it has to delete it.
            delete e;
        }
        // A refused read leaves its position and its target as they were.
        EXPECT_LE(block.GetOffset(), length);
        if (length < 4) {
            EXPECT_EQ(0u, block.GetOffset());
        }
        // With 4 to 9 bytes the number is complete and the title is not, even where its length
        // byte and some of its letters are there.
        if (length >= 4 && length < 10) {
            EXPECT_EQ("kept", title);
        }
        // Holds for lengths 10 to 43. The font is read from many small fields, and the ones that
        // fit must not reach the target when a later one is missing. From 44 bytes on the font is
        // complete and the position has moved past it.
        if (length >= 10 && block.GetOffset() == before) {
            EXPECT_EQ(SLogFont::Arial(-7, 400), font);
        }
    }
}

TEST(PrintDatablock, HostileLengthsAreRefusedBeforeAnythingIsMade) {
    CPrintDatablock block;
    Fill(block, {0xC8, 'a', 'b', 'c'});  // a string of 200 characters with three there
    std::string text = "kept";
    printtest::ExpectRefused([&] { block >> text; }, "CPrintDatablock::operator>>(CString)");
    EXPECT_EQ("kept", text);
    EXPECT_EQ(0u, block.GetOffset());

    printtest::ExpectRefused([&] { block.ReadBuffer(0xFFFFFFFFu); }, "CPrintDatablock::ReadBuffer()");
    // In 32 bits, 0x40000000 × 16 wraps round to 0 and would seem to fit. The check therefore has
    // to hold for the true product.
    printtest::ExpectRefused([&] { block.CheckCount(0x40000000u, 16); }, "CPrintDatablock::CheckCount()");
    // The refused reads have left the position at 0 with four bytes ahead, so 2 × 2 fits exactly
    // and 5 × 1 is one too many. A count of 0 fits whatever the element size.
    EXPECT_NO_THROW(block.CheckCount(2, 2));
    EXPECT_NO_THROW(block.CheckCount(0, 0xFFFFFFFFu));
    printtest::ExpectRefused([&] { block.CheckCount(5, 1); }, "CPrintDatablock::CheckCount()");

    int value = 0;
    // Two of the four bytes remain, too few for an int. The position must stay at 2 and not move
    // to the end.
    block.SetPosition(2);
    printtest::ExpectRefused([&] { block >> value; }, "CPrintDatablock::operator>>(int)");
    EXPECT_EQ(2u, block.GetOffset());
}

TEST(PrintDatablock, AReceivedBlockIsNotWrittenPastItsRoom) {
    CPrintDatablock block;
    Fill(block, Bytes(8, 0));
    EXPECT_FALSE(block.IsAutoGrow());
    // Two bytes of room are left for a number of four. The place is worked out from the capacity,
    // so the test holds even if a block reserves more than the 8 bytes asked for.
    block.SetPosition(block.GetCapacity() - 2);
    printtest::ExpectRefused([&] { block << 1; }, "CPrintDatablock::operator<<(int)");
}

}  // namespace print_datablock_test

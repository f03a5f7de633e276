// The upload block: its growth and byte layout as literal bytes, its table stack, the refused
// column type, the AES-128 of FIPS-197, the lengths of the transport form, and whole packages
// read back (and broken) by the package's own decoder in Python.
#include "console/upload/model/Uploadblock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/upload/model/UploadCipher.h"
#include "console/upload/model/tests/UploadTestSupport.h"
#include "kernel/QRVException.h"

namespace uploadblock_test {

using uploadtest::Decode;
using uploadtest::DecodeAll;
using uploadtest::Decoded;
using uploadtest::Prepared;
using uploadtest::RawTree;

using Bytes = std::vector<BYTE>;

// Gives the stored form of a text cell or column name: its bytes and then one zero, so "club"
// becomes five bytes.
Bytes Chars(const std::string& text, bool nul = true) {
    Bytes bytes(text.begin(), text.end());
    if (nul)
        bytes.push_back(0);
    return bytes;
}

// Puts the pieces end to end in the order given, so an expected layout can be written with one
// field to a line.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// In this alphabet six zero bits are written as 'A'. The check of the zero tail in the transport
// text rests on that.
const char* const kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Runs `body`, which must throw a CQRVException; returns its report text.
template <class Body>
std::string Refusal(Body body) {
    try {
        body();
    } catch (CQRVException* raw) {
        // The exception arrives as a raw pointer that the catcher owns. The unique_ptr frees it
        // after its text has been copied into the returned string.
        std::unique_ptr<CQRVException> exception(raw);
        return exception->ReportText();
    }
    // ADD_FAILURE marks the test as failed but does not leave it. The empty string that follows
    // holds no report text, so the caller's searches fail as well.
    ADD_FAILURE() << "nothing was thrown";
    return std::string();
}

// The buffer size depends on how the bytes arrive, not just on their total. 4096 writes of one
// byte fill a single step exactly, while one write of 4096 bytes to an empty block takes two
// steps, 8192.
TEST(UploadblockTest, TheBufferGrowsInWhole4096ByteStepsWithZeros) {
    struct Case {
        const char* name;
        std::vector<DWORD> writes;  // byte counts, one write each
        DWORD bufferSize;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"one byte", {1}, 4096},
        {"4096 single bytes", std::vector<DWORD>(4096, 1), 4096},
        {"4097 single bytes", std::vector<DWORD>(4097, 1), 8192},
        {"one write of 4096", {4096}, 8192},
        {"4095 then 2", {4095, 2}, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUploadblock block;
        DWORD total = 0;
        for (DWORD count : c.writes) {
            // WriteString adds no closing zero, unlike << with a text cell, so the size must equal
            // the plain sum of the counts.
            block.WriteString(std::string(count, '\x7F'));
            total += count;
        }
        EXPECT_EQ(block.GetBufferSize(), c.bufferSize);
        EXPECT_EQ(block.GetSize(), total);
        EXPECT_EQ(block.GetPosition(), total);
        // Everything from the last written byte to the end of the buffer must be zero. ASSERT
        // stops at the first wrong byte instead of reporting up to 4095 of them.
        for (DWORD i = total; i < block.GetBufferSize(); ++i)
            ASSERT_EQ(block.GetData()[i], 0) << "fill byte " << i;
    }
}

// A table is its column count and row count, four bytes each with the low byte first, then one
// code byte and a zero-terminated name per column, then the cells row by row. OpenTable(2, 1)
// therefore gives 2 0 0 0 1 0 0 0.
TEST(UploadblockTest, CellsAndTablesAreTheirLiteralBytes) {
    CUploadblock block;
    const DWORD outer = block.OpenTable(2, 1);
    block.AddColumn(CUploadblock::kTypeTable, "TableMember");
    block.AddColumn(CUploadblock::kTypeTable, "TablePackage");
    const DWORD member = block.OpenTable(2, 1);
    block.AddColumn(3, "Loginname");
    block.AddColumn(3, "Password");
    block << "club"
          << "";
    block.CloseTable(member);
    const DWORD package = block.OpenTable(10, 1);
    // The code stored for a column is not its type number: types 0 to 8 become 2, 3, 4, 5, 6, 12,
    // 7, 8 and 10. Type 0 gets an empty name here, which leaves just the closing zero after its
    // code.
    for (BYTE type = 0; type <= 7; ++type)
        block.AddColumn(type, type == 0 ? "" : std::string(1, static_cast<char>('a' + type)));
    block.AddColumn(8, "t");
    block.AddColumn(CUploadblock::kTypeTable, "e");
    // The C++ type of each operand decides the width of its cell, so the order must follow the
    // declared columns: DWORD and int take four bytes, double and QRVTIME eight. 1.5 is
    // 3FF8000000000000 as an IEEE double and ends in F8 3F once the low byte goes first.
    block << DWORD{0x01020304} << -2 << 1.5 << "x" << QRVTIME{0x0102030405060708} << QRVTIME{-1}
          << DWORD{0xA0B0C0D0} << DWORD{7};
    block.CloseTable(block.OpenTable(0, 0));  // the type-8 cell: a table with nothing to hold
    // The cell of the last column, declared with kTypeTable, takes the same form: two zero counts,
    // eight bytes.
    block.CloseTable(block.OpenTable(0, 0));
    block.CloseTable(package);
    block.CloseTable(outer);
    // The outer table, its two members and the two empty ones make five. Closing a table lowers
    // the open count but not this total.
    EXPECT_EQ(block.GetTableCount(), 5u);
    EXPECT_EQ(block.GetOpenTableCount(), 0u);

    const Bytes expected = Join({
        {2, 0, 0, 0, 1, 0, 0, 0},
        {100},
        Chars("TableMember"),
        {100},
        Chars("TablePackage"),
        {2, 0, 0, 0, 1, 0, 0, 0},
        {5},
        Chars("Loginname"),
        {5},
        Chars("Password"),
        Chars("club"),
        {0},
        {10, 0, 0, 0, 1, 0, 0, 0},
        {2,   0, 3, 'b', 0, 4, 'c', 0, 5,  'd', 0, 6,   'e', 0, 12,
         'f', 0, 7, 'g', 0, 8, 'h', 0, 10, 't', 0, 100, 'e', 0},
        {0x04, 0x03, 0x02, 0x01},
        {0xFE, 0xFF, 0xFF, 0xFF},
        {0, 0, 0, 0, 0, 0, 0xF8, 0x3F},
        {'x', 0},
        {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0xD0, 0xC0, 0xB0, 0xA0},
        {7, 0, 0, 0},
        Bytes(8, 0),
        Bytes(8, 0),
    });
    EXPECT_EQ(block.GetBytes(), expected);
}

TEST(UploadblockTest, TheTableStackCountsCellsWithoutChangingBytes) {
    CUploadblock block;
    block.CloseTable(99);  // none open: nothing happens
    EXPECT_EQ(block.GetSize(), 0u);

    block.OpenTable(3, 1);
    block.AddColumn(6, "Date");
    block.AddColumn(7, "When");
    block.AddColumn(CUploadblock::kTypeTable, "Inner");
    // Types 6 and 7 are listed as 0 while kTypeTable keeps its own value. The list has one entry
    // per declared column.
    EXPECT_EQ(block.GetDeclaredTypes(), (std::vector<BYTE>{0, 0, CUploadblock::kTypeTable}));
    block << DWORD{1};
    EXPECT_EQ(block.GetColumnCursor(), 1u);

    // A buffered table: AddTable moves the parent's cursor once, appending a block does not.
    CUploadblock inner;
    // This block holds a column and a cell but no counts, because OpenTable(1, 1) on the outer
    // block writes those just before AddTable puts these bytes behind them.
    inner.AddColumn(0, "n");
    inner << DWORD{5};
    block.OpenTable(1, 1);
    EXPECT_EQ(block.GetOpenTableCount(), 2u);
    block.AddTable(inner);
    EXPECT_EQ(block.GetColumnCursor(), 0u) << "the new table has no columns declared in this block";
    block.CloseTable(12345);  // any number closes the innermost
    EXPECT_EQ(block.GetOpenTableCount(), 1u);
    EXPECT_EQ(block.GetColumnCursor(), 2u) << "OpenTable counted the nested table as a cell";
    // Appending with << adds the bytes of the other block but leaves the cursor at 2, so a caller
    // who appends a block this way has not filled a cell as far as the cursor is concerned.
    block << inner;
    EXPECT_EQ(block.GetColumnCursor(), 2u);
    // The third cell of three columns: the cursor goes from 2 to 3 and wraps to 0, the start of
    // the next row.
    block << DWORD{3};
    EXPECT_EQ(block.GetColumnCursor(), 0u) << "back to the first column after the last";

    // Moving back overwrites; the size keeps the furthest position.
    const DWORD end = block.GetSize();
    // SetPosition returns the position it leaves, which is still the end of the block here.
    EXPECT_EQ(block.SetPosition(0), end);
    EXPECT_FALSE(block.IsAtEnd());
    // Overwrites bytes 0 to 3, the column count of the first table. Byte 4 is the low byte of the
    // row count and must still be 1.
    block << DWORD{0xFFFFFFFF};
    EXPECT_EQ(block.GetSize(), end);
    EXPECT_EQ(block.GetBytes()[3], 0xFF);
    EXPECT_EQ(block.GetBytes()[4], 1) << "the row count after it stays";

    // Clear gives the buffer up altogether instead of rewinding it: the data pointer is null, and
    // with position and size both 0 the block counts as being at its end.
    block.Clear();
    EXPECT_EQ(block.GetData(), nullptr);
    EXPECT_EQ(block.GetSize(), 0u);
    EXPECT_EQ(block.GetBufferSize(), 0u);
    EXPECT_TRUE(block.IsAtEnd());
}

TEST(UploadblockTest, WriteGivesTheWrittenBytesAndTellsAFailedWrite) {
    CUploadblock block;
    block.OpenTable(1, 1);
    block.AddColumn(3, "Name");
    block << "Ann";
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(block.Write(file));
    std::rewind(file);
    // The room is larger than the block on purpose. The counts take 8 bytes, the column 6 and
    // "Ann" 4, 18 in all, so a Write that sent the zero fill too would fill all 64 and fail the
    // comparison.
    Bytes read(64);
    read.resize(std::fread(read.data(), 1, read.size(), file));
    std::fclose(file);
    EXPECT_EQ(read, block.GetBytes()) << "the written bytes, not the zero fill";

    // On Linux each write to this device fails for lack of space. Where it cannot be opened, this
    // part is skipped.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full != nullptr) {
        // Without buffering the failure reaches the write call itself. A buffered stream could
        // accept these few bytes and fail only at the flush, too late for the result of Write.
        std::setvbuf(full, nullptr, _IONBF, 0);
        EXPECT_FALSE(block.Write(full));
        std::fclose(full);
    }
}

TEST(UploadblockTest, AColumnTypeWithoutACodeIsRefusedAndWritesNothing) {
    // 9 is the first number after the run 0 to 8 that has codes, and 255 is the largest a BYTE can
    // hold.
    for (BYTE type : {BYTE{9}, BYTE{99}, BYTE{101}, BYTE{255}}) {
        SCOPED_TRACE(static_cast<int>(type));
        CUploadblock block;
        block.OpenTable(1, 0);
        const std::string report = Refusal([&] { block.AddColumn(type, "Odd"); });
        EXPECT_NE(report.find("CUploadblock::AddColumn()"), std::string::npos) << report;
        EXPECT_NE(report.find("\"Odd\""), std::string::npos) << report;
        // The 8 bytes are the counts from OpenTable. The type has to be checked before anything is
        // written, or a refused column would leave part of its declaration in the block.
        EXPECT_EQ(block.GetSize(), 8u);
        EXPECT_TRUE(block.GetDeclaredTypes().empty());
    }
}

TEST(UploadblockTest, EncryptionIsTheAesOfFips197OnWholeBlocksOnly) {
    const CUploadCipher cipher(
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f},
        kStandard);
    Bytes data = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                  0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x01, 0x02, 0x03};
    // Works in place. The 19 bytes hold one whole block of 16, and the 3 left over must come out
    // as they went in.
    CUploadblock::EncryptBlocks(data.data(), data.size(), cipher);
    EXPECT_EQ(data, (Bytes{0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4,
                           0xc5, 0x5a, 0x01, 0x02, 0x03}));
}

TEST(UploadblockTest, TheTransportTextHasItsLengthsAndItsZeroTail) {
    // Pairs the built-in key with the standard alphabet, so the expected letters do not depend on
    // the built-in alphabet.
    const CUploadCipher cipher(CUploadCipher().GetKey(), kStandard);
    struct Case {
        size_t compressed;
        size_t textLength;
    };
    // The text covers 16 bytes more than the compressed data, in Base64 groups of four characters
    // per three bytes. 100 + 16 = 116 bytes need 39 groups, 156 characters; 96 gives 112 bytes and
    // 38 groups, 152; empty input still gives 16 bytes and 24 characters.
    for (const Case& c : {Case{100, 156}, Case{96, 152}, Case{0, 24}}) {
        SCOPED_TRACE(c.compressed);
        Bytes compressed(c.compressed);
        for (size_t i = 0; i < compressed.size(); ++i)
            compressed[i] = static_cast<BYTE>(i * 37 + 11);
        const std::string text = CUploadblock::EncodeCompressed(compressed, cipher);
        // ASSERT, because the substr calls below rely on this length.
        ASSERT_EQ(text.size(), c.textLength + 80) << "text, then ten check values of 8 characters";
        // The check values are hexadecimal in capitals. islower runs only once isxdigit has held,
        // so it is given nothing but ASCII characters.
        for (char digit : text.substr(c.textLength))
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(digit)) && !std::islower(digit));
        if (c.compressed == 100) {
            // 116 bytes: 112 encrypted, the last 4 still zero (two "A" of the group before and
            // "AAA=").
            EXPECT_EQ(text.substr(150, 6), "AAAAA=");
        }
    }
}

// A package with every column type, nested twice; `cipher` prepares it.
void WriteSamplePackage(CUploadblock& block) {
    // One row whose two cells are tables themselves. Each nested table has to be closed before the
    // next cell is written, because CloseTable closes the innermost one whatever number it gets.
    const DWORD outer = block.OpenTable(2, 1);
    block.AddColumn(CUploadblock::kTypeTable, "TableMember");
    block.AddColumn(CUploadblock::kTypeTable, "TablePackage");
    const DWORD member = block.OpenTable(2, 1);
    block.AddColumn(3, "Loginname");
    block.AddColumn(3, "Password");
    // The byte E9 lies outside ASCII. It must pass through the block, the cipher and the decoder
    // unchanged, as kSampleTree expects.
    block << "club"
          << "s\xE9same";
    block.CloseTable(member);
    const DWORD package = block.OpenTable(9, 2);
    // The type number is the index into this list, so the order of the names must follow the types
    // and the column lines of kSampleTree.
    const char* names[] = {"Id", "Delta", "Speed", "Name", "Best", "Gap", "Day", "Stamp", "Transponders"};
    for (BYTE type = 0; type <= 8; ++type)
        block.AddColumn(type, names[type]);
    for (int row = 0; row < 2; ++row) {
        // The arithmetic binds tighter than <<, so row 1 writes 0x40000001 (1073741825), -2 and
        // 1.3333333333333333. Eight cells go here; the ninth is the nested table below.
        block << DWORD{0x40000000u + static_cast<DWORD>(row)} << -1 - row << 1.0 / 3.0 + row << "Row"
              << QRVTIME{62123456} << QRVTIME{-5000} << DWORD{1766016000} << DWORD{1766059200};
        // The row number serves as the row count: the first row gets a table with columns but no
        // rows, the second a table with one row.
        const DWORD transponders = block.OpenTable(2, static_cast<DWORD>(row));
        block.AddColumn(3, "Transponder");
        block.AddColumn(3, "ShortNumber");
        if (row == 1)
            block << "1000"
                  << "12";
        block.CloseTable(transponders);
    }
    block.CloseTable(package);
    block.CloseTable(outer);
}

// The numbers after "column" are the stored codes, not the type numbers, so Gap, type 5, shows as
// 12. Speed is printed with 17 significant digits, enough to tell any two doubles apart.
const char* const kSampleTree =
    "table 2 columns 1 rows\n"
    "  column 100 TableMember\n"
    "  column 100 TablePackage\n"
    "  row 1\n"
    "    TableMember =\n"
    "      table 2 columns 1 rows\n"
    "        column 5 Loginname\n"
    "        column 5 Password\n"
    "        row 1\n"
    "          Loginname = \"club\"\n"
    "          Password = \"s\xE9same\"\n"
    "    TablePackage =\n"
    "      table 9 columns 2 rows\n"
    "        column 2 Id\n"
    "        column 3 Delta\n"
    "        column 4 Speed\n"
    "        column 5 Name\n"
    "        column 6 Best\n"
    "        column 12 Gap\n"
    "        column 7 Day\n"
    "        column 8 Stamp\n"
    "        column 10 Transponders\n"
    "        row 1\n"
    "          Id = 1073741824\n"
    "          Delta = -1\n"
    "          Speed = 0.33333333333333331\n"
    "          Name = \"Row\"\n"
    "          Best = 62123456\n"
    "          Gap = -5000\n"
    "          Day = 1766016000\n"
    "          Stamp = 1766059200\n"
    "          Transponders =\n"
    "            table 2 columns 0 rows\n"
    "              column 5 Transponder\n"
    "              column 5 ShortNumber\n"
    "        row 2\n"
    "          Id = 1073741825\n"
    "          Delta = -2\n"
    "          Speed = 1.3333333333333333\n"
    "          Name = \"Row\"\n"
    "          Best = 62123456\n"
    "          Gap = -5000\n"
    "          Day = 1766016000\n"
    "          Stamp = 1766059200\n"
    "          Transponders =\n"
    "            table 2 columns 1 rows\n"
    "              column 5 Transponder\n"
    "              column 5 ShortNumber\n"
    "              row 1\n"
    "                Transponder = \"1000\"\n"
    "                ShortNumber = \"12\"\n";

TEST(UploadblockTest, APreparedPackageReadsBackWithTheDecoderOfItsOwn) {
    CUploadblock raw;
    WriteSamplePackage(raw);
    // Reads the block before compression and encryption, so a fault in the table layout shows here
    // and not as a puzzling failure of the prepared form.
    EXPECT_EQ(RawTree(raw), kSampleTree);

    // The built-in cipher, and one from the settings, each read back with its own key and
    // alphabet; a package in the bigger buffer of a second 4096-byte step as well.
    const CUploadCipher fromSettings = CUploadCipher::FromSettings([](const std::string& key) {
        return key == CUploadCipher::kKeyKey
                   ? std::string("000102030405060708090a0b0c0d0e0f")
                   : std::string("zyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONMLKJIHGFEDCBA9876543210/+");
    });
    // The null pointer selects the built-in cipher. `used` then serves both PrepareData and the
    // decoder, which must share key and alphabet.
    for (const CUploadCipher* cipher : {static_cast<const CUploadCipher*>(nullptr), &fromSettings}) {
        SCOPED_TRACE(cipher == nullptr ? "built-in" : "settings");
        const CUploadCipher used = cipher == nullptr ? CUploadCipher() : *cipher;
        std::vector<Bytes> texts;
        for (bool big : {false, true}) {
            CUploadblock block;
            WriteSamplePackage(block);
            if (big) {
                block.SetNewSize(5000);  // zero fill beyond the table, which the decoder allows
                EXPECT_EQ(block.GetBufferSize(), 8192u);
            }
            block.PrepareData(used);
            texts.push_back(Prepared(block));
            ASSERT_FALSE(texts.back().empty());
            // The text ends in a zero and holds no other: its length as a C string plus one must
            // be the whole size.
            EXPECT_EQ(texts.back().back(), 0);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(texts.back().data())).size() + 1,
                      texts.back().size());
        }
        // The second argument is false for prepared texts; the truncation test passes true for
        // bare table bytes.
        for (const Decoded& decoded : DecodeAll(texts, false, used)) {
            EXPECT_EQ(decoded.status, 0) << decoded.error;
            EXPECT_EQ(decoded.tree, kSampleTree);
        }
    }
}

TEST(UploadblockTest, DamagedPackagesAreRefusedByTheirCheckValues) {
    CUploadblock block;
    WriteSamplePackage(block);
    block.PrepareData(CUploadCipher());
    const Bytes good = Prepared(block);
    // Takes off the closing zero and the ten check values of 8 characters, which leaves the length
    // of the Base64 text.
    const size_t textLength = good.size() - 1 - 80;

    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        // The space at the end of "check value 1 " matters, since without it the text would also
        // match a complaint about check value 10.
        const char* complaint;
    };
    // Check value n starts at textLength + 8 * (n - 1), so the third starts at +16, and size - 2
    // is the last digit of the tenth. Each swap picks a different character, so the damage is real
    // whatever stood there. The cut takes four characters, one whole Base64 group, and leaves the
    // length a multiple of four.
    const Case cases[] = {
        {"a character of the text", [](Bytes& b) { b[3] = b[3] == 'A' ? 'B' : 'A'; }, "check value 1 "},
        {"the third check value",
         [&](Bytes& b) { b[textLength + 16] = b[textLength + 16] == '0' ? '1' : '0'; }, "check value 3 "},
        {"the last check value", [&](Bytes& b) { b[b.size() - 2] = b[b.size() - 2] == '0' ? '1' : '0'; },
         "check value 10 "},
        {"cut short", [](Bytes& b) { b.erase(b.begin() + 10, b.begin() + 14); }, "check value 1 "},
        {"no NUL", [](Bytes& b) { b.pop_back(); }, "NUL"},
    };
    std::vector<Bytes> damaged;
    for (const Case& c : cases) {
        // Each case damages its own copy of the good package, so the faults do not add up. The
        // results are read back by the same index, so the order must stay that of the cases.
        damaged.push_back(good);
        c.damage(damaged.back());
    }
    const std::vector<Decoded> decoded = DecodeAll(damaged, false);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Status 2 goes with a package that fails before its table is read; faults in the table
        // bytes themselves give 3.
        EXPECT_EQ(decoded[i].status, 2);
        EXPECT_NE(decoded[i].error.find(cases[i].complaint), std::string::npos) << decoded[i].error;
        EXPECT_TRUE(decoded[i].tree.empty());
    }
    // The wrong key decrypts to no gzip stream.
    const Decoded wrongKey =
        Decode(good, false, CUploadCipher(CUploadCipher::Key{}, CUploadCipher().GetAlphabet()));
    // The text is undamaged, so its check values raise no complaint, and the fault shows only once
    // the decrypted bytes are unpacked.
    EXPECT_EQ(wrongKey.status, 2);
    EXPECT_NE(wrongKey.error.find("gzip"), std::string::npos) << wrongKey.error;
}

TEST(UploadblockTest, EveryCutOfATableIsRefusedAsTruncated) {
    CUploadblock block;
    WriteSamplePackage(block);
    const Bytes whole = block.GetBytes();
    // The counts, a declaration, a text cell, a number cell and the nested table's counts.
    std::vector<Bytes> cuts;
    // 12 stops inside the first column name, 40 inside the row count of the member table (bytes 39
    // to 42), 70 inside the password (69 to 75) and 150 inside the first Delta (149 to 152). The
    // last cut loses only the final zero of "12".
    for (size_t cut :
         {size_t{0}, size_t{5}, size_t{12}, size_t{40}, size_t{70}, size_t{150}, whole.size() - 1})
        cuts.push_back(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    for (const Decoded& decoded : DecodeAll(cuts, true)) {
        EXPECT_EQ(decoded.status, 3);
        EXPECT_NE(decoded.error.find("truncated"), std::string::npos) << decoded.error;
    }
    // Bare table bytes must end exactly where the table does: even one zero more is refused, while
    // the zero fill inside a prepared package is accepted.
    Bytes longer = whole;
    longer.push_back(0);
    EXPECT_EQ(Decode(longer, true).status, 3) << "bytes after the table";
}

TEST(UploadblockTest, TheCipherSettingsAreCheckedAndNeverShown) {
    const CUploadCipher builtIn;
    // An empty setting means "not set" and falls back to the built-in value.
    const CUploadCipher none = CUploadCipher::FromSettings([](const std::string&) { return std::string(); });
    EXPECT_EQ(none.GetKey(), builtIn.GetKey());
    EXPECT_EQ(none.GetAlphabet(), builtIn.GetAlphabet());
    EXPECT_EQ(builtIn.GetAlphabet().size(), 64u);

    // Each setting falls back by itself: a key alone leaves the built-in alphabet in place.
    // Capital digits are accepted here, as small ones are in the test of the prepared package.
    const CUploadCipher upper = CUploadCipher::FromSettings([](const std::string& key) {
        return key == CUploadCipher::kKeyKey ? std::string("A0B1C2D3E4F5061728394A5B6C7D8E9F")
                                             : std::string();
    });
    // Two digits make one byte, in reading order: "A0" is byte 0 and "9F" byte 15.
    EXPECT_EQ(upper.GetKey()[0], 0xA0);
    EXPECT_EQ(upper.GetKey()[15], 0x9F);
    EXPECT_EQ(upper.GetAlphabet(), builtIn.GetAlphabet());

    struct Case {
        const char* name;
        const char* key;
        const char* alphabet;
        const char* setting;
    };
    // Each row breaks one rule and leaves the other setting empty: 32 hexadecimal digits for the
    // key, 64 different characters from the allowed set for the alphabet.
    const Case cases[] = {
        {"31 digits", "A0B1C2D3E4F5061728394A5B6C7D8E9", "", "PackageKey"},
        {"not hexadecimal", "G0B1C2D3E4F5061728394A5B6C7D8E9F", "", "PackageKey"},
        {"63 characters", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+",
         "PackageAlphabet"},
        {"a character twice", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789++",
         "PackageAlphabet"},
        {"a foreign character", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-",
         "PackageAlphabet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = Refusal([&] {
            CUploadCipher::FromSettings([&](const std::string& key) {
                return std::string(key == CUploadCipher::kKeyKey ? c.key : c.alphabet);
            });
        });
        EXPECT_NE(report.find(c.setting), std::string::npos) << report;
        EXPECT_NE(report.find("OnlineService"), std::string::npos) << report;
        // A search for an empty text succeeds at position 0, so the rows without a key have to
        // skip this check.
        if (*c.key != '\0') {
            EXPECT_EQ(report.find(c.key), std::string::npos) << "the key's value must not be shown";
        }
    }
}

}  // namespace uploadblock_test

// The translation table's files as bytes: what the text and binary readers take from them against
// a table that already holds entries, and what the writer gives back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/lists/TranslationFiles.h"
#include "kernel/Format.h"
#include "platform/Coding.h"

namespace translation_files_test {

using TranslationFile::CEntry;

// The table: short number 5 on transponder 50005.
class Table : public TranslationFile::CTable {
public:
    // The two halves of the pair are asked for separately, so a row can collide by short number
    // alone (5 with 50099) or by transponder alone (6 with 50005).
    bool HasShortNumber(const std::string& shortNumber) const override { return shortNumber == "5"; }
    bool HasTransponder(DWORD transponder) const override { return transponder == 50005; }
};

std::string Describe(const TranslationFile::CImport& import) {
    std::string text = import.failed ? "failed@" + std::to_string(import.failedLine) : "";
    for (const CEntry& entry : import.entries)
        text += (text.empty() ? "" : " ") + entry.shortNumber + "=" + std::to_string(entry.transponder);
    return text;
}

struct TextCase {
    const char* name;
    // A std::string rather than a C string, because some rows contain zero bytes that would
    // otherwise end them early.
    std::string bytes;
    const char* expected;
};

TEST(TranslationFilesTest, TextLinesPassTheChecksAgainstTheTableAndEachOther) {
    const std::string code = TransponderToString(0x6000000 + 17);
    // The rows pin the limits from both sides: 123 passes and 1234 is too long, 16384 passes and
    // 16383 is too low. Of two equal entries the first one wins, and a1 and A1 count as equal. A
    // refused line is skipped and reading goes on, but an overlong line fails the whole import.
    const TextCase cases[] = {
        {"windows line ends", "12\t50012\r\n13\t50013\r\n", "12=50012 13=50013"},
        {"unix line ends, no last one", "12\t50012\n13\t50013", "12=50012 13=50013"},
        {"blank lines and a line without a tab go by", "12\t50012\r\n\r\n\nnotab\r\n13\t50013\r\n",
         "12=50012 13=50013"},
        {"a header line is refused by its length", "Short\tTransponder\r\n7\t50007\r\n", "7=50007"},
        {"short numbers: empty, 0, four characters", "\t50001\r\n0\t50002\r\n1234\t50003\r\n123\t50004\r\n",
         "123=50004"},
        {"below 16384 is no transponder", "1\t16383\r\n2\t16384\r\n", "2=16384"},
        {"the table's short number and transponder", "5\t50099\r\n6\t50005\r\n", ""},
        {"the second equal short number of a file", "12\t50001\r\n12\t50002\r\n", "12=50001"},
        {"short numbers differing in letter case only", "a1\t50001\r\nA1\t50002\r\n", "a1=50001"},
        {"the second equal transponder of a file", "12\t50001\r\n13\t50001\r\n", "12=50001"},
        {"a display code", "9\t" + code + "\r\n", "9=100663313"},
        {"the text ends at a zero byte", std::string("9\t50009\r\n") + '\0' + "8\t50008\r\n", "9=50009"},
        {"a line far too long fails and names it", "1\t50001\r\n" + std::string(2000, 'x') + "\r\n",
         "failed@2"},
        {"an empty file", "", ""},
    };
    for (const TextCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Describe(TranslationFile::ReadText(row.bytes, Table())), row.expected);
    }
    EXPECT_EQ(
        Describe(TranslationFile::ReadText(std::string(TranslationFile::kMaxFileSize + 1, '\n'), Table())),
        "failed@0");
}

// Two header bytes, the count, then the records.
std::string Binary(int count, const std::vector<std::pair<int, DWORD>>& records) {
    // The count is written as given and not taken from the records, so a row can claim more or
    // fewer than it holds. A record takes 8 bytes, so two of them make a file of 2 + 4 + 16 = 22
    // bytes.
    std::string bytes = "\x01\x02";
    platform::AppendLittleEndian(bytes, static_cast<std::int32_t>(count));
    for (const auto& [shortNumber, transponder] : records) {
        platform::AppendLittleEndian(bytes, static_cast<std::int32_t>(shortNumber));
        platform::AppendLittleEndian(bytes, transponder);
    }
    return bytes;
}

// Reading ends at the count or at the end of the data, whichever comes first: a count of 1000000
// over two records gives two entries, and a count of 1 over two records gives one.
TEST(TranslationFilesTest, BinaryRecordsAreBoundedByTheFileNotByItsCount) {
    // A short number is a signed integer here, and its decimal text is what gets checked. Four
    // characters pass, unlike in a text file, so 1234 and -12 are taken while 12345 is refused. In
    // the short last record 5 of 8 bytes are present, and the entries before it are kept.
    const TextCase cases[] = {
        {"two records", Binary(2, {{12, 50012}, {1234, 50013}}), "12=50012 1234=50013"},
        {"five characters, 0 and a negative number", Binary(3, {{12345, 50001}, {0, 50002}, {-12, 50003}}),
         "-12=50003"},
        {"below 16384", Binary(2, {{1, 16383}, {2, 16384}}), "2=16384"},
        {"a count larger than the file", Binary(1000000, {{1, 50001}, {2, 50002}}), "1=50001 2=50002"},
        {"a huge count with no records", Binary(0x7FFFFFFF, {}), ""},
        {"a negative count", Binary(-1, {{1, 50001}}), ""},
        {"a count smaller than the file", Binary(1, {{1, 50001}, {2, 50002}}), "1=50001"},
        {"a short last record ends the file",
         Binary(3, {{1, 50001}, {2, 50002}}) + std::string("\x03\0\0\0\x10", 5), "1=50001 2=50002"},
        {"a header cut short", std::string("\x01\x02\x05", 3), ""},
        {"equal short numbers and the table's own", Binary(3, {{7, 50001}, {7, 50002}, {5, 50003}}),
         "7=50001"},
    };
    for (const TextCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Describe(TranslationFile::ReadBinary(row.bytes, Table())), row.expected);
    }
}

TEST(TranslationFilesTest, AnExportReadsBackAsTheSameEntries) {
    // The values sit at the edges of what the text reader accepts: 999 has the full three
    // characters, 16384 is the lowest transponder, and 0x6000000 + 17 has to survive being written
    // as a display code.
    const std::vector<CEntry> entries = {{"12", 50012}, {"A7", 0x6000000 + 17}, {"999", 16384}};
    const std::string text = TranslationFile::WriteText(entries);
    EXPECT_EQ(text, "12\t50012\r\nA7\t" + TransponderToString(0x6000000 + 17) + "\r\n999\t16384\r\n");
    // An empty table, so that no entry is dropped as already used and the comparison covers the
    // whole export.
    class Empty : public TranslationFile::CTable {
        bool HasShortNumber(const std::string&) const override { return false; }
        bool HasTransponder(DWORD) const override { return false; }
    } empty;
    EXPECT_EQ(TranslationFile::ReadText(text, empty).entries, entries);
    EXPECT_EQ(TranslationFile::WriteText({}), "");
}

TEST(TranslationFilesTest, FileNamesChooseTheReaderAndTheExportName) {
    // Only the last extension counts, in any letter case, so a.txt.bin goes to the binary reader.
    const std::map<std::string, bool> text = {{"a.txt", true},  {"a.TXT", true}, {"a.Txt", true},
                                              {"a.bin", false}, {"a", false},    {"a.txt.bin", false}};
    for (const auto& [name, isText] : text)
        EXPECT_EQ(TranslationFile::IsTextFile(name), isText) << name;
    // The export rule is not the same as the reader's: table.txt.bak is kept as chosen although
    // .txt is not its last extension, while table.csv gets .txt appended.
    const std::map<std::string, std::string> exported = {{"/tmp/table", "/tmp/table.txt"},
                                                         {"/tmp/table.TXT", "/tmp/table.TXT"},
                                                         {"/tmp/table.txt.bak", "/tmp/table.txt.bak"},
                                                         {"/tmp/table.csv", "/tmp/table.csv.txt"}};
    for (const auto& [chosen, written] : exported)
        EXPECT_EQ(TranslationFile::ExportPath(chosen).string(), written) << chosen;
}

}  // namespace translation_files_test

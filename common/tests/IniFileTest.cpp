/*
 * Puts settings files into a temporary folder, runs CIniFile over them and compares both what Read
 * returns and the bytes left on disk. Several tests keep the object in an inner block: pending
 * changes are saved when it is destroyed, so the file may be checked only after the block ends.
 * Lines are loaded with either line ending but saved with carriage return and line feed, which
 * makes a rewritten file easy to tell from an untouched one. Errors arrive as thrown CQRVException
 * pointers, which Caught turns into a value that a test can inspect.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/IniFile.h"
#include "kernel/QRVException.h"
#include "platform/tests/TempFolder.h"

namespace ini_file_test {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The stream closes on return, so the bytes are in the file before a CIniFile opens it.
    out << bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, so a missing file shows up as a failed
    // comparison with the expected bytes.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `body` and hands back the CQRVException it throws, or null.
template <class Body>
CQRVExceptionPtr Caught(Body&& body) {
    try {
        body();
    } catch (CQRVException* e) {
        // The exception is thrown as a pointer, so the catch names the pointer type and the
        // wrapper takes it over. Any other exception type passes through and fails the test.
        return CQRVExceptionPtr(e);
    }
    return nullptr;
}

// A settings file with the format's quirks, and the bytes that saving it must give. Sections are
// saved in unsigned byte order ("Zeta" before "\xC4rger"), a section line without its bracket
// loses its last character, a repeated section is merged, the lines without "=" vanish.
const char kLoaded[] =
    "top=1\n"
    "[System]\n"
    "Name = Main Server \n"
    "Port=51605\n"
    "=empty key\n"
    "a=b=c\n"
    "no equals sign\n"
    "\n"
    ";comment=kept\n"
    "[Remote\n"
    "Host=x\n"
    "[\xC4rger]\n"
    "K=\xE9t\xE9\n"
    "[Zeta]\n"
    "z=26\n"
    "[System]\n"
    "Extra=\n"
    "Port=2\n";

// A blank line separates the named sections, but none follows the items above the first section or
// the last section. Both "Port" items survive the merge of the two "[System]" blocks, the later
// one at the end.
const char kSaved[] =
    "top=1\r\n"
    "[Remot]\r\n"
    "Host=x\r\n"
    "\r\n"
    "[System]\r\n"
    "Name = Main Server \r\n"
    "Port=51605\r\n"
    "=empty key\r\n"
    "a=b=c\r\n"
    ";comment=kept\r\n"
    "Extra=\r\n"
    "Port=2\r\n"
    "\r\n"
    "[Zeta]\r\n"
    "z=26\r\n"
    "\r\n"
    "[\xC4rger]\r\n"
    "K=\xE9t\xE9\r\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. With "\n" replaced by "\r\n" at position 5 it
    // resumes at 7; resuming at 5 would find the same line feed again and never end. `from` must
    // not be empty, since an empty text is found at every position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// GoogleTest builds a new fixture object for each test, so no test sees a file that another one
// left in its folder.
class IniFileTest : public ::testing::Test {
protected:
    std::string FileName() const { return (temp.Path() / "Server.ini").string(); }
    TempFolder temp;
};

TEST_F(IniFileTest, LoadsEveryLineEndingAlikeAndSavesTheExactBytes) {
    const std::string lf = kLoaded;
    struct Row {
        const char* name;
        std::string bytes;
    };
    // Each row must load to the same items and save the same bytes. Carriage returns are dropped
    // even inside a line, so "Ho\rst" is the key "Host" and "2\r\r6" the value "26".
    const Row rows[] = {
        {"line feeds", lf},
        {"carriage returns and line feeds", Replace(lf, "\n", "\r\n")},
        {"stray carriage returns", Replace(Replace(lf, "Host", "Ho\rst"), "z=26", "z=2\r\r6")},
        {"last line without line feed", lf.substr(0, lf.size() - 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Written anew for each row, because the save of the previous row replaced the file.
        WriteFile(FileName(), row.bytes);
        {
            CIniFile ini(FileName());
            ini.Load();
            std::string text;
            // Blanks around the equals sign belong to the key and the value, hence the key "Name "
            // with its trailing blank.
            ini.Read("System", "Name ", text, "?");
            EXPECT_EQ(text, " Main Server ");
            DWORD port = 0;
            // Of the two "Port" items the first one counts: 51605, not the 2 from the repeated
            // section.
            ini.Read("System", "Port", port, 0);
            EXPECT_EQ(port, 51605u);
            ini.Read("System", "", text, "?");
            EXPECT_EQ(text, "empty key");
            ini.Read("Remot", "Host", text, "?");
            EXPECT_EQ(text, "x");
            ASSERT_NE(ini.FindItem("System", "Extra"), nullptr);
            EXPECT_EQ(ini.FindItem("System", "extra"), nullptr);
            EXPECT_EQ(ini.FindItem("System", "no equals sign"), nullptr);
            // The same value still counts as a change, so the file is written.
            ini.Write("System", "Port", 51605u);
        }
        EXPECT_EQ(ReadFile(FileName()), kSaved);
    }
}

TEST_F(IniFileTest, NewItemsGoToTheEndOfTheirSectionAndSectionsInByteOrder) {
    {
        CIniFile ini(FileName());
        ini.Load();  // no file yet: nothing happens
        ini.Write("System", "Port", 51605u);
        ini.Write("Remote", "Host", "a");
        ini.Write("", "Top", "1");
        ini.Write("System", "Name", "x");
        // A key that exists is changed in place, so "Host" appears once in the saved file, with
        // "b".
        ini.Write("Remote", "Host", "b");
    }
    EXPECT_EQ(ReadFile(FileName()),
              "Top=1\r\n"
              "[Remote]\r\n"
              "Host=b\r\n"
              "\r\n"
              "[System]\r\n"
              "Port=51605\r\n"
              "Name=x\r\n");

    CIniFile again(FileName());
    again.Load();
    std::string text;
    again.Read("Remote", "Host", text, "");
    EXPECT_EQ(text, "b");
    again.Read("", "Top", text, "");
    EXPECT_EQ(text, "1");
}

TEST_F(IniFileTest, ReadsNeverStoreTheirDefaultAndAnUnchangedFileIsNotRewritten) {
    // Bare line feeds on purpose: a save that wrote the file would turn them into carriage return
    // and line feed, and the final comparison would fail.
    const std::string original = "[System]\nPort=1\n";
    WriteFile(FileName(), original);
    {
        CIniFile ini(FileName());
        ini.Load();
        std::string text;
        ini.Read("System", "Missing", text, "fallback");
        EXPECT_EQ(text, "fallback");
        DWORD number = 0;
        ini.Read("Other", "Port", number, 77);
        EXPECT_EQ(number, 77u);
        EXPECT_EQ(ini.FindItem("System", "Missing"), nullptr);
        ini.Save();
    }
    EXPECT_EQ(ReadFile(FileName()), original);
}

TEST_F(IniFileTest, NumbersAreSignedDecimalText) {
    CIniFile ini(FileName());
    ini.Write("S", "minus one", 0xFFFFFFFFu);
    ini.Write("S", "byte", BYTE{200});
    ini.Write("S", "int", -5);
    std::string text;
    ini.Read("S", "minus one", text, "");
    EXPECT_EQ(text, "-1");
    ini.Read("S", "byte", text, "");
    EXPECT_EQ(text, "200");
    ini.Read("S", "int", text, "");
    EXPECT_EQ(text, "-5");

    struct Row {
        const char* text;
        DWORD value;
        BYTE byte;
    };
    // Leading white space and a sign are accepted, and reading stops at the first character that
    // is no digit. Values beyond the signed 32-bit range stick at its ends. A BYTE gets the low
    // eight bits of the result: 300 is 0x12C, which leaves 0x2C, or 44.
    const Row rows[] = {
        {"-1", 0xFFFFFFFFu, 0xFF},
        {"  -12abc", 0xFFFFFFF4u, 0xF4},
        {"\t+7", 7, 7},
        {"12 34", 12, 12},
        {"300", 300, 44},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"99999999999999999999", 0x7FFFFFFFu, 0xFF},
        {"-99999999999999999999", 0x80000000u, 0x00},
        {"2147483648", 0x7FFFFFFFu, 0xFF},
        {"-2147483648", 0x80000000u, 0x00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ini.Write("S", "n", row.text);
        // The default is 1 so that the rows expecting 0 prove something: an item without digits
        // reads as 0, and the default is only for a missing item.
        DWORD value = 1;
        ini.Read("S", "n", value, 1);
        EXPECT_EQ(value, row.value);
        BYTE byte = 1;
        ini.Read("S", "n", byte, 1);
        EXPECT_EQ(byte, row.byte);
    }
}

TEST_F(IniFileTest, TextsTheFileCannotHoldAreRefusedAndChangeNothing) {
    struct Row {
        const char* name;
        std::string section, key, value;
    };
    // Each text would load as something else: the first value would open a section "Other" with an
    // item of its own, an equals sign in a key hides where the key ends, and "[k=v" would be taken
    // for a section line.
    const Row rows[] = {
        {"line feed in value", "S", "k", "1\n[Other]\nk=2"}, {"carriage return in key", "S", "k\r", "v"},
        {"line feed in section", "S\n", "k", "v"},           {"equals sign in key", "S", "a=b", "v"},
        {"key opening a section", "S", "[k", "v"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Destroyed at the end of each round, so a refused write that still marked a change would
        // leave a file for the check after the loop to find.
        CIniFile ini(FileName());
        auto error = Caught([&] { ini.Write(row.section, row.key, row.value); });
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetTrace().back(), "CIniFile::Write(string)");
        EXPECT_EQ(ini.FindItem(row.section, row.key), nullptr);
    }
    // Nothing was marked changed, so nothing was saved.
    EXPECT_FALSE(std::filesystem::exists(FileName()));

    CIniFile ini(FileName());
    auto error = Caught([&] { ini.Write("S", "k=", 5u); });
    ASSERT_NE(error, nullptr);
    // The last trace entry names the overload that was called, here the one for numbers.
    EXPECT_EQ(error->GetTrace().back(), "CIniFile::Write(DWORD)");
}

TEST_F(IniFileTest, FailedSaveKeepsTheChangesForTheNextSave) {
    const auto folder = temp.Path() / "Config";
    const std::string name = (folder / "Console.ini").string();
    CIniFile ini(name);
    ini.Write("Kernel", "Port", 51605u);
    ini.Save();  // the folder is missing: nothing written, nothing reported
    EXPECT_FALSE(std::filesystem::exists(name));

    std::filesystem::create_directory(folder);
    // The item is not written again, so it reaches the file only if the failed save left it marked
    // as changed.
    ini.Save();
    EXPECT_EQ(ReadFile(name), "[Kernel]\r\nPort=51605\r\n");
    // Saving replaced the file without leaving a temporary beside it.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(IniFileTest, MalformedLinesLoadAsTheFormatSays) {
    const char bytes[] = "k0=v0\n[\nk1=v1\n[]\nk2=v2\n]\n[\xFF\0x]\nk3=\0\n";
    // The explicit length keeps the NUL bytes inside the text and drops only the terminating one.
    WriteFile(FileName(), std::string(bytes, sizeof bytes - 1));
    CIniFile ini(FileName());
    ini.Load();
    std::string text;
    // "[" alone and "[]" both name the empty section.
    ini.Read("", "k1", text, "?");
    EXPECT_EQ(text, "v1");
    ini.Read("", "k2", text, "?");
    EXPECT_EQ(text, "v2");
    ini.Read(std::string("\xFF\0x", 3), "k3", text, "?");
    EXPECT_EQ(text, std::string("\0", 1));
}

TEST_F(IniFileTest, EveryPrefixOfAFileLoads) {
    const std::string full = kLoaded;
    // Runs from the empty file up to and including the whole one. A cut can fall inside a section
    // line, a key or a value, and Load must neither throw nor crash.
    for (size_t length = 0; length <= full.size(); ++length) {
        WriteFile(FileName(), full.substr(0, length));
        CIniFile ini(FileName());
        ini.Load();
    }
    SUCCEED();
}

TEST_F(IniFileTest, MissingFileKeepsTheItemsAndAHugeFileIsRefused) {
    WriteFile(FileName(), "[S]\nk=v\n");
    CIniFile ini(FileName());
    ini.Load();

    std::filesystem::remove(FileName());
    ini.Load();
    ASSERT_NE(ini.FindItem("S", "k"), nullptr);

    // A sparse file: large on paper, no disk used.
    {
        WriteFile(FileName(), "[S]\nk=other\n");
        // Lengthens the file to one byte over the limit while its start stays a valid "k=other",
        // so the "v" read at the end proves that the refused load left the old items alone.
        ASSERT_EQ(::truncate(FileName().c_str(), static_cast<off_t>(CIniFile::kMaxFileSize + 1)), 0);
    }
    auto error = Caught([&] { ini.Load(); });
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetTrace().back(), "CIniFile::Load()");
    std::string text;
    ini.Read("S", "k", text, "");
    EXPECT_EQ(text, "v");
}

}  // namespace ini_file_test

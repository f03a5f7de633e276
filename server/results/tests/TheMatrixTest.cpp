#include "server/results/TheMatrix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/TempFolder.h"

namespace the_matrix_test {

using Words = std::vector<WORD>;

// The built-in table written out from its rules: under Green and Yellow, kinds 0-2, a counted
// passing is 7, a deleted one 0 and an invalid one 5 (in and out of the pit, in every set);
// everything else is 0.
Words BuiltInTable() {
    Words words(CTheMatrix::kWordCount, 0);
    for (int colour = 1; colour <= 2; ++colour)
        for (int kind = 0; kind < 3; ++kind)
            for (int set = 0; set < 3; ++set)
                for (int pit = 0; pit < 2; ++pit) {
                    words[CTheMatrix::Index(colour, kind, set, 0, pit)] = 7;
                    words[CTheMatrix::Index(colour, kind, set, 2, pit)] = 5;
                }
    return words;
}

std::string Bytes(const Words& words) {
    std::string bytes;
    for (WORD word : words) {
        bytes.push_back(static_cast<char>(word & 0xFF));
        bytes.push_back(static_cast<char>(word >> 8));
    }
    return bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

Words TableOf(const CTheMatrix& matrix) {
    Words words;
    for (int i = 0; i < CTheMatrix::kWordCount; ++i)
        words.push_back(matrix.GetWord(i));
    return words;
}

// A lap row's flags word: validity in bits 0-1, in pit bit 11, colour bits 16-18, kind 19-21.
DWORD Flags(DWORD colour, DWORD kind, DWORD validity = 0, DWORD inPit = 0) {
    return validity | inPit << 11 | colour << 16 | kind << 19;
}

class TheMatrixTest : public ::testing::Test {
protected:
    std::filesystem::path File() const { return m_folder.Path() / "Config" / "Matrix.data"; }
    TempFolder m_folder;
};

TEST_F(TheMatrixTest, AMissingFileIsCreatedWithTheBuiltInTable) {
    CTheMatrix matrix;
    matrix.RedPill(File());
    EXPECT_EQ(TableOf(matrix), BuiltInTable());
    const std::string file = ReadFile(File());
    ASSERT_EQ(file.size(), CTheMatrix::kFileSize);
    EXPECT_EQ(file, Bytes(BuiltInTable()));
    EXPECT_EQ(matrix.GetSetSelector(), 0);
}

TEST_F(TheMatrixTest, AShortFileReplacesOnlyItsLeadingBytesAndIsCompleted) {
    // 101 bytes: 50 whole words and the low byte of the 51st.
    std::string bytes;
    for (int i = 0; i < 101; ++i)
        bytes.push_back(static_cast<char>(0x80 + (i % 64)));
    WriteFile(File(), bytes);
    CTheMatrix matrix;
    matrix.RedPill(File());

    Words expected = BuiltInTable();
    for (int i = 0; i < 50; ++i)
        expected[i] = static_cast<WORD>((0x80 + (2 * i) % 64) | (0x80 + (2 * i + 1) % 64) << 8);
    expected[50] = static_cast<WORD>((expected[50] & 0xFF00) | (0x80 + 100 % 64));
    EXPECT_EQ(TableOf(matrix), expected);
    EXPECT_EQ(ReadFile(File()), Bytes(expected));
}

TEST_F(TheMatrixTest, ALongerFileKeepsItsTailAndIsReplacedWhole) {
    Words table = BuiltInTable();
    table[CTheMatrix::Index(1, 0, 0, 0, 0)] = 3;
    WriteFile(File(), Bytes(table) + "tail");
    // A second name for the old file: an atomic replacement leaves it as it was.
    std::filesystem::create_hard_link(File(), m_folder.Path() / "old");
    CTheMatrix matrix;
    matrix.RedPill(File());
    EXPECT_EQ(matrix.GetWord(CTheMatrix::Index(1, 0, 0, 0, 0)), 3);
    EXPECT_EQ(ReadFile(File()), Bytes(table) + "tail");

    matrix.SetWord(0, 0x1234);
    ASSERT_TRUE(matrix.SaveDefault(File()));
    table[0] = 0x1234;
    EXPECT_EQ(ReadFile(File()), Bytes(table) + "tail");
    EXPECT_EQ(ReadFile(m_folder.Path() / "old").substr(0, 2), std::string("\0\0", 2));
    for (const auto& entry : std::filesystem::directory_iterator(File().parent_path()))
        EXPECT_EQ(entry.path().filename(), "Matrix.data") << "a temporary file was left behind";
}

TEST_F(TheMatrixTest, LookupsOfTheBuiltInTable) {
    CTheMatrix matrix;
    matrix.RedPill(File());
    const DWORD green = Flags(1, 0);
    const struct {
        const char* name;
        DWORD flags;
        DWORD previous;
        DWORD word;
    } cases[] = {
        {"counted under Green after Green", green, green, 7},
        {"first lap out of the warm-up", green, Flags(0, 0), 5},
        {"no previous row", green, CTheMatrix::kNoPreviousRow, 7},
        {"counted in the pit", Flags(1, 0, 0, 1), green, 7},
        {"invalid under Yellow", Flags(2, 1, 2), green, 5},
        {"deleted", Flags(1, 0, 1), green, 0},
        {"deleted and invalid looks up deleted", Flags(1, 0, 3), green, 0},
        {"finishing passing under Green", Flags(1, 2), green, 7},
        {"after the finish", Flags(1, 3), green, 0},
        {"Yellow not counting", Flags(3, 0), green, 0},
        {"Red", Flags(4, 0), green, 0},
        {"Warmup", Flags(0, 0), green, 0},
        {"colour without entry", Flags(5, 0), green, 0},
        {"colour 7", Flags(7, 0), green, 0},
        {"kind without entry", Flags(1, 4), green, 0},
        {"kind 7", Flags(1, 7), green, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(matrix.EnterTheMatrix(row.flags, row.previous), row.word);
    }
}

TEST_F(TheMatrixTest, LookupsStayInsideTheTableWhateverItHolds) {
    WriteFile(File(), std::string(CTheMatrix::kFileSize, '\xFF'));
    CTheMatrix matrix;
    matrix.RedPill(File());
    EXPECT_EQ(matrix.EnterTheMatrix(Flags(4, 3, 2, 1), 0x10000), 0xFFFFu);
    EXPECT_EQ(matrix.EnterTheMatrix(Flags(4, 3, 2, 1), 0), 0xFFFDu);
    // Every flags word outside the five colours and four kinds answers 0.
    for (DWORD colour = 0; colour < 8; ++colour) {
        for (DWORD kind = 0; kind < 8; ++kind) {
            if (colour >= 5 || kind >= 4) {
                EXPECT_EQ(matrix.EnterTheMatrix(Flags(colour, kind, 0, 1) | 0xFFC0F7FCu, 0x10000), 0u)
                    << colour << "/" << kind;
            }
        }
    }
    // Restores the writable built-in rows this load filled.
    CTheMatrix restore;
    for (int i = 0; i < CTheMatrix::kWordCount; ++i)
        restore.SetWord(i, BuiltInTable()[i]);
    restore.MatrixReloaded();
}

TEST_F(TheMatrixTest, LoadedRowsAreHonouredAndTheYellowRowsBecomeTheProcessDefaults) {
    Words table = BuiltInTable();
    table[CTheMatrix::Index(1, 0, 0, 2, 0)] = 1;  // Green: an invalid passing only counts
    for (int kind = 0; kind < 3; ++kind) {
        table[CTheMatrix::Index(2, kind, 0, 0, 0)] = static_cast<WORD>(0x10 + kind);
        table[CTheMatrix::Index(3, kind, 0, 0, 0)] = static_cast<WORD>(0x20 + kind);
    }
    WriteFile(File(), Bytes(table));
    {
        CTheMatrix matrix;
        matrix.RedPill(File());
        EXPECT_EQ(TableOf(matrix), table);
        EXPECT_EQ(matrix.EnterTheMatrix(Flags(1, 0, 2), Flags(1, 0)), 1u);
        EXPECT_EQ(matrix.EnterTheMatrix(Flags(2, 1), Flags(1, 0)), 0x11u);
    }
    // A later table of the same process starts from the loaded kind-2 rows of Yellow and Yellow
    // not counting, for kinds 0-2; Green is built in again.
    CTheMatrix later;
    later.LoadDefault();
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(later.GetWord(CTheMatrix::Index(2, kind, 0, 0, 0)), 0x12);
        EXPECT_EQ(later.GetWord(CTheMatrix::Index(3, kind, 0, 0, 0)), 0x22);
    }
    EXPECT_EQ(later.GetWord(CTheMatrix::Index(1, 0, 0, 2, 0)), 5);

    // The built-in table loaded again restores the process defaults for the tests that follow.
    TempFolder other;
    WriteFile(other.Path() / "Matrix.data", Bytes(BuiltInTable()));
    CTheMatrix restore;
    restore.RedPill(other.Path() / "Matrix.data");
    CTheMatrix fresh;
    fresh.LoadDefault();
    EXPECT_EQ(TableOf(fresh), BuiltInTable());
}

}  // namespace the_matrix_test

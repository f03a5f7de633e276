// CTheMatrix: the passing decision table. For a lap row made from a passing it answers what the
// passing does to the competitor's race: bit 0 the lap number advances, bit 1 the lap time may
// become the best lap, bit 2 the race clock runs (bits 3-15 are kept as stored and mean nothing).
// The answer depends on the flag colour and flag kind in force, a set selector (always 0), the
// passing's validity (counted, deleted, invalid) and whether it was made in the pit:
//
//     index = colour * 72 + kind * 18 + set * 6 + validity * 2 + inPit      (360 words)
//
// The table starts from built-in rows (Green and Yellow: counted 7, deleted 0, invalid 5 for kinds
// 0-2; everything else 0) and is overlaid with "Config/Matrix.data": 360 little-endian 16-bit words
// in index order, no header. A short file replaces only its leading bytes. After loading, the file
// is written back whole, so it always holds the table in use; bytes beyond the 720th of a longer
// file are kept. The file is replaced atomically: a crash while writing leaves the old file.
//
// The built-in Yellow and Yellow-not-counting rows are one writable row each, shared by every
// table of the process: loading copies the file's rows of kinds 0, 1 and 2 over them in turn, so a
// later LoadDefault in the same process starts from the loaded kind-2 rows of these two colours.
//
// Lookups stay inside the table: a flags word whose colour (5-7) or kind (4-7) has no entry
// answers 0.
//
// Ownership: the result manager owns its one table; every lap row of every result table points at
// it. Threads: the result manager's thread; loaded during its initialisation, read afterwards.
#pragma once

#include <array>
#include <filesystem>

#include "platform/Types.h"

class CTheMatrix {
public:
    static constexpr int kColours = 5;
    static constexpr int kKinds = 4;
    static constexpr int kSets = 3;
    static constexpr int kValidities = 3;
    static constexpr int kWordCount = 360;
    static constexpr DWORD kFileSize = 720;
    // The previous flags word when the competitor has no previous lap row.
    static constexpr DWORD kNoPreviousRow = 0xFFFFFFFF;
    // Bits of a decision word.
    static constexpr WORD kCountsLap = 0x0001;
    static constexpr WORD kMayBeBestLap = 0x0002;
    static constexpr WORD kClockRuns = 0x0004;

    CTheMatrix();
    virtual ~CTheMatrix();

    // The whole load: LoadDefault, PressPlayOnTape, MatrixReloaded, SaveDefault, with `file`
    // ("Config/Matrix.data" below the program folder).
    void RedPill(const std::filesystem::path& file);
    // The built-in rows over the whole table.
    void LoadDefault();
    // Up to 720 bytes of the file over the start of the table; a file that cannot be read leaves
    // the table as it is.
    void PressPlayOnTape(const std::filesystem::path& file);
    // The table's Yellow and Yellow-not-counting rows of kinds 0, 1, 2, in turn, over the
    // writable built-in rows of these colours.
    void MatrixReloaded();
    // Writes the 720 bytes of the table over the start of the file (see the top of this file).
    // False when the file could not be written; the table in use is the same either way.
    bool SaveDefault(const std::filesystem::path& file);

    // The decision word for a lap row's flags word; bit 1 is cleared when the competitor's
    // previous row (its flags word, or kNoPreviousRow) was made under Warmup.
    DWORD EnterTheMatrix(DWORD flags, DWORD previousFlags) const;

    WORD GetWord(int index) const { return m_words[static_cast<size_t>(index)]; }
    void SetWord(int index, WORD word) { m_words[static_cast<size_t>(index)] = word; }
    BYTE GetSetSelector() const { return m_setSelector; }

    static int Index(int colour, int kind, int set, int validity, int inPit) {
        return colour * 72 + kind * 18 + set * 6 + validity * 2 + inPit;
    }

private:
    std::array<WORD, kWordCount> m_words{};
    BYTE m_setSelector = 0;
};

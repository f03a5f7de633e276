#include "server/results/TheMatrix.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "kernel/QRVException.h"
#include "platform/Files.h"

namespace {

constexpr int kRowWords = 18;     // one colour and kind: 3 sets x 3 validities x 2 pit states
constexpr int kColourWords = 72;  // one colour: 4 kinds

using Row = std::array<WORD, kRowWords>;

// Counted 7/7, deleted 0/0, invalid 5/5, in each of the three sets.
constexpr Row kCountingRow = {7, 7, 0, 0, 5, 5, 7, 7, 0, 0, 5, 5, 7, 7, 0, 0, 5, 5};
constexpr Row kEmptyRow = {};
constexpr std::array<WORD, kColourWords> kWarmup = {};

// The writable built-in rows of Yellow and Yellow not counting (kinds 0-2), shared by every table
// of the process (see the header).
Row g_yellowRow = kCountingRow;
Row g_yellowNotCountingRow = kEmptyRow;

// The built-in row of a colour 1-4 for kinds 0-2.
const Row& BuiltInRow(int colour) {
    switch (colour) {
        case 1:
            return kCountingRow;
        case 2:
            return g_yellowRow;
        case 3:
            return g_yellowNotCountingRow;
        default:
            return kEmptyRow;
    }
}

}  // namespace

CTheMatrix::CTheMatrix() = default;

CTheMatrix::~CTheMatrix() = default;

void CTheMatrix::RedPill(const std::filesystem::path& file) {
    QRV_TRY {
        LoadDefault();
        PressPlayOnTape(file);
        MatrixReloaded();
        SaveDefault(file);
    }
    QRV_CATCH("CTheMatrix::RedPill()")
}

void CTheMatrix::LoadDefault() {
    QRV_TRY {
        std::copy(kWarmup.begin(), kWarmup.end(), m_words.begin());
        for (int colour = 1; colour < kColours; ++colour) {
            for (int kind = 0; kind < kKinds; ++kind) {
                // After the finish (kind 3) nothing counts, whatever the colour.
                const Row& row = kind == 3 ? kEmptyRow : BuiltInRow(colour);
                std::copy(row.begin(), row.end(), m_words.begin() + Index(colour, kind, 0, 0, 0));
            }
        }
    }
    QRV_CATCH("CTheMatrix::LoadDefault()")
}

void CTheMatrix::PressPlayOnTape(const std::filesystem::path& file) {
    QRV_TRY {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return;
        char bytes[kFileSize];
        in.read(bytes, kFileSize);
        const auto count = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
        // Little-endian words, byte by byte: a trailing odd byte replaces only the low byte.
        for (size_t i = 0; i < count; ++i) {
            WORD& word = m_words[i / 2];
            const WORD byte = static_cast<BYTE>(bytes[i]);
            word = (i % 2 == 0) ? static_cast<WORD>((word & 0xFF00) | byte)
                                : static_cast<WORD>((word & 0x00FF) | (byte << 8));
        }
    }
    QRV_CATCH("CTheMatrix::PressPlayOnTape()")
}

void CTheMatrix::MatrixReloaded() {
    QRV_TRY {
        for (int kind = 0; kind < 3; ++kind) {
            auto yellow = m_words.begin() + Index(2, kind, 0, 0, 0);
            std::copy(yellow, yellow + kRowWords, g_yellowRow.begin());
            auto notCounting = m_words.begin() + Index(3, kind, 0, 0, 0);
            std::copy(notCounting, notCounting + kRowWords, g_yellowNotCountingRow.begin());
        }
    }
    QRV_CATCH("CTheMatrix::MatrixReloaded()")
}

bool CTheMatrix::SaveDefault(const std::filesystem::path& file) {
    QRV_TRY {
        std::string data(kFileSize, '\0');
        for (int i = 0; i < kWordCount; ++i) {
            data[2 * static_cast<size_t>(i)] = static_cast<char>(m_words[static_cast<size_t>(i)] & 0xFF);
            data[2 * static_cast<size_t>(i) + 1] = static_cast<char>(m_words[static_cast<size_t>(i)] >> 8);
        }
        // The table is written over the start of the file: what a longer file holds after it stays.
        if (std::optional<std::string> old = platform::ReadWholeFile(file); old && old->size() > kFileSize)
            data.append(*old, kFileSize);
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        return platform::ReplaceFileAtomically(file, data);
    }
    QRV_CATCH("CTheMatrix::SaveDefault()")
}

DWORD CTheMatrix::EnterTheMatrix(DWORD flags, DWORD previousFlags) const {
    QRV_TRY {
        const int colour = static_cast<int>((flags >> 16) & 7);
        const int kind = static_cast<int>((flags >> 19) & 7);
        if (colour >= kColours || kind >= kKinds)
            return 0;
        int validity = static_cast<int>(flags & 3);
        if (validity == 3)
            validity = 1;  // deleted and invalid counts as deleted
        const int inPit = static_cast<int>((flags >> 11) & 1);
        DWORD word =
            m_words[static_cast<size_t>(Index(colour, kind, m_setSelector % kSets, validity, inPit))];
        // The first lap out of the warm-up never becomes a best lap.
        if (((previousFlags >> 16) & 7) == 0)
            word &= ~static_cast<DWORD>(kMayBeBestLap);
        return word;
    }
    QRV_CATCH("CTheMatrix::EnterTheMatrix()")
}

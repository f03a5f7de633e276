#include "server/decoder/DecoderTones.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "kernel/QRVException.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The steps above the A two octaves below middle A (220 Hz): C 3 ... B 14; -1 for no note.
int NoteStep(char note, bool sharp) {
    if (sharp) {
        switch (note) {
            case 'C':
                return 4;
            case 'D':
                return 6;
            case 'F':
                return 9;
            case 'G':
                return 11;
            case 'A':
                return 13;
            default:
                return -1;
        }
    }
    switch (note) {
        case 'C':
            return 3;
        case 'D':
            return 5;
        case 'E':
            return 7;
        case 'F':
            return 8;
        case 'G':
            return 10;
        case 'A':
            return 12;
        case 'B':
            return 14;
        default:
            return -1;
    }
}

// The whole file, or nothing with `opened` false. Reads what is there, however short.
std::string ReadWholeFile(const std::filesystem::path& path, bool& opened) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);  // a failure shows at the opening
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    opened = file >= 0;
    if (!opened)
        return {};
    std::string text;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(file, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(block, static_cast<size_t>(got));
    }
    ::close(file);
    return text;
}

}  // namespace

CDecoderTones::CDecoderTones(const std::filesystem::path& programFolder)
    : m_path(programFolder / "Config" / kFileName) {}

bool CDecoderTones::Read() {
    QRV_TRY {
        bool opened = false;
        std::string text = ReadWholeFile(m_path, opened);
        if (!opened)
            return false;
        // Only the text before the first zero byte counts.
        text.resize(std::strlen(text.c_str()));
        if (text.empty())
            text = kDefaultTune;
        ParseTune(text);
        return true;
    }
    QRV_CATCH("CDecoderTones::Read()")
}

void CDecoderTones::ParseTune(const std::string& text) {
    QRV_TRY {
        size_t start = 0;
        for (;;) {
            const size_t space = text.find(' ', start);
            const std::string token =
                text.substr(start, space == std::string::npos ? std::string::npos : space - start);
            if (!token.empty() && token[0] == 'T') {
                GetTempo(token);
            } else if (space == std::string::npos && token.empty()) {
                return;  // the text ended with its last space
            } else {
                size_t position = 0;
                const int length = GetLength(token, position);
                const int frequency = GetFrequency(token, position);
                if (frequency != 0)
                    m_tones.push_back({frequency, length, kDefaultPause});
                else if (!m_tones.empty())
                    m_tones.back().pause = length;  // a rest holds the tone before it
            }
            if (space == std::string::npos)
                return;
            start = space + 1;
        }
    }
    QRV_CATCH("CDecoderTones::ParseTune()")
}

void CDecoderTones::GetTempo(const std::string& token) {
    QRV_TRY {
        const long beats = std::strtol(token.c_str() + 1, nullptr, 10);
        // No tempo can be made of zero beats or fewer: the tones keep the tempo they had.
        if (beats <= 0)
            return;
        m_tempo = static_cast<int>(240000.0 / static_cast<double>(beats));
    }
    QRV_CATCH("CDecoderTones::GetTempo()")
}

int CDecoderTones::GetLength(const std::string& token, size_t& position) {
    QRV_TRY {
        if (position >= token.size())
            ThrowQRVException("the token has no length");
        std::string digits(1, token[position++]);
        if (position < token.size() && IsDigit(token[position]))
            digits += token[position++];
        const long value = std::strtol(digits.c_str(), nullptr, 10);
        return value == 0 ? 0 : static_cast<int>(m_tempo / value);
    }
    QRV_CATCH("CDecoderTones::GetLength()")
}

int CDecoderTones::GetFrequency(const std::string& token, size_t& position) {
    QRV_TRY {
        if (position >= token.size())
            ThrowQRVException("the token has no note");
        char note = token[position++];
        if (note == '-')
            return 0;
        const bool sharp = note == '#';
        if (sharp) {
            if (position >= token.size())
                ThrowQRVException("the sharp has no note");
            note = token[position++];
        }
        if (position >= token.size())
            ThrowQRVException("the note has no octave");
        const char octaveCharacter = token[position++];
        const int step = NoteStep(note, sharp);
        if (step < 0)
            return 0;  // an unknown note counts as a rest
        const int octave = IsDigit(octaveCharacter) ? octaveCharacter - '0' : 0;
        const double frequency = 220.0 * std::pow(std::pow(2.0, 1.0 / 12.0), step) *
                                 std::pow(2.0, static_cast<double>(octave - 1));
        return static_cast<int>(frequency);
    }
    QRV_CATCH("CDecoderTones::GetFrequency()")
}

const CDecoderTone* CDecoderTones::ToneGetHead() {
    QRV_TRY {
        m_cursor = 0;
        return m_tones.empty() ? nullptr : &m_tones.front();
    }
    QRV_CATCH("CDecoderTones::ToneGetHead()")
}

const CDecoderTone* CDecoderTones::ToneGetNext() {
    QRV_TRY {
        if (m_cursor >= m_tones.size())
            return nullptr;
        ++m_cursor;
        return m_cursor < m_tones.size() ? &m_tones[m_cursor] : nullptr;
    }
    QRV_CATCH("CDecoderTones::ToneGetNext()")
}

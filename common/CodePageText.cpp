#include "common/CodePageText.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

struct SNearest {
    char32_t letter;
    std::array<char32_t, 4> text;
};

struct SComposition {
    char32_t base;
    char32_t mark;
    char32_t secondMark;
    char32_t letter;
};

#include "common/NearestLetters.inc"

// Unicode of the bytes 0x80 .. 0x9F; the rest of the code page equals Latin-1. The five bytes the
// code page leaves undefined keep the control characters of the same number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kJoiner = 0x200D;
constexpr char32_t kReplacement = 0xFFFD;

// Code points that belong to the letter before them: combining marks, variation selectors, emoji
// skin tones and tags.
bool IsAttached(char32_t code) {
    return (code >= 0x0300 && code <= 0x036F) || (code >= 0x1AB0 && code <= 0x1AFF) ||
           (code >= 0x1DC0 && code <= 0x1DFF) || (code >= 0x20D0 && code <= 0x20FF) ||
           (code >= 0xFE20 && code <= 0xFE2F) || (code >= 0xFE00 && code <= 0xFE0F) ||
           (code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F) ||
           (code >= 0xE0100 && code <= 0xE01EF) || code == kJoiner;
}

// The letter `base` with up to two marks composed, when the tables know the composition.
bool Compose(char32_t base, char32_t mark, char32_t secondMark, char32_t& letter) {
    const SComposition key{base, mark, secondMark, 0};
    const auto less = [](const SComposition& a, const SComposition& b) {
        if (a.base != b.base)
            return a.base < b.base;
        if (a.mark != b.mark)
            return a.mark < b.mark;
        return a.secondMark < b.secondMark;
    };
    const auto found = std::lower_bound(std::begin(kCompositions), std::end(kCompositions), key, less);
    if (found == std::end(kCompositions) || less(key, *found))
        return false;
    letter = found->letter;
    return true;
}

}  // namespace

char32_t CCodePageText::ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : byte;
}

bool CCodePageText::ToByte(char32_t code, char& byte) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        byte = static_cast<char>(code);
        return true;
    }
    const auto found = std::find(kHighControls.begin(), kHighControls.end(), code);
    if (found == kHighControls.end())
        return false;
    byte = static_cast<char>(0x80 + (found - kHighControls.begin()));
    return true;
}

std::string CCodePageText::Nearest(char32_t code) {
    const auto found =
        std::lower_bound(std::begin(kNearest), std::end(kNearest), code,
                         [](const SNearest& entry, char32_t key) { return entry.letter < key; });
    std::string text;
    if (found == std::end(kNearest) || found->letter != code)
        return text;
    for (char32_t part : found->text) {
        char byte = 0;
        if (part == 0 || !ToByte(part, byte))
            break;
        text += byte;
    }
    return text;
}

SCodePageText CCodePageText::Fit(std::u32string_view text) {
    SCodePageText result;
    result.stored.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        // One letter: a code point and what attaches to it; a joiner takes the next one in too.
        size_t end = at + 1;
        while (end < text.size() && IsAttached(text[end])) {
            end += text[end] == kJoiner && end + 1 < text.size() ? 2 : 1;
        }
        const std::u32string_view letter = text.substr(at, end - at);
        at = end;

        char32_t base = letter[0];
        size_t marks = 1;
        char32_t composed = 0;
        if (letter.size() >= 3 && Compose(base, letter[1], letter[2], composed)) {
            base = composed;
            marks = 3;
        } else if (letter.size() >= 2 && Compose(base, letter[1], 0, composed)) {
            base = composed;
            marks = 2;
        }
        char byte = 0;
        const bool exact = ToByte(base, byte) && !IsAttached(base);
        if (exact && marks == letter.size()) {
            result.stored += byte;
            continue;
        }
        // The marks the code page cannot hold are dropped with the letter they sit on kept; a
        // letter with no nearest text is stored as '?', a mark with nothing before it not at all.
        std::string stored;
        if (exact)
            stored = std::string(1, byte);
        else if (!IsAttached(base))
            stored = Nearest(base);
        if (stored.empty() && !IsAttached(base))
            stored = "?";
        result.stored += stored;
        SUnstorableLetter change{std::u32string(letter), stored};
        if (std::find(result.letters.begin(), result.letters.end(), change) == result.letters.end())
            result.letters.push_back(std::move(change));
    }
    return result;
}

namespace {

// The code point of the well-formed UTF-8 sequence at `at`, with its length; 0 when none starts
// there.
size_t ReadSequence(std::string_view bytes, size_t at, char32_t& code) {
    const auto byte = [&](size_t index) { return static_cast<unsigned char>(bytes[index]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

bool CCodePageText::IsUTF8(std::string_view bytes) {
    char32_t code = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = ReadSequence(bytes, at, code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::u32string CCodePageText::DecodeUTF8(std::string_view bytes) {
    std::u32string text;
    text.reserve(bytes.size());
    char32_t code = 0;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = ReadSequence(bytes, at, code);
        text += length == 0 ? kReplacement : code;
        at += length == 0 ? 1 : length;
    }
    return text;
}

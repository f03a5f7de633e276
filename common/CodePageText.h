// What of a Unicode text code page 1252 can hold, and what is stored for the rest. The system keeps
// its texts in that code page (files, the wire, race data); a text typed in a window or read from a
// UTF-8 file may hold letters it has no byte for. CCodePageText finds those letters and gives each
// the nearest text the code page has ("Ł" -> "L", "ś" -> "s", "ő" -> "o", "ﬁ" -> "fi"), so that the
// operator can be told before anything is stored; a letter with none (an emoji, a Cyrillic or Greek
// letter) is stored as '?'. A letter and the combining marks that follow it count as one letter, and
// a decomposed letter the code page has ("e" + U+0301) is stored as that letter, without a word.
//
// It also reads UTF-8 strictly, for files that may be either UTF-8 or the code page. This is the
// system's one table of the code page: the window texts (controls/TextCodec.h) and the UTF-8 of pages
// and documents (common/UTF8Text.h, CXmlDocument::TextToUTF8) convert through it, so that a text
// is stored alike whichever road it came by.
//
// Threads: any thread; no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One letter that code page 1252 cannot hold, as found in the text (with its marks, or an emoji
// with its modifiers and joined parts), and the code page text stored in its place.
struct SUnstorableLetter {
    std::u32string letter;
    std::string stored;

    bool operator==(const SUnstorableLetter&) const = default;
};

// A text fitted to the code page: the bytes stored, and every letter that had to change, each
// once, in the order first met.
struct SCodePageText {
    std::string stored;
    std::vector<SUnstorableLetter> letters;

    bool IsExact() const { return letters.empty(); }
};

class CCodePageText {
public:
    static SCodePageText Fit(std::u32string_view text);
    // The code point of a code page byte. Every byte has one: the five bytes the code page leaves
    // undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are the control characters of the same number, so
    // that ToByte gives them back.
    static char32_t ToUnicode(unsigned char byte);
    // The code page byte of a code point, when the code page has one.
    static bool ToByte(char32_t code, char& byte);
    // The nearest text of one code point the code page has no byte for; empty when it has none.
    static std::string Nearest(char32_t code);

    // Whether `bytes` is well-formed UTF-8: no overlong forms, surrogates or code points past
    // U+10FFFF, no sequence cut short.
    static bool IsUTF8(std::string_view bytes);
    // Well-formed UTF-8 (IsUTF8) to code points; a byte that belongs to no sequence becomes
    // U+FFFD.
    static std::u32string DecodeUTF8(std::string_view bytes);
};

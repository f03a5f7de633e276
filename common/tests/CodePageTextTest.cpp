/*
 * Runs two tables of texts through the static functions of CCodePageText and compares the results
 * with exact expected values. The first table goes through Fit, from Unicode text to code page
 * bytes plus a list of the letters that changed; the second goes through IsUTF8 and DecodeUTF8,
 * from bytes to a verdict and to Unicode text. The rows share no state, so a new case is one more
 * row in either table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CodePageText.h"

namespace code_page_text_test {

// What is stored for each text, and which letters were told as changed (letter>stored, in the
// order first met, each once).
TEST(CodePageText, FitStoresTheNearestLettersAndNamesEachChange) {
    struct Row {
        const char* name;
        std::u32string text;
        std::string stored;
        // Compared as a whole vector, so order counts. A reported letter can span several code
        // points: U+1F468 U+200D U+1F469 is one entry, stored as a single "?".
        std::vector<SUnstorableLetter> letters;
    };
    // Literals are split where a hex escape meets a letter that is also a hex digit: "\xDF"
    // followed directly by "e" would be read as one longer escape.
    const Row rows[] = {
        {"ascii", U"Lukas Meier", "Lukas Meier", {}},
        {"letters the code page has",
         U"Zo\u00EB \u00D6mer Stra\u00DFe \u20AC \u0160\u017E\u0178",
         "Zo\xEB \xD6mer Stra\xDF"
         "e \x80 \x8A\x9E\x9F",
         {}},
        {"the undefined bytes' controls", U"\u0081\u009D", "\x81\x9D", {}},
        {"polish", U"\u0141ukasz Wi\u015Bniewski", "Lukasz Wisniewski", {{U"\u0141", "L"}, {U"\u015B", "s"}}},
        {"hungarian and turkish",
         U"Erd\u0151s \u015Eahin \u0131\u011F",
         "Erdos Sahin ig",
         {{U"\u0151", "o"}, {U"\u015E", "S"}, {U"\u0131", "i"}, {U"\u011F", "g"}}},
        {"each letter told once", U"\u0142\u0142\u0141", "llL", {{U"\u0142", "l"}, {U"\u0141", "L"}}},
        {"a mark dropped, one kept",
         U"\u01D8 \u1EC7",
         "\xFC \xEA",
         {{U"\u01D8", "\xFC"}, {U"\u1EC7", "\xEA"}}},
        {"decomposed letters of the code page", U"Zoe\u0308 Jose\u0301", "Zo\xEB Jos\xE9", {}},
        {"decomposed letter outside it", U"s\u0301 q\u0301", "s q", {{U"s\u0301", "s"}, {U"q\u0301", "q"}}},
        {"a mark with nothing before it", U"\u0301a", "a", {{U"\u0301", ""}}},
        {"compatibility forms",
         U"\uFB01ne \u2153 \uFF21",
         "fine 1/3 A",
         {{U"\uFB01", "fi"}, {U"\u2153", "1/3"}, {U"\uFF21", "A"}}},
        {"capital sharp s", U"\u1E9E", "\xDF", {{U"\u1E9E", "\xDF"}}},
        {"no nearest letter",
         U"\u0418\u0432\u0430\u043D",
         "????",
         {{U"\u0418", "?"}, {U"\u0432", "?"}, {U"\u0430", "?"}, {U"\u043D", "?"}}},
        {"emoji with a skin tone and joined parts",
         U"A\U0001F44D\U0001F3FD B\U0001F468\u200D\U0001F469!",
         "A? B?!",
         {{U"\U0001F44D\U0001F3FD", "?"}, {U"\U0001F468\u200D\U0001F469", "?"}}},
        {"a variation selector after a storable sign", U"\u00A9\uFE0F", "\xA9", {{U"\u00A9\uFE0F", "\xA9"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SCodePageText fitted = CCodePageText::Fit(row.text);
        EXPECT_EQ(fitted.stored, row.stored);
        EXPECT_EQ(fitted.letters, row.letters);
        // Exact means nothing was reported, not that the lengths agree: "e" plus U+0308 becomes
        // the one byte 0xEB and still counts as exact.
        EXPECT_EQ(fitted.IsExact(), row.letters.empty());
    }
}

TEST(CodePageText, UTF8IsReadStrictly) {
    struct Row {
        const char* name;
        std::string bytes;
        bool valid;
        std::u32string text;
    };
    // Invalid input yields one U+FFFD for each rejected byte, not one per sequence: E2 82 before
    // "Z" gives two and keeps the "Z", and F4 90 80 80 gives four.
    const Row rows[] = {
        {"ascii", "Meier;12", true, U"Meier;12"},
        {"two, three and four bytes", "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80", true,
         U"Zo\u00EB \u20AC \U0001F600"},
        {"the byte order mark is a character", "\xEF\xBB\xBFZ", true, U"\uFEFFZ"},
        {"a code page letter", "Zo\xEB", false, U"Zo\uFFFD"},
        {"a sequence cut short at the end", "Zo\xC3", false, U"Zo\uFFFD"},
        {"a continuation byte missing", "\xE2\x82Z", false, U"\uFFFD\uFFFDZ"},
        {"overlong slash", "\xC0\xAF", false, U"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", false, U"\uFFFD\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", false, U"\uFFFD\uFFFD\uFFFD"},
        {"past the last code point", "\xF4\x90\x80\x80", false, U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a lone continuation byte",
         "a\x80"
         "b",
         false, U"a\uFFFDb"},
    };
    for (const Row& row : rows) {
        // The expectations do not stop the loop, so the row name tells which of several failing
        // rows a message belongs to.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CCodePageText::IsUTF8(row.bytes), row.valid);
        EXPECT_EQ(CCodePageText::DecodeUTF8(row.bytes), row.text);
    }
}

}  // namespace code_page_text_test

#include "controls/TextCodec.h"

#include <gtest/gtest.h>

#include "common/UTF8Text.h"

namespace text_codec_test {

TEST(TextCodecTest, ConvertsCodePage1252BothWays) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string unicode;
    };
    const Case cases[] = {
        {"ASCII", "Lap 12: +1.5s", u"Lap 12: +1.5s"},
        {"Latin-1 range", "\xE9\xFC\xDF\xA0\xFF", u"\u00E9\u00FC\u00DF\u00A0\u00FF"},
        {"the code page's own 0x80 - 0x9F", "\x80\x8A\x99\x9F", u"\u20AC\u0160\u2122\u0178"},
        {"undefined bytes keep their number", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {"NUL stays in the text", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = ToQString(c.bytes);
        EXPECT_EQ(text.toStdU16String(), c.unicode);
        EXPECT_EQ(FromQString(text), c.bytes);
    }
}

TEST(TextCodecTest, EveryByteRoundTrips) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    EXPECT_EQ(FromQString(ToQString(all)), all);
}

TEST(TextCodecTest, CharactersOutsideTheCodePageBecomeTheirNearestLettersOrOneQuestionMark) {
    // Omega, a CJK character and an emoji (a surrogate pair in UTF-16).
    EXPECT_EQ(FromQString(QString::fromUtf8("a\u03A9b\u4E2Dc\U0001F3C1d")), "a?b?c?d");
    EXPECT_EQ(FromQString(QString::fromUtf8("\u0141ukasz Wi\u015Bniewski")), "Lukasz Wisniewski");
    // A letter typed as a base letter and a combining mark is the code page's letter.
    EXPECT_EQ(FromQString(QString::fromUtf8("Zoe\u0308")), "Zo\xEB");
}

// A text typed in a window (FromQString) and the same text posted by a browser or carried by a
// UTF-8 document (UTF8ToText) are stored alike, and told alike as changed.
TEST(TextCodecTest, BothRoadsFromUnicodeStoreAlike) {
    struct Case {
        const char* name;
        const char* utf8;
        std::string stored;
        bool exact;
    };
    const Case cases[] = {
        {"ASCII", "Lap 12", "Lap 12", true},
        {"the code page's letters", "Gr\u00F6\u00DFe \u20AC \u2013 \u0160\u0178",
         "Gr\xF6\xDF"
         "e \x80 \x96 \x8A\x9F",
         true},
        {"nearest letters", "\u0141ukasz \u015Bwi\u0119ty", "Lukasz swiety", false},
        {"a decomposed letter of the code page", "Zoe\u0308", "Zo\xEB", true},
        {"no nearest letter", "a\u03A9b\U0001F3C1c", "a?b?c", false},
        {"an undefined byte's control", "\u0081", "\x81", true},
        {"a control the code page has no byte for", "\u0080", "?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FromQString(QString::fromUtf8(c.utf8)), c.stored);
        bool exact = !c.exact;
        EXPECT_EQ(UTF8ToText(c.utf8, &exact), c.stored);
        EXPECT_EQ(exact, c.exact);
    }
    // Every byte, shown in a window and sent on as UTF-8, comes back as it was.
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const std::string text(1, static_cast<char>(byte));
        bool exact = false;
        EXPECT_EQ(UTF8ToText(ToQString(text).toStdString(), &exact), text);
        EXPECT_TRUE(exact);
    }
}

}  // namespace text_codec_test

/*
 * Checks how CTLStringParser cuts 8-bit text into words, comparing each word together with the
 * flags returned for it. Cut drives a parser from Initialize through repeated GetNextWord calls to
 * the closing 0. The table of cuts runs on the process-wide word parser, which is ready only after
 * a CTLTextServices has been constructed; the other tests also use bare parsers with no separators
 * or their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/print/text/TLStringParser.h"
#include "console/print/text/TLTextServices.h"

namespace tlstring_parser_test {

using Words = std::vector<std::pair<std::string, int>>;

// Every word of `text` with its flags, up to the 0 that ends the text; a parser that never ends
// fails the test rather than hanging it.
Words Cut(CTLStringParser& parser, const char* text) {
    Words words;
    if (!parser.Initialize(text))
        return words;
    std::string word;
    for (int guard = 0; guard < 1000; ++guard) {
        int flags = parser.GetNextWord(word);
        if (flags == 0) {
            EXPECT_EQ("", word);
            return words;
        }
        words.emplace_back(word, flags);
    }
    ADD_FAILURE() << "no end of words";
    return words;
}

CTLStringParser& WordParser() {
    CTLTextServices services;  // fills the shared parsers once
    return CTLTextServices::WordParser();
}

TEST(TLStringParserTest, WordParserCutsAtItsSeparators) {
    struct Case {
        const char* text;
        Words words;
    };
    // A word ending in 4 keeps its separators at its end; one ending in 2 stops before a separator
    // that opens the next word, so "x(y" gives "x" and "(y". With 9 the line breaks are dropped,
    // and a whole run of them counts once. 16 marks text that runs out without a closing
    // separator.
    const Case cases[] = {
        {"Hello, world", {{"Hello, ", 4}, {"world", 16}}},
        {"a (b)", {{"a ", 4}, {"(b)", 4}}},
        {"x(y", {{"x", 2}, {"(y", 16}}},
        {"a ((b(c", {{"a ", 4}, {"((b", 2}, {"(c", 16}}},
        {"\r\n\r\nabc", {{"", 9}, {"abc", 16}}},
        {"a\n\n\nb", {{"a", 9}, {"b", 16}}},
        {"   ", {{"   ", 4}}},
        {"end.", {{"end.", 4}}},
        {"(", {{"", 2}, {"(", 16}}},
        {"a (", {{"a ", 4}, {"(", 16}}},
        {"1+2=3", {{"1+", 4}, {"2=", 4}, {"3", 16}}},
        {"word", {{"word", 16}}},
        {"\xE9t\xE9 \xA0x", {{"\xE9t\xE9 ", 4}, {"\xA0x", 16}}},
    };
    CTLStringParser& parser = WordParser();
    for (const Case& c : cases)
        EXPECT_EQ(c.words, Cut(parser, c.text)) << c.text;
}

TEST(TLStringParserTest, RefusesWhatItCannotCut) {
    CTLStringParser bare;
    std::string word = "left over";
    EXPECT_FALSE(bare.Initialize(nullptr));
    EXPECT_EQ(0, bare.GetNextWord(word));
    EXPECT_EQ("", word);
    EXPECT_TRUE(bare.Initialize("no separators here"));
    EXPECT_EQ(0, bare.GetNextWord(word)) << "a parser without separators gives no word";

    CTLStringParser& parser = WordParser();
    EXPECT_FALSE(parser.Initialize(""));
    EXPECT_EQ(0, parser.GetNextWord(word));
}

TEST(TLStringParserTest, SeparatorsKeepTheirFirstFlagsAndCompareByKind) {
    CTLStringParser parser;
    EXPECT_TRUE(parser.AddSeparator(' ', 4));
    EXPECT_FALSE(parser.AddSeparator(' ', 2));
    EXPECT_TRUE(parser.AddSeparator(',', 4 | 8));
    EXPECT_TRUE(parser.AddSeparator('(', 2));
    // The mark bit does not make a separator of another kind.
    EXPECT_EQ(3, parser.SkipConsecutionOfSeparators(" , (x", 4));
    // Only a run at the very start counts, so the space after 'x' is not reached.
    EXPECT_EQ(0, parser.SkipConsecutionOfSeparators("x ", 4));
    EXPECT_EQ(0, parser.SkipConsecutionOfSeparators(nullptr, 4));
    std::vector<std::pair<std::string, int>> expected = {{"a , ", 4}, {"(b", 16}};
    // The run of space, comma and space stays whole at the end of the first word, although the
    // comma's flags are 12 and the spaces' are 4.
    EXPECT_EQ(expected, Cut(parser, "a , (b"));
    // Starting again gives the same words.
    parser.ResetParsing();
    std::string word;
    EXPECT_EQ(4, parser.GetNextWord(word));
    EXPECT_EQ("a , ", word);
}

}  // namespace tlstring_parser_test

/*
 * Runs one text through EscapeMarkup and AppendEscapedMarkup with different entity sets and
 * compares the results byte for byte. The ampersand and the less-than sign are escaped in every
 * set; the other three characters depend on the set.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/MarkupEscape.h"

namespace markup_escape_test {

// One text with every character that may be escaped, 8-bit and UTF-8 bytes, a NUL and an entity
// already written, through each set of entities the writers use.
TEST(MarkupEscape, EachSetEscapesItsCharactersOnly) {
    // The NUL is added as a character, because a literal converted to std::string ends at its
    // first NUL.
    const std::string text = std::string("<a href=\"R&D's\">") + '\0' + "\xE9 \xC3\xA9 &amp; >";
    struct Row {
        const char* name;
        SMarkupEntities entities;
        std::string escaped;
    };
    const std::string tail = std::string(1, '\0') + "\xE9 \xC3\xA9 &amp;amp; ";
    // The entities stand in the order greater-than, quote, apostrophe, and a null one leaves its
    // character as it is. An "&amp;" already in the text is escaped again to "&amp;amp;".
    const Row rows[] = {
        {"text", kMarkupText, "&lt;a href=\"R&amp;D's\"&gt;" + tail + "&gt;"},
        {"xml attribute", kMarkupXmlAttribute, "&lt;a href=&quot;R&amp;D&apos;s&quot;&gt;" + tail + "&gt;"},
        {"html", kMarkupHtml, "&lt;a href=&quot;R&amp;D&#39;s&quot;&gt;" + tail + "&gt;"},
        {"no apostrophe",
         {"&gt;", "&quot;", nullptr},
         "&lt;a href=&quot;R&amp;D's&quot;&gt;" + tail + "&gt;"},
        {"no greater", {nullptr, "&quot;", "&apos;"}, "&lt;a href=&quot;R&amp;D&apos;s&quot;>" + tail + ">"},
        {"only the two", {nullptr, nullptr, nullptr}, "&lt;a href=\"R&amp;D's\">" + tail + ">"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EscapeMarkup(text, row.entities), row.escaped);
        EXPECT_EQ(EscapeMarkup("", row.entities), "");
        EXPECT_EQ(EscapeMarkup("plain text", row.entities), "plain text");
        std::string appended = "kept ";
        AppendEscapedMarkup(appended, text, row.entities);
        EXPECT_EQ(appended, "kept " + row.escaped);
    }
}

}  // namespace markup_escape_test

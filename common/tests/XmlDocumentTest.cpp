/*
 * Checks an XML document that keeps its text together with a table of positions, one entry per
 * element. CXmlDocumentInspector reads that table, and ExpectTableMatchesText compares it with the
 * table of a fresh parse; the edit tests call it after a change, since an edit has to shift the
 * offsets of what lies behind it. Other tests cover error messages with offsets, moving through
 * levels and paths, attributes, escaping and text conversion. Damaged and very large inputs
 * follow, and the last tests hold the results against the xmllint program where it is installed.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/UTF8Text.h"
#include "common/XmlDocument.h"
#include "platform/tests/TempFolder.h"

// Reads the position table, so that tests can hold it against the text.
class CXmlDocumentInspector {
public:
    // What must be equal between an edited table and a fresh one. Entry indexes and links are left
    // out, because an element added later gets an entry behind the parsed ones and so a different
    // index than a fresh parse would give it.
    struct Row {
        int depth;
        int start;
        int length;
        int startTag;
        int endTag;
        bool firstChildFlag;
        bool operator==(const Row&) const = default;
    };

    // Leaves depth at 0, since it is not read from the entry; Walk fills it in while it goes down
    // and up.
    static Row Element(const CXmlDocument& doc, int index) {
        const CXmlDocument::Entry& e = doc.EntryGet(index);
        return {0,
                e.start,
                e.length,
                CXmlDocument::StartTagLength(e),
                CXmlDocument::EndTagLength(e),
                (e.flags & CXmlDocument::kFirstChildFlag) != 0};
    }

    // The elements in document order, after checking the links of every level.
    static std::vector<Row> Walk(const CXmlDocument& doc) {
        std::vector<Row> rows;
        std::vector<int> stack = {0};
        std::vector<int> pending;  // per level: the next sibling still to visit
        // Entry 0 stands for the document, and its first child is the root element. Because no
        // element has index 0, the same number marks the end in every link.
        int index = doc.EntryGet(0).firstChild;
        CheckLevel(doc, 0);
        int depth = 1;
        while (index != 0) {
            Row row = Element(doc, index);
            row.depth = depth;
            rows.push_back(row);
            const CXmlDocument::Entry& e = doc.EntryGet(index);
            if (e.firstChild != 0) {
                CheckLevel(doc, index);
                // Pushed even when it is 0, so that pending holds one value for each level entered
                // and depth goes down once for each value taken off.
                pending.push_back(e.next);
                index = e.firstChild;
                ++depth;
                continue;
            }
            index = e.next;
            // Climbs until some level has a sibling left. In <r><a><b/></a></r> both waiting
            // values are 0 when b is done; both are taken off, index stays 0 and the outer loop
            // ends.
            while (index == 0 && !pending.empty()) {
                index = pending.back();
                pending.pop_back();
                --depth;
            }
        }
        return rows;
    }

    static int DocumentLength(const CXmlDocument& doc) { return doc.EntryGet(0).length; }
    // Read for entry 0, where no end tag exists in the text; the tests expect the value 1 for
    // every valid document.
    static int DocumentEndTag(const CXmlDocument& doc) { return CXmlDocument::EndTagLength(doc.EntryGet(0)); }

private:
    // Children point to their parent, the flag marks only the first, and the previous links form
    // a ring that closes at the first child.
    static void CheckLevel(const CXmlDocument& doc, int parent) {
        const int first = doc.EntryGet(parent).firstChild;
        int last = 0;
        // Goes along the next links and remembers the entry before, so that each backward link can
        // be held against the way actually taken.
        for (int c = first; c != 0; c = doc.EntryGet(c).next) {
            const CXmlDocument::Entry& e = doc.EntryGet(c);
            EXPECT_EQ(e.parent, parent);
            EXPECT_EQ((e.flags & CXmlDocument::kFirstChildFlag) != 0, c == first);
            if (c != first) {
                EXPECT_EQ(e.prev, last);
            }
            last = c;
        }
        if (first != 0) {
            // The first child's backward link leads to the last one, which gives the end of a
            // level without a walk. An only child points to itself.
            EXPECT_EQ(doc.EntryGet(first).prev, last);
        }
    }
};

namespace xml_document_test {

using Row = CXmlDocumentInspector::Row;

// After an edit the table must be what a fresh parse of the text gives.
void ExpectTableMatchesText(const CXmlDocument& doc) {
    // Needs a document whose text parses. If it does not, the assertion leaves this helper only,
    // and the calling test goes on with a failure recorded.
    CXmlDocument fresh;
    ASSERT_TRUE(fresh.DocumentParse(doc.DocumentGet())) << fresh.ErrorGet() << "\n" << doc.DocumentGet();
    EXPECT_EQ(CXmlDocumentInspector::Walk(doc), CXmlDocumentInspector::Walk(fresh)) << doc.DocumentGet();
    // Comparing two tables would not show a wrong total length, as Walk skips entry 0; so its
    // length is checked against the text itself.
    EXPECT_EQ(CXmlDocumentInspector::DocumentLength(doc), static_cast<int>(doc.DocumentGet().size()));
    EXPECT_EQ(CXmlDocumentInspector::DocumentEndTag(doc), 1);
}

std::string Repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

bool HasOffset(const std::string& error) {
    const std::size_t at = error.find(" at offset ");
    // The searched words are 11 characters long, so at + 11 is the first character after them. If
    // the message ended there, the index would give the string's closing NUL, which is no digit.
    return at != std::string::npos && std::isdigit(static_cast<unsigned char>(error[at + 11]));
}

// The text is a std::string so that a case can hold a NUL in the middle; a plain literal would end
// there.
struct ParseCase {
    const char* name;
    std::string text;
    const char* error;  // empty: parses
};

// Offsets count bytes from 0. Where an end tag does not match, its offset is that of the '/', as
// in <a>x</b>, where '<' is at 4 and the message says 5. The messages for an end tag without a
// start tag and for an unterminated one give the '<' itself.
const ParseCase kParseCases[] = {
    {"empty-element root", "<a/>", ""},
    {"prolog passed over", "<?xml version=\"1.0\"?>\r\n<!-- made by hand -->\r\n<r>x</r>\r\n", ""},
    {"document type with internal subset",
     "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA \"x\"><!-- c --><?p?>]>\n<r/>", ""},
    {"quoted > and apostrophe", "<a x=\">'\" y='\"'><b/></a>", ""},
    {"largest character reference", "<a b=\"&#1114111;\">&#x10FFFF;</a>", ""},
    {"text after a NUL is not read", std::string("<a/>\0<b/>", 9), ""},
    {"empty", "", "Empty document"},
    {"white space only", " \r\n\t", "Root element not found"},
    {"comment only", "<!-- x -->", "Root element not found"},
    {"mismatch", "<a>x</b>", "End tag 'b' at offset 5 does not match start tag 'a' at offset 0"},
    {"crossed", "<a><b></a></b>", "End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
    {"prefix of the start tag's name", "<ab></a>",
     "End tag 'a' at offset 5 does not match start tag 'ab' at offset 0"},
    {"case differs", "<a></A>", "End tag 'A' at offset 4 does not match start tag 'a' at offset 0"},
    {"sibling to root", "<a/><b/>", "Element 'b' at offset 4 is sibling to root"},
    {"end tag alone", "</a>", "No start tag for end tag 'a' at offset 0"},
    {"end tag after root", "<a/></b>", "No start tag for end tag 'b' at offset 4"},
    {"not ended", "<a>", "Element 'a' at offset 0 not ended"},
    {"inner not ended", "<a><b>", "Element 'b' at offset 3 not ended"},
    {"start tag unterminated", "<a", "Element tag at offset 0 unterminated"},
    {"quote unterminated", "<a b=\"x>", "Element tag at offset 0 unterminated"},
    {"end tag unterminated", "<a></a", "Element end tag at offset 3 unterminated"},
    {"bad name character", "<1>", "Incorrect tag name character at offset 0"},
    {"byte above 0x7F starts no name", "<a><\xC4/></a>", "Incorrect tag name character at offset 3"},
    {"space starts no name", "<a>< b/></a>", "Incorrect tag name character at offset 3"},
    {"single hyphen", "<a><!-x--></a>", "Incorrect comment tag at offset 3"},
    {"bracket without C", "<a><![X[y]]></a>", "Incorrect tag at offset 3"},
    {"unknown ! tag", "<a><!X></a>", "Incorrect ! tag at offset 3"},
    {"markup declaration outside a document type", "<a><!ELEMENT a ANY></a>",
     "Incorrect markup declaration at offset 3"},
    {"nested document type", "<!DOCTYPE a [<!DOCTYPE b>]><a/>", "Incorrect ! tag at offset 13"},
    {"lone <", "<a><", "tag at offset 3 unterminated"},
    {"<! at the end", "<a><!", "tag at offset 3 unterminated"},
    {"<!- at the end", "<a><!-", "tag at offset 3 unterminated"},
    {"CDATA unterminated", "<a><![CDATA[x</a>", "CDATA Section at offset 3 unterminated"},
    {"processing instruction unterminated", "<?xml version",
     "Processing instruction at offset 0 unterminated"},
    {"comment unterminated", "<a><!-- x</a>", "Comment at offset 3 unterminated"},
    {"document type unterminated", "<!DOCTYPE a [<!ELEMENT a ANY>", "Doctype at offset 0 unterminated"},
    {"declaration in document type unterminated", "<!DOCTYPE a [<!ELEMENT a",
     "Doctype at offset 0 unterminated"},
    {"reference above U+10FFFF", "<a>&#x110000;</a>", "Incorrect character reference at offset 3"},
    {"decimal reference above U+10FFFF", "<a b=\"&#1114112;\"/>",
     "Incorrect character reference at offset 6"},
    {"surrogate reference", "<a>x&#xD800;</a>", "Incorrect character reference at offset 4"},
};

TEST(XmlDocument, ParseCases) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        CXmlDocument doc;
        const bool expected = *c.error == '\0';
        EXPECT_EQ(doc.DocumentParse(c.text), expected);
        // After a successful parse the error must be empty, so a message of an earlier failure may
        // not linger.
        EXPECT_EQ(doc.ErrorGet(), c.error);
        EXPECT_EQ(doc.DocumentIsValid(), expected);
        // The text is kept up to the first NUL, even when the parse fails. Without a NUL, find
        // gives npos and substr takes the whole text.
        EXPECT_EQ(doc.DocumentGet(), c.text.substr(0, c.text.find('\0')));
        if (expected) {
            ExpectTableMatchesText(doc);
        } else {
            // A refused text leaves no elements behind, not even those read before the fault;
            // otherwise a caller could walk half a document.
            EXPECT_TRUE(CXmlDocumentInspector::Walk(doc).empty());
            EXPECT_FALSE(doc.ElementFind(nullptr));
        }
    }
}

TEST(XmlDocument, FreshDocumentIsEmpty) {
    CXmlDocument doc;
    EXPECT_FALSE(doc.DocumentIsValid());
    EXPECT_EQ(doc.ErrorGet(), "Empty document");
    EXPECT_EQ(doc.DocumentGet(), "");
    // A null pointer is refused like an empty text.
    EXPECT_FALSE(doc.DocumentParse(nullptr));
}

TEST(XmlDocument, EmptyElementEntry) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.DocumentParse("<a/>"));
    const std::vector<Row> rows = CXmlDocumentInspector::Walk(doc);
    ASSERT_EQ(rows.size(), 1u);
    // In order: depth 1, start 0, length 4, start tag 4, end tag 0, first child. An empty element
    // is all start tag.
    EXPECT_EQ(rows[0], (Row{1, 0, 4, 4, 0, true}));
    EXPECT_EQ(CXmlDocumentInspector::DocumentLength(doc), 4);
    ASSERT_TRUE(doc.ElementFind("a"));
    EXPECT_EQ(doc.ElementGetText(), "");

    ASSERT_TRUE(doc.DocumentParse("<r>\r\n <a>t</a><b x='1'/></r>"));
    // By hand: <r> and the white space take 6 bytes, so a starts at 6 and is 8 long. b follows at
    // 14 with 10 bytes up to 24, and </r> makes 28.
    EXPECT_EQ(CXmlDocumentInspector::Walk(doc),
              (std::vector<Row>{{1, 0, 28, 3, 4, true}, {2, 6, 8, 3, 4, true}, {2, 14, 10, 10, 0, false}}));
}

TEST(XmlDocument, Navigation) {
    CXmlDocument doc;
    ASSERT_TRUE(
        doc.DocumentParse("<r>\n"
                          "  <a id=\"1\"><b/><c n=\"first\"/></a>\n"
                          "  <x/>\n"
                          "  <a id=\"2\"><c n=\"second\">t</c></a>\n"
                          "</r>\n"));

    // Without a main position there is no element to leave or to enter.
    EXPECT_FALSE(doc.LevelUp());
    EXPECT_FALSE(doc.LevelDown());
    ASSERT_TRUE(doc.ElementFind("r"));
    EXPECT_FALSE(doc.ElementFind("r"));  // no second root
    // Going down makes r the parent and leaves no main position, so the next search starts at the
    // first child.
    ASSERT_TRUE(doc.LevelDown());
    ASSERT_TRUE(doc.ElementFind(nullptr));
    EXPECT_EQ(doc.ElementGetName(), "a");
    EXPECT_EQ(doc.AttributeGet("id"), "1");
    ASSERT_TRUE(doc.ElementFind("a"));  // the next a, past x
    EXPECT_EQ(doc.AttributeGet("id"), "2");
    EXPECT_FALSE(doc.ElementFind("a"));
    EXPECT_EQ(doc.AttributeGet("id"), "2");  // a failed search does not move
    ASSERT_TRUE(doc.LevelUp());
    EXPECT_EQ(doc.ElementGetName(), "r");
    EXPECT_FALSE(doc.LevelUp());

    // Paths: from the root, '*' for any element, the first match of each step.
    doc.PositionReset();
    EXPECT_EQ(doc.ElementGetName(), "");
    ASSERT_TRUE(doc.ElementFind("/r/a/c"));
    EXPECT_EQ(doc.AttributeGet("n"), "first");
    // Going up makes the parent the main position, here the a that holds the c just found.
    ASSERT_TRUE(doc.LevelUp());
    EXPECT_EQ(doc.AttributeGet("id"), "1");
    ASSERT_TRUE(doc.ElementFind("/r/*/c"));
    EXPECT_EQ(doc.AttributeGet("n"), "first");
    // x has no children, so the last step fails. The whole path then counts as failed, and the
    // position stays on the c found before.
    EXPECT_FALSE(doc.ElementFind("/r/x/c"));
    EXPECT_FALSE(doc.ElementFind("/q"));
    EXPECT_EQ(doc.AttributeGet("n"), "first");
    // A relative path starts after the main position: the c of the second a.
    ASSERT_TRUE(doc.ElementFind("/r/x"));
    ASSERT_TRUE(doc.ElementFind("a/c"));
    EXPECT_EQ(doc.AttributeGet("n"), "second");
    EXPECT_EQ(doc.ElementGetText(), "t");

    // Children: without a main position the first element of the level is taken first.
    doc.PositionReset();
    // After the reset the root r becomes the main element and x the child position. The next child
    // search goes on behind x and so finds the second a.
    ASSERT_TRUE(doc.ChildElementFind("x"));
    EXPECT_EQ(doc.ElementGetName(), "r");
    ASSERT_TRUE(doc.ChildElementFind("a"));
    EXPECT_FALSE(doc.ChildElementFind("a"));
    // With a child position set, going down makes that child the main element, so id can be read
    // at once without another search.
    ASSERT_TRUE(doc.LevelDown());
    EXPECT_EQ(doc.AttributeGet("id"), "2");
    ASSERT_TRUE(doc.ChildElementFind(nullptr));
    ASSERT_TRUE(doc.LevelDown());
    EXPECT_EQ(doc.AttributeGet("n"), "second");
    // A level without any element: nothing to look into.
    ASSERT_TRUE(doc.LevelDown());
    EXPECT_FALSE(doc.ElementFind(nullptr));
    EXPECT_FALSE(doc.ChildElementFind(nullptr));
    EXPECT_EQ(doc.ElementGetName(), "");
}

TEST(XmlDocument, PathsDoNotBacktrack) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.DocumentParse("<r><a/><a><c/></a></r>"));
    // Each step takes the first match and keeps it. The first a has no c, so the path fails
    // although the second a has one.
    EXPECT_FALSE(doc.ElementFind("/r/a/c"));
    EXPECT_TRUE(doc.ElementFind("/r/a"));
    // Starts behind the a found in the line before and therefore reaches the second one.
    EXPECT_TRUE(doc.ElementFind("a/c"));
}

TEST(XmlDocument, AttributeGet) {
    CXmlDocument doc;
    // Chosen for mix-ups: r is also the tag's name, ab begins with the a that is asked for, and gt
    // holds a '>' that must not end the tag. The value of u has no quotes and reads as empty.
    ASSERT_TRUE(doc.DocumentParse(
        "<r r=\"tag\" ab=\"long\" s='single' u=5 e = \"spaced\" q=\"1 &amp; &lt;2&gt; &#233;\" "
        "gt=\"x>y\" dq='say \"hi\"'/>"));
    ASSERT_TRUE(doc.ElementFind(nullptr));
    struct {
        const char* name;
        const char* value;
    } const cases[] = {
        {"r", "tag"},
        {"ab", "long"},
        {"a", ""},
        {"s", "single"},
        {"u", ""},
        {"e", "spaced"},
        {"q", "1 & <2> \xC3\xA9"},
        {"gt", "x>y"},
        {"dq", "say \"hi\""},
        {"missing", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(doc.AttributeGet(c.name), c.value);
    }
    EXPECT_EQ(doc.AttributeGet(nullptr), "");
    doc.PositionReset();
    EXPECT_EQ(doc.AttributeGet("r"), "");
}

TEST(XmlDocument, AttributeSetInsertsReplacesAndShifts) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.DocumentParse("<d><r/><s>t</s></d>"));
    // The parsed document stands before its root, so there is no element to write to.
    EXPECT_FALSE(doc.AttributeSet("n", 5));  // no main position
    ASSERT_TRUE(doc.ElementFind("/d/r"));
    ASSERT_TRUE(doc.AttributeSet("n", 5));
    // The new attribute goes in front of the "/>" with a space before it. That is 6 bytes, so s
    // and the end of d must move by 6.
    EXPECT_EQ(doc.DocumentGet(), "<d><r n=\"5\"/><s>t</s></d>");
    ExpectTableMatchesText(doc);
    ASSERT_TRUE(doc.AttributeSet("n", "x&y"));
    EXPECT_EQ(doc.DocumentGet(), "<d><r n=\"x&amp;y\"/><s>t</s></d>");
    ExpectTableMatchesText(doc);
    EXPECT_EQ(doc.AttributeGet("n"), "x&y");
    ASSERT_TRUE(doc.AttributeSet("n", ""));  // shrinks
    EXPECT_EQ(doc.DocumentGet(), "<d><r n=\"\"/><s>t</s></d>");
    ExpectTableMatchesText(doc);
    ASSERT_TRUE(doc.ElementFind("s"));
    // Reads s through its shifted offsets after the text grew twice and shrank once; one wrong
    // shift would give other characters.
    EXPECT_EQ(doc.ElementGetText(), "t");

    // On an element with children the children move too; quotes in the value are escaped.
    ASSERT_TRUE(doc.ElementFind("/d"));
    // The start tag of d grows, so both children move as a whole, while d itself keeps its start
    // and gains in length.
    ASSERT_TRUE(doc.AttributeSet("q", "'\"<>"));
    EXPECT_EQ(doc.DocumentGet(), "<d q=\"&apos;&quot;&lt;&gt;\"><r n=\"\"/><s>t</s></d>");
    ExpectTableMatchesText(doc);
    EXPECT_EQ(doc.AttributeGet("q"), "'\"<>");
    ASSERT_TRUE(doc.ElementFind("/d/s"));
    EXPECT_EQ(doc.ElementGetText(), "t");

    // A value in single quotes is replaced between its quotes.
    ASSERT_TRUE(doc.DocumentParse("<a b='1'>x</a>"));
    ASSERT_TRUE(doc.ElementFind(nullptr));
    // The quotes already there stay. Since an apostrophe is escaped in values, a new value cannot
    // end such a pair of quotes early.
    ASSERT_TRUE(doc.AttributeSet("b", -22));
    EXPECT_EQ(doc.DocumentGet(), "<a b='-22'>x</a>");
    ExpectTableMatchesText(doc);

    // Names that would not read back as one attribute name are refused.
    for (const char* bad : {"", "a b", "x=\"1\"", "a>", "1a", "a/", "-a", ".a", "a\x7F", "\xE9"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(doc.AttributeSet(bad, "v"));
    }
    EXPECT_FALSE(doc.AttributeSet(nullptr, "v"));
    // The refused names must leave the text as it was, with no half-written attribute.
    EXPECT_EQ(doc.DocumentGet(), "<a b='-22'>x</a>");
    // Any letter, '_' or ':' starts a name; digits, '-', '.' and 8-bit bytes go on with one.
    ASSERT_TRUE(doc.AttributeSet(":_Az-9.\xE9", "v"));
    EXPECT_EQ(doc.DocumentGet(), "<a b='-22' :_Az-9.\xE9=\"v\">x</a>");
}

TEST(XmlDocument, AWrittenElementTakesEachAttributeOnceWhereverTheCursorWent) {
    // A new element's attributes are appended without a search of its start tag; one set again
    // is replaced in place, also after the cursor has left the element and come back.
    CXmlDocument doc;
    ASSERT_TRUE(doc.ElementAdd("d"));
    ASSERT_TRUE(doc.LevelDown());
    ASSERT_TRUE(doc.ElementAdd("r", "t"));
    ASSERT_TRUE(doc.AttributeSet("a", 1));
    ASSERT_TRUE(doc.AttributeSet("ab", 2));
    // a must be replaced and not appended again, and the name ab, which begins with a, must not be
    // taken for it.
    ASSERT_TRUE(doc.AttributeSet("a", 3));
    EXPECT_EQ(doc.DocumentGet(), "<d>\r\n<r a=\"3\" ab=\"2\">t</r>\r\n</d>\r\n");
    ExpectTableMatchesText(doc);
    doc.PositionReset();
    ASSERT_TRUE(doc.ElementFind("/d/r"));
    ASSERT_TRUE(doc.AttributeSet("ab", 4));
    ASSERT_TRUE(doc.ElementAdd("s"));
    // r has an a too. What is remembered about written names must belong to one element, or this a
    // would be looked for in the wrong tag.
    ASSERT_TRUE(doc.AttributeSet("a", 5));
    doc.PositionReset();
    ASSERT_TRUE(doc.ElementFind("/d/r"));
    ASSERT_TRUE(doc.AttributeSet("a", 6));
    EXPECT_EQ(doc.DocumentGet(), "<d>\r\n<r a=\"6\" ab=\"4\">t</r>\r\n<s a=\"5\"/>\r\n</d>\r\n");
    ExpectTableMatchesText(doc);
    // A parsed document knows nothing written.
    ASSERT_TRUE(doc.DocumentParse("<s a=\"1\"/>"));
    ASSERT_TRUE(doc.ElementFind("s"));
    // The a comes from the parsed text and was never set through this object, so only a search of
    // the start tag can find it.
    ASSERT_TRUE(doc.AttributeSet("a", 2));
    EXPECT_EQ(doc.DocumentGet(), "<s a=\"2\"/>");
}

TEST(XmlDocument, AttributesOfTheElementJustWrittenReadBackWhereverTheyAreAsked) {
    // The same writing, once with the text taken after every step (each attribute in place at
    // once) and once in one go: the same bytes, and every read in between sees what was set.
    const auto write = [](bool takeEachStep) {
        CXmlDocument doc;
        // Also checks the result of each write. Asking for the text in between makes one run
        // complete every change at once, while the other may let them wait.
        const auto step = [&](bool done) {
            EXPECT_TRUE(done);
            if (takeEachStep)
                doc.DocumentGet();
        };
        step(doc.ElementAdd("d"));
        step(doc.AttributeSet("v", "1"));
        step(doc.LevelDown());
        step(doc.ElementAdd("r", "t<"));
        step(doc.AttributeSet("a", "x&y"));
        step(doc.AttributeSet("b", 2));
        // Read before the text was ever asked for in one of the two runs, so it must also see a
        // value that is still waiting. It comes back unescaped.
        EXPECT_EQ(doc.AttributeGet("a"), "x&y");
        EXPECT_EQ(doc.ElementGetText(), "t<");
        step(doc.AttributeSet("c", ""));
        step(doc.AttributeSet("b", 3));
        // Too long for a start tag: refused, and what waits stays as it was.
        EXPECT_FALSE(doc.AttributeSet("big", std::string(CXmlDocument::kStartTagLimit, 'x')));
        step(doc.ElementAdd("s"));
        step(doc.AttributeSet("a", "'"));
        step(doc.LevelDown());
        step(doc.ElementAdd("u"));
        step(doc.AttributeSet("k", 4));
        step(doc.LevelUp());
        // Back on s, whose child u is already written. The attribute must still go into the start
        // tag of s, behind a, and push u along.
        step(doc.AttributeSet("e", 5));
        doc.PositionReset();
        EXPECT_TRUE(doc.ElementFind("/d/s/u"));
        EXPECT_EQ(doc.AttributeGet("k"), "4");
        EXPECT_TRUE(doc.ElementFind("/d/r"));
        EXPECT_EQ(doc.AttributeGet("b"), "3");
        ExpectTableMatchesText(doc);
        return doc.DocumentGet();
    };
    const std::string text = write(false);
    // The same calls must give the same bytes, however often the text was taken in between.
    EXPECT_EQ(text, write(true));
    EXPECT_NE(text.find("<d v=\"1\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<r a=\"x&amp;y\" b=\"3\" c=\"\">t&lt;</r>"), std::string::npos) << text;
    EXPECT_NE(text.find("<s a=\"&apos;\" e=\"5\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<u k=\"4\"/>"), std::string::npos) << text;
}

TEST(XmlDocument, ElementGetText) {
    // Of the named entities only the five of XML are replaced, so &nbsp; stays as text. References
    // that are malformed here, such as &#; or one with a capital X, also stay as they stand and do
    // not fail the parse.
    struct {
        const char* name;
        const char* xml;
        const char* text;
    } const cases[] = {
        {"entities and references", "<a>1 &lt; 2 &amp;&#65;&nbsp;</a>", "1 < 2 &A&nbsp;"},
        {"CDATA", "<a>x<![CDATA[<y>]]> z</a>", "x<y> z"},
        {"CDATA is not unescaped", "<a><![CDATA[&amp;]]></a>", "&amp;"},
        {"comments, instructions and white space left out", "<a> <!-- c --> <?p x?>v&gt;w</a>", "v>w"},
        {"UTF-8 from references", "<a>&#233;&#x20AC;&#x1F600;&#x7f;</a>",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F"},
        {"not references", "<a>&#0;&#;&#X41;&#x41&#00000065;&amp</a>", "&#0;&#;&#X41;&#x41&#00000065;&amp"},
        {"all five entities", "<a>&lt;&gt;&amp;&apos;&quot;</a>", "<>&'\""},
        {"empty element", "<a/>", ""},
        {"element with children", "<a>t<b/></a>", ""},
        {"no content", "<a></a>", ""},
        {"short CDATA", "<a><![C]]>x</a>", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CXmlDocument doc;
        ASSERT_TRUE(doc.DocumentParse(c.xml)) << doc.ErrorGet();
        // The document is parsed, but no element is chosen yet, so there is no text to give.
        EXPECT_EQ(doc.ElementGetText(), "");  // no main position
        ASSERT_TRUE(doc.ElementFind(nullptr));
        EXPECT_EQ(doc.ElementGetText(), c.text);
    }
}

TEST(XmlDocument, ElementAddLayout) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.ElementAdd("r"));
    EXPECT_EQ(doc.DocumentGet(), "<r/>\r\n");
    EXPECT_TRUE(doc.DocumentIsValid());
    ExpectTableMatchesText(doc);
    // Allowed on an element without content; it only sets the parent for what is added next.
    ASSERT_TRUE(doc.LevelDown());
    // The first child turns <r/> into a start and an end tag, with a line break after each of the
    // new pieces.
    ASSERT_TRUE(doc.ElementAdd("c", "1"));
    EXPECT_EQ(doc.DocumentGet(), "<r>\r\n<c>1</c>\r\n</r>\r\n");
    ExpectTableMatchesText(doc);
    // Quotes need no escape between tags, so 'c' stays as it is, while in an attribute value it
    // would be escaped.
    ASSERT_TRUE(doc.ElementAdd("d", std::string("a<b & 'c'")));
    EXPECT_EQ(doc.DocumentGet(), "<r>\r\n<c>1</c>\r\n<d>a&lt;b &amp; 'c'</d>\r\n</r>\r\n");
    ExpectTableMatchesText(doc);
    EXPECT_EQ(doc.ElementGetText(), "a<b & 'c'");

    // Between c and d, then back at the end of r.
    ASSERT_TRUE(doc.ElementFind("/r/c"));
    // Goes in right behind the main element c and before d. Empty text gives the short form <m/>,
    // as if no text had been passed.
    ASSERT_TRUE(doc.ElementAdd("m", ""));
    EXPECT_EQ(doc.DocumentGet(), "<r>\r\n<c>1</c>\r\n<m/>\r\n<d>a&lt;b &amp; 'c'</d>\r\n</r>\r\n");
    ExpectTableMatchesText(doc);
    doc.PositionReset();
    ASSERT_TRUE(doc.ElementFind("r"));
    ASSERT_TRUE(doc.LevelDown());
    // r was just entered and no child is the main position, so the new element goes to the end of
    // the level.
    ASSERT_TRUE(doc.ElementAdd("e"));
    EXPECT_EQ(doc.DocumentGet(), "<r>\r\n<c>1</c>\r\n<m/>\r\n<d>a&lt;b &amp; 'c'</d>\r\n<e/>\r\n</r>\r\n");
    ExpectTableMatchesText(doc);

    // One root only; bad names are refused; nothing changes.
    const std::string before = doc.DocumentGet();
    // Needed for the next check: with r as the main element, a new one would be a second root.
    ASSERT_TRUE(doc.LevelUp());
    EXPECT_FALSE(doc.ElementAdd("x"));
    ASSERT_TRUE(doc.LevelDown());
    for (const char* bad : {"", "a b", "a>", "<a", "1", "a/b", "a\"", "a&b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(doc.ElementAdd(bad));
    }
    EXPECT_FALSE(doc.ElementAdd(nullptr));
    // With "</" and ">" these 509 letters make an end tag of 512 characters.
    EXPECT_FALSE(doc.ElementAdd(std::string(509, 'n').c_str()));  // its end tag would not fit
    EXPECT_EQ(doc.DocumentGet(), before);
}

TEST(XmlDocument, ElementAddIntoParsedDocuments) {
    struct {
        const char* name;
        const char* xml;
        const char* path;  // the new element's parent
        const char* result;
    } const cases[] = {
        {"parent with start and end tag only", "<r><p></p></r>", "/r/p", "<r><p>\r\n<n/>\r\n</p></r>"},
        {"empty-element parent with attributes", "<r><p a=\"1\"/><q/></r>", "/r/p",
         "<r><p a=\"1\">\r\n<n/>\r\n</p><q/></r>"},
        {"after the last child, before the end tag", "<r><p>\n  <a/>\n</p></r>", "/r/p",
         "<r><p>\n  <a/>\n<n/>\r\n</p></r>"},
        {"text content stays in front", "<r><p>text</p></r>", "/r/p", "<r><p>text<n/>\r\n</p></r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CXmlDocument doc;
        ASSERT_TRUE(doc.DocumentParse(c.xml));
        ASSERT_TRUE(doc.ElementFind(c.path));
        // The path leads to the parent, so the test goes down first; adding straight away would
        // put the new element beside it.
        ASSERT_TRUE(doc.LevelDown());
        ASSERT_TRUE(doc.ElementAdd("n"));
        EXPECT_EQ(doc.DocumentGet(), c.result);
        ExpectTableMatchesText(doc);
        EXPECT_EQ(doc.ElementGetName(), "n");
    }

    // After the main element, passing over the white space up to the next tag.
    CXmlDocument doc;
    ASSERT_TRUE(doc.DocumentParse("<r>\n  <a/>\n  <b>x</b>\n</r>"));
    ASSERT_TRUE(doc.ElementFind("/r/a"));
    ASSERT_TRUE(doc.ElementAdd("n", "1"));
    // The new element takes over the line break and indentation that stood before b. It brings its
    // own line break, so b now starts its line without indentation.
    EXPECT_EQ(doc.DocumentGet(), "<r>\n  <a/>\n  <n>1</n>\r\n<b>x</b>\n</r>");
    ExpectTableMatchesText(doc);
    // The new element is the main position, so the search goes on from there to b, whose offsets
    // have moved.
    ASSERT_TRUE(doc.ElementFind("b"));
    EXPECT_EQ(doc.ElementGetText(), "x");

    // A prolog alone does not parse, but the root is added after it.
    ASSERT_FALSE(doc.DocumentParse("<?xml version=\"1.0\"?>\r\n"));
    ASSERT_TRUE(doc.ElementAdd("root"));
    EXPECT_EQ(doc.DocumentGet(), "<?xml version=\"1.0\"?>\r\n<root/>\r\n");
    ExpectTableMatchesText(doc);
}

TEST(XmlDocument, ElementAddKeepsNestingReadable) {
    CXmlDocument doc;
    // Each round adds one element and enters it, so after the loop the level for the next one is
    // already one too deep.
    for (int level = 0; level < CXmlDocument::kMaxDepth; ++level) {
        ASSERT_TRUE(doc.ElementAdd("a")) << level;
        ASSERT_TRUE(doc.LevelDown());
    }
    EXPECT_FALSE(doc.ElementAdd("a"));
    CXmlDocument fresh;
    // What may be written must also be readable: the deepest document that ElementAdd allows has
    // to pass the parser's own limit.
    EXPECT_TRUE(fresh.DocumentParse(doc.DocumentGet())) << fresh.ErrorGet();
}

TEST(XmlDocument, TextEscape) {
    // The flag says that the text is for an attribute value; only then are both kinds of quotes
    // escaped too.
    EXPECT_EQ(CXmlDocument::TextEscape("a<\"b", true), "a&lt;&quot;b");
    EXPECT_EQ(CXmlDocument::TextEscape("a<\"b", false), "a&lt;\"b");
    EXPECT_EQ(CXmlDocument::TextEscape("&>'", true), "&amp;&gt;&apos;");
    EXPECT_EQ(CXmlDocument::TextEscape("&>'", false), "&amp;&gt;'");
    // Line ends and bytes above 0x7F pass unchanged; the conversion to UTF-8 is a separate step.
    EXPECT_EQ(CXmlDocument::TextEscape("plain \xE9\r\n", true), "plain \xE9\r\n");
}

TEST(XmlDocument, TextToUTF8) {
    // The input is code page 1252: 0x80 is the euro sign U+20AC, hence E2 82 AC, while bytes from
    // 0xA0 up keep their number as the code point. The five undefined bytes each become U+FFFD,
    // which is EF BF BD.
    struct {
        const char* name;
        std::string in;
        std::string out;
    } const cases[] = {
        {"ASCII", "Race 1", "Race 1"},
        {"euro", "\x80", "\xE2\x82\xAC"},
        {"quotes and dashes", "\x93\x94\x96\x97", "\xE2\x80\x9C\xE2\x80\x9D\xE2\x80\x93\xE2\x80\x94"},
        {"S caron, Y diaeresis", "\x8A\x9F", "\xC5\xA0\xC5\xB8"},
        {"Latin-1 half", "\xA0\xC4\xE9\xFF", "\xC2\xA0\xC3\x84\xC3\xA9\xC3\xBF"},
        {"undefined bytes", "\x81\x8D\x8F\x90\x9D", Repeat("\xEF\xBF\xBD", 5)},
        {"stops at NUL", std::string("a\0b", 3), "a"},
        {"longer than a short buffer", Repeat("\xE9x", 300), Repeat("\xC3\xA9x", 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CXmlDocument::TextToUTF8(c.in), c.out);
    }
}

// The one-pass writer of the pages gives what the two steps give, for every byte in any place.
TEST(XmlDocument, AppendEscapedUTF8IsTheEscapedUTF8) {
    // Starts at 1, because a NUL ends the conversion and would hide all bytes after it. Texts with
    // a NUL are tested separately.
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string texts[] = {"",
                                 "Race 1",
                                 all,
                                 "\xE9<&>\"'\x80" + all + "&amp;",
                                 std::string("a<\0b&", 5),
                                 std::string("\0x", 2),
                                 Repeat("\xE9&x'", 300)};
    for (const std::string& text : texts)
        for (const bool attribute : {false, true}) {
            SCOPED_TRACE(testing::Message() << text.size() << " bytes, attribute " << attribute);
            // Not empty at the start, so that a writer that replaces the string instead of
            // appending to it is noticed.
            std::string out = "kept";
            CXmlDocument::AppendEscapedUTF8(out, text, attribute);
            // The order of the two steps is fixed: convert first, then escape.
            EXPECT_EQ(out, "kept" + CXmlDocument::TextEscape(CXmlDocument::TextToUTF8(text), attribute));
        }
}

// The way back: every byte code page 1252 defines comes back as it was; a letter it lacks is its
// nearest letters, what has none and what is no UTF-8 a '?', and either said so.
TEST(XmlDocument, UTF8ToTextIsTheWayBack) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D)
            all += static_cast<char>(byte);
    // Starts at false, so a true below must have been written by the call.
    bool exact = false;
    EXPECT_EQ(UTF8ToText(CXmlDocument::TextToUTF8(all), &exact), all);
    EXPECT_TRUE(exact);
    // A valid character without a counterpart gives one '?', as the three bytes E6 97 A5 do. Bytes
    // that are not valid UTF-8 give one '?' each, so the five of the overlong case give five.
    struct {
        const char* name;
        std::string in;
        std::string out;
    } const refused[] = {
        {"no byte for it", "a\xE6\x97\xA5z", "a?z"},
        {"a letter it lacks", "\xC5\x81ukasz", "Lukasz"},
        {"a C1 control", "\xC2\x80", "?"},
        {"cut short", "J\xC3", "J?"},
        {"a lone continuation byte", "\xBC!", "?!"},
        {"overlong", "\xC0\xAF\xE0\x80\xAF", "?????"},
        {"a surrogate", "\xED\xA0\x80", "???"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"no lead byte", "\xF8\xA4\x80\x80", "????"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Set to true again for each case, or the false of the case before would pass for this
        // one.
        exact = true;
        EXPECT_EQ(UTF8ToText(c.in, &exact), c.out);
        EXPECT_FALSE(exact);
    }
}

TEST(XmlDocument, HostileInputIsRefusedWithAnOffset) {
    CXmlDocument doc;
    // Nesting: 256 levels parse, the 257th open element is refused without recursion.
    const std::string deepest =
        Repeat("<a>", CXmlDocument::kMaxDepth) + Repeat("</a>", CXmlDocument::kMaxDepth);
    EXPECT_TRUE(doc.DocumentParse(deepest)) << doc.ErrorGet();
    EXPECT_FALSE(doc.DocumentParse(Repeat("<a>", 100000)));
    // 256 tags of three bytes lie before the refused one, so its offset is 256 * 3 = 768.
    EXPECT_EQ(doc.ErrorGet(), "Element 'a' at offset 768 nested too deeply");
    // An empty element counts as a level although it is closed at once: b would be the 257th.
    EXPECT_FALSE(doc.DocumentParse(Repeat("<a>", 256) + "<b/>" + Repeat("</a>", 256)));
    EXPECT_EQ(doc.ErrorGet(), "Element 'b' at offset 768 nested too deeply");

    // Tags longer than an entry can hold.
    const auto startTag = [](int length) { return "<a" + std::string(length - 3, ' ') + ">"; };
    // The limit itself is already too long; one character less is the longest start tag that is
    // accepted.
    EXPECT_TRUE(doc.DocumentParse("<r>" + startTag(CXmlDocument::kStartTagLimit - 1) + "</a></r>"));
    EXPECT_FALSE(doc.DocumentParse("<r>" + startTag(CXmlDocument::kStartTagLimit) + "</a></r>"));
    EXPECT_EQ(doc.ErrorGet(), "Element tag at offset 3 too long");
    // "</a" and ">" take 4 characters here, so the filling is length - 4.
    const auto endTag = [](int length) { return "</a" + std::string(length - 4, ' ') + ">"; };
    EXPECT_TRUE(doc.DocumentParse("<a>" + endTag(CXmlDocument::kEndTagLimit - 1)));
    EXPECT_FALSE(doc.DocumentParse("<a>" + endTag(CXmlDocument::kEndTagLimit)));
    EXPECT_EQ(doc.ErrorGet(), "Element end tag at offset 3 too long");

    // Every proper prefix of a document is refused, with the offset of what is missing.
    const std::string full =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r ANY>]><r a=\"1\" b='>'><b>t&amp;</b>"
        "<!--c--><![CDATA[x]]><e/></r>";
    ASSERT_TRUE(doc.DocumentParse(full));
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(full.substr(0, n));
        EXPECT_FALSE(doc.DocumentParse(full.substr(0, n)));
        // Two messages carry no offset, because nothing particular is unfinished: the empty
        // prefix, and one that ends after the prolog or the document type.
        EXPECT_TRUE(HasOffset(doc.ErrorGet()) || doc.ErrorGet() == "Empty document" ||
                    doc.ErrorGet() == "Root element not found")
            << doc.ErrorGet();
    }
}

// Single bytes of a sample replaced by markup characters: each result either parses into a table
// that matches the text, or is refused; nothing reads outside the text.
TEST(XmlDocument, DamagedDocumentsParseOrFailCleanly) {
    const std::string sample = "<r a=\"1\"><b c='x'>t &amp; &#65;</b><!--c--><![CDATA[d]]><?p?><e/></r>";
    const char damage[] = {'<', '>', '/', '"', '\'', '!', '-', '[', '?', '&', '#', ';', ' ', 'C', 'D', 'E'};
    // Every position is tried with every character of the list, one change at a time. The sample
    // holds each kind of markup, so the damage hits tags, quotes, references and section marks
    // alike.
    for (std::size_t i = 0; i < sample.size(); ++i) {
        for (char c : damage) {
            std::string text = sample;
            text[i] = c;
            SCOPED_TRACE(text);
            CXmlDocument doc;
            // A refusal is a good result here; the checks below are for texts that still parse.
            if (!doc.DocumentParse(text))
                continue;
            ExpectTableMatchesText(doc);
            // Every element in document order.
            for (;;) {
                // Walks with the public calls only. Every element found is read and entered; when
                // a level has no more elements, going up makes the parent the main element again,
                // and the search continues behind it. It ends when there is no level left to
                // leave.
                if (doc.ElementFind(nullptr)) {
                    doc.ElementGetText();
                    doc.AttributeGet("a");
                    doc.AttributeGet("c");
                    doc.LevelDown();
                } else if (!doc.LevelUp()) {
                    break;
                }
            }
        }
    }
}

TEST(XmlDocument, TableGrowsPastOneBlock) {
    // Many more entries than the other tests need, so that the table has to grow while it is being
    // filled.
    const int count = 70000;
    std::string text = "<r>";
    for (int i = 0; i < count; ++i)
        text += "<e i=\"" + std::to_string(i) + "\"/>";
    text += "</r>";
    CXmlDocument doc;
    ASSERT_TRUE(doc.DocumentParse(text));
    ASSERT_TRUE(doc.ElementFind("r"));
    ASSERT_TRUE(doc.LevelDown());
    int seen = 0;
    while (doc.ElementFind("e")) {
        // The numbers must come in order without a gap, which shows that entries and links
        // survived each growth.
        ASSERT_EQ(doc.AttributeGet("i"), std::to_string(seen));
        ++seen;
    }
    EXPECT_EQ(seen, count);

    // Entries added behind the parsed ones, in the middle of the text.
    ASSERT_TRUE(doc.ElementFind("/r/e"));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(doc.ElementAdd("n"));
    // The last n added is the main element. Its start tag grows, and the 69999 e elements behind
    // it must all move.
    ASSERT_TRUE(doc.AttributeSet("last", 1));
    ExpectTableMatchesText(doc);
}

bool XmllintAvailable() {
    // The shell gives a non-zero status when the program does not exist, so this works without a
    // search for it.
    return std::system("xmllint --version >/dev/null 2>&1") == 0;
}

// The path is one we made; it is quoted and holds no quote.
bool XmllintAccepts(const std::filesystem::path& file) {
    const std::string path = file.string();
    EXPECT_EQ(path.find('\''), std::string::npos);
    const std::string command = "xmllint --noout '" + path + "' >/dev/null 2>&1";
    // Only the exit status counts; the output is thrown away, and --noout keeps the document from
    // being printed.
    return std::system(command.c_str()) == 0;
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
    // Binary mode keeps the line ends as written, so the file has the same bytes as the text. The
    // stream closes at the end of this function, before the other program reads the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

TEST(XmlDocumentXmllint, WrittenDocumentsAreWellFormed) {
    if (!XmllintAvailable())
        GTEST_SKIP() << "xmllint is not installed";
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::vector<std::string> written;

    CXmlDocument doc;
    // Fails as intended, since there is no root yet, but leaves the declaration in place for the
    // next line.
    ASSERT_FALSE(doc.DocumentParse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    ASSERT_TRUE(doc.ElementAdd("Event"));
    written.push_back(doc.DocumentGet());
    // The declaration says UTF-8, so a lone E9 byte would make the file malformed; the conversion
    // has to come before the value is set.
    ASSERT_TRUE(doc.AttributeSet("name", CXmlDocument::TextToUTF8("Caf\xE9 \"<&>' \x80 \x81")));
    ASSERT_TRUE(doc.AttributeSet("id", 7));
    ASSERT_TRUE(doc.LevelDown());
    // XML forbids "]]>" in plain text, so the '>' must be escaped along with '<' and '&'.
    ASSERT_TRUE(doc.ElementAdd("Run", "a < b & c > d 'q' \"dq\" ]]>"));
    ASSERT_TRUE(doc.AttributeSet("no", 1));
    written.push_back(doc.DocumentGet());
    ASSERT_TRUE(doc.ElementAdd("Run"));
    ASSERT_TRUE(doc.AttributeSet("no", 2));
    ASSERT_TRUE(doc.LevelDown());
    ASSERT_TRUE(doc.ElementAdd("Lap", CXmlDocument::TextToUTF8("1:02.3 \x96 \x9C")));
    ASSERT_TRUE(doc.ElementAdd("Lap"));
    ASSERT_TRUE(doc.LevelDown());
    ASSERT_TRUE(doc.ElementAdd("Split", "x"));
    written.push_back(doc.DocumentGet());
    doc.PositionReset();
    // The path takes the first Run, so the new element lands between the two, in the middle of
    // text already written.
    ASSERT_TRUE(doc.ElementFind("/Event/Run"));
    ASSERT_TRUE(doc.ElementAdd("Inserted"));
    ASSERT_TRUE(doc.ElementFind("/Event"));
    ASSERT_TRUE(doc.AttributeSet("name", "changed 'again'"));
    written.push_back(doc.DocumentGet());
    ExpectTableMatchesText(doc);

    CXmlDocument parsed;
    ASSERT_TRUE(parsed.DocumentParse("<r>\n  <a x='1'>t</a>\n  <b/>\n</r>\n"));
    ASSERT_TRUE(parsed.ElementFind("/r/a"));
    ASSERT_TRUE(parsed.AttributeSet("y", "&"));
    ASSERT_TRUE(parsed.ElementAdd("c", "<>"));
    ASSERT_TRUE(parsed.ElementFind("b"));
    // b is an empty element in parsed text; adding d has to open it into a start and an end tag.
    ASSERT_TRUE(parsed.LevelDown());
    ASSERT_TRUE(parsed.ElementAdd("d"));
    written.push_back(parsed.DocumentGet());

    for (std::size_t i = 0; i < written.size(); ++i) {
        // Prints the whole document if the check fails, since the other program's own message is
        // thrown away.
        SCOPED_TRACE(written[i]);
        const std::filesystem::path file = folder.Path() / ("written" + std::to_string(i) + ".xml");
        WriteFile(file, written[i]);
        EXPECT_TRUE(XmllintAccepts(file));
    }
}

// Samples on which this parser and a validating XML parser must agree: the structural faults this
// parser looks for, and documents that are well-formed.
TEST(XmlDocumentXmllint, AcceptsExactlyWhatXmllintAccepts) {
    if (!XmllintAvailable())
        GTEST_SKIP() << "xmllint is not installed";
    // The first eight must be accepted by both, the rest refused by both. The 1000 nested elements
    // are well-formed in themselves but exceed the depth limit.
    const std::vector<std::string> samples = {
        "<a/>",
        "<?xml version=\"1.0\"?>\n<!-- c -->\n<r a=\"1\" b='2'>t<![CDATA[<x>&]]><c/></r>\n",
        "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA \"x\"><!-- c --><?p?>]>\n<r/>",
        "<r>&#x10FFFF;&#65;&lt;&amp;&gt;&apos;&quot;</r>",
        "<r x=\">'\" y='\"'/>",
        "<a:b xmlns:a=\"urn:x\"><a:c/></a:b>",
        "<r>\r\n\t<e/>\r\n</r>\r\n<!-- after -->\r\n<?pi after?>",
        Repeat("<a>", 200) + Repeat("</a>", 200),
        "",
        " \n",
        "<!-- only -->",
        "<a>x</b>",
        "<a><b></a></b>",
        "<a/><b/>",
        "</a>",
        "<a/></a>",
        "<a>",
        "<a",
        "<a b=\"x>",
        "<a></a",
        "<1>",
        "<a>< b/></a>",
        "<a><!-x--></a>",
        "<a><![X[y]]></a>",
        "<a><!X></a>",
        "<a><!ELEMENT a ANY></a>",
        "<a><",
        "<a><![CDATA[x</a>",
        "<?xml version",
        "<a><!-- x</a>",
        "<!DOCTYPE a [<!ELEMENT a ANY>",
        "<a>&#x110000;</a>",
        "<a b=\"&#1114112;\"/>",
        "<a>&#xD800;</a>",
        Repeat("<a>", 1000) + Repeat("</a>", 1000),
    };
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Shortened to 80 characters because the nested samples are thousands of characters long.
        SCOPED_TRACE(samples[i].substr(0, 80));
        const std::filesystem::path file = folder.Path() / ("sample" + std::to_string(i) + ".xml");
        WriteFile(file, samples[i]);
        CXmlDocument doc;
        // Only the two verdicts have to agree; the error text is printed to show what this parser
        // objected to.
        EXPECT_EQ(doc.DocumentParse(samples[i]), XmllintAccepts(file)) << doc.ErrorGet();
    }
}

}  // namespace xml_document_test

/*
 * Keeps an XML document as one string plus a table of entries with each element's offset, lengths
 * and links, so that finding and editing work on positions in the text. Parse has BuildTable turn
 * the nodes ReadNode finds into entries. A cursor of parent, main and child element is moved by
 * the find and level methods; getters and setters act on the main element. An edit replaces
 * characters and must then correct the offsets behind it and the lengths around it. Attributes of
 * the element just written gather in m_waiting before they enter the text together.
 */
#include "common/XmlDocument.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "common/CodePageText.h"
#include "common/MarkupEscape.h"

namespace {

// Counted in table entries, not bytes. Only the last block of a table may hold fewer.
constexpr int kBlockSize = 65536;

// What one step of the node reader finds.
enum NodeKind {
    // Kinds are compared for equality; kEndTag is 0, so a kind must not be tested for truth.
    kEndOfText = -2,
    kError = -1,
    kEndTag = 0,
    kStartTag = 1,
    kText = 2,
    kWhiteSpace = 4,
    kCData = 8,
    kProcessingInstruction = 0x10,
    kComment = 0x20,
    // Also given to the single markup declarations inside a document type declaration.
    kDoctype = 0x40,
};

// Offsets count from the start of the text given to ReadNode, and start + length is where the next
// node begins. For an error and at the end of the text length stays 0, so a loop must stop there
// or it would read the same spot again.
struct MarkupNode {
    int kind = kEndOfText;
    int start = 0;
    int length = 0;
    bool emptyElement = false;
    int nameStart = 0;  // start and end tags
    int nameLength = 0;
    bool unterminated = false;  // an error because the text ended inside the node
    std::string error;
};

// The four white-space characters of XML. std::isspace would add vertical tab and form feed and
// depend on the locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNameEnd(char c) {
    return IsSpace(c) || c == '/' || c == '>';
}

bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (c >= 'a' && c <= 0x7F);
}

// In TokenRead each of these but white space is a token of its own. Quotes are not among them, so
// a quote opens a quoted token only where a token starts, as after '='.
bool IsTokenDelimiter(char c) {
    return IsSpace(c) || c == '<' || c == '>' || c == '=' || c == '\\' || c == '/' || c == '?' || c == '!';
}

// Can be 0, as for "</>"; such an empty name then matches no start tag.
int NameLengthAt(std::string_view text, int p) {
    int q = p;
    const int end = static_cast<int>(text.size());
    while (q < end && !IsNameEnd(text[q]))
        ++q;
    return q - p;
}

// A name equals the wanted one when it starts with it and ends there or goes on with '=' or '['
// (a name runs up to white space, '/' or '>', so "a=b" and "a[1]" answer to "a").
bool NameMatches(std::string_view wanted, std::string_view name) {
    if (name.size() < wanted.size() || name.compare(0, wanted.size(), wanted) != 0)
        return false;
    if (name.size() == wanted.size())
        return true;
    // In range because the name is longer than the wanted one here. "ab" does not answer to "a",
    // since 'b' is none of the characters below.
    const char next = name[wanted.size()];
    return next == ' ' || next == '=' || next == '/' || next == '[';
}

// The length of a name this writer accepts, 0 for any other: it must read back as one name, and
// XML must accept it.
// Per byte: 1 a name may start with it, 2 it may stand later in a name (every document written
// looks its names up here, one byte at a time).
constexpr std::array<unsigned char, 256> kNameBytes = [] {
    std::array<unsigned char, 256> bytes{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
        // Bytes from 0x80 up may stand later in a name but not begin one. 'A' gets the value 3,
        // '7' gets 2 and '=' gets 0.
        const bool later = letter || (c >= '0' && c <= '9') || c == '-' || c == '.' || c >= 0x80;
        bytes[static_cast<std::size_t>(c)] = static_cast<unsigned char>((letter ? 1 : 0) | (later ? 2 : 0));
    }
    return bytes;
}();

std::size_t ValidNameLength(const char* name) {
    // An empty name fails here too: its first byte is the terminator, whose table value is 0.
    if (name == nullptr || (kNameBytes[static_cast<unsigned char>(name[0])] & 1) == 0)
        return 0;
    std::size_t length = 1;
    for (; name[length] != '\0'; ++length)
        if ((kNameBytes[static_cast<unsigned char>(name[length])] & 2) == 0)
            return 0;
    // "</" and ">" add 3 characters to the name, and BuildTable refuses an end tag that reaches
    // kEndTagLimit. Refusing such a name here keeps written documents readable by the parser.
    return length + 3 >= static_cast<std::size_t>(CXmlDocument::kEndTagLimit) ? 0 : length;
}

// Needs node.start set, as the message names it. The flag lets the document type reader tell a
// nested node cut off by the end of the text from a malformed one.
MarkupNode& Unterminated(MarkupNode& node, const char* what) {
    node.kind = kError;
    node.unterminated = true;
    node.error = fmt::format("{} at offset {} unterminated", what, node.start);
    return node;
}

// Leaves `unterminated` false, so that an error inside a document type declaration is reported
// with its own offset.
MarkupNode& Incorrect(MarkupNode& node, const char* what) {
    node.kind = kError;
    node.error = fmt::format("Incorrect {} at offset {}", what, node.start);
    return node;
}

// Length of the node that ends with `marker`, searched from `from`; 0 when the text ends first.
int LengthThrough(std::string_view text, int start, int from, std::string_view marker) {
    // The search starts behind the opening characters, so that these cannot serve as part of the
    // end: "<?>" is no complete processing instruction and "<!-->" no complete comment.
    const std::size_t found = text.find(marker, static_cast<std::size_t>(from));
    if (found == std::string_view::npos)
        return 0;
    return static_cast<int>(found + marker.size()) - start;
}

// Reads the markup node at offset p. Inside a document type declaration (`inDoctype`) markup
// declarations are allowed and a nested declaration is not, so the reader recurses one level
// at most.
MarkupNode ReadNode(std::string_view text, int p, bool inDoctype) {
    MarkupNode node;
    node.start = p;
    const int end = static_cast<int>(text.size());
    if (p >= end)
        return node;

    // Character data. White space counts as a node of its own only when it reaches the next '<' or
    // the end of the text; in front of other characters it belongs to the text node.
    if (text[p] != '<') {
        int q = p;
        while (q < end && IsSpace(text[q]))
            ++q;
        if (q == end || text[q] == '<') {
            node.kind = kWhiteSpace;
            node.length = q - p;
            return node;
        }
        node.kind = kText;
        // Text ends before a '<' or just after a '>', so "a>b<" gives the two nodes "a>" and "b".
        while (q < end && text[q] != '<') {
            if (text[q++] == '>')
                break;
        }
        node.length = q - p;
        return node;
    }

    if (p + 1 >= end)
        return Unterminated(node, "tag");
    const char c = text[p + 1];
    if (IsNameStart(static_cast<unsigned char>(c))) {
        node.kind = kStartTag;
        node.nameStart = p + 1;
        node.nameLength = NameLengthAt(text, p + 1);
        int q = p + 1;
        // Quoted values are jumped over whole, so a '>' inside one does not end the tag. In <a
        // b="x>y"> the quotes stand at 5 and 9, the search goes on at 10 and finds the real end
        // there, which makes the length 11.
        for (;;) {
            const std::size_t found = text.find_first_of("\"'>", static_cast<std::size_t>(q));
            if (found == std::string_view::npos)
                return Unterminated(node, "Element tag");
            if (text[found] == '>') {
                q = static_cast<int>(found);
                break;
            }
            const std::size_t close = text.find(text[found], found + 1);
            if (close == std::string_view::npos)
                return Unterminated(node, "Element tag");
            q = static_cast<int>(close) + 1;
        }
        node.length = q + 1 - p;
        // q stands on the closing '>' and at least one name character lies between it and '<', so
        // q - 1 is still inside the tag.
        node.emptyElement = text[q - 1] == '/';
        return node;
    }
    switch (c) {
        case '/': {
            node.kind = kEndTag;
            node.nameStart = p + 2;
            node.nameLength = NameLengthAt(text, p + 2);
            node.length = LengthThrough(text, p, p + 2, ">");
            if (node.length == 0)
                return Unterminated(node, "Element end tag");
            return node;
        }
        case '?':
            node.kind = kProcessingInstruction;
            node.length = LengthThrough(text, p, p + 2, "?>");
            if (node.length == 0)
                return Unterminated(node, "Processing instruction");
            return node;
        case '!':
            break;
        default:
            return Incorrect(node, "tag name character");
    }

    if (p + 2 >= end)
        return Unterminated(node, "tag");
    switch (text[p + 2]) {
        case '-':
            // The bounds tests before each further character separate a tag cut off by the end of
            // the text from one that is wrong.
            if (p + 3 >= end)
                return Unterminated(node, "tag");
            if (text[p + 3] != '-')
                return Incorrect(node, "comment tag");
            node.kind = kComment;
            node.length = LengthThrough(text, p, p + 4, "-->");
            if (node.length == 0)
                return Unterminated(node, "Comment");
            return node;
        case '[':
            if (p + 3 >= end)
                return Unterminated(node, "tag");
            if (text[p + 3] != 'C')
                return Incorrect(node, "tag");
            node.kind = kCData;
            node.length = LengthThrough(text, p, p + 4, "]]>");
            if (node.length == 0)
                return Unterminated(node, "CDATA Section");
            return node;
        case 'E':
        case 'A':
        case 'N':
            // Such declarations (ELEMENT, ENTITY, ATTLIST, NOTATION) belong only inside a document
            // type declaration. The first letter alone decides here.
            if (!inDoctype)
                return Incorrect(node, "markup declaration");
            node.kind = kDoctype;
            node.length = LengthThrough(text, p, p + 2, ">");
            if (node.length == 0)
                return Unterminated(node, "tag");
            return node;
        case 'D':
            if (inDoctype)
                return Incorrect(node, "! tag");
            break;
        default:
            return Incorrect(node, "! tag");
    }

    // Document type declaration: nested declarations, comments, processing instructions and tags
    // are passed over; the first other '>' ends it.
    node.kind = kDoctype;
    int q = p + 2;
    // In "<!DOCTYPE a [<!ELEMENT a ANY>]>" the search stops at the inner '<', ReadNode passes over
    // that declaration with its '>', and the '>' after ']' ends the whole node.
    for (;;) {
        const std::size_t found = text.find_first_of("<>", static_cast<std::size_t>(q));
        if (found == std::string_view::npos)
            return Unterminated(node, "Doctype");
        if (text[found] == '>') {
            node.length = static_cast<int>(found) + 1 - p;
            return node;
        }
        MarkupNode nested = ReadNode(text, static_cast<int>(found), true);
        // A nested node that runs into the end of the text is reported as the declaration being
        // unterminated, with the outer offset; other errors pass through as they are.
        if (nested.kind == kError)
            return nested.unterminated ? Unterminated(node, "Doctype") : nested;
        // A nested node without error has a length above 0, so the loop always moves forward.
        q = nested.start + nested.length;
    }
}

// A character reference at text[i] ('&'): "&#" with up to 7 characters and ';', decimal or
// hexadecimal after a lower-case 'x'. Returns its length and value, or 0 when there is none.
int CharacterReferenceRead(std::string_view text, std::size_t i, std::uint32_t& value) {
    if (i + 1 >= text.size() || text[i + 1] != '#')
        return 0;
    // "&#", 7 characters and ';' make 10, so the semicolon can stand at i + 9 at the latest.
    const std::size_t limit = std::min(text.size(), i + 10);
    std::size_t semicolon = i + 2;
    while (semicolon < limit && text[semicolon] != ';')
        ++semicolon;
    if (semicolon >= limit)
        return 0;
    std::string_view digits = text.substr(i + 2, semicolon - (i + 2));
    // The 'x' counts as one of the 7 characters. "&#x20AC;" leaves "20AC", the value 8364, and
    // returns the length 8; "&#X41;" is no reference, as 'X' is no digit.
    const bool hex = !digits.empty() && digits[0] == 'x';
    if (hex)
        digits.remove_prefix(1);
    if (digits.empty())
        return 0;
    std::uint32_t v = 0;  // at most 7 digits: no overflow
    for (char d : digits) {
        int digit;
        if (d >= '0' && d <= '9')
            digit = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            digit = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            digit = d - 'A' + 10;
        else
            return 0;
        v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    // "&#0;" counts as no reference, so unescaping leaves its characters in place and adds no zero
    // byte to a string. `value` is not written when 0 is returned.
    if (v == 0)
        return 0;
    value = v;
    return static_cast<int>(semicolon - i + 1);
}

// Leaves out the surrogates 0xD800 to 0xDFFF, which stand for no character by themselves. The
// parser refuses a reference to anything else than a scalar; AppendUTF8 replaces it.
bool IsUnicodeScalar(std::uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void AppendUTF8(std::string& out, std::uint32_t c) {
    // U+FFFD is the replacement character, so whatever value comes in, the bytes added are valid
    // UTF-8.
    if (!IsUnicodeScalar(c))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives C3 A9: the upper bits 3 go into the lead byte, the lower six bits 0x29 into
        // the second.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC gives the three bytes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Goes over the text once and does not look at its own output again, so "&amp;lt;" becomes "&lt;"
// and not '<'. An '&' that starts nothing known is kept as it is.
std::string Unescape(std::string_view text) {
    struct Entity {
        // The semicolon is part of the name, so "&lt" without it is not replaced.
        std::string_view name;  // without the '&'
        char c;
    };
    static constexpr Entity kEntities[] = {
        {"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};

    std::string out;
    // Enough for every case, since no replacement has more bytes than the reference it stands for.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&') {
            out += c;
            continue;
        }
        std::uint32_t value = 0;
        if (const int length = CharacterReferenceRead(text, i, value)) {
            AppendUTF8(out, value);
            // One less than the length, because the loop's own step adds the last one.
            i += static_cast<std::size_t>(length) - 1;
            continue;
        }
        bool replaced = false;
        for (const Entity& entity : kEntities) {
            // With '&' as the last character i + 1 equals the size, which compare accepts; the
            // empty rest then equals no name.
            if (text.compare(i + 1, entity.name.size(), entity.name) == 0) {
                out += entity.c;
                // Moves from '&' onto the semicolon; the loop steps past it.
                i += entity.name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += '&';
    }
    return out;
}

// Attribute tokens of a start tag (`tag` holds exactly the start tag): offsets relative to it.
struct Token {
    int first = 0;  // first character (after the opening quote)
    int last = 0;   // one past the last character (the closing quote)
    int next = 0;   // where the next token starts
    bool quoted = false;
    bool closed = false;  // a quoted token whose closing quote lies inside the tag
};

// Cuts a tag at white space and delimiters: b="c d" gives b, then =, then c d without its quotes.
// Returns false only when nothing but white space is left.
bool TokenRead(std::string_view tag, int p, Token& token) {
    const int end = static_cast<int>(tag.size());
    while (p < end && IsSpace(tag[p]))
        ++p;
    if (p >= end)
        return false;
    const char c = tag[p];
    if (c == '"' || c == '\'') {
        const std::size_t close = tag.find(c, static_cast<std::size_t>(p) + 1);
        token.quoted = true;
        token.first = p + 1;
        token.closed = close != std::string_view::npos;
        // A quote that is never closed takes the rest of the tag, so the next call finds nothing
        // more.
        token.last = token.closed ? static_cast<int>(close) : end;
        token.next = token.closed ? token.last + 1 : end;
        return true;
    }
    token.quoted = false;
    token.closed = true;
    token.first = p;
    // At least one character is taken, so a caller that goes on from `next` always gets ahead; a
    // delimiter is a token of length 1.
    int q = p + 1;
    if (!IsTokenDelimiter(c)) {
        while (q < end && !IsTokenDelimiter(tag[q]))
            ++q;
    }
    token.last = q;
    token.next = q;
    return true;
}

}  // namespace

// Parsing nothing sets up the table with its document entry, which the other methods read without
// asking. The result is an empty document that ElementAdd can give a root.
CXmlDocument::CXmlDocument() {
    DocumentParse(nullptr);
}

CXmlDocument::~CXmlDocument() = default;

bool CXmlDocument::DocumentParse(const char* text) {
    return Parse(text != nullptr ? std::string_view(text) : std::string_view());
}

// Cut at the first zero byte, so that both overloads see the same text; without one, find returns
// npos and the whole string is taken.
bool CXmlDocument::DocumentParse(const std::string& text) {
    std::string_view view(text);
    return Parse(view.substr(0, view.find('\0')));
}

// Drops the former document, its cursor and any attributes still waiting. On failure the text and
// m_error stay, but the table holds no element. m_writtenNames keeps its strings, as only
// m_writtenCount says how many of them count.
bool CXmlDocument::Parse(std::string_view text) {
    m_text.assign(text);
    m_error.clear();
    m_parent = m_main = m_child = 0;
    m_written = 0;
    m_writtenCount = 0;
    m_waiting.clear();
    if (text.size() > static_cast<std::size_t>(kMaxDocumentLength)) {
        TableGrowTo(8);
        m_nextFree = 1;
        ClearDocumentEntry();
        m_error = fmt::format("Document at offset {} too long", kMaxDocumentLength);
        return false;
    }
    // A first estimate of one element per 64 characters, so 6400 characters make room for 108
    // entries. EntryNew enlarges the table when there are more.
    TableGrowTo(static_cast<std::int64_t>(text.size() / 64) + 8);
    // Entry 0 is the document itself, which leaves index 0 free to mean "none" in the sibling
    // links, in firstChild and in the cursor.
    m_nextFree = 1;
    ClearDocumentEntry();
    if (text.empty()) {
        m_error = "Empty document";
        return false;
    }
    // Entries made before the error was met are given up: without a first child on the document
    // entry nothing reaches them, and their slots are used again.
    if (!BuildTable()) {
        ClearDocumentEntry();
        m_nextFree = 1;
        return false;
    }
    return true;
}

void CXmlDocument::ClearDocumentEntry() {
    Entry& document = EntryGet(0);
    document = Entry{};
    document.tagLengths = 1u << 22;  // so that the document never looks like an empty element
}

// Goes through the nodes in order with a stack of the elements not yet ended. A start tag makes an
// entry under the top of the stack; the matching end tag completes that entry's length. Only
// elements get entries; text, comments and the rest stay in m_text alone. The first error ends the
// run with a message.
bool CXmlDocument::BuildTable() {
    const std::string_view text(m_text);
    struct Open {
        int index;
        int nameStart;
        int nameLength;
    };
    std::vector<Open> open;
    open.reserve(6);
    // Set by the first element, also by an empty one that never enters the stack. A start tag
    // found with a root known and nothing open would therefore be a second root.
    int root = 0;
    int p = 0;
    for (;;) {
        const MarkupNode node = ReadNode(text, p, false);
        switch (node.kind) {
            case kEndOfText:
                if (!open.empty()) {
                    const Open& innermost = open.back();
                    m_error = fmt::format("Element '{}' at offset {} not ended",
                                          text.substr(innermost.nameStart, innermost.nameLength),
                                          EntryGet(innermost.index).start);
                    return false;
                }
                if (root == 0) {
                    m_error = "Root element not found";
                    return false;
                }
                EntryGet(0).length = static_cast<std::int32_t>(text.size());
                return true;
            case kError:
                m_error = node.error;
                return false;
            case kStartTag: {
                const std::string_view name = text.substr(node.nameStart, node.nameLength);
                // The start tag's length has only the low 22 bits of tagLengths; the end tag's
                // length lies above them.
                if (node.length >= kStartTagLimit) {
                    m_error = fmt::format("Element tag at offset {} too long", node.start);
                    return false;
                }
                if (root != 0 && open.empty()) {
                    m_error = fmt::format("Element '{}' at offset {} is sibling to root", name, node.start);
                    return false;
                }
                // The stack holds the ancestors only, so an element at level kMaxDepth itself is
                // still accepted.
                if (open.size() >= static_cast<std::size_t>(kMaxDepth)) {
                    m_error = fmt::format("Element '{}' at offset {} nested too deeply", name, node.start);
                    return false;
                }
                if (!CheckCharacterReferences(node.start, node.start + node.length))
                    return false;
                // Must come before any entry is taken by reference: a new entry can make the last
                // block move, and older references would then point to freed memory.
                const int index = EntryNew();
                LinkLast(open.empty() ? 0 : open.back().index, index);
                Entry& entry = EntryGet(index);
                entry.start = node.start;
                // Final for an empty element; for any other it covers just the start tag until the
                // end tag is read.
                entry.length = node.length;
                // The upper bits stay 0, and an end tag length of 0 is what marks an empty element
                // such as "<a/>" in the other methods.
                entry.tagLengths = static_cast<DWORD>(node.length);
                if (!node.emptyElement) {
                    if (open.size() == open.capacity())
                        open.reserve(open.size() * 2 + 6);
                    open.push_back({index, node.nameStart, node.nameLength});
                }
                if (root == 0)
                    root = index;
                break;
            }
            case kEndTag: {
                const std::string_view name = text.substr(node.nameStart, node.nameLength);
                if (node.length >= kEndTagLimit) {
                    m_error = fmt::format("Element end tag at offset {} too long", node.start);
                    return false;
                }
                if (open.empty()) {
                    m_error = fmt::format("No start tag for end tag '{}' at offset {}", name, node.start);
                    return false;
                }
                const Open innermost = open.back();
                open.pop_back();
                Entry& entry = EntryGet(innermost.index);
                // For "<a>xy</a>" the end tag starts at 5 and has 4 characters, so the element is
                // 9 long.
                entry.length = node.start + node.length - entry.start;
                entry.tagLengths |= static_cast<DWORD>(node.length) << 22;
                const std::string_view startName = text.substr(innermost.nameStart, innermost.nameLength);
                // The end tag's name is the wanted one, so by the rule of NameMatches "</a>" also
                // closes "<a=b>".
                if (!NameMatches(name, startName)) {
                    m_error =
                        fmt::format("End tag '{}' at offset {} does not match start tag '{}' at offset {}",
                                    name, node.start + 1, startName, entry.start);
                    return false;
                }
                break;
            }
            case kText:
                if (!CheckCharacterReferences(node.start, node.start + node.length))
                    return false;
                break;
            default:
                break;  // white space, CDATA, comments, processing instructions, document type
        }
        p = node.start + node.length;
    }
}

// A reference to no Unicode character would give text that is not UTF-8 when unescaped.
bool CXmlDocument::CheckCharacterReferences(int from, int to) {
    // Cutting the text at `to` keeps a reference from being completed by characters behind the
    // node, while i remains an offset into the document for the message.
    const std::string_view text = std::string_view(m_text).substr(0, static_cast<std::size_t>(to));
    for (std::size_t i = text.find('&', static_cast<std::size_t>(from)); i != std::string_view::npos;
         i = text.find('&', i + 1)) {
        std::uint32_t value = 0;
        // "&#xD800;" is refused here; something that is no readable reference, such as "&#zz;",
        // passes and stays plain text.
        if (CharacterReferenceRead(text, i, value) != 0 && !IsUnicodeScalar(value)) {
            m_error = fmt::format("Incorrect character reference at offset {}", i);
            return false;
        }
    }
    return true;
}

// Grows the table to at least `wanted` entries. Entries in use move only when the last block is
// replaced by a larger one; full blocks never move.
void CXmlDocument::TableGrowTo(std::int64_t wanted) {
    while (m_allocated < wanted) {
        // A short last block is enlarged first: with 108 entries allocated and 162 wanted it is
        // replaced by one of 162. Another block is added once the last one is full, and the loop
        // goes on when more than one is needed.
        if (!m_blocks.empty() && m_lastBlockSize < kBlockSize) {
            const int size = static_cast<int>(
                std::min<std::int64_t>(kBlockSize, m_lastBlockSize + (wanted - m_allocated)));
            auto block = std::make_unique<Entry[]>(static_cast<std::size_t>(size));
            // Copied before the assignment below, which frees the old block.
            std::copy(m_blocks.back().get(), m_blocks.back().get() + m_lastBlockSize, block.get());
            m_blocks.back() = std::move(block);
            m_allocated += size - m_lastBlockSize;
            m_lastBlockSize = size;
        } else {
            if (m_blocks.size() == m_blocks.capacity())
                m_blocks.reserve(m_blocks.empty() ? 4 : 2 * (m_blocks.size() - 1) + 4);
            const int size = static_cast<int>(std::min<std::int64_t>(kBlockSize, wanted - m_allocated));
            m_blocks.push_back(std::make_unique<Entry[]>(static_cast<std::size_t>(size)));
            m_allocated += size;
            m_lastBlockSize = size;
        }
    }
}

int CXmlDocument::EntryNew() {
    if (m_nextFree >= m_allocated) {
        // Half as many again, adding one block at most.
        const std::int64_t inUse = m_nextFree;
        const std::int64_t oneBlockMore = static_cast<std::int64_t>(m_blocks.size() + 1) * kBlockSize;
        // 1000 entries in use grow to 1500. Four full blocks hold 262144 entries; half as many
        // again would be 393216, but the limit makes it 327680. The outer maximum provides at
        // least one more entry where half of a small number rounds to nothing.
        TableGrowTo(std::max<std::int64_t>(std::min(inUse + inUse / 2, oneBlockMore), m_allocated + 1));
    }
    const int index = m_nextFree++;
    // The slot may still hold an element of an earlier parse, since m_nextFree starts again at 1.
    EntryGet(index) = Entry{};
    return index;
}

// Appends without walking the list, because the first child's `prev` points to the last child. It
// is therefore no real predecessor, and code that goes backwards must stop at the entry with
// kFirstChildFlag.
void CXmlDocument::LinkLast(int parent, int index) {
    Entry& entry = EntryGet(index);
    Entry& owner = EntryGet(parent);
    entry.parent = parent;
    entry.next = 0;
    if (owner.firstChild == 0) {
        owner.firstChild = index;
        entry.prev = index;
        entry.flags |= kFirstChildFlag;
        return;
    }
    Entry& first = EntryGet(owner.firstChild);
    // With a single child this is the first child itself, so its `next` is set below and its
    // `prev` then moves on to the new entry.
    const int last = first.prev;
    EntryGet(last).next = index;
    entry.prev = last;
    first.prev = index;
}

void CXmlDocument::LinkAfter(int previous, int index) {
    Entry& entry = EntryGet(index);
    Entry& before = EntryGet(previous);
    entry.parent = before.parent;
    entry.prev = previous;
    entry.next = before.next;
    // When `previous` was the last child, the new entry takes over that place and the first
    // child's `prev` must follow.
    if (before.next != 0)
        EntryGet(before.next).prev = index;
    else
        EntryGet(EntryGet(before.parent).firstChild).prev = index;
    before.next = index;
}

bool CXmlDocument::DocumentIsValid() const {
    return EntryGet(0).firstChild != 0;
}

void CXmlDocument::PositionReset() {
    m_parent = m_main = m_child = 0;
}

// The view points into m_text and is good only until the next edit of the text.
std::string_view CXmlDocument::ElementName(int index) const {
    const Entry& entry = EntryGet(index);
    const std::string_view tag = std::string_view(m_text).substr(
        static_cast<std::size_t>(entry.start), static_cast<std::size_t>(StartTagLength(entry)));
    return tag.substr(1, static_cast<std::size_t>(NameLengthAt(tag, 1)));
}

// Tries the candidate itself and then the siblings behind it. An empty name or "*" takes the first
// one there is.
int CXmlDocument::ElementFindAmong(int candidate, std::string_view name) const {
    for (int index = candidate; index != 0; index = EntryGet(index).next) {
        if (name.empty() || name == "*" || NameMatches(name, ElementName(index)))
            return index;
    }
    return 0;
}

// "/a/b" starts at the root; a path without a leading slash starts behind the main element, so
// repeated calls step through the siblings of one name. Each level takes its first match and does
// not come back: "a/b" looks into the first "a" only. When nothing is found the cursor stays where
// it was.
bool CXmlDocument::ElementFind(const char* name) {
    std::string_view path = name != nullptr ? std::string_view(name) : std::string_view();
    int candidate;
    if (!path.empty() && path[0] == '/') {
        candidate = EntryGet(0).firstChild;
        path.remove_prefix(1);
    } else {
        // Without a main element the search starts at the parent's first child.
        candidate = m_main != 0 ? EntryGet(m_main).next : EntryGet(m_parent).firstChild;
    }
    for (;;) {
        const std::size_t slash = path.find('/');
        const int found = ElementFindAmong(candidate, path.substr(0, slash));
        if (found == 0)
            return false;
        if (slash == std::string_view::npos) {
            m_main = found;
            m_parent = EntryGet(found).parent;
            m_child = 0;
            return true;
        }
        path.remove_prefix(slash + 1);
        candidate = EntryGet(found).firstChild;
    }
}

bool CXmlDocument::ChildElementFind(const char* name) {
    // A level without elements has no main element to look into.
    if (m_main == 0 && !ElementFind(nullptr))
        return false;
    // Starts behind the current child, so repeated calls go through the children one after
    // another.
    const int candidate = m_child != 0 ? EntryGet(m_child).next : EntryGet(m_main).firstChild;
    const int found =
        ElementFindAmong(candidate, name != nullptr ? std::string_view(name) : std::string_view());
    if (found == 0)
        return false;
    m_child = found;
    return true;
}

bool CXmlDocument::LevelDown() {
    if (m_main == 0)
        return false;
    m_parent = m_main;
    // The child may be 0. The level then starts without a main element, and a find begins at its
    // first element while ElementAdd appends at its end.
    m_main = m_child;
    m_child = 0;
    return true;
}

bool CXmlDocument::LevelUp() {
    if (m_parent == 0)
        return false;
    // The former main element is kept as child, so a LevelDown right after returns to it.
    m_child = m_main;
    m_main = m_parent;
    m_parent = EntryGet(m_parent).parent;
    return true;
}

std::string CXmlDocument::ElementGetName() const {
    if (m_main == 0)
        return std::string();
    return std::string(ElementName(m_main));
}

// An element that holds other elements gives an empty string, as does an empty one. Attributes
// still waiting do not disturb this, because text and entry are changed together when they are
// inserted.
std::string CXmlDocument::ElementGetText() const {
    if (m_main == 0)
        return std::string();
    const Entry& entry = EntryGet(m_main);
    if (entry.firstChild != 0 || EndTagLength(entry) == 0)
        return std::string();
    const int from = entry.start + StartTagLength(entry);
    const int to = entry.start + entry.length - EndTagLength(entry);
    const std::string_view content =
        std::string_view(m_text).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    // Without any '<' the content is one piece of text and needs no node reader.
    if (content.find('<') == std::string_view::npos)
        return Unescape(content);

    std::string out;
    int p = 0;
    for (;;) {
        // Reads the content by itself, so node offsets count from its start. Text is unescaped and
        // CDATA is taken as it stands; comments, processing instructions and nodes of white space
        // alone add nothing.
        const MarkupNode node = ReadNode(content, p, false);
        if (node.kind == kEndOfText || node.kind == kError)
            return out;
        const std::string_view piece =
            content.substr(static_cast<std::size_t>(node.start), static_cast<std::size_t>(node.length));
        if (node.kind == kText)
            out += Unescape(piece);
        else if (node.kind == kCData && piece.size() >= 12)  // "<![CDATA[" ... "]]>"
            out += piece.substr(9, piece.size() - 12);
        p = node.start + node.length;
    }
}

// Finds the quoted value of attribute `name` in the start tag of element `index`: `first` and
// `last` delimit the text between the quotes, as offsets into the document.
bool CXmlDocument::AttributeLocate(int index, std::string_view name, int& first, int& last) const {
    if (name.empty())
        return false;
    const Entry& entry = EntryGet(index);
    const std::string_view tag = std::string_view(m_text).substr(
        static_cast<std::size_t>(entry.start), static_cast<std::size_t>(StartTagLength(entry)));
    Token token;
    if (!TokenRead(tag, 1, token))  // the tag name
        return false;
    int p = token.next;
    while (TokenRead(tag, p, token)) {
        p = token.next;
        // Quoted tokens are values and must not be taken for names: in <a x="id" id="7"> a search
        // for id passes over the first value and finds "7".
        if (token.quoted)
            continue;
        const std::string_view text = tag.substr(static_cast<std::size_t>(token.first),
                                                 static_cast<std::size_t>(token.last - token.first));
        if (text == ">" || text == "/" || text == "?")
            return false;
        if (text == "=" || !NameMatches(name, text))
            continue;
        Token between;
        Token value;
        // The name must be followed by one more token and then a value whose quotes are closed; a
        // name standing alone counts as not found.
        if (!TokenRead(tag, p, between) || !TokenRead(tag, between.next, value) || !value.quoted ||
            !value.closed)
            return false;
        // Token offsets count from the start of the tag and are turned into document offsets here.
        first = entry.start + value.first;
        last = entry.start + value.last;
        return true;
    }
    return false;
}

std::string CXmlDocument::AttributeGet(const char* name) const {
    int first = 0;
    int last = 0;
    // AttributeLocate sees only m_text, so attributes that still wait have to be in it before the
    // search.
    PlaceWrittenAttributes();
    if (m_main == 0 || name == nullptr || !AttributeLocate(m_main, name, first, last))
        return std::string();
    return Unescape(std::string_view(m_text).substr(static_cast<std::size_t>(first),
                                                    static_cast<std::size_t>(last - first)));
}

bool CXmlDocument::AttributeSet(const char* name, int value) {
    return AttributeSet(name, std::to_string(value));
}

// Works in two ways. A name new to the element just written is only collected, which spares moving
// the text behind it for each attribute. Any other case edits the text at once, replacing the
// value or adding the attribute at the end of the start tag.
bool CXmlDocument::AttributeSet(const char* name, const std::string& value) {
    const std::size_t nameLength = ValidNameLength(name);
    if (m_main == 0 || nameLength == 0)
        return false;
    const std::string_view wanted(name, nameLength);
    // Only the first m_writtenCount names belong to the element; strings behind them are left over
    // from earlier elements and are assigned anew.
    const auto writtenEnd = m_writtenNames.begin() + static_cast<std::ptrdiff_t>(m_writtenCount);
    if (m_main == m_written && std::find(m_writtenNames.begin(), writtenEnd, wanted) == writtenEnd) {
        // A name new to the element just written: it waits with the others for one edit.
        const std::size_t before = m_waiting.size();
        m_waiting.push_back(' ');
        m_waiting.append(wanted);
        m_waiting.push_back('=');
        m_waiting.push_back('"');
        AppendEscapedMarkup(m_waiting, value, kMarkupXmlAttribute);
        m_waiting.push_back('"');
        const std::int64_t waiting = static_cast<std::int64_t>(m_waiting.size());
        // The limits are tested against everything waiting, so the later insertion can no longer
        // fail.
        if (StartTagLength(EntryGet(m_main)) + waiting >= kStartTagLimit ||
            static_cast<std::int64_t>(m_text.size()) + waiting > kMaxDocumentLength) {
            // Takes back this attribute alone; those collected before it stay.
            m_waiting.resize(before);
            return false;
        }
        if (m_writtenCount < m_writtenNames.size())
            m_writtenNames[m_writtenCount].assign(wanted);
        else
            m_writtenNames.emplace_back(wanted);
        ++m_writtenCount;
        return true;
    }
    PlaceWrittenAttributes();
    Entry& entry = EntryGet(m_main);
    const int startTag = StartTagLength(entry);
    int first = 0;
    int last = 0;
    int offset;
    int removed;
    std::string& inserted = m_inserted;
    inserted.clear();
    if (AttributeLocate(m_main, wanted, first, last)) {
        offset = first;
        removed = last - first;
        AppendEscapedMarkup(inserted, value, kMarkupXmlAttribute);
    } else {
        // A new attribute goes before "/>" in an empty element and before ">" in any other: for
        // "<a/>" at offset 0 that is 0 + 4 - 2 = 2.
        offset = entry.start + startTag - (EndTagLength(entry) == 0 ? 2 : 1);
        removed = 0;
        inserted.append(" ").append(wanted).append("=\"");
        AppendEscapedMarkup(inserted, value, kMarkupXmlAttribute);
        inserted.append("\"");
    }
    // Negative when the new value is shorter: "7" in place of "10" gives -1.
    const std::int64_t n = static_cast<std::int64_t>(inserted.size()) - removed;
    if (startTag + n >= kStartTagLimit || static_cast<std::int64_t>(m_text.size()) + n > kMaxDocumentLength)
        return false;
    TextReplace(offset, removed, inserted);
    GrowStartTag(m_main, static_cast<int>(n));
    return true;
}

// Uses m_written and not the cursor, which may have moved on since. The names remain listed, so
// setting one of them again goes the way that replaces a value.
void CXmlDocument::InsertWaitingAttributes() {
    const Entry& entry = EntryGet(m_written);
    const int offset = entry.start + StartTagLength(entry) - (EndTagLength(entry) == 0 ? 2 : 1);
    TextReplace(offset, 0, m_waiting);
    GrowStartTag(m_written, static_cast<int>(m_waiting.size()));
    m_waiting.clear();
}

// The start tag of element `index` changed by n characters.
void CXmlDocument::GrowStartTag(int index, int n) {
    Entry& entry = EntryGet(index);
    // Only the low 22 bits are replaced. The callers have tested the new length against
    // kStartTagLimit, so it cannot run into the end tag's length above them.
    entry.tagLengths = (entry.tagLengths & ~DWORD{0x3FFFFF}) | static_cast<DWORD>(StartTagLength(entry) + n);
    entry.length += n;
    // The element's own start stays, but its content lies behind the start tag and moves along.
    for (int child = entry.firstChild; child != 0; child = EntryGet(child).next)
        ShiftSubtree(child, n);
    ShiftFollowing(index, n);
}

bool CXmlDocument::ElementAdd(const char* name, const std::string& text) {
    return ElementAdd(name, text.c_str());
}

// Writes the element behind the main element or, without one, at the end of the parent's content,
// and makes it the main element. The tests that can refuse stand before the new entry is made, so
// a refusal adds no element.
bool CXmlDocument::ElementAdd(const char* name, const char* text) {
    if (ValidNameLength(name) == 0)
        return false;
    // Has to be first: the offsets below would be wrong if attributes were inserted afterwards,
    // and m_written is about to name another element.
    PlaceWrittenAttributes();
    if (m_parent == 0) {
        if (EntryGet(0).firstChild != 0)
            return false;  // one root only
        // A document without a root still has the length 0 of its cleared entry; ShiftFollowing
        // adds only the growth.
        EntryGet(0).length = static_cast<std::int32_t>(m_text.size());
    }
    // Written documents must read back: keep below the nesting the parser accepts.
    int depth = 1;
    // Counts the new element as 1 and adds its ancestors, so a root has depth 1, which agrees with
    // the parser's own limit.
    for (int level = m_parent; level != 0; level = EntryGet(level).parent)
        ++depth;
    if (depth > kMaxDepth)
        return false;
    const std::string_view tagName(name);
    const int nameLength = static_cast<int>(tagName.size());

    std::string element;
    int startTag;
    int endTag;
    if (text == nullptr || *text == '\0') {
        element.append("<").append(tagName).append("/>");
        // For the name "ab" this is 5, the length of "<ab/>"; with text the tags "<ab>" and
        // "</ab>" have 4 and 5.
        startTag = nameLength + 3;
        endTag = 0;
    } else {
        const std::string escaped = TextEscape(text, false);
        element.reserve(escaped.size() + 2 * nameLength + 7);
        element.append("<").append(tagName).append(">").append(escaped).append("</").append(tagName).append(
            ">");
        startTag = nameLength + 2;
        endTag = nameLength + 3;
    }
    // Taken before the line break is added: CR LF goes into the text but is no part of the
    // element.
    const int elementLength = static_cast<int>(element.size());
    element.append("\r\n");

    int offset;
    int removed = 0;
    int elementStart;
    std::string inserted;
    const bool parentEmpty = m_parent != 0 && EndTagLength(EntryGet(m_parent)) == 0;
    // Only an empty parent's end tag is written here, of its name's length.
    const int parentNameLength = parentEmpty ? static_cast<int>(ElementName(m_parent).size()) : 0;
    if (parentEmpty) {
        // "<p/>" becomes "<p>", CR LF, the new element, "</p>".
        const Entry& parent = EntryGet(m_parent);
        // For "<p/>" at 0 the offset is 2, the '/'. It is replaced by ">", CR LF, the element, CR
        // LF and "</p", and the old '>' then closes the new end tag. The element starts at 2 + 3 =
        // 5.
        offset = parent.start + StartTagLength(parent) - 2;
        removed = 1;
        inserted.append(">\r\n").append(element).append("</").append(ElementName(m_parent));
        elementStart = offset + 3;
    } else {
        if (m_main != 0) {
            const Entry& main = EntryGet(m_main);
            offset = main.start + main.length;
        } else if (m_parent != 0) {
            const Entry& parent = EntryGet(m_parent);
            offset = parent.start + parent.length - EndTagLength(parent);
        } else {
            offset = static_cast<int>(m_text.size());
        }
        // Land right before the next tag rather than before the white space that leads to it.
        int q = offset;
        const int size = static_cast<int>(m_text.size());
        while (q < size && IsSpace(m_text[q]))
            ++q;
        // Only when the white space leads to a tag or the end of the text; in front of other text
        // the place stays right behind the previous element.
        if (q == size || m_text[q] == '<')
            offset = q;
        bool parentBare = false;
        if (m_parent != 0) {
            const Entry& parent = EntryGet(m_parent);
            // True for "<p></p>", which has nothing between its tags; a line break is then put
            // before its first element.
            parentBare = parent.length == StartTagLength(parent) + EndTagLength(parent);
        }
        if (parentBare) {
            inserted.append("\r\n").append(element);
            elementStart = offset + 2;
        } else {
            inserted = std::move(element);
            elementStart = offset;
        }
    }
    const int delta = static_cast<int>(inserted.size()) - removed;
    if (static_cast<std::int64_t>(m_text.size()) + delta > kMaxDocumentLength)
        return false;

    const int index = EntryNew();
    // The links must be in place before ShiftFollowing, which finds the elements to correct
    // through them. The choice agrees with the text position picked above.
    if (m_main != 0)
        LinkAfter(m_main, index);
    else
        LinkLast(m_parent, index);
    Entry& entry = EntryGet(index);
    entry.start = elementStart;
    entry.length = elementLength;
    entry.tagLengths = static_cast<DWORD>(startTag) | (static_cast<DWORD>(endTag) << 22);
    TextReplace(offset, removed, inserted);
    if (parentEmpty) {
        Entry& parent = EntryGet(m_parent);
        // The start tag loses its '/', so "<p/>" with 4 becomes "<p>" with 3, and the end tag
        // "</p>" has 1 + 3 = 4.
        parent.tagLengths =
            static_cast<DWORD>(StartTagLength(parent) - 1) | (static_cast<DWORD>(parentNameLength + 3) << 22);
    }
    // The new element already has its final start; siblings behind it move and its ancestors grow.
    // With "<c/>" added to "<p/>" delta is 12 - 1 = 11, and the parent's length goes from 4 to 15.
    ShiftFollowing(index, delta);
    m_main = index;
    m_child = 0;
    // From here on AttributeSet collects names for this element. Its tag was written without
    // attributes, so a name not yet listed cannot be in the text.
    m_written = index;
    m_writtenCount = 0;
    return true;
}

// Changes the text alone; correcting the entries is up to the caller.
void CXmlDocument::TextReplace(int offset, int removed, const std::string& inserted) {
    const std::size_t length = m_text.size() - static_cast<std::size_t>(removed) + inserted.size();
    if (m_text.capacity() < length)
        m_text.reserve(length + 128 + length / 2);
    m_text.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(removed), inserted);
}

// Moves an element and everything inside it by n characters, walking the subtree without
// recursion.
void CXmlDocument::ShiftSubtree(int index, int n) {
    int current = index;
    for (;;) {
        Entry& entry = EntryGet(current);
        entry.start += n;
        if (entry.firstChild != 0) {
            current = entry.firstChild;
            continue;
        }
        // Climbs from a last child until an ancestor has a sibling behind it. Reaching `index`
        // ends the walk, so the siblings of the element itself are not moved.
        while (current != index && EntryGet(current).next == 0)
            current = EntryGet(current).parent;
        if (current == index)
            return;
        current = EntryGet(current).next;
    }
}

// After a change of n characters at element `index`: every element behind it in document order
// moves, and every element around it (up to the document entry) grows.
void CXmlDocument::ShiftFollowing(int index, int n) {
    int current = index;
    while (current != 0) {
        for (int sibling = EntryGet(current).next; sibling != 0; sibling = EntryGet(sibling).next)
            ShiftSubtree(sibling, n);
        const int parent = EntryGet(current).parent;
        // The document entry is reached as parent 0: its length grows too, and the loop then ends.
        EntryGet(parent).length += n;
        current = parent;
    }
}

std::string CXmlDocument::TextEscape(const std::string& text, bool attribute) {
    return EscapeMarkup(text, attribute ? kMarkupXmlAttribute : kMarkupText);
}

std::string CXmlDocument::TextToUTF8(const std::string& text) {
    const std::string_view view = std::string_view(text).substr(0, text.find('\0'));
    std::string out;
    // Each 8-bit character becomes one code point of three UTF-8 bytes at most, as for the euro
    // sign.
    out.reserve(view.size() * 3);
    for (char c : view) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        const char32_t code = CCodePageText::ToUnicode(static_cast<unsigned char>(c));
        // The bytes the code page leaves undefined stand for controls no page shows.
        AppendUTF8(out, code >= 0x80 && code < 0xA0 ? 0xFFFD : code);
    }
    return out;
}

void CXmlDocument::AppendEscapedUTF8(std::string& out, const std::string& text, bool attribute) {
    const std::string_view view = std::string_view(text).substr(0, text.find('\0'));
    const SMarkupEntities& entities = attribute ? kMarkupXmlAttribute : kMarkupText;
    // The code page's lower half is ASCII: runs of it go through the escaper in one piece.
    std::size_t from = 0;
    for (std::size_t i = 0; i < view.size(); ++i) {
        const auto byte = static_cast<unsigned char>(view[i]);
        if (byte < 0x80)
            continue;
        // For "a<é" the run "a<" is escaped first, giving "a&lt;", and the bytes C3 A9 follow. The
        // letter itself needs no escaping, since the characters of markup are all ASCII.
        AppendEscapedMarkup(out, view.substr(from, i - from), entities);
        const char32_t code = CCodePageText::ToUnicode(byte);
        AppendUTF8(out, code >= 0x80 && code < 0xA0 ? 0xFFFD : code);
        from = i + 1;
    }
    // Adds what follows the last such letter, or the whole text when there was none.
    AppendEscapedMarkup(out, view.substr(from), entities);
}

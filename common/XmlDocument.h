// XML reader and writer shared by the console, the remote console, the timing server and the
// result feed plug-in (points schemes, championships, merges, track records, event structures,
// feed markup, settings and replies of the feed client and the live upload).
//
// A document is one byte string plus a table of element positions (offsets into that string);
// there are no node objects. Names, text and attribute values are read from the string when asked
// for. Writing (AttributeSet, ElementAdd) edits the string in place and moves the offsets of
// everything behind the edit, so the table always describes the text exactly. The attributes a
// writer gives the element it has just added wait in a buffer of their own and go into its start
// tag in one edit, before anything reads or writes the document again: a document of many
// attributes would otherwise move the text and the offsets behind each one of them.
//
// Reading moves a cursor of three element positions:
//   parent position: the element whose children form the current level (0 = the document),
//   main position:   the current element of that level (0 = before its first element),
//   child position:  the current child of the main element (0 = none).
//
// The parser checks structure only: markup is terminated, tags nest and match, there is one root
// element, character references name Unicode characters. It does not check attribute syntax or
// names beyond their first character, reads no DTD and expands no entities other than the five
// predefined ones and character references. Nesting deeper than kMaxDepth, a start tag of
// kStartTagLimit characters or more, an end tag of kEndTagLimit or more and a text longer than
// kMaxDocumentLength are parse errors, so hostile input costs memory in proportion to its length
// and nothing runs deeper than a fixed bound.
//
// Text is 8-bit in the caller's code page (code page 1252 where one matters; TextToUTF8 converts
// it). A document's text ends at its first NUL character.
//
// Ownership: the document owns its text and its table. Threads: one thread at a time, reading
// included (a read puts the waiting attributes in place); no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

class CXmlDocument {
public:
    static constexpr int kMaxDepth = 256;
    static constexpr int kStartTagLimit = 4194304;
    static constexpr int kEndTagLimit = 512;
    static constexpr int kMaxDocumentLength = 0x7FFFFFFF;

    // An empty document: DocumentIsValid() is false and ErrorGet() is "Empty document".
    CXmlDocument();
    ~CXmlDocument();

    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;

    // Replaces the text (NULL for empty) and parses it; all positions become 0. On an error the
    // text stays as given, the table holds no element and ErrorGet() names the first error.
    bool DocumentParse(const char* text);
    bool DocumentParse(const std::string& text);
    // The document has a root element.
    bool DocumentIsValid() const;
    const std::string& DocumentGet() const {
        PlaceWrittenAttributes();
        return m_text;
    }
    // Empty after a successful parse, otherwise the message of the first error, with its offset.
    const std::string& ErrorGet() const { return m_error; }

    // Parent, main and child position become 0 (the document level, before the root).
    void PositionReset();
    // Moves the main position to the next element of that name at the current level (NULL or
    // empty: any). A name holding '/' is a path: a leading '/' starts at the root, each component
    // is searched among the children of the previous match, '*' matches any element; there is no
    // backtracking. On success the child position is 0.
    bool ElementFind(const char* name = nullptr);
    // Moves the child position to the next child of that name (NULL or empty: any) of the main
    // position; without a main position it first runs ElementFind(NULL).
    bool ChildElementFind(const char* name = nullptr);
    // Enters the main element: it becomes the parent, the child position becomes the main one.
    bool LevelDown();
    // Leaves the current level: the parent becomes the main position, the main one the child.
    bool LevelUp();

    // Tag name of the main element; empty without one.
    std::string ElementGetName() const;
    // Content of the main element with references resolved and CDATA sections unwrapped; empty
    // without a main element, for an empty-element tag and for an element with child elements.
    std::string ElementGetText() const;
    // Value of an attribute of the main element with references resolved; empty when absent or
    // written without quotes.
    std::string AttributeGet(const char* name) const;
    // Sets or adds an attribute of the main element (the value is escaped). False, and nothing
    // changes, without a main element, for a name that XML does not accept or when a limit would
    // be passed.
    bool AttributeSet(const char* name, const std::string& value);
    bool AttributeSet(const char* name, int value);
    // Adds an element after the main element (without one: as the last child of the parent, or
    // as the root at the document level) and makes it the main element. The new element is
    // written as "<name/>" or "<name>escaped text</name>", followed by CR LF. False, and nothing
    // changes, for a second root, for a name that XML does not accept or when a limit (kMaxDepth,
    // kMaxDocumentLength) would be passed.
    bool ElementAdd(const char* name, const char* text = nullptr);
    bool ElementAdd(const char* name, const std::string& text);

    // Replaces '<', '&', '>' (and with `attribute` also '\'' and '"') by their entities.
    static std::string TextEscape(const std::string& text, bool attribute);
    // Converts code page 1252 text to UTF-8; the five bytes that code page leaves undefined
    // become U+FFFD.
    static std::string TextToUTF8(const std::string& text);
    // TextEscape(TextToUTF8(text), attribute) appended to `out`, in one pass and without a copy.
    static void AppendEscapedUTF8(std::string& out, const std::string& text, bool attribute);

private:
    friend class CXmlDocumentInspector;  // tests compare the table with a fresh parse

    // One element: eight 32-bit words. Indexes select a block (upper 16 bits) and an entry in it.
    struct Entry {
        std::int32_t start;       // offset of the '<' of the start tag
        std::int32_t length;      // from that '<' to the '>' of the end tag (of the start tag if empty)
        DWORD tagLengths;         // start-tag length in the low 22 bits, end-tag length above (0: empty)
        DWORD flags;              // kFirstChildFlag
        std::int32_t parent;      // 0 for the root
        std::int32_t firstChild;  // 0 for none
        std::int32_t next;        // 0 for the last child
        std::int32_t prev;        // the first child's is the last child (a ring in this direction)
    };
    static constexpr DWORD kFirstChildFlag = 0x80000;

    Entry& EntryGet(int index) { return m_blocks[index >> 16][index & 0xFFFF]; }
    const Entry& EntryGet(int index) const { return m_blocks[index >> 16][index & 0xFFFF]; }
    static int StartTagLength(const Entry& e) { return static_cast<int>(e.tagLengths & 0x3FFFFF); }
    static int EndTagLength(const Entry& e) { return static_cast<int>(e.tagLengths >> 22); }

    bool Parse(std::string_view text);
    bool BuildTable();
    bool CheckCharacterReferences(int from, int to);
    void ClearDocumentEntry();
    void TableGrowTo(std::int64_t wanted);
    int EntryNew();
    void LinkLast(int parent, int index);
    void LinkAfter(int previous, int index);
    std::string_view ElementName(int index) const;
    int ElementFindAmong(int candidate, std::string_view name) const;
    bool AttributeLocate(int index, std::string_view name, int& first, int& last) const;
    void TextReplace(int offset, int removed, const std::string& inserted);
    void ShiftSubtree(int index, int n);
    void ShiftFollowing(int index, int n);
    // Puts the attributes waiting for the element written last into its start tag. Const for the
    // readers: only a document written through (never one defined const) has any waiting.
    void PlaceWrittenAttributes() const {
        if (!m_waiting.empty())
            const_cast<CXmlDocument*>(this)->InsertWaitingAttributes();
    }
    void InsertWaitingAttributes();
    void GrowStartTag(int index, int n);

    std::string m_text;
    std::string m_error;
    // The element ElementAdd wrote last and the attributes set on it since: a writer that fills a
    // new element sets names it has not set yet, and finding each in the start tag first made
    // writing a document of many attributes quadratic in them.
    int m_written = 0;
    std::vector<std::string> m_writtenNames;  // the first m_writtenCount; the rest kept for reuse
    std::size_t m_writtenCount = 0;
    // Text of the attributes of m_written not yet in its start tag (" name=\"value\"" each).
    std::string m_waiting;
    std::string m_inserted;
    int m_parent = 0;
    int m_main = 0;
    int m_child = 0;
    int m_nextFree = 1;
    // Position table: blocks of 65,536 entries; only the last block may be shorter.
    std::vector<std::unique_ptr<Entry[]>> m_blocks;
    int m_lastBlockSize = 0;
    std::int64_t m_allocated = 0;
};

// CTLStringParser: cuts a text into words at separator characters. Each separator carries flags
// that say whether it ends the line (kind 1), opens the word after it (kind 2) or ends the word
// and stays with it (kind 4); bit 8 travels with the flags as a mark and is ignored when
// separators are compared by kind.
//
// Ownership: the text handed to Initialize is not copied and must stay unchanged while words are
// taken. Threads: the user-interface thread; a parser keeps its scan position between calls, so
// one text is cut at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

class CTLStringParser {
public:
    static constexpr int kLineBreak = 1;
    static constexpr int kOpening = 2;
    static constexpr int kClosing = 4;
    static constexpr int kMark = 8;
    // GetNextWord's result for the last word of a text that does not end with a separator.
    static constexpr int kLastWord = 16;

    CTLStringParser() = default;
    virtual ~CTLStringParser() = default;

    // False for a null or empty text; starts the scan again in any case.
    bool Initialize(const char* text);
    // False when `character` already is a separator (its first flags stay).
    bool AddSeparator(char character, int flags);
    void ResetParsing();
    // How many leading characters of `characters` are separators of the kind of `flags`.
    int SkipConsecutionOfSeparators(const char* characters, int flags) const;
    // Replaces `word` with the next word; returns the flags of the separator that ended it,
    // kLastWord for a last word without one, 0 when no word is left or no separator is defined.
    int GetNextWord(std::string& word);

    bool HasSeparators() const { return !m_separators.empty(); }

private:
    const char* m_text = nullptr;
    int m_length = 0;
    std::vector<char> m_separators;
    std::map<char, int> m_flags;
    int m_scan = 0;
    int m_wordStart = 0;

    static int Kind(int flags) { return flags & ~kMark; }
    bool IsSeparator(char c) const { return m_flags.count(c) != 0; }
};

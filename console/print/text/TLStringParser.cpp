/*
 * Walks a borrowed text from left to right and cuts it at separator characters. Two positions
 * drive it: the scan looks for the next separator, while the word start marks what has not been
 * given out yet and may lag behind over opening brackets. Separators must be added and Initialize
 * called before words are taken.
 */
#include "console/print/text/TLStringParser.h"

#include <cstring>

bool CTLStringParser::Initialize(const char* text) {
    ResetParsing();
    m_text = nullptr;
    m_length = 0;
    if (text == nullptr || *text == '\0')
        return false;
    m_text = text;
    m_length = static_cast<int>(std::strlen(text));
    return true;
}

bool CTLStringParser::AddSeparator(char character, int flags) {
    if (IsSeparator(character))
        return false;
    m_separators.push_back(character);
    m_flags[character] = flags;
    return true;
}

void CTLStringParser::ResetParsing() {
    m_scan = 0;
    m_wordStart = 0;
}

int CTLStringParser::SkipConsecutionOfSeparators(const char* characters, int flags) const {
    int count = 0;
    if (characters == nullptr)
        return 0;
    for (const char* c = characters; *c != '\0'; ++c) {
        auto found = m_flags.find(*c);
        if (found == m_flags.end() || Kind(found->second) != Kind(flags))
            break;
        ++count;
    }
    return count;
}

// With space and ')' closing and '(' opening, "foo (bar) x" gives "foo ", then "(bar) ", then "x"
// with kLastWord.
int CTLStringParser::GetNextWord(std::string& word) {
    word.clear();
    if (m_separators.empty() || m_text == nullptr)
        return 0;
    if (m_scan >= m_length) {
        // Opening brackets at the very end were passed by the scan but not yet given out: they
        // are the last word rather than lost.
        if (m_wordStart >= m_length)
            return 0;
        word.assign(m_text + m_wordStart, m_text + m_length);
        m_wordStart = m_length;
        return kLastWord;
    }
    int b = m_scan;
    while (b < m_length && !IsSeparator(m_text[b]))
        ++b;
    if (b == m_length) {
        if (m_wordStart < m_length)
            word.assign(m_text + m_wordStart, m_text + m_length);
        m_scan = m_wordStart = m_length;
        return kLastWord;
    }
    int flags = m_flags.at(m_text[b]);
    int run = 1 + SkipConsecutionOfSeparators(m_text + b + 1, flags);
    switch (Kind(flags)) {
        case kLineBreak:
        case kClosing: {
            // A run of breaks such as \r\n counts as one and is left out of the word; closing
            // separators stay at its end.
            int end = Kind(flags) == kLineBreak ? b : b + run;
            if (end > m_wordStart)
                word.assign(m_text + m_wordStart, m_text + end);
            m_wordStart = m_scan = b + run;
            // Opening brackets after the break begin the next word, so the scan passes them
            // while the word start stays in front of them.
            m_scan += SkipConsecutionOfSeparators(m_text + m_scan, kOpening);
            return flags;
        }
        case kOpening:
            if (b > m_wordStart)
                word.assign(m_text + m_wordStart, m_text + b);
            // The bracket stays in front as the start of the next word. A text that begins with
            // one gives an empty word with nonzero flags, so callers must go by the flags, not by
            // the word.
            m_wordStart = b;
            m_scan = b + run;
            return flags;
        default:
            return 0;
    }
}

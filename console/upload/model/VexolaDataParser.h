// CVexolaDataParser: reads the online service's replies, lines of "[Section]" headers and
// "key=value" items, into a table of sections and answers look-ups with defaults.
//
// A line ends at LF; CR is dropped wherever it stands. A line starting with "[" names the section
// (its first and last characters removed); another line with "=" is an item (key before the first
// "=", value after it, nothing trimmed); other lines are skipped. Items before any header belong
// to the section "". A later item of a section's key replaces the earlier value. A last line
// without LF is dropped. A reply that turns out to be a web page ("<html" or "<HTML" in a line)
// stops the reading there: what came before stays. Load adds to what is held; Clear empties.
//
// Replies come from the network: a reply beyond kMaxReplyBytes reads only that far, and a line
// beyond kMaxLineBytes is skipped whole.
//
// Errors of the string routines travel as CQRVException with the method in the trace.
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CVexolaDataParser {
public:
    static constexpr std::size_t kMaxReplyBytes = 16u * 1024u * 1024u;
    static constexpr std::size_t kMaxLineBytes = 64u * 1024u;

    using Item = std::pair<std::string, std::string>;

    void Clear();
    void Load(const char* text);

    // The item of the section with that key; null when there is none.
    const Item* FindItem(const std::string& section, const std::string& key) const;
    void Read(const std::string& section, const std::string& key, std::string* out,
              const std::string& defaultValue) const;
    void Read(const std::string& section, const std::string& key, std::uint32_t* out,
              std::uint32_t defaultValue) const;
    int ReadInt(const std::string& section, const std::string& key, int defaultValue) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;

    bool IsEmpty() const { return m_sections.empty(); }

private:
    // The decimal number at the start of a value, as C's atol reads it (0 without digits).
    static long ToNumber(const std::string& value);

    // Sections, each with its items in the order first read.
    std::map<std::string, std::vector<Item>> m_sections;
};

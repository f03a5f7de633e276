/*
 * Reads a text of bracketed section lines and key=value lines into a list of items per section and
 * answers lookups in it. Load fills the lists, FindItem searches them, and the typed readers fall
 * back to the caller's default when it finds nothing. Load adds to what is already there, so Clear
 * must come first when earlier values should not show through.
 */
#include "console/upload/model/VexolaDataParser.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "kernel/QRVException.h"

void CVexolaDataParser::Clear() {
    m_sections.clear();
}

// Collects characters until a line feed completes the line; text after the last line feed is not
// stored. When a web page is recognised, items from the lines before it stay.
void CVexolaDataParser::Load(const char* text) {
    QRV_TRY {
        if (text == nullptr)
            return;
        const std::size_t length = strnlen(text, kMaxReplyBytes);
        std::string section;
        std::string line;
        bool lineTooLong = false;
        for (std::size_t i = 0; i < length; ++i) {
            // A web page (a server's error page) is no reply.
            if (line.find("<html") != std::string::npos || line.find("<HTML") != std::string::npos)
                return;
            const char c = text[i];
            if (c == '\r')
                continue;
            if (c != '\n') {
                // The cap bounds the memory for a line. A longer line is skipped as a whole, so
                // that no shortened value is stored.
                if (line.size() < kMaxLineBytes)
                    line += c;
                else
                    lineTooLong = true;
                continue;
            }
            if (!lineTooLong && !line.empty() && line[0] == '[') {
                // The last character is taken to be the closing bracket: "[Event]" becomes
                // "[Event" and then "Event". A lone "[" is empty after this step, and substr(1) on
                // it would throw, hence the test below.
                line.pop_back();
                section = line.empty() ? std::string() : line.substr(1);
            } else if (const std::size_t equals = line.find('=');
                       !lineTooLong && equals != std::string::npos) {
                // The first '=' splits the line, so "a=b=c" gives the key "a" and the value "b=c".
                // Blanks around either part are kept.
                std::string key = line.substr(0, equals);
                std::string value = line.substr(equals + 1);
                std::vector<Item>& items = m_sections[section];
                bool replaced = false;
                // A repeated key overwrites the earlier value in its place. Keys thus stay unique
                // within a section, and FindItem can stop at the first match.
                for (Item& item : items) {
                    if (item.first == key) {
                        item.second = std::move(value);
                        replaced = true;
                        break;
                    }
                }
                if (!replaced)
                    items.emplace_back(std::move(key), std::move(value));
            }
            line.clear();
            lineTooLong = false;
        }
    }
    QRV_CATCH("CVexolaDataParser::Load()")
}

// The pointer leads into m_sections, so it must be used before the next Load or Clear. Looking up
// with find() creates no section for an unknown name.
const CVexolaDataParser::Item* CVexolaDataParser::FindItem(const std::string& section,
                                                           const std::string& key) const {
    QRV_TRY {
        const auto found = m_sections.find(section);
        if (found == m_sections.end())
            return nullptr;
        for (const Item& item : found->second) {
            if (item.first == key)
                return &item;
        }
        return nullptr;
    }
    QRV_CATCH("CVexolaDataParser::FindItem()")
}

void CVexolaDataParser::Read(const std::string& section, const std::string& key, std::string* out,
                             const std::string& defaultValue) const {
    QRV_TRY {
        if (out != nullptr)
            *out = ReadString(section, key, defaultValue);
    }
    QRV_CATCH("CVexolaDataParser::Read()")
}

// The default stands in only for a missing key; a key whose value has no leading number gives 0.
// The cast turns "-1" into 4294967295.
void CVexolaDataParser::Read(const std::string& section, const std::string& key, std::uint32_t* out,
                             std::uint32_t defaultValue) const {
    QRV_TRY {
        if (out == nullptr)
            return;
        const Item* item = FindItem(section, key);
        *out = item != nullptr ? static_cast<std::uint32_t>(ToNumber(item->second)) : defaultValue;
    }
    QRV_CATCH("CVexolaDataParser::Read()")
}

int CVexolaDataParser::ReadInt(const std::string& section, const std::string& key, int defaultValue) const {
    QRV_TRY {
        const Item* item = FindItem(section, key);
        return item != nullptr ? static_cast<int>(ToNumber(item->second)) : defaultValue;
    }
    QRV_CATCH("CVexolaDataParser::ReadInt()")
}

std::string CVexolaDataParser::ReadString(const std::string& section, const std::string& key,
                                          const std::string& defaultValue) const {
    QRV_TRY {
        const Item* item = FindItem(section, key);
        return item != nullptr ? item->second : defaultValue;
    }
    QRV_CATCH("CVexolaDataParser::ReadString()")
}

// Reads leading blanks, one optional sign and digits, and stops at the first other character: "
// -12ab" gives -12, and a text without digits gives 0.
long CVexolaDataParser::ToNumber(const std::string& value) {
    // atol's reading, without its undefined overflow: the value saturates.
    std::size_t i = 0;
    // The cast matters because isspace is undefined for the negative values that bytes above 127
    // have where char is signed.
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])) != 0)
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    long long number = 0;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])) != 0; ++i) {
        number = number * 10 + (value[i] - '0');
        // Clamping after each digit keeps the next multiplication far inside long long. The bound
        // is 2147483648, one above INT_MAX, so that "-2147483648" comes out exactly; a positive
        // value is brought down to INT_MAX after the sign is applied.
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        number = -number;
    if (number > INT_MAX)
        number = INT_MAX;
    return static_cast<long>(number);
}

/*
 * Keeps a named set of column keys with their column numbers and converts it to and from text.
 * SaveTemplate writes the name on the first line and one "key;number" line per key, each ended by
 * CR LF, which is the form LoadTemplate takes apart. A key without an entry reads as -1, and
 * setting a negative index removes the entry.
 */
#include "console/importexport/model/ImportTemplate.h"

#include <cstdio>
#include <cstdlib>

#include "kernel/QRVException.h"

namespace {

// The decimal number at the start of `text` as "%d" reading would take it: leading blanks and a
// sign allowed, 0 without digits; values beyond int saturate instead of overflowing.
int LeadingNumber(const std::string& text) {
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    // The lowest int is written as a subtraction because 0x80000000 does not fit a 32-bit int and
    // would be unsigned, so its negation stays positive.
    if (value < -0x7FFFFFFF - 1)
        return -0x7FFFFFFF - 1;
    return static_cast<int>(value);
}

}  // namespace

int CImportTemplate::ColumnGetIndex(const std::string& key) const {
    auto found = m_columns.find(key);
    return found == m_columns.end() ? -1 : found->second;
}

void CImportTemplate::ColumnSetIndex(const std::string& key, int index) {
    if (index >= 0)
        m_columns[key] = index;
    else
        m_columns.erase(key);
}

void CImportTemplate::LoadTemplate(const std::string& path, const std::string& content) {
    QRV_TRY {
        m_path = path;
        std::string text = content.substr(0, content.find('\0'));
        size_t end = text.find('\r');
        m_name = text.substr(0, end);
        size_t start = end == std::string::npos ? text.size() : end + 1;
        while (start < text.size()) {
            ++start;  // the LF of the CR LF
            if (start > text.size())
                break;
            end = text.find('\r', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            start = end == std::string::npos ? text.size() : end + 1;
            if (line.empty())
                continue;
            size_t semicolon = line.find(';');
            // A key alone gets column 0; "Class;3" gives 3 and "Class;x" gives 0. A key that
            // appears twice keeps its last number.
            if (semicolon == std::string::npos)
                m_columns[line] = 0;
            else
                m_columns[line.substr(0, semicolon)] = LeadingNumber(line.substr(semicolon + 1));
        }
    }
    QRV_CATCH("CImportTemplate::LoadTemplate()")
}

std::vector<BYTE> CImportTemplate::SaveTemplate() const {
    std::string text = m_name + "\r\n";
    for (const auto& [key, index] : m_columns)
        text += key + ";" + std::to_string(index) + "\r\n";
    return std::vector<BYTE>(text.begin(), text.end());
}

bool CImportTemplate::IsValidName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameLength)
        return false;
    for (char c : name) {
        // Where char is signed, a code page letter such as 0xE9 is negative and would count as
        // below 32 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/' || c == ':' || byte < 32 || byte == 127)
            return false;
    }
    return true;
}

// The name goes in unchecked, so it must have passed IsValidName: a slash in it would lead to
// another folder.
std::string CImportTemplate::PathForName(const std::string& name) {
    return std::string(kFolder) + "/" + name + ".template";
}

/*
 * Parses a settings text into a multimap from section name to item and writes that map back as
 * text. Load reads the file under a size limit, splits it into lines and swaps in the finished
 * map; the Read overloads look items up through FindItem and fall back to the caller's default.
 * The number overloads of Write turn the value into text and end in the string overload, which
 * checks it and sets m_changed. Save does nothing without that flag, and the destructor runs it
 * too.
 */
#include "common/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"
#include "platform/Files.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Signed decimal as the settings files have always held it; out-of-range texts saturate.
std::int32_t ParseSigned32(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    // At most one sign, directly before the digits: "- 5" and "+-5" both give 0, because the digit
    // loop stops at once.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t magnitude = 0;
    // 2^31 is the magnitude of the smallest 32-bit value. Clamping after each digit keeps the
    // product inside 64 bits however long the text is: "99999999999" is cut to 2147483648 at its
    // tenth digit and again at its eleventh.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit)
            magnitude = kLimit;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    // Just the positive side needs this: -2147483648 fits into 32 bits, +2147483648 does not and
    // becomes 2147483647.
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Reads the whole file unless it is larger than `limit`; an oversized file is refused without
// being held in memory.
enum class ReadResult { Ok, Unreadable, TooLarge };

ReadResult ReadBounded(const std::string& path, size_t limit, std::string& content) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ReadResult::Unreadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    content.clear();
    char block[16384];
    for (;;) {
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return ReadResult::Unreadable;
        }
        if (got == 0)
            break;
        // The file may have grown since fstat.
        if (content.size() + static_cast<size_t>(got) > limit) {
            ::close(fd);
            return ReadResult::TooLarge;
        }
        content.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

CIniFile::CIniFile(const std::string& fileName) : m_fileName(fileName) {}

CIniFile::~CIniFile() {
    QRVRunOutermost(
        "CIniFile::~CIniFile()", [this] { Save(); }, ReportTo("Settings not saved to " + m_fileName));
    m_items.clear();
}

void CIniFile::Load() {
    QRV_TRY {
        std::string content;
        switch (ReadBounded(m_fileName, kMaxFileSize, content)) {
            case ReadResult::Unreadable:
                return;
            case ReadResult::TooLarge:
                ThrowQRVException(("settings file larger than 16 MB: " + m_fileName).c_str());
            case ReadResult::Ok:
                break;
        }

        // Parsed aside so that a failure half-way leaves the items as they were.
        ItemMap loaded;
        std::string section;
        std::string line;
        auto handleLine = [&] {
            if (!line.empty() && line[0] == '[') {
                // "[Main]" gives "Main"; a lone "[" is too short to lose two characters and gives
                // the empty name, so the keys after it join the nameless section.
                section = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
                return;
            }
            // "a=b=c" is key "a" with value "b=c", and "=x" is an item with an empty key. Empty
            // lines end here too, having no "=".
            size_t equals = line.find('=');
            if (equals == std::string::npos)
                return;
            auto item = std::make_unique<CIniItem>();
            item->key = line.substr(0, equals);
            item->value = line.substr(equals + 1);
            // emplace puts an equal section name behind the ones already there, which keeps file
            // order and makes the first of two equal keys the one that FindItem() returns.
            loaded.emplace(section, std::move(item));
        };
        for (char c : content) {
            if (c == '\r')
                continue;
            if (c == '\n') {
                handleLine();
                line.clear();
                continue;
            }
            line.push_back(c);
        }
        // A last line without a line feed is a line too (an editor may leave it so).
        if (!line.empty())
            handleLine();
        Clear();
        m_items.swap(loaded);
    }
    QRV_CATCH("CIniFile::Load()")
}

// Rebuilds the text from the items alone, so sections without items and lines that Load() ignored
// are not in the new file.
void CIniFile::Save() {
    QRV_TRY {
        if (!m_changed)
            return;
        std::string content;
        const std::string* previous = nullptr;
        for (const auto& [section, item] : m_items) {
            // The empty name sorts before other names, so the nameless section can only come first
            // and needs no section line. Items in "", "A", "A", "B" give the nameless key, "[A]"
            // with two keys, an empty line, then "[B]" with its key.
            if (previous == nullptr ? !section.empty() : section != *previous) {
                // An empty line between two named sections, none after the nameless one.
                if (previous != nullptr && !previous->empty())
                    content += "\r\n";
                content += '[';
                content += section;
                content += "]\r\n";
            }
            previous = &section;
            content += item->key;
            content += '=';
            content += item->value;
            content += "\r\n";
        }
        // Lines longer than the 255 characters the format was made for are written whole: the
        // reader has no line limit, and cutting would lose settings.
        if (platform::ReplaceFileAtomically(m_fileName, content))
            m_changed = 0;
    }
    QRV_CATCH("CIniFile::Save()")
}

void CIniFile::Clear() {
    QRV_TRY {
        m_items.clear();
    }
    QRV_CATCH("CIniFile::Clear()")
}

// Searches one section from its oldest item on. The pointer leads to the stored item itself; a
// value changed through it does not set m_changed, so Save() would not write that change on its
// own account.
CIniItem* CIniFile::FindItem(const std::string& section, const std::string& key) {
    QRV_TRY {
        auto [first, last] = m_items.equal_range(section);
        for (auto it = first; it != last; ++it) {
            if (it->second->key == key)
                return it->second.get();
        }
        return nullptr;
    }
    QRV_CATCH("CIniFile::FindItem()")
}

void CIniFile::Read(const std::string& section, const std::string& key, std::string& value,
                    const std::string& defaultValue) {
    QRV_TRY {
        const CIniItem* item = FindItem(section, key);
        value = item ? item->value : defaultValue;
    }
    QRV_CATCH("CIniFile::Read(string)")
}

// The text is read as signed and then cast: "-1" gives 0xFFFFFFFF, while "4294967295" saturates to
// 0x7FFFFFFF. Values above that are therefore stored in the negative form that Write(DWORD)
// produces.
void CIniFile::Read(const std::string& section, const std::string& key, DWORD& value, DWORD defaultValue) {
    QRV_TRY {
        const CIniItem* item = FindItem(section, key);
        value = item ? static_cast<DWORD>(ParseSigned32(item->value)) : defaultValue;
    }
    QRV_CATCH("CIniFile::Read(DWORD)")
}

// "300" is 0x12C and gives 44; "-1" gives 255.
void CIniFile::Read(const std::string& section, const std::string& key, BYTE& value, BYTE defaultValue) {
    QRV_TRY {
        const CIniItem* item = FindItem(section, key);
        value = item ? static_cast<BYTE>(ParseSigned32(item->value)) : defaultValue;
    }
    QRV_CATCH("CIniFile::Read(BYTE)")
}

void CIniFile::Write(const std::string& section, const std::string& key, const std::string& value) {
    QRV_TRY {
        // Such texts would come back as other lines, or other sections, on the next load.
        if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
            ThrowQRVException("line break in a settings text");
        if (key.find('=') != std::string::npos)
            ThrowQRVException("\"=\" in a settings key");
        if (!key.empty() && key[0] == '[')
            ThrowQRVException("settings key beginning with \"[\"");

        if (CIniItem* item = FindItem(section, key)) {
            // Later items with the same key keep their old values; Read() does not reach them, but
            // Save() writes them.
            item->value = value;
        } else {
            auto added = std::make_unique<CIniItem>();
            added->key = key;
            added->value = value;
            m_items.emplace(section, std::move(added));
        }
        m_changed = 1;
    }
    QRV_CATCH("CIniFile::Write(string)")
}

// 4000000000 is written as "-294967296", which Read(DWORD) turns back into the same 32 bits.
void CIniFile::Write(const std::string& section, const std::string& key, DWORD value) {
    QRV_TRY {
        Write(section, key, std::to_string(static_cast<std::int32_t>(value)));
    }
    QRV_CATCH("CIniFile::Write(DWORD)")
}

// The cast selects the DWORD overload; passing the BYTE on unchanged would call this method again
// without end.
void CIniFile::Write(const std::string& section, const std::string& key, BYTE value) {
    QRV_TRY {
        Write(section, key, static_cast<DWORD>(value));
    }
    QRV_CATCH("CIniFile::Write(BYTE)")
}

void CIniFile::Write(const std::string& section, const std::string& key, int value) {
    QRV_TRY {
        Write(section, key, static_cast<DWORD>(value));
    }
    QRV_CATCH("CIniFile::Write(int)")
}

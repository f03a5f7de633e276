/*
 * Turns the bytes of a translation file, text or binary, into entries that can be added, and turns
 * entries back into text for export. Both readers pass each candidate to one checker, which tests
 * it against the existing table and against what the same file has already supplied. Unsuitable
 * candidates are dropped silently, while an oversized file or an overlong text line fails the
 * import. The table is only asked, not changed; the caller receives the accepted entries.
 */
#include "console/lists/TranslationFiles.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>

#include "client/RMComm.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"

namespace TranslationFile {

namespace {

// ASCII letters only, whatever the process locale.
std::string Upper(std::string text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// The checks every candidate passes; what it takes is remembered, so that a later candidate of
// the same file cannot take it again. Short numbers are told apart without regard to letter case,
// as the table's lookup does.
class CChecker {
public:
    // One checker serves one import, since it remembers what that file has taken. It keeps a
    // reference to the table, which must outlive it.
    CChecker(const CTable& table, std::size_t maxShortNumber) : m_table(table), m_maxShort(maxShortNumber) {}

    // The first candidate wins. If "a1" was accepted, a later "A1" is dropped, and so is a later
    // line with the same transponder.
    void Offer(const std::string& shortNumber, DWORD transponder, std::vector<CEntry>& entries) {
        if (shortNumber.empty() || shortNumber == "0" || shortNumber.size() > m_maxShort)
            return;
        if (m_shortNumbers.count(Upper(shortNumber)) != 0 || m_table.HasShortNumber(shortNumber))
            return;
        // This also drops the 0 that stands for a missing transponder.
        if (transponder < kMinTransponder)
            return;
        if (m_transponders.count(transponder) != 0 || m_table.HasTransponder(transponder))
            return;
        // Remembered only after every check has passed: a line "12" refused for its transponder
        // leaves "12" free for a later line.
        m_shortNumbers.insert(Upper(shortNumber));
        m_transponders.insert(transponder);
        entries.push_back(CEntry{shortNumber, transponder});
    }

private:
    const CTable& m_table;
    std::size_t m_maxShort;
    std::set<std::string> m_shortNumbers;
    std::set<DWORD> m_transponders;
};

}  // namespace

bool CClientTable::HasShortNumber(const std::string& shortNumber) const {
    return m_client.TxTranslationFind(shortNumber) != nullptr;
}

// The argument type selects the lookup: a DWORD searches by transponder, a string by short number.
bool CClientTable::HasTransponder(DWORD transponder) const {
    return m_client.TxTranslationFind(transponder) != nullptr;
}

CImport ReadText(std::string_view bytes, const CTable& table) {
    QRV_TRY {
        CImport import;
        if (bytes.size() > kMaxFileSize) {
            import.failed = true;
            // failedLine is left alone, as the whole file is refused and not one line.
            return import;
        }
        // The text ends at its first zero byte.
        bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
        CChecker checker(table, kMaxTextShortNumber);
        int line = 0;
        std::size_t start = 0;
        while (start < bytes.size()) {
            // Counted before blank lines are skipped, so a reported number matches the line in the
            // file, starting at 1.
            ++line;
            std::size_t end = bytes.find('\n', start);
            // The last line may lack its line feed.
            if (end == std::string_view::npos)
                end = bytes.size();
            const std::string_view text = bytes.substr(start, end - start);
            start = end + 1;
            // The length includes a trailing carriage return. One line too long discards the
            // entries already accepted, so a failed import is never partial.
            if (text.size() > kMaxLineLength) {
                import.failed = true;
                import.failedLine = line;
                import.entries.clear();
                return import;
            }
            if (text.empty() || text == "\r")
                continue;
            // The line "12", TAB, "345", carriage return gives short number "12" and transponder
            // text "345"; the second part ends at the first carriage return.
            const std::size_t tab = text.find('\t');
            const std::string shortNumber(text.substr(0, std::min(tab, text.size())));
            std::string transponder;
            if (tab != std::string_view::npos) {
                const std::string_view rest = text.substr(tab + 1);
                transponder = std::string(rest.substr(0, std::min(rest.size(), rest.find('\r'))));
            }
            // A line without a TAB has no transponder and so gives 0, which the checks refuse.
            checker.Offer(shortNumber, transponder.empty() ? 0 : StringToTransponder(transponder),
                          import.entries);
        }
        return import;
    }
    QRV_CATCH("ReadText()")
}

// Six header bytes, with a signed count at offset 2, precede records of 8 bytes. A file of 30
// bytes has room for (30 - 6) / 8 = 3 records: a count of 5 reads 3, a count of 2 reads 2, and 0
// or less reads none. An incomplete last record is ignored, and a file shorter than the header
// gives an empty import that has not failed.
CImport ReadBinary(std::string_view bytes, const CTable& table) {
    QRV_TRY {
        CImport import;
        if (bytes.size() > kMaxFileSize) {
            import.failed = true;
            return import;
        }
        constexpr std::size_t kHeader = 6;
        constexpr std::size_t kRecord = 8;
        if (bytes.size() < kHeader)
            return import;
        const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
        const auto count = platform::LoadLittleEndian<std::int32_t>(data + 2);
        CChecker checker(table, kMaxBinaryShortNumber);
        // The count only bounds the loop: the records present end it first.
        const std::size_t present = (bytes.size() - kHeader) / kRecord;
        const std::size_t records = count <= 0 ? 0 : std::min(present, static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < records; ++i) {
            const BYTE* record = data + kHeader + i * kRecord;
            // The short number comes first, the transponder 4 bytes later. A stored 0 becomes "0",
            // which the checker refuses.
            const auto shortNumber = platform::LoadLittleEndian<std::int32_t>(record);
            checker.Offer(std::to_string(shortNumber), platform::LoadDword(record + 4), import.entries);
        }
        return import;
    }
    QRV_CATCH("ReadBinary()")
}

// Uses the separators that ReadText splits on: a TAB between the two texts and a carriage return
// with line feed after each entry.
std::string WriteText(const std::vector<CEntry>& entries) {
    QRV_TRY {
        std::string text;
        for (const CEntry& entry : entries)
            text += entry.shortNumber + "\t" + TransponderToString(entry.transponder) + "\r\n";
        return text;
    }
    QRV_CATCH("WriteText()")
}

bool IsTextFile(const std::filesystem::path& path) {
    return Upper(path.extension().string()) == ".TXT";
}

// "list" becomes "list.txt" and "list.csv" becomes "list.csv.txt", while "list.TXT" stays. The
// second test is case-sensitive and also keeps names such as "list.txt.bak".
std::filesystem::path ExportPath(const std::filesystem::path& chosen) {
    if (IsTextFile(chosen) || chosen.string().find(".txt") != std::string::npos)
        return chosen;
    return std::filesystem::path(chosen.string() + ".txt");
}

// Reads at most one byte more than the limit, enough for the readers to refuse an oversized file
// without loading all of it. A shorter file sets the stream's fail and end flags, so only bad()
// tells a real read error.
bool ReadFile(const std::filesystem::path& path, std::string& bytes) {
    QRV_TRY {
        bytes.clear();
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        bytes.resize(kMaxFileSize + 1);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(file.gcount()));
        return !file.bad();
    }
    QRV_CATCH("ReadFile()")
}

}  // namespace TranslationFile

// The two files of the transponder translation table, read and written without a window or a
// client:
//   - the text file: one entry per line, the short number, a TAB, the transponder as its display
//     code or decimal number, CR LF (LF alone is read too);
//   - the binary file of another timing system, little-endian: two header bytes, a signed 32-bit
//     record count, then records of 8 bytes (signed 32-bit short number, 32-bit transponder).
//
// Every candidate entry passes the same checks, in this order, and is skipped silently when one
// fails: the short number is not empty and not "0"; it has at most 3 characters (text) or 4
// (binary); no entry of the table and no entry taken earlier from the same file has that short
// number; the transponder is at least 16384; no entry of the table and no entry taken earlier has
// that transponder. Two equal short numbers in one file would give the table two entries that
// no operator could tell apart, so the second is refused.
//
// Bytes from a file are not trusted: the binary count only bounds the loop (never an allocation),
// a short last record ends the file, files are read up to kMaxFileSize, and a text line longer
// than kMaxLineLength is no translation line: the import fails there and names the line.
//
// Threads: any; the table given is read only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

class CRMComm;

namespace TranslationFile {

inline constexpr DWORD kMinTransponder = 16384;
inline constexpr std::size_t kMaxTextShortNumber = 3;
inline constexpr std::size_t kMaxBinaryShortNumber = 4;
inline constexpr std::size_t kMaxFileSize = 4u << 20;
inline constexpr std::size_t kMaxLineLength = 1024;

// The entries already in the table.
class CTable {
public:
    virtual ~CTable() = default;
    virtual bool HasShortNumber(const std::string& shortNumber) const = 0;
    virtual bool HasTransponder(DWORD transponder) const = 0;
};

// The console's copy of the table.
class CClientTable : public CTable {
public:
    explicit CClientTable(CRMComm& client) : m_client(client) {}
    bool HasShortNumber(const std::string& shortNumber) const override;
    bool HasTransponder(DWORD transponder) const override;

private:
    CRMComm& m_client;
};

struct CEntry {
    std::string shortNumber;
    DWORD transponder = 0;

    bool operator==(const CEntry&) const = default;
};

struct CImport {
    // The entries to add, in file order.
    std::vector<CEntry> entries;
    bool failed = false;
    // The 1-based line (text) where reading failed; 0 when the failure is the file's as a whole.
    int failedLine = 0;
};

CImport ReadText(std::string_view bytes, const CTable& table);
CImport ReadBinary(std::string_view bytes, const CTable& table);

// The table as a text file: "<short>\t<display code>\r\n" per entry, in the order given.
std::string WriteText(const std::vector<CEntry>& entries);

// The text import reads a file whose extension is "txt" in any case; every other file is binary.
bool IsTextFile(const std::filesystem::path& path);
// The name an export writes: kept when its extension is "txt" in any case or it holds ".txt"
// anywhere, else with ".txt" appended.
std::filesystem::path ExportPath(const std::filesystem::path& chosen);

// The whole file, at most kMaxFileSize + 1 bytes of it (so that a larger file shows as too
// large); false when it cannot be read.
bool ReadFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace TranslationFile

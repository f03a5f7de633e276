// A settings file of "[section]" lines and key=value lines, kept in memory.
//
// Load() reads the whole file once; reads are answered from memory; writes change memory and
// mark the object changed; Save() (also run by the destructor) writes the whole file back when
// something was written since the last load or save. A read never stores its default, so a key
// that was never written stays absent from the file.
//
// Format: keys and values are kept byte for byte between the line start, the first "=" and the
// line end (no trimming, case kept). Lines end in CR LF on saving; on loading CRs are dropped
// wherever they stand. A line that begins with "[" names the section by dropping its first and
// last character. Other lines without "=" are ignored; there is no comment syntax. Keys before
// the first section line belong to the section with the empty name and are saved first,
// without a section line. Sections are saved in ascending byte order of their names, items of
// one section in the order they were read or added; one section may hold a key more than once.
//
// Ownership: the object owns its items; FindItem() pointers stay valid until Clear(), Load() or
// destruction. Threads: no lock; one thread at a time (the kernel's for the kernel settings).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/Types.h"

struct CIniItem {
    std::string key;
    std::string value;
};

class CIniFile {
public:
    // Files larger than this are refused by Load(): no settings file comes near it, and the
    // whole file is held in memory.
    static constexpr size_t kMaxFileSize = 16u * 1024 * 1024;

    // `fileName` is the full path of the file; nothing is read until Load().
    explicit CIniFile(const std::string& fileName);
    // Save(), then Clear(). Never throws: a failure to save is dropped here.
    ~CIniFile();

    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Replaces the items by the file's. A missing or unreadable file changes nothing and reports
    // nothing; a file over kMaxFileSize throws and changes nothing. The changed flag is kept.
    void Load();
    // When changed: replaces the file atomically with all items and clears the changed flag.
    // When the file cannot be replaced nothing is reported and the flag stays set, so the next
    // Save() tries again.
    void Save();
    // Deletes all items; the changed flag keeps its value.
    void Clear();

    // The first item of `section` whose key equals `key` (byte by byte), or NULL.
    CIniItem* FindItem(const std::string& section, const std::string& key);

    // `value` = the item's text, or `defaultValue` when there is no such item.
    void Read(const std::string& section, const std::string& key, std::string& value,
              const std::string& defaultValue);
    // `value` = the item's text read as a signed decimal number (leading blanks and a sign
    // accepted, stopping at the first other character, 0 without leading digits, saturated to
    // the signed 32-bit range) and stored as its 32-bit pattern; `defaultValue` without the item.
    void Read(const std::string& section, const std::string& key, DWORD& value, DWORD defaultValue);
    // As Read(DWORD), keeping the low 8 bits.
    void Read(const std::string& section, const std::string& key, BYTE& value, BYTE defaultValue);

    // Sets the value of the first matching item, or appends a new item at the end of its
    // section; marks the file changed even when the value is the same. Texts that the file
    // cannot hold as one item are refused with an exception and change nothing: a CR or LF
    // anywhere, a "=" in the key, a key beginning with "[".
    void Write(const std::string& section, const std::string& key, const std::string& value);
    // Writes the value as signed 32-bit decimal text (0xFFFFFFFF is "-1").
    void Write(const std::string& section, const std::string& key, DWORD value);
    void Write(const std::string& section, const std::string& key, BYTE value);
    void Write(const std::string& section, const std::string& key, int value);

    const std::string& GetFileName() const { return m_fileName; }

private:
    using ItemMap = std::multimap<std::string, std::unique_ptr<CIniItem>>;

    std::string m_fileName;
    BOOL m_changed = 0;
    // Section name to item. std::string orders by unsigned bytes, a prefix before its
    // extensions; equal sections keep insertion order.
    ItemMap m_items;
};

// One P3 record: the framed, checksummed record of tagged fields that server discovery and the
// P3 decoder protocol exchange. A record is either built (header, fields, then BuildRecord gives
// the wire bytes before escaping) or parsed (ParseData turns the unescaped wire bytes into header
// values and fields). CP3Parser does the escaping and cuts records out of byte streams.
//
// Wire form before escaping, little-endian:
//   0x8E | version (1) | length (2) | checksum (2) | flags (2) | type (2) | fields | 0x8F
// length counts the whole record from 0x8E through 0x8F; the checksum is the CRC-16 of the whole
// record with its own two bytes set to 0. Each field is tag (1), length (1, or 4 when flags bit 0
// is set) and the value bytes.
//
// Ownership: a record owns its fields; the pointers that AddField, FieldGetHead, FieldGetNext
// and FieldFind return stay valid until the record is destroyed or the tag is added again.
// Threads: none of its own; one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kernel/KXBuffer.h"
#include "platform/Types.h"

class CCrc16;

// A field's value: a buffer written and read with the typed CKXBuffer operations, so a text is
// a 32-bit length and its bytes, a number 4 bytes little-endian. Its data length is the value
// length.
class CP3Field : public CKXBuffer {
public:
    // An empty value with tag 255 (no tag yet).
    CP3Field();
    // A received value: `length` bytes copied from `value`, position at the start.
    CP3Field(BYTE tag, const BYTE* value, DWORD length);
    // A received value read in place: `value` stays alive and unmoved while the field lives (a
    // parsed record's own value store).
    CP3Field(BYTE tag, BYTE* value, DWORD length, EBorrow borrow);
    CP3Field(CP3Field&& other) noexcept;
    ~CP3Field() override;

    using CKXBuffer::EBorrow;

    BYTE GetTag() const { return m_tag; }
    void SetTag(BYTE tag) { m_tag = tag; }

private:
    BYTE m_tag = 255;
};

class CP3Record {
public:
    static constexpr BYTE kStartByte = 0x8E;
    static constexpr BYTE kEndByte = 0x8F;
    static constexpr BYTE kEscapeByte = 0x8D;
    static constexpr size_t kHeaderSize = 10;
    // Header and end byte: a record without fields.
    static constexpr size_t kMinimumSize = kHeaderSize + 1;
    // The length field is 16 bits wide.
    static constexpr size_t kMaximumSize = 0xFFFF;
    // Flags bit 0: field lengths are 4 bytes wide.
    static constexpr WORD kFlagWideLengths = 0x0001;

    CP3Record();
    virtual ~CP3Record();

    CP3Record(const CP3Record&) = delete;
    CP3Record& operator=(const CP3Record&) = delete;

    // Stores type and flags and starts the raw bytes with the 10-byte header (length and
    // checksum 0 until BuildRecord).
    void CreateHeader(WORD type, WORD flags);

    // A new empty field under `tag`, replacing any field of that tag; the caller writes the value
    // into it. Restarts the field iteration.
    CP3Field* AddField(BYTE tag);

    // Appends the fields in ascending tag order and the end byte to the header of CreateHeader,
    // then writes the length and the checksum. Field lengths take the width the flags say, so
    // the header never claims a form the fields do not have. A field longer than its length can
    // say (255 bytes with 1-byte lengths) or a record past 65535 bytes cannot be sent correctly
    // and throws a CQRVException, as does a record without a header. Returns 1.
    BOOL BuildRecord(const CCrc16& crc);

    // Decodes the raw bytes of a received record whose escapes are already removed. Returns 1
    // and keeps header values and fields (the raw bytes become the fields' store: GetRawBytes is
    // then empty) when the record is whole:
    // more than 10 bytes, a length field equal to its size, a matching checksum and fields that
    // lie inside it (the field walk ends at a tag byte of 0x8F). Returns 0 otherwise and writes
    // a trace line with the reason (both checksums on a mismatch); the fields are then
    // unspecified.
    BOOL ParseData(const CCrc16& crc);

    // Field iteration in ascending tag order. Each returns the field with its read position at
    // the start, or nullptr (none, or past the last field). FieldFind leaves the cursor alone.
    CP3Field* FieldGetHead();
    CP3Field* FieldGetNext();
    CP3Field* FieldFind(BYTE tag);

    WORD GetType() const { return m_type; }
    WORD GetFlags() const { return m_flags; }
    BYTE GetVersion() const { return m_version; }
    // The length field: the record's size before escaping, once built or parsed.
    WORD GetLength() const { return m_length; }
    DWORD GetFieldCount() const { return static_cast<DWORD>(m_fields.size()); }

    // The wire bytes before escaping while a record is built (after BuildRecord) or parsed
    // (before ParseData); the parser fills and takes them.
    std::vector<BYTE>& GetRawBytes() { return m_raw; }
    const std::vector<BYTE>& GetRawBytes() const { return m_raw; }

private:
    // Clears the fields after a failed check and traces why; returns 0 for ParseData.
    BOOL Refuse(const std::string& why);
    // The field of `tag` in m_fields, or the place where it would go.
    size_t FieldIndex(BYTE tag) const;
    // Files `field` under its tag, replacing an earlier field of the same tag.
    CP3Field* StoreField(CP3Field* field);

    BYTE m_version = 0;
    WORD m_length = 0;
    WORD m_flags = 0;
    WORD m_type = 0;
    std::vector<BYTE> m_raw;
    // Ordered by ascending tag, one field per tag. Received fields come in ascending order, so a
    // sorted vector fills by appending and walks without pointer chasing.
    std::vector<CP3Field*> m_fields;
    // The fields' owners: a received record's fields in one block, reading their values in place
    // from its unescaped bytes (m_values), which no longer move; fields added one by one apart.
    // A field replaced under its tag lives on here, unlisted, until the record goes.
    std::vector<CP3Field> m_received;
    std::vector<BYTE> m_values;
    std::vector<std::unique_ptr<CP3Field>> m_added;
    // Index of the iteration's current field; m_fields.size() when the iteration is not on one.
    size_t m_cursor = 0;
};

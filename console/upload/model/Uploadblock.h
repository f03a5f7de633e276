// CUploadblock: the byte container the results package of an event is written into, and its wire
// format. Writers put a tree of typed tables into it; PrepareData then turns the bytes into the
// text the online service takes.
//
// A table, all values little-endian, no padding, length prefix or end marker:
//   DWORD column count C, DWORD row count R,
//   C declarations: one code byte (below), the column name, one NUL,
//   R x C cells, row after row, each encoded by its column's type; the cell of a table column
//   (types 8 and 100) is a complete table in this same layout.
//
//   type  code  cell                       type  code  cell
//   0     2     DWORD                      5     12    64-bit time difference
//   1     3     signed 32-bit              6     7     DWORD (date)
//   2     4     IEEE 754 double            7     8     DWORD (date and time)
//   3     5     characters, one NUL        8     10    table (transponder list)
//   4     6     64-bit time (QRVTIME)      100   100   table
// Any other column type is refused (AddColumn throws): it has no code, and the service could not
// read the table that followed.
//
// The buffer grows in whole 4096-byte steps, the new bytes zero: a write whose end passes the
// buffer size makes it ((end / 4096) + 1) x 4096 bytes. Size is the furthest position written.
// The block keeps a stack of the tables opened and not closed, each with its declared column
// types and a column cursor that every cell moves on; the block never compares a cell with its
// column (writers are trusted to write exactly the declared cells).
//
// PrepareData turns the package into its transport form: gzip of the whole buffer (zero fill
// included), 16 zero bytes appended, AES-128 in ECB mode over every whole 16-byte block, the
// Base64 layout (with "=" padding, no line breaks) over the service's own alphabet, ten chained
// CRC-32 values as "%08X" (each over everything before it), and a NUL. The key and the alphabet
// come from CUploadCipher (console/upload/model/UploadCipher.h).
//
// Errors: every operation runs in the handler frame (kernel/QRVException.h); a failed
// compression throws.
// Ownership: the block owns its buffer. Threads: one thread at a time; no locks.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

class CUploadCipher;

class CUploadblock {
public:
    static constexpr DWORD kGrowStep = 4096;
    // The column type of a column whose cells are tables.
    static constexpr BYTE kTypeTable = 100;
    static constexpr BYTE kTypeTransponders = 8;
    // The number of check values PrepareData appends.
    static constexpr int kCheckValues = 10;

    CUploadblock();
    virtual ~CUploadblock();
    CUploadblock(const CUploadblock&) = delete;
    CUploadblock& operator=(const CUploadblock&) = delete;

    // An empty buffer, position and size 0; the open tables and the table counter stay.
    void Clear();
    // SetPosition(0).
    void Reset();
    // Moves the position (writes there overwrite); returns the previous one.
    DWORD SetPosition(DWORD offset);
    // Room for `count` bytes at the position (growing the buffer when needed); the position moves
    // past them and size follows. The bytes are then at GetData() + old position.
    CUploadblock& SetNewSize(DWORD count);

    // The first byte of the buffer; null while it is empty. After PrepareData: the NUL-terminated
    // text.
    const BYTE* GetData() const { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    // The bytes written (after PrepareData: the text's length with its NUL).
    DWORD GetSize() const { return m_size; }
    DWORD GetPosition() const { return m_position; }
    DWORD GetBufferSize() const { return static_cast<DWORD>(m_buffer.size()); }
    // Room for `bytes` in all, so that writing that much moves nothing; the size stays.
    void Reserve(size_t bytes) { m_buffer.reserve(bytes); }
    bool IsAtEnd() const { return m_atEnd; }
    // The written bytes as a copy.
    std::vector<BYTE> GetBytes() const;

    // Writes the size bytes to an open file; false when the file took fewer.
    bool Write(std::FILE* file) const;

    // ---- tables ----
    // Writes the two counts, moves the enclosing table's cursor on (the new table is one of its
    // cells) and opens a new table; returns its number (1 for the first of the block).
    DWORD OpenTable(DWORD columns, DWORD rows);
    // Closes the innermost open table, whatever number is given; nothing when none is open.
    // Writes nothing.
    void CloseTable(DWORD number);
    // A table of no columns and no rows: the cell of a table column that has nothing to hold.
    void WriteEmptyTable() { CloseTable(OpenTable(0, 0)); }
    // A table whose declarations and rows were written ahead into `table`, as the next cell;
    // `table` is freed, so that it is written once. Throws std::logic_error when it is null (not
    // prepared, or written already).
    void WriteBufferedTable(std::unique_ptr<CUploadblock>& table, DWORD columns, DWORD rows);
    // Declares a column of the innermost open table: the type's code byte, the name, a NUL. Throws
    // for a type without a code.
    void AddColumn(BYTE type, const std::string& name);
    // Appends the written bytes of a block that holds the declarations and rows of one table and
    // moves the innermost open table's cursor on: the table's cell after OpenTable.
    void AddTable(const CUploadblock& table);
    // Moves the innermost open table's column cursor on by one, back to 0 after the last declared
    // column; nothing without an open table with columns. `type` is not compared.
    void IsColumnValid(BYTE type);
    // Appends the characters without a NUL, moving no cursor: text that is no table cell.
    void WriteString(const std::string& text);

    // Cells. A text is written up to its first NUL (a NUL inside would end the cell early).
    CUploadblock& operator<<(DWORD value);
    CUploadblock& operator<<(QRVTIME value);
    CUploadblock& operator<<(int value);
    CUploadblock& operator<<(double value);
    CUploadblock& operator<<(const std::string& value);
    CUploadblock& operator<<(const char* value) { return *this << std::string(value); }
    // Appends another block's written bytes, moving no cursor (a run row's finished cells).
    CUploadblock& operator<<(const CUploadblock& block);

    // The code byte of a column type; -1 for a type without one.
    static int GetTypeCode(BYTE type);

    // ---- transport form ----
    // Replaces the package with its transport text (see above). Once per block; nothing is
    // written afterwards.
    void PrepareData(const CUploadCipher& cipher);
    // The transport text (without its NUL) of bytes that are already compressed: steps 2 to 4 of
    // PrepareData.
    static std::string EncodeCompressed(std::vector<BYTE> compressed, const CUploadCipher& cipher);
    // AES-128 (FIPS-197) in ECB mode, in place, over every whole 16-byte block of `length` bytes
    // from `data`; a shorter tail stays as it is.
    static void EncryptBlocks(BYTE* data, size_t length, const CUploadCipher& cipher);

    // The number of tables opened so far and of those still open.
    DWORD GetTableCount() const { return m_tableCounter; }
    size_t GetOpenTableCount() const { return m_openTables.size(); }
    // The innermost open table's column cursor; 0 without one.
    DWORD GetColumnCursor() const;
    // The innermost open table's declared types (6 and 7 recorded as 0); empty without one.
    std::vector<BYTE> GetDeclaredTypes() const;

private:
    struct OpenTableRecord {
        std::vector<BYTE> types;
        DWORD cursor = 0;
        DWORD number = 0;
    };

    // SetNewSize, then the bytes copied in.
    void Append(const void* bytes, DWORD count);

    std::vector<BYTE> m_buffer;
    DWORD m_position = 0;
    DWORD m_size = 0;
    bool m_atEnd = true;
    DWORD m_tableCounter = 0;
    std::vector<OpenTableRecord> m_openTables;
};

// Writes a row's sub-table as the next cell of `block` and frees it, so that it is written once;
// a row without that table writes an empty table in its place and the cells after it stay under
// their columns. `write` is the table's writer, its header and its rows by default.
template <class Table>
void WriteSubTable(CUploadblock& block, std::unique_ptr<Table>& table) {
    WriteSubTable(block, table, [](Table& t, CUploadblock& b) {
        t.WriteHeader(b);
        t.WriteData(b);
    });
}

template <class Table, class Write>
void WriteSubTable(CUploadblock& block, std::unique_ptr<Table>& table, Write write) {
    if (table == nullptr) {
        block.WriteEmptyTable();
        return;
    }
    std::invoke(write, *table, block);
    table.reset();
}

// The wire forms of views: the tables of typed cells that the result manager computes and sends to
// its clients by name. The server's views write them, the clients' copies of views read them, so
// both sides share this one coding; it needs nothing of either side.
//
// Messages (result manager <-> client; all values little-endian as CKXBuffer writes them):
//   0x8020 both ways       the list of view names (client: empty; server: DWORD count, names)
//   0x8021 client->server  connect: view name, DWORD client view id, parameters (CParameters)
//   0x8021 server->client  the structure: DWORD client view id, int column count, columns
//   0x8022 both ways       disconnect / connection gone: view name, DWORD client view id
//   0x8024-0x8027 server->client  all rows, added, modified, removed rows:
//       DWORD client view id, DWORD group count, groups (DWORD id, name) in ascending id order,
//       DWORD row count, row records
//
// Column record: type BYTE, title (the caption in the server's language), key (the language key
// by which clients find the column), width int (pixels), alignment BYTE (0 left, 1 right).
//
// Row record: row id DWORD, group id DWORD, mark WORD, then one cell per column in column order.
// It carries no cell count and no cell types: a reader decodes the cells by the column types of
// the structure. Every cell is its value followed by one cell flags byte (a display style; 0 is
// plain):
//   0 DWORD, 1 integer, 6 date, 7 date-time   4 bytes (dates as seconds since 1970)
//   2 double                                  8 bytes (IEEE 754)
//   3 text                                    DWORD length and the bytes
//   4 time, 5 difference                      8 bytes (microseconds; a difference may hold laps
//                                             in its top 16 bits)
//   8 transponders                            int count, flags byte, then per transponder its
//                                             number DWORD and a flags byte
// A DWORD and an integer cell are the same four bytes; the column type says how to read them.
//
// A remove message carries the complete records of the removed rows; a reader decodes each and
// then drops the row with that id. An all-rows message carries the complete row set: a reader
// replaces every row it holds.
//
// Readers are bounded: a count or length past the bytes left, a negative count or a column type
// outside 0-8 throws a CQRVException* before anything is sized by it.
//
// Threads: none of their own; plain functions and values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datamodel/NotifyKind.h"
#include "platform/Types.h"

class CBaseField;
class CKXBuffer;

namespace ViewMessage {
inline constexpr WORD kViewsAll = 0x8020;
inline constexpr WORD kViewAttach = 0x8021;
inline constexpr WORD kViewDetach = 0x8022;
inline constexpr WORD kRowsAll = 0x8024;
inline constexpr WORD kRowsAdd = 0x8025;
inline constexpr WORD kRowsModify = 0x8026;
inline constexpr WORD kRowsRemove = 0x8027;

// The rows code of a notification kind.
WORD RowsCode(ENotifyKind kind);
// The kind of a rows code; none for another code.
std::optional<ENotifyKind> RowsKind(WORD code);
}  // namespace ViewMessage

// Column types.
inline constexpr BYTE kColumnDWord = 0;
inline constexpr BYTE kColumnInteger = 1;
inline constexpr BYTE kColumnDouble = 2;
inline constexpr BYTE kColumnText = 3;
inline constexpr BYTE kColumnTime = 4;
inline constexpr BYTE kColumnDifference = 5;
inline constexpr BYTE kColumnDate = 6;
inline constexpr BYTE kColumnDateTime = 7;
inline constexpr BYTE kColumnTransponders = 8;
inline constexpr BYTE kColumnTypeCount = 9;

// Column alignments.
inline constexpr BYTE kAlignLeft = 0;
inline constexpr BYTE kAlignRight = 1;

// One column of a view.
class CVGColumn {
public:
    // Type, title, key, width, alignment, the smallest record: two empty texts.
    static constexpr DWORD kMessageMinimumSize = 1 + 4 + 4 + 4 + 1;

    CVGColumn() = default;
    CVGColumn(BYTE type, std::string title, std::string key, int width, BYTE alignment);
    // A column of a custom field: title its name, key its key, its width, and the low byte of its
    // column format as alignment.
    CVGColumn(BYTE type, const CBaseField& field);

    void ColumnToMessage(CKXBuffer& message) const;
    // Reads a column record; a type outside 0-8 throws.
    void MessageToColumn(CKXBuffer& message);

    BYTE GetType() const { return m_type; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetKey() const { return m_key; }
    int GetWidth() const { return m_width; }
    BYTE GetAlignment() const { return m_alignment; }
    bool operator==(const CVGColumn& other) const = default;

private:
    BYTE m_type = kColumnText;
    std::string m_title;
    std::string m_key;
    int m_width = 0;
    BYTE m_alignment = kAlignLeft;
};

// One decoded cell: the value in the member its column type uses, and its flags.
struct CViewCell {
    BYTE type = kColumnText;
    BYTE flags = 0;
    DWORD number = 0;  // DWORD, integer (as its bits), date and date-time
    double real = 0.0;
    INT64 time = 0;  // time and difference
    std::string text;
    std::vector<DWORD> transponders;

    int GetInteger() const { return static_cast<int>(number); }
    bool operator==(const CViewCell& other) const = default;
};

// Cell writers: the value, then the flags byte.
namespace ViewCell {
void WriteDWord(CKXBuffer& buffer, DWORD value, BYTE flags);
void WriteInteger(CKXBuffer& buffer, int value, BYTE flags);
void WriteDouble(CKXBuffer& buffer, double value, BYTE flags);
void WriteTime(CKXBuffer& buffer, INT64 value, BYTE flags);
void WriteText(CKXBuffer& buffer, const std::string& value, BYTE flags);
// The count and the cell's flags, then each number with `flags`.
void WriteTransponders(CKXBuffer& buffer, const std::vector<DWORD>& numbers, BYTE flags);
// One cell of a column of `type`; the per-transponder flags bytes are read and dropped.
CViewCell Read(CKXBuffer& buffer, BYTE type);
// Passes over one such cell with the checks of Read (it throws where Read throws), keeping
// nothing.
void Skip(CKXBuffer& buffer, BYTE type);
// The bytes of the wire form of a cell of a column of `type` at `bytes`, a cell that was checked
// already (by Read, Skip or MessageToViewRowsIndex): nothing is checked again.
DWORD CheckedLength(BYTE type, const BYTE* bytes);
}  // namespace ViewCell

// One decoded row record.
struct CViewRowRecord {
    DWORD rowId = 0;
    DWORD groupId = 0;
    WORD mark = 0xFFFF;
    std::vector<CViewCell> cells;
    bool operator==(const CViewRowRecord& other) const = default;
};

// The fixed head of a row record.
void ViewRowHeadToMessage(CKXBuffer& message, DWORD rowId, DWORD groupId, WORD mark);
// Reads a row record whose cells follow `columns`.
CViewRowRecord MessageToViewRow(CKXBuffer& message, const std::vector<CVGColumn>& columns);
// The same with the column types alone (a reader that keeps its columns in a form of its own).
CViewRowRecord MessageToViewRow(CKXBuffer& message, const std::vector<BYTE>& types);

// A decoded structure message (0x8021 from the server).
struct CViewStructure {
    DWORD clientViewId = 0;
    std::vector<CVGColumn> columns;
};
void ViewStructureToMessage(CKXBuffer& message, DWORD clientViewId, const std::vector<CVGColumn>& columns);
CViewStructure MessageToViewStructure(CKXBuffer& message);
// The columns of a structure message, read from behind its client view id.
std::vector<CVGColumn> MessageToViewColumns(CKXBuffer& message);

// A decoded rows message (0x8024-0x8027).
struct CViewRows {
    DWORD clientViewId = 0;
    std::map<DWORD, std::string> groups;
    std::vector<CViewRowRecord> rows;
};
// Everything of a rows message before the row records: the client view id, the groups and the
// row count; the caller appends the row records.
void ViewRowsHeadToMessage(CKXBuffer& message, DWORD clientViewId, const std::map<DWORD, std::string>& groups,
                           DWORD rowCount);
CViewRows MessageToViewRows(CKXBuffer& message, const std::vector<CVGColumn>& columns);
// The groups and the row records of a rows message, read from behind its client view id (left 0
// in the result), cells by the column types.
CViewRows MessageToViewRowsBody(CKXBuffer& message, const std::vector<BYTE>& types);

// The same message checked whole as MessageToViewRowsBody reads it (it throws where that throws),
// keeping of each row record only its id and where its group id begins, for a reader that then
// reads the records into rows of its own in place (CKXBuffer::SetPosition), without a copy of
// every cell between. The message's position is left behind the last record.
struct CViewRowsIndex {
    struct SRecord {
        DWORD rowId = 0;
        // Where the record's group id begins, and the bytes from there to the record's end.
        DWORD offset = 0;
        DWORD length = 0;
    };
    std::map<DWORD, std::string> groups;
    std::vector<SRecord> records;
};
CViewRowsIndex MessageToViewRowsIndex(CKXBuffer& message, const std::vector<BYTE>& types);

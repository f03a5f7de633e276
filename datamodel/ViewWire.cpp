/*
 * Encodes and decodes the view messages: column structures, groups, and rows of typed cells. Row
 * records name neither their cell count nor their types, so the row readers take the column types
 * of the structure and consume the cells strictly in that order. Writers and readers here are
 * mirror images, and a change to one field's order or width has to be made in the writer, the
 * reader, the skipping code and the size helpers together. Counts are checked against the bytes
 * left, using the smallest possible encoding, before containers are sized by them.
 */
#include "datamodel/ViewWire.h"

#include <stdexcept>

#include "datamodel/BaseField.h"
#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"

namespace {

// Row id, group id and mark: the 10 bytes a row takes even without cells. The rows readers add the
// smallest size of each cell to it to bound the row count.
constexpr DWORD kRowHeadSize = 4 + 4 + 2;
// A transponder of a transponder cell: its number and its flags byte.
constexpr DWORD kTransponderSize = 4 + 1;

// The smallest encoding of a cell of that type, flags byte included.
DWORD CellMinimumSize(BYTE type) {
    // The default covers the four-byte values and also an empty text (length 0, flags) and a
    // transponder cell without numbers (count 0, flags), 5 bytes each. An unknown type gets 5 too;
    // it is refused later, when a row is read.
    switch (type) {
        case kColumnDouble:
        case kColumnTime:
        case kColumnDifference:
            return 8 + 1;
        default:
            return 4 + 1;
    }
}

}  // namespace

// Relies on the numeric values of ENotifyKind running in the order of the rows codes: a kind of
// value 2 gives 0x8024 + 2 = 0x8026, modified rows.
WORD ViewMessage::RowsCode(ENotifyKind kind) {
    return static_cast<WORD>(kRowsAll + static_cast<int>(kind));
}

// The inverse of RowsCode. The range check comes first so that the cast only sees differences 0 to
// 3: 0x8027 gives 3, while 0x8022 gives none.
std::optional<ENotifyKind> ViewMessage::RowsKind(WORD code) {
    if (code < kRowsAll || code > kRowsRemove)
        return std::nullopt;
    return static_cast<ENotifyKind>(code - kRowsAll);
}

// ---- columns ----

CVGColumn::CVGColumn(BYTE type, std::string title, std::string key, int width, BYTE alignment)
    : m_type(type),
      m_title(std::move(title)),
      m_key(std::move(key)),
      m_width(width),
      m_alignment(alignment) {}

// The bits above the low byte of the column format are dropped, so a format of 0x0101 gives
// alignment 1.
CVGColumn::CVGColumn(BYTE type, const CBaseField& field)
    : CVGColumn(type, field.GetName(), field.GetKey(), field.GetWidth(),
                static_cast<BYTE>(field.GetColumnFormat() & 0xFF)) {}

void CVGColumn::ColumnToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << m_type << m_title << m_key << m_width << m_alignment;
    }
    QRV_CATCH("CVGColumn::ColumnToMessage()")
}

// The type is checked before the rest is read. A throw leaves this column partly overwritten;
// MessageToViewColumns then abandons its whole vector, and another caller must likewise discard
// the object.
void CVGColumn::MessageToColumn(CKXBuffer& message) {
    QRV_TRY {
        message >> m_type;
        if (m_type >= kColumnTypeCount)
            throw std::out_of_range("column type");
        message >> m_title >> m_key >> m_width >> m_alignment;
    }
    QRV_CATCH("CVGColumn::MessageToColumn()")
}

// ---- cells ----

void ViewCell::WriteDWord(CKXBuffer& buffer, DWORD value, BYTE flags) {
    buffer << value << flags;
}

void ViewCell::WriteInteger(CKXBuffer& buffer, int value, BYTE flags) {
    // Same four bytes as WriteDWord, which is why Read can take both into the cell's number.
    buffer << value << flags;
}

void ViewCell::WriteDouble(CKXBuffer& buffer, double value, BYTE flags) {
    buffer << value << flags;
}

void ViewCell::WriteTime(CKXBuffer& buffer, INT64 value, BYTE flags) {
    buffer << value << flags;
}

void ViewCell::WriteText(CKXBuffer& buffer, const std::string& value, BYTE flags) {
    // The text goes out behind its DWORD length: "Hi" makes a cell of 4 + 2 + 1 = 7 bytes.
    buffer << value << flags;
}

void ViewCell::WriteTransponders(CKXBuffer& buffer, const std::vector<DWORD>& numbers, BYTE flags) {
    // Here the cell's flags stand between count and numbers, not at the end as in the other cells.
    // Two numbers make 4 + 1 + 2 * 5 = 15 bytes.
    buffer << static_cast<int>(numbers.size()) << flags;
    for (DWORD number : numbers)
        buffer << number << flags;
}

CViewCell ViewCell::Read(CKXBuffer& buffer, BYTE type) {
    QRV_TRY {
        CViewCell cell;
        cell.type = type;
        switch (type) {
            // An integer is taken as its bits; CViewCell::GetInteger turns them back into a signed
            // value.
            case kColumnDWord:
            case kColumnInteger:
            case kColumnDate:
            case kColumnDateTime:
                buffer >> cell.number;
                break;
            case kColumnDouble:
                buffer >> cell.real;
                break;
            case kColumnTime:
            case kColumnDifference:
                buffer >> cell.time;
                break;
            case kColumnText:
                buffer >> cell.text;
                break;
            // Returns from inside the case because the flags were read ahead of the numbers; the
            // common flags read after the switch would swallow the first byte of the next cell.
            case kColumnTransponders: {
                int count = 0;
                buffer >> count >> cell.flags;
                // Must precede the resize: a negative count cast to size_t would ask for an
                // enormous vector.
                RecordCheckCount(buffer, count, kTransponderSize);
                cell.transponders.resize(static_cast<size_t>(count));
                for (DWORD& number : cell.transponders) {
                    BYTE dropped = 0;
                    buffer >> number >> dropped;
                }
                return cell;
            }
            default:
                // The size of an unknown cell cannot be told, so nothing behind it could be
                // located either.
                throw std::out_of_range("column type");
        }
        buffer >> cell.flags;
        return cell;
    }
    QRV_CATCH("ViewCell::Read()")
}

void ViewCell::Skip(CKXBuffer& buffer, BYTE type) {
    QRV_TRY {
        switch (type) {
            case kColumnDWord:
            case kColumnInteger:
            case kColumnDate:
            case kColumnDateTime:
                // Value and flags byte are passed over in one step.
                buffer.ReadRecord(4 + 1);
                return;
            case kColumnDouble:
            case kColumnTime:
            case kColumnDifference:
                buffer.ReadRecord(8 + 1);
                return;
            case kColumnText: {
                DWORD length = 0;
                buffer >> length;
                // The flags byte is passed over by a call of its own below, so length + 1 is never
                // computed; for a length of 0xFFFFFFFF that sum would wrap to 0.
                if (length > buffer.GetBytesLeft())
                    throw std::out_of_range("count past the data");
                buffer.ReadRecord(length);
                buffer.ReadRecord(1);
                return;
            }
            case kColumnTransponders: {
                int count = 0;
                BYTE flags = 0;
                buffer >> count >> flags;
                // Once the count is known to be non-negative and to fit the bytes left, the
                // multiplication below cannot overflow.
                RecordCheckCount(buffer, count, kTransponderSize);
                buffer.ReadRecord(static_cast<DWORD>(count) * kTransponderSize);
                return;
            }
            default:
                throw std::out_of_range("column type");
        }
    }
    QRV_CATCH("ViewCell::Skip()")
}

// The result includes the flags byte, so adding it to the cell's address gives the next cell. For
// text and transponders the first four bytes are read from memory without a bound, hence the need
// for a checked cell. Three transponders give 4 + 1 + 3 * 5 = 20.
DWORD ViewCell::CheckedLength(BYTE type, const BYTE* bytes) {
    switch (type) {
        case kColumnDouble:
        case kColumnTime:
        case kColumnDifference:
            return 8 + 1;
        case kColumnText:
            return 4 + platform::LoadDword(bytes) + 1;
        case kColumnTransponders:
            return 4 + 1 + static_cast<DWORD>(platform::LoadLittleEndian<int>(bytes)) * kTransponderSize;
        default:
            return 4 + 1;
    }
}

// ---- rows ----

void ViewRowHeadToMessage(CKXBuffer& message, DWORD rowId, DWORD groupId, WORD mark) {
    message << rowId << groupId << mark;
}

namespace {

std::vector<BYTE> ColumnTypes(const std::vector<CVGColumn>& columns) {
    std::vector<BYTE> types;
    types.reserve(columns.size());
    for (const CVGColumn& column : columns)
        types.push_back(column.GetType());
    return types;
}

}  // namespace

// Builds the type list anew on each call. For many rows, build it once and use the other overload,
// as MessageToViewRows does.
CViewRowRecord MessageToViewRow(CKXBuffer& message, const std::vector<CVGColumn>& columns) {
    QRV_TRY {
        return MessageToViewRow(message, ColumnTypes(columns));
    }
    QRV_CATCH("MessageToViewRow()")
}

// The types must match the sender's columns in number and order; one type too few leaves a cell
// unread, and the next row would start in the middle of this one.
CViewRowRecord MessageToViewRow(CKXBuffer& message, const std::vector<BYTE>& types) {
    QRV_TRY {
        CViewRowRecord row;
        message >> row.rowId >> row.groupId >> row.mark;
        row.cells.reserve(types.size());
        for (BYTE type : types)
            row.cells.push_back(ViewCell::Read(message, type));
        return row;
    }
    QRV_CATCH("MessageToViewRow()")
}

// ---- messages ----

void ViewStructureToMessage(CKXBuffer& message, DWORD clientViewId, const std::vector<CVGColumn>& columns) {
    // The column count is an int, matching RecordReadCount in MessageToViewColumns, whereas the
    // group and row counts of a rows message are DWORDs.
    QRV_TRY {
        message << clientViewId << static_cast<int>(columns.size());
        for (const CVGColumn& column : columns)
            column.ColumnToMessage(message);
    }
    QRV_CATCH("ViewStructureToMessage()")
}

CViewStructure MessageToViewStructure(CKXBuffer& message) {
    QRV_TRY {
        CViewStructure structure;
        message >> structure.clientViewId;
        structure.columns = MessageToViewColumns(message);
        return structure;
    }
    QRV_CATCH("MessageToViewStructure()")
}

// The vector is sized only after the count passed the check against 14 bytes per column: with 140
// bytes left, at most 10 columns are accepted.
std::vector<CVGColumn> MessageToViewColumns(CKXBuffer& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, CVGColumn::kMessageMinimumSize);
        std::vector<CVGColumn> columns(static_cast<size_t>(count));
        for (CVGColumn& column : columns)
            column.MessageToColumn(message);
        return columns;
    }
    QRV_CATCH("MessageToViewColumns()")
}

void ViewRowsHeadToMessage(CKXBuffer& message, DWORD clientViewId, const std::map<DWORD, std::string>& groups,
                           DWORD rowCount) {
    // Only the number of rows is written here. The caller must append exactly rowCount records,
    // since the reader finds the end of the rows by this count alone. The map's order yields the
    // ascending group ids.
    QRV_TRY {
        message << clientViewId << static_cast<DWORD>(groups.size());
        for (const auto& [id, name] : groups)
            message << id << name;
        message << rowCount;
    }
    QRV_CATCH("ViewRowsHeadToMessage()")
}

CViewRows MessageToViewRows(CKXBuffer& message, const std::vector<CVGColumn>& columns) {
    QRV_TRY {
        DWORD clientViewId = 0;
        message >> clientViewId;
        CViewRows rows = MessageToViewRowsBody(message, ColumnTypes(columns));
        rows.clientViewId = clientViewId;
        return rows;
    }
    QRV_CATCH("MessageToViewRows()")
}

CViewRows MessageToViewRowsBody(CKXBuffer& message, const std::vector<BYTE>& types) {
    // The row count is bounded by the smallest row these types allow. For a DWORD, a text and a
    // time column that is 10 + 5 + 5 + 9 = 29 bytes, so 290 bytes left admit at most 10 rows, and
    // the reserve stays in proportion to the message.
    QRV_TRY {
        CViewRows rows;
        const DWORD groups = RecordReadCountDword(message, 4 + kTextMinimumSize);
        for (DWORD i = 0; i < groups; ++i) {
            DWORD id = 0;
            std::string name;
            message >> id >> name;
            // If a group id comes twice, the later name wins.
            rows.groups[id] = std::move(name);
        }
        DWORD rowSize = kRowHeadSize;
        for (BYTE type : types)
            rowSize += CellMinimumSize(type);
        const DWORD count = RecordReadCountDword(message, rowSize);
        rows.rows.reserve(count);
        for (DWORD i = 0; i < count; ++i)
            rows.rows.push_back(MessageToViewRow(message, types));
        return rows;
    }
    QRV_CATCH("MessageToViewRowsBody()")
}

// Groups and counts are read exactly as in MessageToViewRowsBody; keep the two in step, because
// callers rely on both refusing the same messages.
CViewRowsIndex MessageToViewRowsIndex(CKXBuffer& message, const std::vector<BYTE>& types) {
    QRV_TRY {
        CViewRowsIndex index;
        const DWORD groups = RecordReadCountDword(message, 4 + kTextMinimumSize);
        for (DWORD i = 0; i < groups; ++i) {
            DWORD id = 0;
            std::string name;
            message >> id >> name;
            index.groups[id] = std::move(name);
        }
        DWORD rowSize = kRowHeadSize;
        for (BYTE type : types)
            rowSize += CellMinimumSize(type);
        const DWORD count = RecordReadCountDword(message, rowSize);
        // A row's cells as runs of cells of fixed size, each run ended by a text or transponder
        // cell or by the row's end: a large view's modify message brings thousands of rows of
        // dozens of cells, checked so by their few cells of variable size.
        struct SRun {
            DWORD fixed;
            BYTE variable;  // kColumnText, kColumnTransponders or kColumnTypeCount for the end
        };
        std::vector<SRun> runs;
        DWORD fixed = 0;
        bool known = true;
        for (BYTE type : types) {
            // Types DWORD, time, text, integer give the runs {5 + 9 = 14, text} and {5, end}. Two
            // neighbouring text columns give a run whose fixed part is 0.
            if (type == kColumnText || type == kColumnTransponders) {
                runs.push_back({fixed, type});
                fixed = 0;
            } else if (type < kColumnTypeCount) {
                fixed += CellMinimumSize(type);
            } else {
                // Only noted here, not thrown: MessageToViewRowsBody meets an unknown type when it
                // reads a cell, so a message without rows passes there and has to pass here.
                known = false;
            }
        }
        runs.push_back({fixed, kColumnTypeCount});
        if (count != 0 && !known)
            throw std::out_of_range("column type");
        index.records.reserve(count);
        for (DWORD i = 0; i < count; ++i) {
            CViewRowsIndex::SRecord record;
            message >> record.rowId;
            record.offset = message.GetOffset();
            // The group id and the mark.
            message.ReadRecord(4 + 2);
            for (const SRun& run : runs) {
                message.ReadRecord(run.fixed);
                if (run.variable == kColumnText) {
                    DWORD length = 0;
                    message >> length;
                    // Length and flags byte are handled separately, as in ViewCell::Skip, so that
                    // their sum cannot wrap.
                    if (length > message.GetBytesLeft())
                        throw std::out_of_range("count past the data");
                    message.ReadRecord(length);
                    message.ReadRecord(1);
                } else if (run.variable == kColumnTransponders) {
                    int numbers = 0;
                    BYTE flags = 0;
                    message >> numbers >> flags;
                    RecordCheckCount(message, numbers, kTransponderSize);
                    message.ReadRecord(static_cast<DWORD>(numbers) * kTransponderSize);
                }
            }
            // The row id lies before the offset and is not counted. A row with a DWORD cell and
            // the text "Hi" has length 4 + 2 + 5 + 7 = 18, though it takes 22 bytes in the
            // message.
            record.length = message.GetOffset() - record.offset;
            index.records.push_back(record);
        }
        return index;
    }
    QRV_CATCH("MessageToViewRowsIndex()")
}

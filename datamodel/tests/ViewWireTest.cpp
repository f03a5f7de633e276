// The wire forms of views as both sides code them: exact bytes of columns, cells, row records and
// messages, round trips through the readers, and readers that refuse damaged or hostile bytes.
#include "datamodel/ViewWire.h"

#include <gtest/gtest.h>

#include "datamodel/BaseField.h"
#include "datamodel/tests/DataTestSupport.h"
#include "kernel/Message.h"

namespace view_wire_test {

using namespace datatest;

// Runs one writer on a fresh buffer and returns just the bytes it produced, so each table row
// below stands on its own.
template <class Write>
Bytes Written(Write write) {
    CKXGrowBuffer buffer(256);
    write(static_cast<CKXBuffer&>(buffer));
    return WrittenBytes(buffer);
}

TEST(ViewWireTest, CellsHaveTheirValueThenTheFlagsByte) {
    // The expected bytes are put together by hand from little-endian parts instead of being read
    // back, so a mistake made alike in writer and reader would still show.
    const struct {
        const char* name;
        Bytes written;
        Bytes expected;
    } cases[] = {
        {"DWORD", Written([](CKXBuffer& b) { ViewCell::WriteDWord(b, 0x01020304, 7); }),
         Concat({Le32(0x01020304), Byte(7)})},
        {"integer", Written([](CKXBuffer& b) { ViewCell::WriteInteger(b, -2, 0); }),
         Concat({Le32(0xFFFFFFFE), Byte(0)})},
        {"double", Written([](CKXBuffer& b) { ViewCell::WriteDouble(b, 1.5, 3); }),
         Concat({LeDouble(1.5), Byte(3)})},
        {"time", Written([](CKXBuffer& b) { ViewCell::WriteTime(b, QRVTIME_NONE, 0); }),
         Concat({Le64(0x7FFFFFFFFFFFFFFFULL), Byte(0)})},
        {"empty text: 5 bytes", Written([](CKXBuffer& b) { ViewCell::WriteText(b, "", 0); }),
         Concat({Le32(0), Byte(0)})},
        {"text", Written([](CKXBuffer& b) { ViewCell::WriteText(b, "ab", 12); }),
         Concat({Text("ab"), Byte(12)})},
        {"no transponders: 5 bytes", Written([](CKXBuffer& b) { ViewCell::WriteTransponders(b, {}, 0); }),
         Concat({Le32(0), Byte(0)})},
        {"two transponders: 15 bytes", Written([](CKXBuffer& b) {
             // A transponder cell differs from the others: the flags byte follows the count, not
             // the values, and each number is followed by a byte that is zero here. Two numbers
             // give 4 + 1 + 2 * 5 = 15 bytes.
             ViewCell::WriteTransponders(b, {1234, 5}, 0);
         }),
         Concat({Le32(2), Byte(0), Le32(1234), Byte(0), Le32(5), Byte(0)})},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.written, row.expected);
    }
}

// Writes a structure of ten columns and one row that fits them, checks the leading bytes against
// hand-made ones, then reads both back. The same rows are finally read as an index, which has to
// agree with the full reader.
TEST(ViewWireTest, AStructureAndRowsRoundTripThroughTheReaders) {
    CModifyField field;
    field.SetName("Club");
    field.SetKey("lgHeader_Club");
    field.SetWidth(77);
    // Deliberately wider than one byte, to see what the column makes of it below.
    field.SetColumnFormat(0x101);
    const std::vector<CVGColumn> columns = {
        {kColumnDWord, "Unique ID", "lgHeader_UniqueID", 40, kAlignRight},
        {kColumnInteger, "I", "lgHeader_I", 1, kAlignLeft},
        {kColumnDouble, "D", "lgHeader_D", 2, kAlignLeft},
        {kColumnText, "T", "lgHeader_T", 3, kAlignLeft},
        {kColumnTime, "Time", "lgHeader_Time", 4, kAlignLeft},
        {kColumnDifference, "Gap", "lgHeader_Gap", 5, kAlignLeft},
        {kColumnDate, "Date", "lgHeader_Date", 6, kAlignLeft},
        {kColumnDateTime, "When", "lgHeader_DateTime", 7, kAlignLeft},
        {kColumnTransponders, "Tx", "lgHeader_Car_Transponders", 8, kAlignRight},
        CVGColumn(kColumnText, field),
    };
    // A column built from a field takes over name, key and width, while format 0x101 arrives as
    // 0x01, since the column's last value is a single byte on the wire.
    EXPECT_EQ(columns.back(), CVGColumn(kColumnText, "Club", "lgHeader_Club", 77, 0x01));

    CMessage structure(ViewMessage::kViewAttach, 0, 0, 0);
    ViewStructureToMessage(structure, 9, columns);
    // The view id, the column count, then the first column as type, name, key, width and
    // alignment. Only this start is compared byte by byte; the round trip covers the other nine
    // columns.
    const Bytes head = Concat({Le32(9), Le32(10), Byte(kColumnDWord), Text("Unique ID"),
                               Text("lgHeader_UniqueID"), Le32(40), Byte(kAlignRight)});
    EXPECT_EQ(Bytes(structure.GetData(), structure.GetData() + head.size()), head);
    // Goes back to the start of the written bytes so the same message can be read.
    structure.Reset();
    const CViewStructure read = MessageToViewStructure(structure);
    EXPECT_EQ(read.clientViewId, 9u);
    EXPECT_EQ(read.columns, columns);
    // Nothing may be left over. A reader that stopped early would return the right columns and
    // still fail here.
    EXPECT_EQ(structure.GetBytesLeft(), 0u);

    CMessage rows(ViewMessage::kRowsAdd, 0, 0, 0);
    // The groups are passed as 2, 1 on purpose, to show that the order on the wire does not follow
    // the order given here.
    ViewRowsHeadToMessage(rows, 7, {{2, "B"}, {1, "A"}}, 1);
    ViewRowHeadToMessage(rows, 0x40000000, 2, 0x1234);
    // Cells carry no type of their own, so the calls from here on must follow the order of the
    // columns exactly. A swapped pair would make the reader take the wrong number of bytes.
    ViewCell::WriteDWord(rows, 5, 0);
    ViewCell::WriteInteger(rows, -3, 0);
    ViewCell::WriteDouble(rows, 2.25, 0);
    ViewCell::WriteText(rows, "x", 4);
    ViewCell::WriteTime(rows, 60000000, 0);
    // A difference cell is written as a time with a second value above bit 48: here 2 in the upper
    // part and 500 below. The shift by 48 further down recovers the 2.
    ViewCell::WriteTime(rows, (INT64{2} << 48) | 500, 0);
    // Date and date-time columns both travel as DWORD cells, so there is no separate writer for
    // them.
    ViewCell::WriteDWord(rows, 86400, 0);
    ViewCell::WriteDWord(rows, 86401, 0);
    ViewCell::WriteTransponders(rows, {1234, 99}, 1);
    ViewCell::WriteText(rows, "Riders", 0);
    // Groups go in ascending id order.
    const Bytes rowsHead = Concat({Le32(7), Le32(2), Le32(1), Text("A"), Le32(2), Text("B"), Le32(1)});
    EXPECT_EQ(Bytes(rows.GetData(), rows.GetData() + rowsHead.size()), rowsHead);
    rows.Reset();
    const CViewRows decoded = MessageToViewRows(rows, columns);
    EXPECT_EQ(rows.GetBytesLeft(), 0u);
    EXPECT_EQ(decoded.clientViewId, 7u);
    EXPECT_EQ(decoded.groups, (std::map<DWORD, std::string>{{1, "A"}, {2, "B"}}));
    ASSERT_EQ(decoded.rows.size(), 1u);
    const CViewRowRecord& row = decoded.rows[0];
    EXPECT_EQ(row.rowId, 0x40000000u);
    EXPECT_EQ(row.groupId, 2u);
    EXPECT_EQ(row.mark, 0x1234);
    // One cell per column, so an index into the cells is also an index into the columns.
    ASSERT_EQ(row.cells.size(), columns.size());
    EXPECT_EQ(row.cells[1].GetInteger(), -3);
    EXPECT_EQ(row.cells[2].real, 2.25);
    EXPECT_EQ(row.cells[3].text, "x");
    EXPECT_EQ(row.cells[3].flags, 4);
    EXPECT_EQ(row.cells[5].time >> 48, 2);
    EXPECT_EQ(row.cells[7].number, 86401u);
    EXPECT_EQ(row.cells[8].transponders, (std::vector<DWORD>{1234, 99}));
    EXPECT_EQ(row.cells[8].flags, 1);
    EXPECT_EQ(row.cells[9].text, "Riders");

    // The index of the same body: the groups, the row's id and where its group id stands.
    std::vector<BYTE> types;
    // The index reader needs only the column types, as they alone decide how many bytes a cell
    // takes.
    for (const CVGColumn& column : columns)
        types.push_back(column.GetType());
    // The index reader starts behind the four-byte view id, unlike MessageToViewRows, which reads
    // that id itself.
    rows.SetPosition(4);
    const CViewRowsIndex index = MessageToViewRowsIndex(rows, types);
    EXPECT_EQ(rows.GetBytesLeft(), 0u);
    EXPECT_EQ(index.groups, decoded.groups);
    ASSERT_EQ(index.records.size(), 1u);
    EXPECT_EQ(index.records[0].rowId, 0x40000000u);
    // Offsets count from the start of the message, view id included. The head is 4+4+4+5+4+5+4 =
    // 30 bytes and the row id takes 4 more, so the group id stands at 34.
    EXPECT_EQ(index.records[0].offset, rowsHead.size() + 4);
}

// Feeds cut and falsified messages to the three readers and expects each to throw under its own
// trace. Counts and lengths come from the sender, so they have to be checked against the bytes
// that are really there.
TEST(ViewWireTest, DamagedOrHostileMessagesAreRefusedBeforeAnythingIsSized) {
    const std::vector<CVGColumn> text = {{kColumnText, "T", "lgHeader_T", 1, 0}};
    const std::vector<CVGColumn> transponders = {{kColumnTransponders, "X", "lgHeader_X", 1, 0}};
    const Bytes goodRow = Concat({Le32(1), Le32(0), Le16(0xFFFF), Text("ab"), Byte(0)});
    // View id 3, no groups and one row: 12 bytes of head and a row of 4+4+2+6+1 = 17, so 29 in
    // all, and the loop below tries lengths 0 to 28.
    const Bytes goodRows = Concat({Le32(3), Le32(0), Le32(1), goodRow});
    // The index of a body checks it as the readers do.
    auto index = [](CKXBuffer& message, const std::vector<CVGColumn>& columns) {
        std::vector<BYTE> types;
        for (const CVGColumn& column : columns)
            types.push_back(column.GetType());
        // Sets the position itself, so it works on a message that another reader has already
        // partly consumed.
        message.SetPosition(4);
        MessageToViewRowsIndex(message, types);
    };
    // Every proper prefix of a valid message is refused.
    for (size_t length = 0; length < goodRows.size(); ++length) {
        SCOPED_TRACE(length);
        auto message = MessageOf(Bytes(goodRows.begin(), goodRows.begin() + static_cast<long>(length)));
        ExpectQRVThrow([&] { MessageToViewRows(*message, text); }, "MessageToViewRows()");
        // A shorter message has no byte 4 for the index to start from.
        if (length >= 4)
            ExpectQRVThrow([&] { index(*message, text); }, "MessageToViewRowsIndex()");
    }
    // Each case breaks one thing. The text case claims 50 bytes where 2 follow, the transponder
    // case claims 1000 entries where 5 bytes follow, and the row count of 0x10000000 stands before
    // a single 17-byte row. Counts of 0xFFFFFFFF are -1 when taken as signed.
    const struct {
        const char* name;
        Bytes bytes;
        std::vector<CVGColumn> columns;
        // Picks the reader: true for the structure reader, which needs no columns, false for the
        // rows reader and the index.
        bool structure;
    } cases[] = {
        {"a row count far past the bytes", Concat({Le32(3), Le32(0), Le32(0x10000000), goodRow}), text,
         false},
        {"a group count far past the bytes", Concat({Le32(3), Le32(0x7FFFFFFF)}), text, false},
        {"a text length past the bytes",
         Concat({Le32(3), Le32(0), Le32(1), Le32(1), Le32(0), Le16(0), Le32(50), Byte('a'), Byte(0)}), text,
         false},
        {"a transponder count past the bytes",
         Concat(
             {Le32(3), Le32(0), Le32(1), Le32(1), Le32(0), Le16(0), Le32(1000), Byte(0), Le32(1), Byte(0)}),
         transponders, false},
        {"a negative transponder count",
         Concat({Le32(3), Le32(0), Le32(1), Le32(1), Le32(0), Le16(0), Le32(0xFFFFFFFF), Byte(0)}),
         transponders, false},
        {"a negative column count", Concat({Le32(3), Le32(0xFFFFFFFF)}), {}, true},
        {"a column count past the bytes",
         Concat({Le32(3), Le32(2), Byte(0), Text(""), Text(""), Le32(0), Byte(0)}),
         {},
         true},
        {"a column type outside 0-8",
         Concat({Le32(3), Le32(1), Byte(9), Text(""), Text(""), Le32(0), Byte(0)}),
         {},
         true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto message = MessageOf(row.bytes);
        if (row.structure)
            ExpectQRVThrow([&] { MessageToViewStructure(*message); }, "MessageToViewStructure()");
        else {
            ExpectQRVThrow([&] { MessageToViewRows(*message, row.columns); }, "MessageToViewRows()");
            // A new message, so the second check does not depend on what the failed read left
            // behind.
            auto again = MessageOf(row.bytes);
            ExpectQRVThrow([&] { index(*again, row.columns); }, "MessageToViewRowsIndex()");
        }
    }
}

// The code is 0x8024 plus the number of the kind, so All (0) gives 0x8024 and Remove (3) gives
// 0x8027. The way back accepts just these four codes; the neighbours on both sides, 0x8023 and
// 0x8028, yield no kind.
TEST(ViewWireTest, RowsCodesAndKinds) {
    EXPECT_EQ(ViewMessage::RowsCode(ENotifyKind::All), 0x8024);
    EXPECT_EQ(ViewMessage::RowsCode(ENotifyKind::Remove), 0x8027);
    EXPECT_EQ(ViewMessage::RowsKind(0x8026), ENotifyKind::Modify);
    EXPECT_EQ(ViewMessage::RowsKind(0x8023), std::nullopt);
    EXPECT_EQ(ViewMessage::RowsKind(0x8028), std::nullopt);
}

}  // namespace view_wire_test

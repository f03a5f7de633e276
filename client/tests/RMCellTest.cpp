// The typed cells of client views: each class read from the wire form the server writes, its
// answers and its text, as a table; dates in two locales under TZ=UTC; transponder texts with the
// data root's translations; rows made from a template row and read in place.
#include "client/RMCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>

#include "client/RMData.h"
#include "client/RMViewRow.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "datamodel/ViewWire.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/Format.h"
#include "kernel/tests/ScopedTimeZone.h"
#include "platform/tests/TempFolder.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace rmcell_test {

using namespace clienttest;

// Reads `bytes` into a new cell of the type and checks that the message was read exactly.
std::unique_ptr<CRMCell> ReadCell(BYTE type, const Bytes& bytes, CRMData* data = nullptr) {
    // Create answers null for a type it has no class for, so callers must pass a known column
    // type. With the default null data a transponder cell has no translations to look up. The
    // message ends with this function, so the cell has to keep its own copy of what it read.
    std::unique_ptr<CRMCell> cell = CRMCell::Create(type, data);
    std::unique_ptr<CMessage> message = MessageOf(bytes);
    cell->MessageToCell(*message);
    EXPECT_EQ(message->GetBytesLeft(), 0u);
    return cell;
}

// Fixture that runs each test under TZ=UTC, so expected date texts don't depend on the machine.
class UtcZone : public ::testing::Test {
protected:
    void SetUp() override { m_zone = std::make_unique<ScopedTimeZone>("UTC"); }
    // SetDateLocale is static, so a locale chosen by one test would still shape the dates of the
    // next one in this process; it goes back to "C" here even when the test returned early.
    void TearDown() override {
        CRMCell::SetDateLocale("C");
        m_zone.reset();
    }

private:
    std::unique_ptr<ScopedTimeZone> m_zone;
};

using RMCellTest = UtcZone;

TEST_F(RMCellTest, EachClassReadsItsWireFormAndAnswersByKind) {
    // One row of the table: the wire bytes and what each getter must answer. A getter that doesn't
    // fit the cell's kind is expected to give 0, as with the DWORD of a time or the time of a
    // text.
    struct Case {
        const char* name;
        BYTE type;
        Bytes bytes;  // value, then the flags byte
        std::string text;
        DWORD dword;
        INT64 time;
        int integer;
        double real;
    };
    // Times count microseconds: 61500000 is 61.5 seconds, shown as 1:01.500.
    const INT64 lapAndHalf = 61500000;
    // A gap in laps carries the lap count from bit 48 upwards, far above any microsecond gap in
    // this table, so both kinds share one INT64.
    const INT64 twoLaps = INT64{2} << 48;
    // Some values show specially: DWORD 0xFFFFFFFF and double 0.0 read as "-", while a zero DWORD
    // or integer stays "0". 31536000 is 365 days, the first second of 1971, and 3723 adds 1 h 2
    // min 3 s. The transponder list 5, 7, 5 shows each number once, yet still holds three entries
    // and answers its first as the DWORD. The text for a gap in laps comes from GapToString, so
    // that row checks agreement with the formatter.
    const Case cases[] = {
        {"dword", kColumnDWord, Concat({Le32(7), datatest::Byte(3)}), "7", 7, 0, 7, 0.0},
        {"dword none", kColumnDWord, Concat({Le32(0xFFFFFFFF), datatest::Byte(0)}), "-", 0xFFFFFFFF, 0, -1,
         0.0},
        {"dword high bit", kColumnDWord, Concat({Le32(0x80000000), datatest::Byte(0)}), "-2147483648",
         0x80000000, 0, INT32_MIN, 0.0},
        {"dword zero", kColumnDWord, Concat({Le32(0), datatest::Byte(0)}), "0", 0, 0, 0, 0.0},
        {"integer", kColumnInteger, Concat({Le32(static_cast<DWORD>(-5)), datatest::Byte(0)}), "-5",
         static_cast<DWORD>(-5), 0, -5, 0.0},
        {"integer zero", kColumnInteger, Concat({Le32(0), datatest::Byte(0)}), "0", 0, 0, 0, 0.0},
        {"double", kColumnDouble, Concat({datatest::LeDouble(12.34567), datatest::Byte(0)}), "12.346", 0, 0,
         0, 12.34567},
        {"double zero", kColumnDouble, Concat({datatest::LeDouble(0.0), datatest::Byte(0)}), "-", 0, 0, 0,
         0.0},
        {"text", kColumnText, Concat({Text("Jones & Co"), datatest::Byte(0)}), "Jones & Co", 0, 0, 0, 0.0},
        {"text with a zero byte", kColumnText, Concat({Text(std::string("ab\0cd", 5)), datatest::Byte(0)}),
         "ab", 0, 0, 0, 0.0},
        {"time", kColumnTime, Concat({datatest::Le64(lapAndHalf), datatest::Byte(0)}), "1:01.500", 0,
         lapAndHalf, 0, 0.0},
        {"no time", kColumnTime, Concat({datatest::Le64(QRVTIME_NONE), datatest::Byte(0)}), "-.---", 0,
         QRVTIME_NONE, 0, 0.0},
        {"gap", kColumnDifference, Concat({datatest::Le64(1500000), datatest::Byte(0)}), "+1.500", 0, 1500000,
         0, 0.0},
        {"gap in laps", kColumnDifference, Concat({datatest::Le64(twoLaps), datatest::Byte(0)}),
         GapToString(twoLaps, true, true, 3), 0, twoLaps, 0, 0.0},
        {"no gap", kColumnDifference, Concat({datatest::Le64(QRVTIME_NONE), datatest::Byte(0)}), "-", 0,
         QRVTIME_NONE, 0, 0.0},
        {"date", kColumnDate, Concat({Le32(31536000), datatest::Byte(0)}), "01/01/71", 31536000, 0, 0, 0.0},
        {"date-time", kColumnDateTime, Concat({Le32(31536000 + 3723), datatest::Byte(0)}),
         "Fri Jan  1 01:02:03 1971", 31536000 + 3723, 0, 0, 0.0},
        {"transponders", kColumnTransponders,
         Concat({Le32(3), datatest::Byte(4), Le32(5), datatest::Byte(9), Le32(7), datatest::Byte(9), Le32(5),
                 datatest::Byte(9)}),
         "5, 7", 5, 0, 0, 0.0},
        {"no transponders", kColumnTransponders, Concat({Le32(0), datatest::Byte(0)}), "", 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CRMCell> cell = ReadCell(c.type, c.bytes);
        EXPECT_EQ(cell->GetType(), c.type);
        EXPECT_EQ(cell->GetText(), c.text);
        EXPECT_EQ(cell->GetDWord(), c.dword);
        EXPECT_EQ(cell->GetTime(), c.time);
        EXPECT_EQ(cell->GetInteger(), c.integer);
        EXPECT_EQ(cell->GetDouble(), c.real);
        // The count is a little-endian DWORD, so its first byte is the whole count as long as a
        // case lists fewer than 256 transponders.
        EXPECT_EQ(cell->GetTransponders().size(), c.type == kColumnTransponders ? c.bytes[0] : 0u);
        // A transponder cell's own flags follow the four-byte count, at index 4; the last byte
        // would be the flags of the last transponder (9 instead of 4). The other types end with
        // their flags.
        EXPECT_EQ(cell->GetFlags(), c.type == kColumnTransponders ? c.bytes[4] : c.bytes.back());
        // A clone is blank: no value, the class's default text, flags 0.
        std::unique_ptr<CRMCell> clone = cell->Clone();
        EXPECT_EQ(clone->GetType(), c.type);
        EXPECT_EQ(clone->GetFlags(), 0);
        // Blank is not the same as zero: a cloned DWORD cell shows nothing where one read as 0
        // shows "0", and a cloned double shows nothing instead of "-".
        const std::string blank = c.type == kColumnTime ? "-.---" : c.type == kColumnDifference ? "-" : "";
        EXPECT_EQ(clone->GetText(), blank);
    }
    EXPECT_EQ(CRMCell::Create(9, nullptr), nullptr);

    // Read again, a cell shows its new value, and its new flags beside an unchanged one.
    for (BYTE type : {kColumnDWord, kColumnInteger, kColumnDouble, kColumnText}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Puts the same number in every field the four types may read, so one helper serves them
        // all: 8 becomes "8", or a double's text for 8.0.
        auto cellOf = [type](DWORD number, BYTE flags) {
            CViewCell cell;
            cell.type = type;
            cell.number = number;
            cell.real = number;
            cell.text = std::to_string(number);
            cell.flags = flags;
            return cell;
        };
        std::unique_ptr<CRMCell> cell = CRMCell::Create(type, nullptr);
        cell->SetCell(cellOf(8, 0));
        const std::string eight = cell->GetText();
        // Same value, new flags: a cell that keeps its text for an equal value must still take
        // over the flags.
        cell->SetCell(cellOf(8, 5));
        EXPECT_EQ(cell->GetText(), eight);
        EXPECT_EQ(cell->GetFlags(), 5);
        cell->SetCell(cellOf(9, 5));
        EXPECT_NE(cell->GetText(), eight);
        // Comparing the first character alone lets the double's decimals pass with the same check
        // as the plain numbers.
        EXPECT_EQ(cell->GetText().substr(0, 1), "9");
    }
}

TEST_F(RMCellTest, DatesShowTheRecordsWallClockTimeInEveryZone) {
    // Record seconds are local wall-clock seconds: ten hours west of Greenwich the first second of
    // 1971 is still the first second of 1971, not an afternoon of 1970.
    for (const char* zone : {"XST10", "YST-13"}) {
        // In POSIX zone strings a positive offset lies west, so XST10 is ten hours behind UTC and
        // YST-13 thirteen ahead. Converting to the eastern zone would leave the date at 01/01/71
        // and move 01:02:03 to 14:02:03, so there the date-time check is the one that tells.
        SCOPED_TRACE(zone);
        ScopedTimeZone shifted(zone);
        EXPECT_EQ(ReadCell(kColumnDate, Concat({Le32(31536000), datatest::Byte(0)}))->GetText(), "01/01/71");
        EXPECT_EQ(ReadCell(kColumnDateTime, Concat({Le32(31536000 + 3723), datatest::Byte(0)}))->GetText(),
                  "Fri Jan  1 01:02:03 1971");
    }
}

TEST_F(RMCellTest, DamagedCellsThrowAndDatesFollowTheChosenLocale) {
    std::unique_ptr<CRMCell> cell = CRMCell::Create(kColumnTransponders, nullptr);
    ExpectQRVThrow(
        [&] {
            // A count of 0xFFFFFFFF with no entries behind it: the count must be refused against
            // the bytes present, not used to size a list.
            auto message = MessageOf(Concat({Le32(0xFFFFFFFF), datatest::Byte(0)}));
            cell->MessageToCell(*message);
        },
        "CRMCell::MessageToCell()");
    ExpectQRVThrow(
        [&] {
            // Two entries need ten bytes and five are there. The first entry, 5, is complete, so
            // the empty list checked below shows that a failed read leaves no partial result.
            auto message = MessageOf(Concat({Le32(2), datatest::Byte(0), Le32(5), datatest::Byte(0)}));
            cell->MessageToCell(*message);
        },
        "CRMCell::MessageToCell()");
    EXPECT_TRUE(cell->GetTransponders().empty());
    ExpectQRVThrow(
        [&] {
            // A record of another column type is refused as well: this is a text cell offered to a
            // transponder cell.
            CViewCell text;
            text.type = kColumnText;
            cell->SetCell(text);
        },
        "CRMCell::SetCell()");

    // A second locale, made for the test from the system's locale sources.
    TempFolder folder;
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + (folder.Path() / "de_DE.UTF-8").string() + " > /dev/null 2>&1";
    // GTEST_SKIP returns from the test, so the locale checks are left out where localedef is
    // absent or fails; the damaged-cell checks above have already run.
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
        // The C library keeps a few bytes of every locale path it reads for good.
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    // LOCPATH makes the C library look in the test's folder. It is set just around the two calls,
    // whose results are kept and checked afterwards: an ASSERT returns at once and would otherwise
    // leave the variable set and leak checking off.
    setenv("LOCPATH", folder.Path().c_str(), 1);
    const bool missing = CRMCell::SetDateLocale("xx_NOWHERE");
    const bool made = CRMCell::SetDateLocale("de_DE.UTF-8");
    unsetenv("LOCPATH");
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    EXPECT_FALSE(missing);
    ASSERT_TRUE(made);
    EXPECT_EQ(ReadCell(kColumnDate, Concat({Le32(31536000), datatest::Byte(0)}))->GetText(), "01.01.1971");
    EXPECT_EQ(ReadCell(kColumnDateTime, Concat({Le32(31536000 + 3723), datatest::Byte(0)}))->GetText(),
              "Fr 01 Jan 1971 01:02:03 UTC");
    // German writes 1,500, so this shows that the chosen locale reaches dates and not number
    // formatting.
    EXPECT_EQ(ReadCell(kColumnDouble, Concat({datatest::LeDouble(1.5), datatest::Byte(0)}))->GetText(),
              "1.500")
        << "numbers keep their point";
}

// ---- transponder texts and rows, with a client data root -------------------------------------------

class RMCellRootTest : public UtcZone {
protected:
    // The order matters: the server module is announced first, then its connect answer arrives,
    // then the full data set that holds the translations the tests expect.
    void SetUp() override {
        UtcZone::SetUp();
        client.OnInitialize(1);
        client.OnModifyModule(5, 0x4242, 0, 1);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll, DataSet());
    }
    // Plays a message from the server, marked with the same module type 5 and process 0x4242 that
    // SetUp announced. The client handles it directly, so its data can be checked as soon as this
    // returns.
    void FromServer(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(5, 0x4242, 0, 0, 0, 0);
        client.ProcessMessage(*message);
    }
    Bytes Transponders(const std::vector<DWORD>& numbers) {
        return Written([&](CKXBuffer& b) { ViewCell::WriteTransponders(b, numbers, 0); });
    }

    // Declared before the client, which takes its address; the module is therefore built first and
    // destroyed last.
    FakeHostModule module;
    CRMComm client{&module};
};

TEST_F(RMCellRootTest, TransponderTextsShowTranslationsAsTheListArrived) {
    CRMData* data = &client.GetData();
    std::unique_ptr<CRMCell> cell =
        ReadCell(kColumnTransponders, Transponders({2000, 3000, 1000, 2000}), data);
    // 2000 and 1000 have translations, 3000 has none and shows as itself, and the repeated 2000 is
    // dropped. The DWORD answer stays the untranslated first number.
    EXPECT_EQ(cell->GetText(), "7, 3000, 12");
    EXPECT_EQ(cell->GetDWord(), 2000u);
    EXPECT_EQ(cell->Clone()->GetText(), "");
    // The reference cast throws if the clone is of another class. The clone must keep the data
    // pointer, or it could not translate a list read into it later.
    EXPECT_EQ(dynamic_cast<CRMTransponderCell&>(*cell->Clone()).GetData(), data);

    // A translation that arrives later changes the text only when the list changes.
    FromServer(DataMessage::kTxTranslationAdd, datatest::TxTranslation(3000, "99"));
    auto again = MessageOf(Transponders({2000, 3000, 1000, 2000}));
    cell->MessageToCell(*again);
    EXPECT_EQ(cell->GetText(), "7, 3000, 12");
    auto shorter = MessageOf(Transponders({2000, 3000}));
    cell->MessageToCell(*shorter);
    EXPECT_EQ(cell->GetText(), "7, 99");
}

TEST_F(RMCellRootTest, RowsAreMadeFromTheTemplateAndReadInPlace) {
    CRMViewRow templateRow(CRMViewRow::kOwnRow);
    for (BYTE type : {kColumnDWord, kColumnTime, kColumnTransponders})
        templateRow.AddCell(CRMCell::Create(type, &client.GetData()));
    CRMViewRow row(42);
    // Assigning the template gives the row blank cells of the same types and leaves its own ID,
    // 42, alone.
    row = templateRow;
    EXPECT_EQ(row.GetRowID(), 42u);
    EXPECT_EQ(row.GetGroupID(), 0u);
    EXPECT_EQ(row.GetPosition(), CRMViewRow::kNoPosition);
    ASSERT_EQ(row.GetCellCount(), 3);
    EXPECT_EQ(row.GetCell(1)->GetText(), "-.---");
    EXPECT_EQ(row.GetCell(3), nullptr);

    // A record starts with the group (DWORD) and the position (WORD), then the cells in template
    // order. It carries no row ID, so the row keeps its own.
    const Bytes record = Written([&](CKXBuffer& b) {
        b << DWORD{5} << WORD{2};
        ViewCell::WriteDWord(b, 3, 0);
        ViewCell::WriteTime(b, 1000000, 0);
        ViewCell::WriteTransponders(b, {1000}, 0);
    });
    // Taken before the read, to show afterwards that the same cell object was filled and that a
    // pointer to it stays good.
    CRMCell* time = row.GetCell(1);
    auto message = MessageOf(record);
    row.MessageToViewRow(*message);
    EXPECT_EQ(message->GetBytesLeft(), 0u);
    EXPECT_EQ(row.GetRowID(), 42u);
    EXPECT_EQ(row.GetGroupID(), 5u);
    EXPECT_EQ(row.GetPosition(), 2);
    EXPECT_EQ(row.GetCell(1), time) << "cells are read in place";
    EXPECT_EQ(time->GetText(), "1.000");
    EXPECT_EQ(row.GetCell(2)->GetText(), "12");
}

// What a row shows: group, position and each cell's text, value and flags.
std::string RowState(const CRMViewRow& row) {
    std::string state = std::to_string(row.GetGroupID()) + "/" + std::to_string(row.GetPosition());
    for (int i = 0; i < row.GetCellCount(); ++i) {
        const CRMCell* cell = row.GetCell(i);
        // The number of transponders is included because the text drops repeats: lists of one and
        // two times 1000 both show "12".
        state += " [" + cell->GetText() + "|" + std::to_string(cell->GetDWord()) + "|" +
                 std::to_string(cell->GetTime()) + "|" + std::to_string(cell->GetDouble()) + "|" +
                 std::to_string(cell->GetFlags()) + "|" + std::to_string(cell->GetTransponders().size()) +
                 "]";
    }
    return state;
}

// A row read by the record's bytes against the ones it kept reads only the cells that changed,
// and ends as a row read whole every time: a long list of records whose cells change one or two
// at a time, texts and transponder lists that grow and shrink (the cells behind them move), and
// records that come again unchanged.
TEST_F(RMCellRootTest, RowsReadAgainByTheirBytesEndAsRowsReadWhole) {
    // Cells of varying length stand in the middle with fixed-size ones behind them, so a longer
    // text shifts the bytes of cells whose values didn't change.
    const std::vector<BYTE> types = {kColumnDWord,      kColumnText,   kColumnInteger, kColumnTime,
                                     kColumnDifference, kColumnDouble, kColumnText,    kColumnTransponders,
                                     kColumnDate,       kColumnDWord};
    CRMViewRow templateRow(CRMViewRow::kOwnRow);
    for (BYTE type : types)
        templateRow.AddCell(CRMCell::Create(type, &client.GetData()));
    CRMViewRow kept(7);
    kept = templateRow;
    // The fixed seed repeats the same records on each run, so the record number in a failure's
    // trace can be found again.
    std::mt19937 random(5);
    auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    std::vector<CViewCell> cells(types.size());
    for (size_t i = 0; i < types.size(); ++i)
        cells[i].type = types[i];
    DWORD group = 1;
    WORD mark = 1;
    for (int record = 0; record < 500; ++record) {
        // One or two cells (or the head, or nothing) change.
        for (int change = pick(3); change > 0; --change) {
            // One index past the last cell stands for the head: with ten types, 10 changes group
            // and position.
            const size_t i = static_cast<size_t>(pick(static_cast<int>(types.size()) + 1));
            if (i == types.size()) {
                group = static_cast<DWORD>(pick(3));
                mark = static_cast<WORD>(pick(3));
                continue;
            }
            // Ranges are small on purpose of the comparison: a picked cell often gets its old
            // value back, or differs in flags alone. Lists hold up to two copies of one number,
            // texts 0 to 19 letters.
            CViewCell& cell = cells[i];
            cell.flags = static_cast<BYTE>(pick(2));
            cell.number = static_cast<DWORD>(pick(4));
            cell.time = pick(4) == 0 ? QRVTIME_NONE : INT64{pick(4)} * 1000000;
            cell.real = pick(3) * 1.5;
            cell.text = std::string(static_cast<size_t>(pick(20)), static_cast<char>('a' + pick(3)));
            cell.transponders.assign(static_cast<size_t>(pick(3)), static_cast<DWORD>(1000 + pick(3)));
        }
        const Bytes bytes = Written([&](CKXBuffer& b) {
            b << group << mark;
            for (const CViewCell& cell : cells)
                viewfeed::WriteCell(b, cell);
        });
        SCOPED_TRACE(record);
        auto message = MessageOf(bytes);
        // This overload gets the record's length and the column types, which it needs to find each
        // cell's bytes. Skipped cells must still be passed over in the message, as the check for 0
        // bytes left demands.
        kept.MessageToViewRow(*message, static_cast<DWORD>(bytes.size()), types);
        EXPECT_EQ(message->GetBytesLeft(), 0u);
        // The yardstick is a fresh row each time, read through the plain overload, so it has no
        // earlier bytes to compare with.
        CRMViewRow whole(7);
        whole = templateRow;
        auto again = MessageOf(bytes);
        whole.MessageToViewRow(*again);
        // ASSERT, because the kept row carries its state into the next record and one mismatch
        // would repeat in those that follow.
        ASSERT_EQ(RowState(kept), RowState(whole));
    }

    // Cells set otherwise (a whole set of rows) are not compared with bytes of before.
    CViewRowRecord record;
    record.groupId = 9;
    record.cells = cells;
    record.cells[0].number = 77;
    kept.SetRow(record);
    // These bytes equal the last record of the loop. If the row still compared with the bytes it
    // had kept, it would find no change and go on showing 77 and group 9 from SetRow.
    const Bytes before = Written([&](CKXBuffer& b) {
        b << group << mark;
        for (const CViewCell& cell : cells)
            viewfeed::WriteCell(b, cell);
    });
    auto message = MessageOf(before);
    kept.MessageToViewRow(*message, static_cast<DWORD>(before.size()), types);
    EXPECT_EQ(kept.GetCell(0)->GetDWord(), cells[0].number) << "the row was read whole";
    EXPECT_EQ(kept.GetGroupID(), group);
}

}  // namespace rmcell_test

/*
 * Checks the nested records of a merge, namely the merge itself, its rows and their cells, against
 * hand-made byte arrays. A row consists of a head, a totals cell, a count and the source cells, so
 * the arrays for head and cell are reused to build it. Reading starts behind the four-byte id,
 * which is given through SetID where the record is written back. The later tests cover editable
 * cells, the row store of a merge and the search for a cell by its source.
 */
#include "datamodel/BaseMerge.h"

#include <gtest/gtest.h>

#include "datamodel/tests/RecordTestUtil.h"

namespace base_merge_test {

// id 0x20000001, time stamp 50, calculate flag, event 0x80000001, "M1", race, sources
// 0x40000001 and 0x40000002, settings XML=<m/>.
const Bytes kMerge = {0x01, 0x00, 0x00, 0x20, 0x32, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x80,
                      0x02, 0x00, 0x00, 0x00, 0x4D, 0x31, 0x02, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
                      0x00, 0x40, 0x02, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
                      0x00, 0x58, 0x4D, 0x4C, 0x04, 0x00, 0x00, 0x00, 0x3C, 0x6D, 0x2F, 0x3E};
const Bytes kNewMerge = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Source 0x40000001, position 2, best 45000000 in lap 7 at 88.5, second 46000000 in lap 3 at
// 87.25, 20 laps in 930000000, merge points 12.5, "C" "D" "12" "Ann" "Lee" "K", points 1.5,
// comment "x", transponders 0x20000064 and 5, additional "a".
const Bytes kCell = {
    0x01, 0x00, 0x00, 0x40, 0x02, 0x00, 0x40, 0xA5, 0xAE, 0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x56, 0x40, 0x80, 0xE7, 0xBD, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x55, 0x40, 0x14, 0x00, 0x00, 0x00, 0x80,
    0xAC, 0x6E, 0x37, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29, 0x40, 0x01, 0x00,
    0x00, 0x00, 0x43, 0x01, 0x00, 0x00, 0x00, 0x44, 0x02, 0x00, 0x00, 0x00, 0x31, 0x32, 0x03, 0x00, 0x00,
    0x00, 0x41, 0x6E, 0x6E, 0x03, 0x00, 0x00, 0x00, 0x4C, 0x65, 0x65, 0x01, 0x00, 0x00, 0x00, 0x4B, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F, 0x01, 0x00, 0x00, 0x00, 0x78, 0x02, 0x00, 0x00, 0x00, 0x64,
    0x00, 0x00, 0x20, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x61};
// Not simply zeros: the source id is 0xFFFFFFFF, the position -1, and the best, second best and
// total times are 0x7FFFFFFFFFFFFFFF, so a cell without a time compares as slower than a real one.
// Laps, speeds, points, text lengths and list counts are 0.
const Bytes kNewCell = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Row 4 in position 1, qualification 0, difference 1000, gap 2000 (then totals and cells).
const Bytes kRowHead = {0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0xD0, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Id and position are all ones, qualification is 1 where kRowHead has 0, and difference and gap
// hold the largest signed 64-bit value.
const Bytes kNewRowHead = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
// A row with a new totals cell and kCell as its one source cell.
const Bytes kRow = Concat({kRowHead, kNewCell, Le32(1), kCell});

// A type of this name exists in base_event_test too; the namespaces keep the two definitions apart
// if both tests are linked into one program.
struct CountingObserver : CMergeObserver {
    void OnNotify(CMergeSubject*) override { ++calls; }
    int calls = 0;
};

TEST(BaseMergeTest, MergeRecord) {
    CBaseMerge merge;
    CountingObserver observer;
    observer.Attach(&merge);
    EXPECT_EQ(merge.IDGetHead(), QRV_NO_ID);
    EXPECT_EQ(merge.IDGetNext(), QRV_NO_ID);

    auto message = MessageOf(kMerge);
    message->SetPosition(4);
    merge.SetID(0x20000001);
    merge.MessageToMerge(*message);
    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(merge.GetTimeStamp(), 50u);
    EXPECT_EQ(merge.GetFlags(), kMergeFlagCalculate);
    EXPECT_EQ(merge.GetEventID(), 0x80000001u);
    EXPECT_EQ(merge.GetName(), "M1");
    EXPECT_EQ(merge.GetMergeKind(), kMergeKindRace);
    EXPECT_EQ(merge.GetSettings().GetString("XML"), "<m/>");
    // IDGetHead starts the walk and IDGetNext continues it, with the place kept in the merge, so
    // two walks over one merge would disturb each other. Past the last source the answer stays
    // QRV_NO_ID on repeated calls.
    EXPECT_EQ(merge.IDGetHead(), 0x40000001u);
    EXPECT_EQ(merge.IDGetNext(), 0x40000002u);
    EXPECT_EQ(merge.IDGetNext(), QRV_NO_ID);
    EXPECT_EQ(merge.IDGetNext(), QRV_NO_ID);

    CMessage out(0, 0, 0, 0);
    merge.MergeToMessage(out);
    EXPECT_EQ(WrittenBytes(out), kMerge);
    CMessage fresh(0, 0, 0, 0);
    CBaseMerge().MergeToMessage(fresh);
    EXPECT_EQ(WrittenBytes(fresh), kNewMerge);

    CModifyMerge copy;
    // A setting that the source lacks: if assignment merged the lists instead of replacing them,
    // the written settings count would be 2, not 1.
    copy.GetSettings().Add("stale", "1");
    copy = merge;
    CMessage copied(0, 0, 0, 0);
    copy.MergeToMessage(copied);
    EXPECT_EQ(WrittenBytes(copied), kMerge);

    for (size_t length = 4; length < kMerge.size(); ++length) {
        SCOPED_TRACE(length);
        auto shortMessage = MessageOf(Bytes(kMerge.begin(), kMerge.begin() + static_cast<long>(length)));
        shortMessage->SetPosition(4);
        ExpectQRVThrow([&] { merge.MessageToMerge(*shortMessage); }, "CBaseMerge::MessageToMerge()");
    }
    EXPECT_EQ(observer.calls, 1);
}

TEST(BaseMergeTest, RowsAndCells) {
    CMessage fresh(0, 0, 0, 0);
    CBaseMergeRow().MergeRowToMessage(fresh);
    EXPECT_EQ(WrittenBytes(fresh), Concat({kNewRowHead, kNewCell, Le32(0)}));
    // The smallest sizes that list readers check counts with are those of new records.
    EXPECT_EQ(fresh.GetDataLength(), CBaseMergeRow::kMessageMinimumSize);
    // The row above takes 23 bytes of head, 110 of totals cell and 4 of cell count, so 137. A
    // change to a wire form has to be followed in its constant: a minimum that is too large would
    // make a valid list seem longer than its data.
    EXPECT_EQ(kNewCell.size(), CBaseMergeCell::kMessageMinimumSize);
    EXPECT_EQ(kNewMerge.size(), CBaseMerge::kMessageMinimumSize);

    CBaseMergeRow row;
    // A row that held cells before: a read replaces them as a whole.
    auto first = MessageOf(kRow);
    first->SetPosition(4);
    row.MessageToMergeRow(*first);
    auto message = MessageOf(kRow);
    message->SetPosition(4);
    // The read leaves the id alone, so without this the row would be written with 0xFFFFFFFF in
    // front and not match kRow.
    row.SetID(4);
    row.MessageToMergeRow(*message);
    EXPECT_EQ(message->GetBytesLeft(), 0u);
    EXPECT_EQ(row.GetPosition(), 1);
    EXPECT_EQ(row.GetQualification(), 0);
    EXPECT_EQ(row.GetDifference(), 1000);
    EXPECT_EQ(row.GetGap(), 2000);
    EXPECT_EQ(row.GetTotalsCell().GetSourceID(), QRV_NO_ID);
    // One cell after two reads, where appending would give 2. ASSERT stops the test here, before
    // the cell is dereferenced.
    ASSERT_EQ(row.GetCellCount(), 1);
    const CBaseMergeCell& cell = *row.GetCell(0);
    EXPECT_EQ(cell.GetSourceID(), 0x40000001u);
    EXPECT_EQ(cell.GetPosition(), 2);
    EXPECT_EQ(cell.GetBestTime(), 45000000);
    EXPECT_EQ(cell.GetBestLap(), 7);
    EXPECT_DOUBLE_EQ(cell.GetBestSpeed(), 88.5);
    EXPECT_EQ(cell.GetSecondBestTime(), 46000000);
    EXPECT_EQ(cell.GetSecondBestLap(), 3);
    EXPECT_DOUBLE_EQ(cell.GetSecondBestSpeed(), 87.25);
    EXPECT_EQ(cell.GetLaps(), 20);
    EXPECT_EQ(cell.GetTotalTime(), 930000000);
    EXPECT_DOUBLE_EQ(cell.GetMergePoints(), 12.5);
    EXPECT_EQ(cell.GetCombinedName(), "Ann Lee");
    EXPECT_EQ(cell.GetNumber(), "12");
    EXPECT_EQ(cell.GetTransponder(0), 0x64u);
    EXPECT_EQ(cell.GetAdditionalField(0), "a");

    CMessage out(0, 0, 0, 0);
    row.MergeRowToMessage(out);
    EXPECT_EQ(WrittenBytes(out), kRow);

    // The editable row writes its own copies of the cells.
    CModifyMergeRow edit;
    edit = row;
    edit.GetModifyCell(0)->SetMergePoints(20);
    edit.GetModifyTotalsCell().SetLaps(3);
    CMessage edited(0, 0, 0, 0);
    // Writing through the base type has to reach the edited cells; otherwise code that knows only
    // CBaseMergeRow would send other values than those set.
    static_cast<const CBaseMergeRow&>(edit).MergeRowToMessage(edited);
    CMessage readBack(0, 0, 0, 0);
    readBack = edited;
    readBack.SetPosition(4);
    CBaseMergeRow check;
    check.MessageToMergeRow(readBack);
    EXPECT_EQ(check.GetTotalsCell().GetLaps(), 3);
    EXPECT_DOUBLE_EQ(check.GetCell(0)->GetMergePoints(), 20);
    // The source row keeps 12.5, so the assignment copied the cells and does not share them.
    EXPECT_DOUBLE_EQ(row.GetCell(0)->GetMergePoints(), 12.5);

    // Damaged rows: every prefix, and a cell count past the data.
    for (size_t length = 4; length < kRow.size(); ++length) {
        auto shortMessage = MessageOf(Bytes(kRow.begin(), kRow.begin() + static_cast<long>(length)));
        shortMessage->SetPosition(4);
        // The same method name is expected wherever the cut falls, also inside the totals cell or
        // kCell.
        ExpectQRVThrow([&] { check.MessageToMergeRow(*shortMessage); }, "CBaseMergeRow::MessageToMergeRow()");
    }
    // 0x10000000 cells of at least 110 bytes would take about 29.5 billion bytes, far beyond the
    // single cell that follows.
    auto huge = MessageOf(Concat({kRowHead, kNewCell, Le32(0x10000000), kCell}));
    huge->SetPosition(4);
    ExpectQRVThrow([&] { check.MessageToMergeRow(*huge); }, "CBaseMergeRow::MessageToMergeRow()");
}

TEST(BaseMergeTest, EditableCellAndRowStore) {
    CModifyMergeCell cell;
    // Clearing a slot that does not exist adds none, whereas a real number at index 2 fills the
    // gap before it with 0.
    cell.SetTransponder(2, 0);
    EXPECT_TRUE(cell.GetTransponders().empty());
    cell.SetTransponder(2, 77);
    cell.SetTransponder(0, 77);  // no search for the value elsewhere
    EXPECT_EQ(cell.GetTransponders(), (std::vector<DWORD>{77, 0, 77}));
    cell.SetAddData(1, "v");
    EXPECT_EQ(cell.GetAdditionalData(), (std::vector<std::string>{"", "v"}));

    CBaseMerge merge;
    auto row = std::make_unique<CBaseMergeRow>();
    row->SetID(4);
    CBaseMergeRow* stored = merge.MergeRowAdd(std::move(row));
    merge.MergeRowAdd(std::make_unique<CBaseMergeRow>());
    auto replacement = std::make_unique<CBaseMergeRow>();
    auto message = MessageOf(kRow);
    message->SetPosition(4);
    replacement->MessageToMergeRow(*message);
    replacement->SetID(4);
    // Id 4 is held already, so the stored object takes over the new contents and keeps its
    // address; the pointer from the first add stays usable. The order still lists two rows, 4 and
    // the one with the new-row id.
    EXPECT_EQ(merge.MergeRowAdd(std::move(replacement)), stored);  // updated in place
    EXPECT_EQ(stored->GetCellCount(), 1);
    EXPECT_EQ(merge.GetRowOrder().size(), 2u);
    EXPECT_TRUE(merge.MergeRowRemove(4));
    EXPECT_EQ(merge.MergeRowFind(4), nullptr);
    EXPECT_EQ(merge.GetRowOrder().size(), 1u);
}

TEST(BaseMergeTest, SourceCellsAreAddedNewAndFoundBySource) {
    // A row as the server sent it: kCell is the cell of source 0x40000001.
    CBaseMergeRow row;
    auto message = MessageOf(kRow);
    message->SetPosition(4);
    row.MessageToMergeRow(*message);
    ASSERT_NE(row.CellFind(0x40000001), nullptr);
    EXPECT_EQ(row.CellFind(0x40000001)->GetLaps(), 20);
    EXPECT_EQ(row.CellFind(0x40000002), nullptr);

    CModifyMergeRow edited;
    // The totals cell of a new row carries this source id as well; null shows that the search
    // covers the source cells only.
    EXPECT_EQ(edited.CellFind(0xFFFFFFFF), nullptr);
    // Both pointers are used further down, so adding the second cell must not move the first.
    CModifyMergeCell* first = edited.CellGetNew();
    CModifyMergeCell* second = edited.CellGetNew();
    EXPECT_EQ(edited.GetModifyCellCount(), 2);
    EXPECT_EQ(edited.GetModifyCell(1), second);
    // Every value of a new cell is the new-cell value: the wire form of a default cell.
    CKXGrowBuffer written(256);
    first->MergeCellToMessage(written);
    EXPECT_EQ(WrittenBytes(written), kNewCell);
    second->SetSourceID(0x40000007);
    // The first cell gets the id later than the second, so the result below follows the order of
    // the cells, not the order of setting.
    first->SetSourceID(0x40000007);
    EXPECT_EQ(edited.CellFind(0x40000007), first);  // the first of that source
}

}  // namespace base_merge_test

/*
 * Drives a live merge with the messages a server would send and compares what it journals, holds
 * and sends with exact expectations. Messages go in through Apply(), and the merge's hooks and the
 * attached observers write to one shared journal, so their relative order is checked too.
 * TakeJournal() hands over the entries and empties the journal, so each check covers what happened
 * since the last one. Local edits take the other way: they are queued, and Synchronize() turns
 * them into messages that the fake module keeps.
 */
#include <gtest/gtest.h>

#include "datamodel/tests/DataFixtures.h"

namespace live_merge_test {

using namespace datatest;

// The merge record after its id, with the flags byte (the ninth byte of the record) set.
Bytes MergeBody(BYTE flags) {
    Bytes record = Merge(kMergeID, kCupID, "Final");
    record[8] = flags;
    return AfterID(record);
}

// A live merge of the logging kind filed in a data root, with observers of the data root's
// merges, of the merge's rows and of its announcements.
class LiveMergeTest : public LiveObjectFixture {
protected:
    // The merge is loaded with the get-all code before the observers are attached, and
    // OnAddMerge() returns false for it: loading is no news. Messages sent during the set-up are
    // dropped, so a test counts only its own.
    LiveMergeTest() : merge(&module, &journal) {
        merge.SetID(kMergeID);
        merge.SetData(&data);
        auto record = MessageOf(MergeBody(0), DataMessage::kGetAll);
        EXPECT_FALSE(live().OnAddMerge(*record));
        observers.AttachAll(&data);
        rows.Attach(&merge);
        announcements.Attach(&merge);
        module.operations.sent.clear();
    }

    CMerge& live() { return merge; }
    void Apply(WORD code, const Bytes& body) {
        auto message = MessageOf(body, code);
        live().ProcessMessage(*message);
    }
    std::vector<DWORD> RowOrder() {
        std::vector<DWORD> ids;
        for (const CBaseMergeRow* row : merge.GetRowOrder())
            ids.push_back(row->GetID());
        return ids;
    }

    // Declared before the observers because they take its address and its announcement container
    // when they are built; they are also destroyed before it.
    LogMerge merge;
    LogObservers observers{&journal};
    LogMergeRows rows{&journal, &merge};
    LogAnnouncements announcements{&journal, merge.GetAnnouncementContainer(), kMergeID};
};

TEST_F(LiveMergeTest, AdditionAndModificationsAnnounceByTheDeletedBit) {
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(merge.GetName(), "Final");
    // The same body under the add code does count as an addition: the call returns true, and the
    // hook is journalled before the observers' notice.
    auto added = MessageOf(MergeBody(0), DataMessage::kMergeAdd);
    EXPECT_TRUE(live().OnAddMerge(*added));
    EXPECT_EQ(TakeJournal(), (Journal{"hook add merge 20000000", "merges 1 20000000"}));
    for (const auto& c : kDeletedBitCases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
        // Brings the merge to the starting flags first and drops that notice, so the next entry
        // shows only the step from before to after.
        Apply(DataMessage::kMergeModify, MergeBody(c.before));
        TakeJournal();
        Apply(DataMessage::kMergeModify, MergeBody(c.after));
        EXPECT_EQ(TakeJournal(),
                  (Journal{"hook begin modify merge 20000000", "hook end modify merge 20000000",
                           "merges " + std::to_string(static_cast<int>(c.kind)) + " 20000000"}));
        EXPECT_EQ(merge.IsDeleted(), c.after == 1);
    }
}

TEST_F(LiveMergeTest, RowMessagesReportTheRowsConcerned) {
    // An add message with no rows still calls the hook and the observers, with an empty list,
    // while an empty modify message stays silent.
    Apply(DataMessage::kMergeRowsAdd, Le32(0));
    Apply(DataMessage::kMergeRowsAdd, Concat({Le32(2), MergeRow(42, 2), MergeRow(41, 1)}));
    Apply(DataMessage::kMergeRowsModify, Le32(0));
    EXPECT_EQ(TakeJournal(), (Journal{"hook add rows 20000000", "rows 1 20000000:", "hook add rows 20000000",
                                      "rows 1 20000000: 42@2 41@1"}));
    // Rows stay in order of arrival, 42 before 41, not sorted by id or position.
    EXPECT_EQ(RowOrder(), (std::vector<DWORD>{42, 41}));

    // An unknown row ends the message: what was read stays, nobody hears of it yet...
    Apply(DataMessage::kMergeRowsModify,
          Concat({Le32(3), MergeRow(41, 5), MergeRow(99, 1), MergeRow(42, 9)}));
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(merge.MergeRowFind(41)->GetPosition(), 5);
    // Row 42 came after the unknown 99, so its new position 9 was never applied.
    EXPECT_EQ(merge.MergeRowFind(42)->GetPosition(), 2);
    // ...until the next row notification, which reports it with its own rows.
    Apply(DataMessage::kMergeRowsModify, Concat({Le32(1), MergeRow(42, 6)}));
    EXPECT_EQ(TakeJournal(), (Journal{"hook modify rows 20000000", "rows 2 20000000: 41@5 42@6"}));

    // A row left over that is removed meanwhile is not reported afterwards.
    Apply(DataMessage::kMergeRowsModify, Concat({Le32(2), MergeRow(42, 7), MergeRow(98, 1)}));
    // Row 42 is listed twice and 99 is unknown, yet the notice names 42 once, with position 7 from
    // the message cut short before.
    Apply(DataMessage::kMergeRowsRemove, Concat({Le32(3), Le32(42), Le32(99), Le32(42)}));
    CBaseMergeRow* held = merge.MergeRowFind(41);
    Apply(DataMessage::kMergeRowsAdd, Concat({Le32(1), MergeRow(41, 8)}));  // a held id: updated in place
    Apply(DataMessage::kMergeRowsRemove, Concat({Le32(1), Le32(99)}));
    EXPECT_EQ(TakeJournal(),
              (Journal{"hook remove rows 20000000", "rows 3 20000000: 42@7", "hook add rows 20000000",
                       "rows 1 20000000: 41@8", "hook remove rows 20000000", "rows 3 20000000:"}));
    // The same pointer as before the add, so pointers to a held row stay good when its id is added
    // again.
    EXPECT_EQ(merge.MergeRowFind(41), held);
    EXPECT_EQ(merge.MergeRowFind(42), nullptr);
    EXPECT_EQ(RowOrder(), (std::vector<DWORD>{41}));
    EXPECT_TRUE(merge.GetChangedRows().empty());
    EXPECT_TRUE(merge.GetRemovedRows().empty());

    // Codes that are not the merge's do nothing.
    Apply(DataMessage::kCompetitorsAdd, Competitors({Competitor(1, "x")}));
    Apply(DataMessage::kRunModify, Le32(0));
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(LiveMergeTest, DamagedRowMessagesAreRefusedWithoutReadingPastTheEnd) {
    Apply(DataMessage::kMergeRowsAdd, Concat({Le32(1), MergeRow(41, 1)}));
    TakeJournal();
    const Bytes modify = Concat({Le32(1), MergeRow(41, 4)});
    // Runs from an empty message through a count without its row to a row lacking its last byte.
    for (size_t length = 0; length < modify.size(); ++length) {
        SCOPED_TRACE(length);
        Bytes prefix(modify.begin(), modify.begin() + static_cast<std::ptrdiff_t>(length));
        ExpectQRVThrow([&] { Apply(DataMessage::kMergeRowsModify, prefix); }, "CMerge::ProcessMessage()");
        ASSERT_EQ(merge.MergeRowFind(41)->GetPosition(), 1);  // read aside, the held row is untouched
    }
    ExpectQRVThrow(
        [&] {
            // One id follows a count of 0x7FFFFFFF. The count is checked against the remaining
            // bytes first; taking ids one by one would already have removed row 41.
            Apply(DataMessage::kMergeRowsRemove, Concat({Le32(0x7FFFFFFF), Le32(41)}));
        },
        "RecordCheckCount()");
    EXPECT_NE(merge.MergeRowFind(41), nullptr);
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(LiveMergeTest, SynchronizeSendsAnnouncementsThenOneModifyAndOneRemoveMessage) {
    auto all = MessageOf(Concat({Le32(2), MergeRow(41, 1), MergeRow(42, 2)}), DataMessage::kGetAll);
    live().MessageToMergeRows(*all);
    auto announcement = MessageOf(Announcement(2, "Note"), DataMessage::kGetAll);
    live().ProcessAnnouncementMessage(*announcement);
    EXPECT_TRUE(TakeJournal().empty());

    // The edit goes to a queued copy, so the held row keeps position 2. Asking for 41 queues it
    // even though nothing is changed, while the unknown 99 gives null and queues nothing.
    merge.MergeRowGetModify(42)->SetPosition(7);
    ASSERT_NE(merge.MergeRowGetModify(41), nullptr);
    EXPECT_EQ(merge.MergeRowGetModify(99), nullptr);
    merge.MergeRowForwardRemove(41);
    merge.MergeRowForwardRemove(99);
    ASSERT_NE(merge.AnnouncementGetModify(2), nullptr);
    EXPECT_EQ(merge.GetModifyCount(), 2);
    // Only 41 counts, as the unknown 99 is not queued. Row 41 now waits in both queues and will
    // appear in both messages.
    EXPECT_EQ(merge.GetRemoveCount(), 1);
    EXPECT_TRUE(module.operations.sent.empty());

    live().Synchronize();
    ASSERT_EQ(module.operations.sent.size(), 3u);
    EXPECT_EQ(module.operations.sent[0]->GetCode(), DataMessage::kAnnouncementModify);
    EXPECT_EQ(WrittenBytes(*module.operations.sent[0]), Concat({Le32(kMergeID), Announcement(2, "Note")}));
    EXPECT_EQ(module.operations.sent[1]->GetCode(), DataMessage::kMergeRowsModify);
    // Rows go out in the order they were asked for, 42 then 41, behind the merge id and the count.
    EXPECT_EQ(WrittenBytes(*module.operations.sent[1]),
              Concat({Le32(kMergeID), Le32(2), MergeRow(42, 7), MergeRow(41, 1)}));
    EXPECT_EQ(module.operations.sent[2]->GetCode(), DataMessage::kMergeRowsRemove);
    EXPECT_EQ(WrittenBytes(*module.operations.sent[2]), Concat({Le32(kMergeID), Le32(1), Le32(41)}));
    // The mirror keeps its rows until the server's broadcast; the queues are empty.
    EXPECT_EQ(merge.MergeRowFind(42)->GetPosition(), 2);
    EXPECT_NE(merge.MergeRowFind(41), nullptr);
    EXPECT_EQ(merge.GetModifyCount() + merge.GetRemoveCount(), 0);
    module.operations.sent.clear();
    live().Synchronize();
    EXPECT_TRUE(module.operations.sent.empty());
}

TEST_F(LiveMergeTest, RowWriterListsRowsByIdForTheRowReader) {
    // Added out of id order on purpose: the writer must sort to 41, 42, 43, and the copy then
    // takes its row order from the message.
    Apply(DataMessage::kMergeRowsAdd, Concat({Le32(3), MergeRow(43, 3), MergeRow(41, 1), MergeRow(42, 2)}));
    CMessage written(DataMessage::kGetAll, 0, 0, 0);
    merge.MergeRowsToMessage(written);
    EXPECT_EQ(WrittenBytes(written), Concat({Le32(3), MergeRow(41, 1), MergeRow(42, 2), MergeRow(43, 3)}));

    CMerge copy(&module);
    written.Reset();
    copy.MessageToMergeRows(written);
    std::vector<DWORD> ids;
    for (const CBaseMergeRow* row : copy.GetRowOrder())
        ids.push_back(row->GetID());
    EXPECT_EQ(ids, (std::vector<DWORD>{41, 42, 43}));

    // Clearing must empty the row order along with the rows, or the order would still point to
    // rows that are gone.
    merge.Clear();
    EXPECT_EQ(merge.GetMergeRowCount(), 0);
    EXPECT_TRUE(merge.GetRowOrder().empty());
}

}  // namespace live_merge_test

/*
 * Exercises a live run from both sides: server messages go in through its handlers, and local
 * edits come out as messages in module.operations.sent. The fixture reads the run's record as part
 * of a complete data set, then attaches observers, and the tests compare the shared journal to see
 * which hooks and observers were called and in what order. Passings depend on state: the run takes
 * them after it has asked for them, while it holds them, or once its results are cleared, and
 * drops them otherwise. Edits to passings, ranges, announcements and competitors wait in queues
 * until Synchronize sends them in that order. The last test uses a passing list on its own,
 * without a run as its observer.
 */
#include <gtest/gtest.h>

#include "datamodel/tests/DataFixtures.h"

namespace live_run_test {

using namespace datatest;

// The run's record without its leading id, which is the form OnAddRun and the modify message read.
// Just the flags differ between calls.
Bytes RunBody(WORD flags) {
    return AfterID(RunRecord(kRunID, kGroupID, "Race", flags));
}

// A live run of the logging kind, read from the complete data set, with observers of the data
// root's runs and of the run's competitors and announcements.
class LiveRunTest : public LiveObjectFixture {
protected:
    // The record is read before the observers attach, with the code kGetAll, so OnAddRun returns
    // false and announces nothing. Clearing the sent list last leaves each test with its own
    // messages only.
    LiveRunTest() : run(&module, &journal) {
        run.SetID(kRunID);
        run.SetData(&data);
        auto record = MessageOf(RunBody(0x0030), DataMessage::kGetAll);
        EXPECT_FALSE(live().OnAddRun(*record));
        observers.AttachAll(&data);
        competitors.Attach(&run);
        announcements.Attach(&run);
        module.operations.sent.clear();
    }

    // The handlers, which the logging kind's hooks of the same names hide.
    CRun& live() { return run; }
    void Apply(WORD code, const Bytes& body) {
        auto message = MessageOf(body, code);
        live().ProcessMessage(*message);
    }
    // The default of -1 selects the passings of all competitors; another value keeps those of that
    // competitor. The order is the one FillPassingVector delivers.
    std::vector<DWORD> PassingIDs(int competitor = -1) {
        std::vector<CBasePassing*> passings;
        run.FillPassingVector(passings, competitor);
        std::vector<DWORD> ids;
        for (CBasePassing* p : passings)
            ids.push_back(p->GetPassingID());
        return ids;
    }
    std::vector<WORD> SentCodes() {
        std::vector<WORD> codes;
        for (auto& message : module.operations.sent)
            codes.push_back(message->GetCode());
        return codes;
    }
    // Uses at(), so a test that expects more messages than were sent gets an exception instead of
    // a read past the end.
    Bytes Sent(size_t index) { return WrittenBytes(*module.operations.sent.at(index)); }

    // Must stay the first of these members: the initialisers below take its address and call its
    // GetAnnouncementContainer(), and it has to outlive the observers attached to it.
    LogRun run;
    LogObservers observers{&journal};
    LogRunCompetitors competitors{&journal, &run};
    LogAnnouncements announcements{&journal, run.GetAnnouncementContainer(), kRunID};
};

TEST_F(LiveRunTest, AddMessageIsAnnouncedAndTheRecordSetsTheObserverFields) {
    EXPECT_TRUE(TakeJournal().empty());  // the complete data set's record told nobody
    EXPECT_EQ(run.GetObserverRunID(), kRunID);
    EXPECT_EQ(run.GetName(), "Race");
    auto added = MessageOf(RunBody(0x0230), DataMessage::kRunAdd);
    EXPECT_TRUE(live().OnAddRun(*added));
    EXPECT_EQ(TakeJournal(), (Journal{"hook add run 40000000", "runs 1 40000000"}));
    // The bit 0x0200, absent from the fixture's record, selects the synchronised time and shows as
    // choice 1.
    EXPECT_EQ(run.GetPassingTimeChoice(), 1);
    // The group of the complete data set is not in this data root: no event, no track.
    EXPECT_EQ(run.GetEvent(), nullptr);
    EXPECT_EQ(run.GetTrack(), nullptr);
}

TEST_F(LiveRunTest, FlagTransitionsDecideHooksKindAndPassings) {
    const Journal plain{"hook begin modify run 40000000", "hook end modify run 40000000"};
    // The active-run hook falls between begin and end, so code in the end hook can rely on it
    // having been called. The clear-passings hook below has the same place.
    const Journal active{"hook begin modify run 40000000", "hook active run changed 40000000",
                         "hook end modify run 40000000"};
    const Journal cleared{"hook begin modify run 40000000", "hook clear passings 40000000",
                          "hook end modify run 40000000"};
    // Each case gives the flags before and after a modification and the outcome. Bit 0x0001 sets
    // the kind: 0 to 1 is a removal (3), 1 to 0 an addition (1), and no change a modification (2).
    // Bit 0x0002 calls the active hook when it is set before or after, even if it does not change.
    // Bit 0x0004 matters when it goes away: the passings are cleared and the run then holds
    // passings.
    const struct {
        const char* name;
        WORD before;
        WORD after;
        Journal hooks;
        int kind;
        int holdsPassings;
        int timeChoice;
    } cases[] = {
        {"nothing changes", 0, 0, plain, 2, 0, 0},
        {"deleted", 0, 0x0001, plain, 3, 0, 0},
        {"restored", 0x0001, 0, plain, 1, 0, 0},
        {"stays deleted", 0x0001, 0x0001, plain, 2, 0, 0},
        {"becomes active", 0, 0x0002, active, 2, 0, 0},
        {"stays active", 0x0002, 0x0002, active, 2, 0, 0},
        {"stops being active", 0x0002, 0, active, 2, 0, 0},
        {"gets results", 0, 0x0004, plain, 2, 0, 0},
        {"results cleared", 0x0004, 0, cleared, 2, 1, 0},
        {"synchronised time", 0, 0x0200, plain, 2, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run per case keeps state such as holdsPassings from carrying over. It uses the
        // same data root, so the fixture's observers hear it.
        LogRun fresh(&module, &journal);
        fresh.SetID(kRunID);
        fresh.SetData(&data);
        CRun& handlers = fresh;
        // The starting flags arrive as a complete data set record, and the journal is emptied
        // afterwards, so that just the transition is compared.
        auto before = MessageOf(RunBody(0x0030 | c.before), DataMessage::kGetAll);
        handlers.OnAddRun(*before);
        TakeJournal();
        auto after = MessageOf(RunBody(0x0030 | c.after), DataMessage::kRunModify);
        handlers.ProcessMessage(*after);
        Journal expected = c.hooks;
        // The observers are told after the end hook, with the kind that the deleted bit decided.
        expected.push_back("runs " + std::to_string(c.kind) + " 40000000");
        EXPECT_EQ(TakeJournal(), expected);
        EXPECT_EQ(fresh.GetHoldsPassings(), c.holdsPassings);
        EXPECT_EQ(fresh.GetPassingTimeChoice(), c.timeChoice);
        EXPECT_EQ(fresh.GetFlags(), 0x0030 | c.after);
    }
}

TEST_F(LiveRunTest, PassingsAreTakenOnlyWhileTheRunFollowsThemAndReportedInOrder) {
    // Neither asked for nor held: dropped.
    Apply(DataMessage::kPassingsAdd, Passings({Passing(1)}));
    Apply(DataMessage::kPassingsModify, Passings({Passing(1)}));
    Apply(DataMessage::kPassingsAll, Passings({Passing(1)}));
    EXPECT_EQ(run.GetPassingList()->GetCount(), 0);
    EXPECT_TRUE(TakeJournal().empty());

    run.RetrievePassings();
    // The second call finds the request still open and sends nothing, so one kPassingsAll message
    // is expected, with just the run id as its body.
    run.RetrievePassings();
    ASSERT_EQ(SentCodes(), (std::vector<WORD>{DataMessage::kPassingsAll}));
    EXPECT_EQ(Sent(0), Le32(kRunID));
    module.operations.sent.clear();

    Apply(DataMessage::kPassingsAll, Passings({Passing(7), Passing(3)}));
    // The reply closes the request and marks the passings as held. From here on, add and modify
    // messages are accepted.
    EXPECT_EQ(run.GetHoldsPassings(), 1);
    EXPECT_EQ(run.GetPassingsRequested(), 0);
    Apply(DataMessage::kPassingsAdd, Passings({Passing(9), Passing(8)}));
    // An empty addition is still reported, as a line with no ids, whereas the empty modification
    // below gives no line.
    Apply(DataMessage::kPassingsAdd, Passings({}));
    // One message with two outcomes: passing 10 is not in the list and is added, while passing 3
    // is changed and gets competitor 31. They are reported separately, the additions first.
    Apply(DataMessage::kPassingsModify, Concat({Le32(2), Passing(10), Passing(3, 31)}));
    Apply(DataMessage::kPassingsModify, Le32(0));
    EXPECT_EQ(
        TakeJournal(),
        (Journal{"hook clear passings 40000000", "passings all 40000000 (2)", "passings add 40000000: 9 8",
                 "passings add 40000000:", "passings add 40000000: 10", "passings modify 40000000: 3"}));
    // The list is kept in id order, although the notifications above name the passings in message
    // order, such as 9 before 8.
    EXPECT_EQ(PassingIDs(), (std::vector<DWORD>{3, 7, 8, 9, 10}));
    EXPECT_EQ(PassingIDs(31), (std::vector<DWORD>{3}));
    EXPECT_TRUE(PassingIDs(99).empty());
    EXPECT_EQ(run.GetPassingList()->PassingFind(8)->GetTimeOfDay(), 1005);  // RTC + offset

    // A count the bytes cannot hold is refused before anything is applied.
    ExpectQRVThrow(
        [&] {
            Apply(DataMessage::kPassingsAdd, Concat({Le32(2), Passing(11)}));
        },
        "RecordReadCountDword()");
    // The bytes held passing 11 in full, but the count promised two. The check comes before the
    // loop, so not even the complete one was added.
    EXPECT_EQ(run.GetPassingList()->PassingFind(11), nullptr);

    run.DisconnectPassings();
    // Ending the subscription sends one stop message with the run id, empties the list and calls
    // the clear hook.
    EXPECT_EQ(SentCodes(), (std::vector<WORD>{DataMessage::kPassingsStop}));
    EXPECT_EQ(Sent(0), Le32(kRunID));
    module.operations.sent.clear();
    EXPECT_EQ(run.GetPassingList()->GetCount(), 0);
    // A late reply to the ended subscription is dropped; an idle run sends nothing.
    Apply(DataMessage::kPassingsAll, Passings({Passing(12)}));
    run.DisconnectPassings();
    EXPECT_TRUE(module.operations.sent.empty());
    EXPECT_EQ(run.GetPassingList()->GetCount(), 0);
    EXPECT_EQ(TakeJournal(), (Journal{"hook clear passings 40000000"}));
}

TEST_F(LiveRunTest, PassingsTakeTheirTimeOfDayFromTheRunsChoice) {
    // Sets the results bit 0x0004 together with the synchronised time bit 0x0200, so that the next
    // message can clear the results and keep the time choice.
    Apply(DataMessage::kRunModify, RunBody(0x0234));
    Apply(DataMessage::kRunModify, RunBody(0x0230));  // results cleared: the run follows its passings
    Apply(DataMessage::kPassingsAdd, Passings({Passing(1, -1, 1000, 2000, 5), Passing(2, -1, 1000, 0, 5)}));
    // With the synchronised choice the time is 2000 + 5 = 2005; the other clock's 1000 is not
    // used.
    EXPECT_EQ(run.GetPassingList()->PassingFind(1)->GetTimeOfDay(), 2005);
    // A synchronised time of 0 counts as missing, so the result is 0 and not the offset 5, and
    // there is no fallback to the other clock.
    EXPECT_EQ(run.GetPassingList()->PassingFind(2)->GetTimeOfDay(), 0);  // no synchronised time
    // A passing the list holds is updated in place.
    CBasePassing* held = run.GetPassingList()->PassingFind(1);
    Apply(DataMessage::kPassingsAdd, Passings({Passing(1, 31)}));
    EXPECT_EQ(run.GetPassingList()->PassingFind(1), held);
    EXPECT_EQ(held->GetCompetitorID(), 31);
}

TEST_F(LiveRunTest, RangesAreAddressedByPosition) {
    auto all = MessageOf(Concat({Le32(3), Range(10, 19), Range(20, 29), Range(30, QRV_NO_ID)}),
                         DataMessage::kGetAll);
    // The reader for the complete data set is called directly. It fills the three positions
    // without calling a hook.
    live().MessageToRanges(*all);
    EXPECT_TRUE(TakeJournal().empty());
    // Positions close up after a removal: with 10-19 gone, 20-29 moves to position 0, and the next
    // message changes that one.
    Apply(DataMessage::kRangeRemove, Le32(0));
    Apply(DataMessage::kRangeModify, Concat({Le32(0), Range(21, 29)}));  // the former second range
    // A new range goes to the end. The run again has three ranges at positions 0 to 2, which makes
    // position 3 below the first one it lacks.
    Apply(DataMessage::kRangeAdd, Range(40, QRV_NO_ID));
    // Positions the run lacks change nothing.
    Apply(DataMessage::kRangeModify, Concat({Le32(3), Range(1, 1)}));
    // The largest DWORD must count as out of range and not as -1 or as the last position.
    Apply(DataMessage::kRangeRemove, Le32(0xFFFFFFFF));
    Apply(DataMessage::kRangeRemove, Le32(3));
    // The number after the slash is the range's begin in hexadecimal: 10 is A, 21 is 15 and 40 is
    // 28.
    EXPECT_EQ(TakeJournal(), (Journal{"hook remove range 40000000/A", "hook modify range 40000000/15",
                                      "hook add range 40000000/28"}));
    CMessage written(DataMessage::kGetAll, 0, 0, 0);
    run.RangesToMessage(written);
    EXPECT_EQ(WrittenBytes(written),
              Concat({Le32(3), Range(21, 29), Range(30, QRV_NO_ID), Range(40, QRV_NO_ID)}));
}

TEST_F(LiveRunTest, RangeTestTriesEveryRange) {
    // Both bounds belong to the range, so 10 to 10 contains exactly 10. An end of QRV_NO_ID leaves
    // the range open, so 5 to QRV_NO_ID takes 5 and 0xFFFFFFFE but not 4.
    const struct {
        const char* name;
        DWORD begin;
        DWORD end;
        DWORD id;
        bool inRange;
    } cases[] = {
        {"one passing, below", 10, 10, 9, false},
        {"one passing", 10, 10, 10, true},
        {"one passing, above", 10, 10, 11, false},
        {"open, first id", 5, QRV_NO_ID, 5, true},
        {"open, far on", 5, QRV_NO_ID, 0xFFFFFFFE, true},
        {"open, before", 5, QRV_NO_ID, 4, false},
        {"new range, none", QRV_NO_ID, QRV_NO_ID, QRV_NO_ID, true},
        {"new range, 0", QRV_NO_ID, QRV_NO_ID, 0, false},
    };
    CBaseRun empty;
    // A run without ranges contains no passing, not even id 0.
    EXPECT_FALSE(empty.InRange(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBaseRun record;
        // The first range, 100 to 200, contains none of the ids in the table, so a match must come
        // from the second range. The search therefore may not stop at the first range that fails.
        auto first = std::make_unique<CBaseRange>();
        first->SetBegin(100);
        first->SetEnd(200);
        record.RangeAdd(std::move(first));
        auto range = std::make_unique<CBaseRange>();
        range->SetBegin(c.begin);
        range->SetEnd(c.end);
        record.RangeAdd(std::move(range));
        EXPECT_EQ(record.InRange(c.id), c.inRange);
        // Id 150 lies in the first range, so it must be found whatever the second range is.
        EXPECT_TRUE(record.InRange(150));
    }
}

TEST_F(LiveRunTest, ContainerChangesCallTheHookBeforeTheSubject) {
    Apply(DataMessage::kCompetitorsAdd, Competitors({Competitor(31, "A")}));
    Apply(DataMessage::kCompetitorsRemove, Concat({Le32(1), Le32(31)}));
    Apply(DataMessage::kAnnouncementAdd, Announcement(1, "Penalty"));
    Apply(DataMessage::kAnnouncementModify, Announcement(1, "Drive-through"));
    Apply(DataMessage::kAnnouncementRemove, Le32(1));
    Apply(DataMessage::kMergeRowsAdd, Le32(0));  // not the run's: the competitor container ignores it
    // For both containers the run's hook comes before the observer of the same change, and the
    // kinds are 1 for added, 2 for modified and 3 for removed.
    EXPECT_EQ(TakeJournal(), (Journal{"hook add competitors 40000000", "competitors 1 40000000: 31",
                                      "hook remove competitors 40000000", "competitors 3 40000000: 31",
                                      "hook add announcements 40000000", "announcements 1 40000000: 1",
                                      "hook modify announcement 40000000", "announcements 2 40000000: 1",
                                      "hook remove announcement 40000000", "announcements 3 40000000: 1"}));
}

TEST_F(LiveRunTest, SynchronizeSendsPassingsRangesAnnouncementsThenCompetitors) {
    auto setup = [&](WORD code, const Bytes& body) {
        auto message = MessageOf(body, code);
        live().ProcessMessage(*message);
    };
    setup(DataMessage::kGetAll, Competitors({Competitor(31, "R")}));
    auto announcement = MessageOf(Announcement(1, "Penalty"), DataMessage::kGetAll);
    // Announcements go to their own handler here, because ProcessMessage takes a kGetAll body as
    // competitors, as the line above uses it.
    live().ProcessAnnouncementMessage(*announcement);
    // The run must have asked for its passings, or the reply below would be dropped and passing 3
    // would not be there to modify.
    run.RetrievePassings();
    setup(DataMessage::kPassingsAll, Passings({Passing(3)}));
    module.operations.sent.clear();
    TakeJournal();

    run.PassingGetNew()->SetTransponderNr(1234);
    ASSERT_NE(run.PassingGetModify(3), nullptr);
    EXPECT_EQ(run.PassingGetModify(99), nullptr);
    // Without a position this queues a new range; the call below passes position 0 as its third
    // argument and queues a modification.
    run.QueueRange(50, QRV_NO_ID);
    run.QueueRange(50, 60, 0);
    run.AnnouncementGetNew();
    ASSERT_NE(run.AnnouncementGetModify(1), nullptr);
    EXPECT_EQ(run.AnnouncementGetModify(99), nullptr);
    run.AnnouncementForwardRemove(1);
    run.CompetitorGetNew();
    ASSERT_NE(run.CompetitorGetModify(31), nullptr);
    run.CompetitorForwardRemove(31);
    EXPECT_TRUE(module.operations.sent.empty());

    live().Synchronize();
    // The order is fixed by Synchronize: passings 113 and 114, ranges 67 and 68, announcements 70
    // to 72, competitors 96 to 98. The numbers are spelled out, so a changed code value fails here
    // too.
    EXPECT_EQ(SentCodes(), (std::vector<WORD>{113, 114, 67, 68, 70, 71, 72, 96, 97, 98}));
    // The new passing from the record's table: everything at its default but the transponder.
    EXPECT_EQ(Sent(0), Concat({Le32(kRunID), Le32(1), Le32(0), Byte(0), Le32(1234), Le64(0), Le16(0), Le16(0),
                               Byte(0), Byte(0), Byte(0xFF), Le32(0xFFFFFFFF), Byte(0), Le32(0), Le32(0),
                               Le64(0), Le64(0), Le64(0)}));
    Bytes modified = Sent(1);
    // The eight bytes ahead of the passing are the run id and the count.
    ASSERT_EQ(modified.size(), 8u + CBasePassing::kMessageSize);
    EXPECT_EQ(Bytes(modified.begin(), modified.begin() + 12), Concat({Le32(kRunID), Le32(1), Le32(3)}));
    EXPECT_EQ(Sent(2), Concat({Le32(kRunID), Le32(50), Le32(QRV_NO_ID), Le32(0)}));
    // A modification carries the position, 0, between the run id and the new bounds. Range
    // messages have no count, since each holds one range.
    EXPECT_EQ(Sent(3), Concat({Le32(kRunID), Le32(0), Le32(50), Le32(60), Le32(0)}));
    for (size_t i = 4; i < module.operations.sent.size(); ++i) {
        SCOPED_TRACE(i);
        Bytes body = Sent(i);
        ASSERT_GE(body.size(), 4u);
        EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), Le32(kRunID));
    }
    // Nothing changes in the mirror until the server answers, and nothing is sent twice.
    EXPECT_EQ(run.GetRangeCount(), 0);
    // The removal of competitor 31 has been sent, yet the run keeps it until the server's own
    // message arrives.
    EXPECT_EQ(run.GetCompetitorContainer()->GetCount(), 1);
    EXPECT_TRUE(TakeJournal().empty());
    module.operations.sent.clear();
    live().Synchronize();
    EXPECT_TRUE(module.operations.sent.empty());
}

TEST(PassingListTest, ListWithoutObserverIgnoresMessagesAndKeepsItsQueue) {
    FakeModule module;
    // The null second argument is the missing observer. With no one to say whether passings are
    // wanted, the list drops both messages below.
    CPassingList list(&module, nullptr);
    auto add = MessageOf(Passings({Passing(1)}), DataMessage::kPassingsAdd);
    list.AddPassings(*add);
    auto modify = MessageOf(Passings({Passing(1)}), DataMessage::kPassingsModify);
    list.ModifyPassings(*modify);
    EXPECT_EQ(list.GetCount(), 0);
    list.PassingGetNew();
    module.operations.sent.clear();
    list.Synchronize();
    EXPECT_TRUE(module.operations.sent.empty());
    // Synchronize neither sends nor discards without an observer: the new passing is still queued
    // afterwards.
    EXPECT_EQ(list.GetNewCount(), 1);
}

}  // namespace live_run_test

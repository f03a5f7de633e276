/*
 * Feeds hand-built server messages to a live track and a live event and checks three results: the
 * object's own state, the shared journal and the messages collected in module.operations.sent.
 * Incoming changes enter through ProcessMessage or directly through an OnAdd handler, and the
 * logging classes write hook calls and observer notifications into one journal, so that their
 * relative order can be checked. TakeJournal hands over the lines gathered so far and leaves the
 * journal empty, which lets a test check one phase at a time. Local edits run the other way: they
 * wait in queues until Synchronize turns them into messages, except that deleting a track record
 * sends its message at once.
 */
#include <gtest/gtest.h>

#include "datamodel/tests/DataFixtures.h"

namespace live_objects_test {

using namespace datatest;

// A live track of the logging kind filed in a data root, with observers of the track list and
// of the track's records.
class LiveTrackTest : public LiveObjectFixture {
protected:
    // The track gets its id and data root before the observers attach. The sent list is emptied
    // last, so a test counts just the messages that its own calls cause.
    LiveTrackTest() : track(&module, &journal) {
        track.SetID(1);
        track.SetData(&data);
        observers.AttachAll(&data);
        records.Attach(&track);
        module.operations.sent.clear();
    }

    // Sends a body through the track's normal dispatch by message code. Bodies of member messages
    // start with the member's own number or id; the track id is not part of them.
    void Apply(WORD code, const Bytes& body) {
        auto message = MessageOf(body, code);
        track.ProcessMessage(*message);
    }
    // A member as the complete data set brings it (code 2).
    void AddFromDataSet(WORD kind, const Bytes& body) {
        // The message code is kGetAll whatever the kind, because the handlers look at the code to
        // decide whether to stay silent. The kind merely picks the handler.
        auto message = MessageOf(body, DataMessage::kGetAll);
        if (kind == DataMessage::kTimelineAdd)
            live().OnAddTimeline(*message);
        else if (kind == DataMessage::kSectionAdd)
            live().OnAddSection(*message);
        else
            live().OnAddTrackRecord(*message);
    }
    // The handlers, which the logging kind's hooks of the same names hide.
    CTrack& live() { return track; }
    // Returns the numbers in the order the container holds them, without sorting, so a comparison
    // with the result also checks the container's sort order.
    std::vector<int> TimelineIDs() {
        std::vector<int> ids;
        for (auto* t : track.GetTimelines().GetItems())
            ids.push_back(t->GetID());
        return ids;
    }
    std::vector<DWORD> RecordIDs() {
        std::vector<DWORD> ids;
        for (auto* r : track.GetTrackRecords().GetItems())
            ids.push_back(r->GetID());
        return ids;
    }

    // Declared before the observers that are attached to it: members are destroyed in reverse
    // order, so the observers go while the track still exists.
    LogTrack track;
    LogObservers observers{&journal};
    LogRecords records{&journal};
};

TEST_F(LiveTrackTest, TimelinesSortByTrackOrderAndSectionsLinkWhateverArrivesFirst) {
    Apply(DataMessage::kSectionAdd, Section(5, 1, 2, 0));  // before both its timelines
    Apply(DataMessage::kTimelineAdd, Timeline(3, 3));
    Apply(DataMessage::kTimelineAdd, Timeline(1, 1));
    Apply(DataMessage::kTimelineAdd, Timeline(2, 2));
    // The timelines arrived as 3, 1, 2 and each has a track order equal to its number, so the
    // container must sort at each insertion.
    EXPECT_EQ(TimelineIDs(), (std::vector<int>{1, 2, 3}));
    CBaseSection* section = track.SectionFind(5);
    // Section 5 named timelines 1 and 2 before either existed. The section keeps the numbers, and
    // the pointers are filled in when the timelines arrive.
    EXPECT_EQ(section->GetStartTimeline(), track.TimelineFind(1));
    EXPECT_EQ(section->GetEndTimeline(), track.TimelineFind(2));
    // The link has two sides: the section points to its end timeline, and that timeline lists the
    // sections ending at it. Both must change together.
    EXPECT_EQ(track.TimelineFind(2)->GetEndingSections(), (std::vector<CBaseSection*>{section}));
    // Four messages give four lines. Linking the waiting section to a new timeline is not reported
    // as a modification of the section.
    EXPECT_EQ(TakeJournal(), (Journal{"hook add section 1/5", "hook add timeline 1/3",
                                      "hook add timeline 1/1", "hook add timeline 1/2"}));

    // A new end moves the section from the old end's list to the new one's.
    Apply(DataMessage::kSectionModify, Section(5, 1, 3, 0));
    EXPECT_EQ(section->GetEndTimeline(), track.TimelineFind(3));
    EXPECT_TRUE(track.TimelineFind(2)->GetEndingSections().empty());
    EXPECT_EQ(track.TimelineFind(3)->GetEndingSections(), (std::vector<CBaseSection*>{section}));

    // A removed timeline leaves its sections without that link; the sections stay.
    Apply(DataMessage::kTimelineRemove, Byte(1));
    // Section 5 started at timeline 1. Its pointer must become null here, or it would point to a
    // timeline the track no longer holds.
    EXPECT_EQ(section->GetStartTimeline(), nullptr);
    EXPECT_EQ(track.SectionFind(5), section);
    Apply(DataMessage::kSectionRemove, Byte(5));
    // Section 5 ended at timeline 3 since the modification, so removing the section must also take
    // it out of that timeline's list, which would otherwise keep a stale pointer.
    EXPECT_TRUE(track.TimelineFind(3)->GetEndingSections().empty());
    EXPECT_EQ(track.SectionFind(5), nullptr);
    // The begin and end pair belongs to the one section modification. Losing its start timeline
    // adds no modify lines for section 5.
    EXPECT_EQ(TakeJournal(), (Journal{"hook begin modify section 1/5", "hook end modify section 1/5",
                                      "hook remove timeline 1/1", "hook remove section 1/5"}));

    // Numbers the track lacks are ignored.
    Apply(DataMessage::kTimelineModify, Timeline(9, 1));
    Apply(DataMessage::kTimelineRemove, Byte(9));
    Apply(DataMessage::kSectionModify, Section(9, 1, 2, 0));
    Apply(DataMessage::kSectionRemove, Byte(9));
    Apply(DataMessage::kTrackRecordModify, TrackRecord(9, kMinute));
    Apply(DataMessage::kTrackRecordRemove, Le32(9));
    // The track's dispatch does not take its own add message. An addition is read by OnAddTrack,
    // which a caller invokes directly, so the name in this body must not reach the track.
    Apply(DataMessage::kTrackAdd, Track(1, "ignored"));
    Apply(44, Le32(0));
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(track.GetName(), "");
}

TEST_F(LiveTrackTest, TrackRecordsSortByLapTimeAndAnnounceAfterTheHook) {
    // A record without a lap time sorts behind those that have one, so record 7 arrives first and
    // still ends up last.
    Apply(DataMessage::kTrackRecordAdd, TrackRecord(7, QRVTIME_NONE));
    Apply(DataMessage::kTrackRecordAdd, TrackRecord(5, 2 * kMinute));
    Apply(DataMessage::kTrackRecordAdd, TrackRecord(6, kMinute));
    EXPECT_EQ(RecordIDs(), (std::vector<DWORD>{6, 5, 7}));
    // Half a minute beats the one minute of record 6, so the modification must also move record 7
    // from the last place to the first.
    Apply(DataMessage::kTrackRecordModify, TrackRecord(7, kMinute / 2, "Junior"));
    EXPECT_EQ(RecordIDs(), (std::vector<DWORD>{7, 6, 5}));
    EXPECT_EQ(track.TrackRecordFind(7)->GetClass(), "Junior");
    Apply(DataMessage::kTrackRecordRemove, Le32(6));
    EXPECT_EQ(track.TrackRecordFind(6), nullptr);
    EXPECT_EQ(RecordIDs(), (std::vector<DWORD>{7, 5}));
    // Each change gives the hook line first and the observer line after it. The first number of a
    // "records" line is the kind, 1 for added, 2 for modified and 3 for removed, and the second is
    // the record id.
    EXPECT_EQ(TakeJournal(), (Journal{"hook add record 1/7", "records 1 7", "hook add record 1/5",
                                      "records 1 5", "hook add record 1/6", "records 1 6",
                                      "hook begin modify record 1/7", "hook end modify record 1/7",
                                      "records 2 7", "hook remove record 1/6", "records 3 6"}));
}

TEST_F(LiveTrackTest, CompleteDataSetCallsNoHooksAndDuplicatesAreModifications) {
    auto record = MessageOf(AfterID(Track(1, "Speedway")), DataMessage::kGetAll);
    // The result tells whether the addition was announced: false for a record of the complete data
    // set, true for the same record under kTrackAdd at the end of this test.
    EXPECT_FALSE(live().OnAddTrack(*record));
    AddFromDataSet(DataMessage::kTimelineAdd, Timeline(1, 1));
    AddFromDataSet(DataMessage::kSectionAdd, Section(1, 1, 1, 0));
    AddFromDataSet(DataMessage::kTrackRecordAdd, TrackRecord(1, kMinute));
    // These pointers are kept to show that later messages with the same number or id update the
    // held objects instead of replacing them.
    CBaseTimeline* timeline = track.TimelineFind(1);
    CBaseTrackRecord* held = track.TrackRecordFind(1);
    // A repeated number inside the complete data set is an update too, and a silent one: the order
    // goes from 1 to 2 without a journal line.
    AddFromDataSet(DataMessage::kTimelineAdd, Timeline(1, 2));
    AddFromDataSet(DataMessage::kTrackRecordAdd, TrackRecord(1, 2 * kMinute));
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_EQ(track.GetName(), "Speedway");
    EXPECT_EQ(timeline->GetTrackOrder(), 2);
    EXPECT_EQ(held->GetLapTime(), 2 * kMinute);

    // A held number or id in an add message is a modification of the same object.
    Apply(DataMessage::kTimelineAdd, Timeline(1, 4));
    Apply(DataMessage::kTrackRecordAdd, TrackRecord(1, 3 * kMinute));
    EXPECT_EQ(track.TimelineFind(1), timeline);
    EXPECT_EQ(timeline->GetTrackOrder(), 4);
    EXPECT_EQ(track.TrackRecordFind(1), held);
    EXPECT_EQ(held->GetLapTime(), 3 * kMinute);
    EXPECT_EQ(track.GetTrackRecords().GetCount(), 1);
    // Section 1 points to timeline 1, which is why a duplicate must be applied in place: a
    // replaced timeline would leave this link behind.
    EXPECT_EQ(track.SectionFind(1)->GetEndTimeline(), timeline);
    // Although the messages carried add codes, the hooks are the modify pair and the record's
    // observer hears kind 2.
    EXPECT_EQ(TakeJournal(),
              (Journal{"hook begin modify timeline 1/1", "hook end modify timeline 1/1",
                       "hook begin modify record 1/1", "hook end modify record 1/1", "records 2 1"}));

    auto added = MessageOf(AfterID(Track(1, "Speedway")), DataMessage::kTrackAdd);
    EXPECT_TRUE(live().OnAddTrack(*added));
    EXPECT_EQ(TakeJournal(), (Journal{"hook add track 1", "tracks 1 1"}));
}

TEST_F(LiveTrackTest, ModificationAnnouncesRemovalAndReturnByTheDeletedBit) {
    for (const auto& c : kDeletedBitCases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
        // The first modification only brings the track to the starting flag. Its lines are thrown
        // away, so the comparison below sees the second modification alone.
        Apply(DataMessage::kTrackModify, AfterID(Track(1, "T", c.before)));
        TakeJournal();
        Apply(DataMessage::kTrackModify, AfterID(Track(1, "T", c.after)));
        EXPECT_EQ(TakeJournal(), (Journal{"hook begin modify track 1", "hook end modify track 1",
                                          "tracks " + std::to_string(static_cast<int>(c.kind)) + " 1"}));
        EXPECT_EQ(track.IsDeleted(), c.after == 1);
    }
}

TEST_F(LiveTrackTest, TrackRecordEditsGoOutWithTheTrackId) {
    Apply(DataMessage::kTrackRecordAdd, TrackRecord(5, kMinute, "Open"));
    CModifyTrackRecord* fresh = track.TrackRecordGetNew();
    fresh->SetClass("Kart");
    // The edit starts from the values of the held record, so fields that are not set, such as the
    // class "Open", are sent again unchanged.
    CModifyTrackRecord* copy = track.TrackRecordGetModify(track.TrackRecordFind(5));
    copy->SetComment("new");
    // A null record gives null and queues nothing, which the count of two messages after
    // Synchronize confirms.
    EXPECT_EQ(track.TrackRecordGetModify(nullptr), nullptr);
    EXPECT_TRUE(module.operations.sent.empty());  // nothing before the synchronisation

    track.Synchronize();
    ASSERT_EQ(module.operations.sent.size(), 2u);
    EXPECT_EQ(module.operations.sent[0]->GetCode(), DataMessage::kTrackRecordAdd);
    // The track id comes first, then the record. A new record has QRV_NO_ID in place of its id,
    // and the times that were not set stay QRVTIME_NONE.
    EXPECT_EQ(WrittenBytes(*module.operations.sent[0]),
              Concat({Le32(1), Le32(QRV_NO_ID), Byte(0), Text("Kart"), Le64(QRVTIME_NONE), Le64(QRVTIME_NONE),
                      Text("")}));
    EXPECT_EQ(module.operations.sent[1]->GetCode(), DataMessage::kTrackRecordModify);
    EXPECT_EQ(WrittenBytes(*module.operations.sent[1]),
              Concat({Le32(1), Le32(5), Byte(0), Text("Open"), Le64(kMinute), Le64(0), Text("new")}));
    EXPECT_EQ(module.operations.sent[1]->GetDestinationType(), module.GetConnectedType());
    // Sending empties both queues, which is why the second Synchronize has nothing to send.
    EXPECT_EQ(track.GetNewTrackRecordCount() + track.GetModifyTrackRecordCount(), 0);
    module.operations.sent.clear();
    track.Synchronize();
    EXPECT_TRUE(module.operations.sent.empty());

    // Deletion bypasses the queues: the message is out without a call to Synchronize, and its body
    // is just the track id and the record id.
    track.TrackRecordDelete(track.TrackRecordFind(5));
    ASSERT_EQ(module.operations.sent.size(), 1u);
    EXPECT_EQ(module.operations.sent[0]->GetCode(), DataMessage::kTrackRecordRemove);
    EXPECT_EQ(WrittenBytes(*module.operations.sent[0]), Concat({Le32(1), Le32(5)}));
    EXPECT_NE(track.TrackRecordFind(5), nullptr);  // until the server's 43 comes back
    // The only lines are those of the incoming add. Local edits and the deletion request call no
    // hook and tell no observer.
    EXPECT_EQ(TakeJournal(), (Journal{"hook add record 1/5", "records 1 5"}));
}

TEST_F(LiveTrackTest, WritersListMembersByNumberAndId) {
    // The container orders differ from the written order on purpose: timelines sort as 2, 0 by
    // track order and records as 9, 8 by lap time, while the message must list 0, 2 and 8, 9.
    AddFromDataSet(DataMessage::kTimelineAdd, Timeline(2, 1));
    AddFromDataSet(DataMessage::kTimelineAdd, Timeline(0, 3));
    AddFromDataSet(DataMessage::kSectionAdd, Section(4, 0, 2, 0));
    AddFromDataSet(DataMessage::kSectionAdd, Section(3, 2, 0, 1));
    AddFromDataSet(DataMessage::kTrackRecordAdd, TrackRecord(9, kMinute));
    AddFromDataSet(DataMessage::kTrackRecordAdd, TrackRecord(8, 2 * kMinute));
    CMessage message(DataMessage::kGetAll, 0, 0, 0);
    // Each writer appends its own count followed by its members, so the three calls in this order
    // give three lists one behind the other.
    track.TimelinesToMessage(message);
    track.SectionsToMessage(message);
    track.TrackRecordsToMessage(message);
    EXPECT_EQ(WrittenBytes(message),
              Concat({Le32(2), Timeline(0, 3), Timeline(2, 1), Le32(2), Section(3, 2, 0, 1),
                      Section(4, 0, 2, 0), Le32(2), TrackRecord(8, 2 * kMinute), TrackRecord(9, kMinute)}));
}

// ---- the live event ----

class LiveEventTest : public LiveObjectFixture {
protected:
    // Follows the track fixture's setup order, with the competitor observer attached to the event
    // itself because competitors are reported by its container, not by the data root.
    LiveEventTest() : event(&module, &journal) {
        event.SetID(kCupID);
        event.SetData(&data);
        observers.AttachAll(&data);
        competitors.Attach(&event);
        module.operations.sent.clear();
    }
    // The record after its id.
    Cevent& live() { return event; }
    // Only the flags vary between calls, so a test can change the deleted bit while name and ids
    // stay the same.
    static Bytes Record(BYTE flags) { return AfterID(Event(kCupID, QRV_NO_ID, "Cup", flags)); }

    LogEvent event;
    LogObservers observers{&journal};
    LogCompetitors competitors{&journal, &event};
};

TEST_F(LiveEventTest, AdditionIsAnnouncedUnlessItIsPartOfTheCompleteDataSet) {
    auto all = MessageOf(Record(0), DataMessage::kGetAll);
    EXPECT_FALSE(live().OnAddEvent(*all));
    EXPECT_EQ(event.GetName(), "Cup");
    EXPECT_TRUE(TakeJournal().empty());
    auto added = MessageOf(Record(0), DataMessage::kEventAdd);
    // The bytes are those of the silent call above; the code kEventAdd alone makes the handler
    // call the hook and then the observers.
    EXPECT_TRUE(live().OnAddEvent(*added));
    EXPECT_EQ(TakeJournal(), (Journal{"hook add event 80000001", "events 1 80000001"}));
}

TEST_F(LiveEventTest, ModificationKindFollowsTheDeletedBit) {
    for (const auto& c : kDeletedBitCases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
        auto before = MessageOf(Record(c.before), DataMessage::kEventModify);
        // Puts the event into the starting state of the case; the lines of this step are dropped
        // before the change under test.
        event.ProcessMessage(*before);
        TakeJournal();
        auto after = MessageOf(Record(c.after), DataMessage::kEventModify);
        event.ProcessMessage(*after);
        EXPECT_EQ(TakeJournal(),
                  (Journal{"hook begin modify event 80000001", "hook end modify event 80000001",
                           "events " + std::to_string(static_cast<int>(c.kind)) + " 80000001"}));
    }
}

TEST_F(LiveEventTest, CompetitorMessagesCallTheHookBeforeTheSubject) {
    auto add = MessageOf(Competitors({Competitor(3, "A"), Competitor(4, "B")}), DataMessage::kCompetitorsAdd);
    event.ProcessMessage(*add);
    // A removal body is a count followed by the ids, here one id, 4.
    auto remove = MessageOf(Concat({Le32(1), Le32(4)}), DataMessage::kCompetitorsRemove);
    event.ProcessMessage(*remove);
    auto other = MessageOf(Le32(0), DataMessage::kAnnouncementAdd);
    event.ProcessMessage(*other);  // not the event's: ignored
    // The hook and the observer are each called once per message, not once per competitor: the
    // addition of 3 and 4 gives a single line naming both.
    EXPECT_EQ(TakeJournal(), (Journal{"hook add competitors 80000001", "competitors 1 80000001: 3 4",
                                      "hook remove competitors 80000001", "competitors 3 80000001: 4"}));
    EXPECT_EQ(event.GetCompetitorContainer()->GetCount(), 1);
}

TEST_F(LiveEventTest, CompetitorEditsGoOutWithTheEventId) {
    auto add = MessageOf(Competitors({Competitor(3, "A")}), DataMessage::kGetAll);
    event.ProcessMessage(*add);
    CBaseCompetitor source;
    EXPECT_NE(event.CompetitorGetNew(&source), nullptr);
    EXPECT_NE(event.CompetitorGetModify(3), nullptr);
    // An unknown id gives null and leaves no entry in the queue, so the modify message below still
    // has a count of 1.
    EXPECT_EQ(event.CompetitorGetModify(99), nullptr);
    event.CompetitorForwardRemove(3);
    // The removal of an unknown id is dropped when it is queued: the message sent later lists id 3
    // alone.
    event.CompetitorForwardRemove(99);
    EXPECT_TRUE(module.operations.sent.empty());
    event.Synchronize();
    ASSERT_EQ(module.operations.sent.size(), 3u);
    const WORD codes[] = {DataMessage::kCompetitorsAdd, DataMessage::kCompetitorsModify,
                          DataMessage::kCompetitorsRemove};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(module.operations.sent[i]->GetCode(), codes[i]);
        Bytes body = WrittenBytes(*module.operations.sent[i]);
        // The size is asserted first, because building the eight-byte prefix from a shorter body
        // would read past its end.
        ASSERT_GE(body.size(), 8u);
        // Each message starts with the event id and then the number of competitors in it, which is
        // 1 for all three.
        EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), Concat({Le32(kCupID), Le32(1)}));
    }
    EXPECT_EQ(WrittenBytes(*module.operations.sent[2]), Concat({Le32(kCupID), Le32(1), Le32(3)}));
    EXPECT_EQ(event.GetCompetitorContainer()->GetNewCount(), 0);
}

}  // namespace live_objects_test

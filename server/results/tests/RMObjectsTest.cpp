// The result manager's mirror objects: what each change of the data manager relays to the
// clients, and which changes make a run recalculate or a merge calculate.
#include <gtest/gtest.h>

#include <functional>

#include "datamodel/BaseMerge.h"
#include "datamodel/RunFlags.h"
#include "server/results/RMEvent.h"
#include "server/results/RMTrack.h"
#include "server/results/tests/RMTestSupport.h"

namespace rmobjects_test {

using namespace rmtest;
using datatest::Announcement;
using datatest::Competitor;
using datatest::Competitors;
using datatest::kCupID;
using datatest::kGroupID;
using datatest::kMergeID;
using datatest::kMinute;
using datatest::kRunID;

// The event added in the track and event tests. Its track is 0 while the fixture's run sits on
// track 1, which gives the track test two separate sets of runs to tell apart.
constexpr DWORD kNightID = 0x80000010;  // an event on the default track 0
// Differs from kRunID in the last digit, and the journal ends each entry with the hex ID:
// "recalculate 40000001" is this run, "recalculate 40000000" the fixture's.
constexpr DWORD kHeatID = 0x40000001;   // a run of that event

// One change of the data manager and what it must relay and start.
struct Step {
    // Goes into SCOPED_TRACE, so a failed expectation inside the shared loop names the step it
    // belongs to.
    const char* name;
    WORD code;
    std::function<Bytes()> body;  // made when the step runs, from the mirror as it is then
    // Receives the very bytes that were sent, so an expectation can demand an unchanged copy or
    // build a different body of its own.
    std::function<std::vector<Relay>(const Bytes& body)> relays;
    // The exact entries, in order, that the mirror's runs and merges must write during this step.
    // An empty journal is a check too: nothing may recalculate or calculate.
    Journal journal;
};

// The relay of the body as it came, to all clients or to full clients.
auto Same(WORD code, int onlyFull) {
    // Captures by value because the lambda is stored in a Step and called after Same has returned.
    return [=](const Bytes& body) { return std::vector<Relay>{{code, onlyFull, body}}; };
}
// For changes that name something the mirror does not have. The empty vector is compared like any
// other expectation, so a single relay fails the step.
auto Nothing() {
    return [](const Bytes&) { return std::vector<Relay>{}; };
}
// For bodies that do not depend on the state of the mirror. The bytes are copied into the lambda,
// since the argument is usually a temporary that is gone when the step runs.
auto Fixed(const Bytes& bytes) {
    return [=] { return bytes; };
}

// Each test gets a fresh mirror loaded with the complete data set. Changes enter through Apply as
// data manager messages; the effects come out in two places, the relays recorded by m_services and
// the entries in m_journal, and Run compares both after each step.
class RMObjectsTest : public ::testing::Test {
protected:
    // Leaves relays and journal as the load made them. The first test relies on this to show that
    // loading causes neither, so clearing them belongs in Run, not here.
    void SetUp() override {
        m_comm = std::make_unique<JournalDataComm>(m_services, &m_callback, &m_journal);
        Apply(DataMessage::kGetAll, datatest::CompleteDataSet());
    }

    CData& Data() { return *m_comm->GetData(); }
    // The message carries the data manager's module type and process as its sender. The temporary
    // lives until ProcessMessage returns.
    void Apply(WORD code, const Bytes& body) { m_comm->ProcessMessage(*FromDataManager(code, body)); }

    // Plays the steps in order on one mirror, without resetting it between them. A step therefore
    // starts from what the earlier ones left behind, and moving or inserting one can change what
    // later steps should expect.
    void Run(const std::vector<Step>& steps) {
        // Drops what the test's own preparation caused, such as the event and run that the track
        // test adds first; otherwise it would be counted against the first step.
        m_services.TakeRelays();
        m_journal.clear();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Built before Apply because the body may be derived from the present state of the
            // mirror, and kept because the expected relay is computed from the same bytes.
            const Bytes body = step.body();
            Apply(step.code, body);
            // TakeRelays also empties the record, so the next step sees its own relays alone.
            // EXPECT lets the remaining steps run after a mismatch.
            EXPECT_EQ(m_services.TakeRelays(), step.relays(body));
            // Takes the journal and leaves an empty one in its place, for the same separation
            // between steps.
            EXPECT_EQ(std::exchange(m_journal, {}), step.journal);
        }
    }

    // The record of a mirror object after `change`, in its wire form.
    Bytes TrackChanged(DWORD id, const std::function<void(CModifyTrack&)>& change) {
        // The change is made on a copy, so the mirror still holds the old values when the message
        // arrives and can compare old with new. Changing the mirror object directly would hide the
        // difference. The ID must exist in the mirror, as the result of Find is dereferenced.
        CModifyTrack copy;
        copy = *Data().GetTracks().Find(id);
        change(copy);
        return Written([&](CKXBuffer& b) { copy.TrackToMessage(b); });
    }
    // Works like TrackChanged, for a run: fields that `change` leaves alone keep their present
    // values, so one step differs from the mirror in just the field under test.
    Bytes RunChanged(DWORD id, const std::function<void(CModifyRun&)>& change) {
        CModifyRun copy;
        copy = *Data().GetRuns().Find(id);
        change(copy);
        return Written([&](CKXBuffer& b) { copy.RunToMessage(b); });
    }
    // The same for a merge. Its flags decide whether a calculation starts, so the copy must come
    // from the merge as the previous step left it.
    Bytes MergeChanged(DWORD id, const std::function<void(CModifyMerge&)>& change) {
        CModifyMerge copy;
        copy = *Data().GetMerges().Find(id);
        change(copy);
        return Written([&](CKXBuffer& b) { copy.MergeToMessage(b); });
    }

    // Declared before m_comm, as are the journals and the callback, because m_comm is given
    // references or pointers to them. Members are destroyed in reverse order, so m_comm goes
    // first.
    RecordingServices m_services;
    Journal m_journal;
    // Kept apart from m_journal so that entries of the callback cannot mix with the recalculate
    // and generate entries that the steps compare.
    Journal m_callbackJournal;
    datatest::LogCallback m_callback{&m_callbackJournal};
    std::unique_ptr<JournalDataComm> m_comm;
};

// Does not call Run, so the relays and the journal hold whatever SetUp's load produced.
TEST_F(RMObjectsTest, TheCompleteDataSetMakesTheResultManagersKindsAndRelaysNothing) {
    EXPECT_TRUE(m_services.relays.empty());
    EXPECT_TRUE(m_journal.empty());
    // The cast yields null both for a missing object and for one of another type, so each of these
    // lines checks presence and kind together.
    EXPECT_NE(dynamic_cast<CRMTrack*>(Data().GetTracks().Find(1)), nullptr);
    EXPECT_NE(dynamic_cast<CRMEvent*>(Data().GetEvents().Find(kGroupID)), nullptr);
    EXPECT_NE(dynamic_cast<JournalRun*>(Data().GetRuns().Find(kRunID)), nullptr);
    EXPECT_NE(dynamic_cast<JournalMerge*>(Data().GetMerges().Find(kMergeID)), nullptr);

    // A merge that asks for a calculation is not calculated when it comes with the data set.
    CModifyMerge requested;
    requested.SetID(0x20000005);
    requested.SetFlags(kMergeFlagCalculate);
    // A second set of services and journal keeps this load separate from the fixture's. Both are
    // declared before comm, which uses them.
    RecordingServices services;
    Journal journal;
    JournalDataComm comm(services, &m_callback, &journal);
    // The eighth number is the count of one merge, followed by its record; the other numbers are
    // zero.
    comm.ProcessMessage(*FromDataManager(
        DataMessage::kGetAll, Concat({Le32(0), Le32(0), Le32(0), Le32(0), Le32(0), Le32(0), Le32(0), Le32(1),
                                      Written([&](CKXBuffer& b) { requested.MergeToMessage(b); }), Le32(0),
                                      Le32(0), Le32(0), Le32(0)})));
    // Guards the two checks below: had the merge not been read at all, an empty journal would
    // prove nothing.
    ASSERT_NE(comm.GetData()->GetMerges().Find(0x20000005), nullptr);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(services.relays.empty());
}

TEST_F(RMObjectsTest, TrackChangesAreRelayedAndTimingRelevantOnesRecalculateTheTracksRuns) {
    // A second event on the default track with a run of its own: it must not recalculate when
    // the Speedway (track 1) changes.
    Apply(DataMessage::kEventAdd, datatest::Event(kNightID, QRV_NO_ID, "Night", 0, 0));
    Apply(DataMessage::kRunAdd, datatest::RunRecord(kHeatID, kNightID, "Heat"));
    // The premises of the test: one run on each track. Without them, a journal naming one run
    // would not show that the other track's run was left alone.
    ASSERT_EQ(Data().GetRuns().Find(kHeatID)->GetTrack(), Data().GetTracks().Find(0));
    ASSERT_EQ(Data().GetRuns().Find(kRunID)->GetTrack(), Data().GetTracks().Find(1));
    // Saved before the steps, since the last one removes record 5 and the mirror can no longer
    // supply it afterwards.
    const Bytes removedRecord = Written([&](CKXBuffer& b) {
        Data().GetTracks().Find(1)->TrackRecordFind(static_cast<DWORD>(5))->TrackRecordMessage(b);
    });

    // Photocell timeout, photocell separation and length each recalculate the run of the changed
    // track and no other: track 1 gives 40000000, track 0 gives 40000001. A new venue is relayed
    // without recalculating. Timelines, sections and track records go to full clients. The
    // expected codes are plain numbers, so a changed DataMessage value would fail here.
    Run({
        {"a new track",
         DataMessage::kTrackAdd,
         Fixed(datatest::Track(7, "Oval")),
         Same(33, kToAllClients),
         {}},
        {"renamed",
         DataMessage::kTrackModify,
         [&] { return TrackChanged(1, [](CModifyTrack& t) { t.SetVenue("Elsewhere"); }); },
         Same(34, kToAllClients),
         {}},
        {"photocell timeout",
         DataMessage::kTrackModify,
         [&] { return TrackChanged(1, [](CModifyTrack& t) { t.SetPhotocellTimeout(500); }); },
         Same(34, kToAllClients),
         {"recalculate 40000000"}},
        {"photocell separation",
         DataMessage::kTrackModify,
         [&] { return TrackChanged(1, [](CModifyTrack& t) { t.SetPhotocellSeparation(30); }); },
         Same(34, kToAllClients),
         {"recalculate 40000000"}},
        {"length",
         DataMessage::kTrackModify,
         [&] { return TrackChanged(1, [](CModifyTrack& t) { t.SetLength(1500.25); }); },
         Same(34, kToAllClients),
         {"recalculate 40000000"}},
        {"default track's length",
         DataMessage::kTrackModify,
         [&] { return TrackChanged(0, [](CModifyTrack& t) { t.SetLength(800); }); },
         Same(34, kToAllClients),
         {"recalculate 40000001"}},
        {"timeline added",
         DataMessage::kTimelineAdd,
         Fixed(Concat({Le32(1), datatest::Timeline(3, 4)})),
         Same(35, kToFullClients),
         {}},
        {"timeline modified",
         DataMessage::kTimelineModify,
         Fixed(Concat({Le32(1), datatest::Timeline(2, 5)})),
         Same(36, kToFullClients),
         {}},
        {"timeline removed",
         DataMessage::kTimelineRemove,
         Fixed(Concat({Le32(1), datatest::Byte(2)})),
         Same(37, kToFullClients),
         {}},
        {"timeline the track lacks",
         DataMessage::kTimelineRemove,
         Fixed(Concat({Le32(1), datatest::Byte(9)})),
         Nothing(),
         {}},
        {"section added",
         DataMessage::kSectionAdd,
         Fixed(Concat({Le32(1), datatest::Section(2, 0, 1, 2)})),
         Same(38, kToFullClients),
         {}},
        {"section modified",
         DataMessage::kSectionModify,
         Fixed(Concat({Le32(1), datatest::Section(2, 1, 3, 2)})),
         Same(39, kToFullClients),
         {}},
        {"section removed",
         DataMessage::kSectionRemove,
         Fixed(Concat({Le32(1), datatest::Byte(2)})),
         Same(40, kToFullClients),
         {}},
        {"track record added",
         DataMessage::kTrackRecordAdd,
         Fixed(Concat({Le32(1), datatest::TrackRecord(9, 2 * kMinute, "Junior")})),
         Same(41, kToFullClients),
         {}},
        {"track record modified",
         DataMessage::kTrackRecordModify,
         Fixed(Concat({Le32(1), datatest::TrackRecord(9, kMinute, "Junior")})),
         Same(42, kToFullClients),
         {}},
        {"track record removed",
         DataMessage::kTrackRecordRemove,
         Fixed(Concat({Le32(1), Le32(5)})),
         [&](const Bytes&) {
             // The request holds the track ID and the record's ID, but the relay carries the track
             // ID and the whole removed record, so Same would not fit.
             return std::vector<Relay>{{43, kToFullClients, Concat({Le32(1), removedRecord})}};
         },
         {}},
    });
    // Timeline 3 was added and timeline 2 removed, while removing the unknown 9 changed nothing,
    // so the count ends where it began.
    EXPECT_EQ(Data().GetTracks().Find(1)->GetTimelines().GetCount(), 3);
}

// Changes of the event itself go to all clients, those of its competitors to full clients. Three
// competitors added in one message give one relay, not three, and no step here touches a run's
// results.
TEST_F(RMObjectsTest, EventChangesAreRelayedWithTheCompetitorsOfTheChange) {
    Run({
        {"event added",
         DataMessage::kEventAdd,
         Fixed(datatest::Event(kNightID, QRV_NO_ID, "Night", 0, 0)),
         Same(49, kToAllClients),
         {}},
        {"event modified",
         DataMessage::kEventModify,
         Fixed(datatest::Event(kCupID, QRV_NO_ID, "Cup 2")),
         Same(50, kToAllClients),
         {}},
        {"three competitors added in one message",
         DataMessage::kCompetitorsAdd,
         Fixed(Concat(
             {Le32(kGroupID), Competitors({Competitor(22, "A"), Competitor(23, "B"), Competitor(24, "C")})})),
         Same(96, kToFullClients),
         {}},
        {"one modified",
         DataMessage::kCompetitorsModify,
         Fixed(Concat({Le32(kGroupID), Competitors({Competitor(21, "G2")})})),
         Same(97, kToFullClients),
         {}},
        {"two removed, one unknown",
         DataMessage::kCompetitorsRemove,
         Fixed(Concat({Le32(kGroupID), Le32(3), Le32(22), Le32(77), Le32(24)})),
         [](const Bytes&) {
             // The request lists 22, 77 and 24. The relay leaves out the unknown 77 and carries
             // the count 2 instead of 3, which also shows that the unknown ID does not stop the
             // removal of 24 behind it.
             return std::vector<Relay>{
                 {98, kToFullClients, Concat({Le32(kGroupID), Le32(2), Le32(22), Le32(24)})}};
         },
         {}},
    });
}

TEST_F(RMObjectsTest, RunChangesAreRelayedAndOnlyResultRelevantOnesRecalculate) {
    // Delays the copy of the run until the step executes, so flags set by earlier steps are kept.
    // `change` is captured by value because the parameter is gone by then.
    auto modified = [&](const std::function<void(CModifyRun&)>& change) {
        return [this, change] { return RunChanged(kRunID, change); };
    };
    const Journal recalculate = {"recalculate 40000000"};
    // The order carries meaning. Race time and laps are first changed without staggered start and
    // recalculate nothing; once that flag is set it stays set, and new values (12 minutes after
    // 10, 14 laps after 12) do recalculate. The range steps work by index: the added range is
    // index 1, and after index 0 is removed one range remains, so removing index 1 relays nothing.
    Run({
        {"run added",
         DataMessage::kRunAdd,
         Fixed(datatest::RunRecord(kHeatID, kGroupID, "Heat")),
         Same(65, kToAllClients),
         {}},
        {"name only",
         DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetName("Final"); }),
         Same(66, kToAllClients),
         {}},
        {"deleted",
         DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetFlags(r.GetFlags() | kRunFlagDeleted); }),
         Same(66, kToAllClients),
         {}},
        {"undeleted",
         DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetFlags(r.GetFlags() & ~kRunFlagDeleted); }),
         Same(66, kToAllClients),
         {}},
        {"single-car qualifying",
         DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetFlags(r.GetFlags() | kRunFlagSingleCarQualifying); }),
         Same(66, kToAllClients),
         {}},
        {"synchronised time",
         DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetFlags(r.GetFlags() | kRunFlagSynchronisedTime); }),
         Same(66, kToAllClients),
         {}},
        {"start on green", DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetFlags(r.GetFlags() ^ kRunFlagStartOnGreen); }),
         Same(66, kToAllClients), recalculate},
        {"race time without staggered start",
         DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetRaceTime(10 * kMinute); }),
         Same(66, kToAllClients),
         {}},
        {"race laps without staggered start",
         DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetRaceLaps(12); }),
         Same(66, kToAllClients),
         {}},
        {"staggered start", DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetFlags(r.GetFlags() | kRunFlagStaggeredStart); }),
         Same(66, kToAllClients), recalculate},
        {"race time with staggered start", DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetRaceTime(12 * kMinute); }), Same(66, kToAllClients), recalculate},
        {"race laps with staggered start", DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetRaceLaps(14); }), Same(66, kToAllClients), recalculate},
        {"minimum lap time", DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetMinimumLapTime(kMinute / 2); }), Same(66, kToAllClients),
         recalculate},
        {"run type", DataMessage::kRunModify, modified([](CModifyRun& r) { r.SetRunType(1); }),
         Same(66, kToAllClients), recalculate},
        {"a parameter", DataMessage::kRunModify,
         modified([](CModifyRun& r) { r.SetParameterString("Grid", "4"); }), Same(66, kToAllClients),
         recalculate},
        {"range added",
         DataMessage::kRangeAdd,
         Fixed(Concat({Le32(kRunID), datatest::Range(10, 20)})),
         Same(67, kToFullClients),
         {}},
        {"second range modified",
         DataMessage::kRangeModify,
         Fixed(Concat({Le32(kRunID), Le32(1), datatest::Range(10, 25)})),
         Same(68, kToFullClients),
         {}},
        {"range the run lacks modified",
         DataMessage::kRangeModify,
         Fixed(Concat({Le32(kRunID), Le32(5), datatest::Range(10, 25)})),
         Nothing(),
         {}},
        {"first range removed",
         DataMessage::kRangeRemove,
         Fixed(Concat({Le32(kRunID), Le32(0)})),
         Same(69, kToFullClients),
         {}},
        {"range the run lacks removed",
         DataMessage::kRangeRemove,
         Fixed(Concat({Le32(kRunID), Le32(1)})),
         Nothing(),
         {}},
        {"announcement added",
         DataMessage::kAnnouncementAdd,
         Fixed(Concat({Le32(kRunID), Announcement(3, "Flag")})),
         Same(70, kToFullClients),
         {}},
        {"announcement modified",
         DataMessage::kAnnouncementModify,
         Fixed(Concat({Le32(kRunID), Announcement(1, "Penalty 2")})),
         Same(71, kToFullClients),
         {}},
        {"announcement removed",
         DataMessage::kAnnouncementRemove,
         Fixed(Concat({Le32(kRunID), Le32(1)})),
         Same(72, kToFullClients),
         {}},
        {"competitors added",
         DataMessage::kCompetitorsAdd,
         Fixed(Concat({Le32(kRunID), Competitors({Competitor(32, "S"), Competitor(33, "T")})})),
         Same(96, kToFullClients),
         {}},
        {"competitor modified",
         DataMessage::kCompetitorsModify,
         Fixed(Concat({Le32(kRunID), Competitors({Competitor(31, "R2")})})),
         Same(97, kToFullClients),
         {}},
        {"competitor removed",
         DataMessage::kCompetitorsRemove,
         Fixed(Concat({Le32(kRunID), Le32(1), Le32(32)})),
         Same(98, kToFullClients),
         {}},
    });
    // Fatal on failure because the next line dereferences range 0.
    ASSERT_EQ(Data().GetRuns().Find(kRunID)->GetRangeCount(), 1);
    // The survivor is the range added as 10 to 20 and modified to end at 25. It moved from index 1
    // to 0 when the first was removed.
    EXPECT_EQ(Data().GetRuns().Find(kRunID)->GetRange(0)->GetEnd(), 25u);
}

// A calculation starts when the request flag appears, not while it stays: set gives one
// "generate", the same flag sent again gives none, and after a step without it the next request
// counts as new. A merge added with the flag already set starts one as well.
TEST_F(RMObjectsTest, MergeChangesAreRelayedAndANewCalculationRequestStartsOne) {
    CModifyMerge requested;
    requested.SetID(0x20000001);
    requested.SetFlags(kMergeFlagCalculate);
    const Bytes requestedMerge = Written([&](CKXBuffer& b) { requested.MergeToMessage(b); });
    // Replaces the whole flag byte instead of adding to it, so sending kMergeFlagEditorClears also
    // takes the earlier request away.
    auto flags = [&](BYTE value) {
        return [this, value] { return MergeChanged(kMergeID, [=](CModifyMerge& m) { m.SetFlags(value); }); };
    };
    Run({
        {"added with a request",
         DataMessage::kMergeAdd,
         Fixed(requestedMerge),
         Same(81, kToAllClients),
         {"generate 20000001"}},
        {"added without",
         DataMessage::kMergeAdd,
         Fixed(datatest::Merge(0x20000002, kCupID, "Other")),
         Same(81, kToAllClients),
         {}},
        {"request set",
         DataMessage::kMergeModify,
         flags(kMergeFlagCalculate),
         Same(82, kToAllClients),
         {"generate 20000000"}},
        {"request kept", DataMessage::kMergeModify, flags(kMergeFlagCalculate), Same(82, kToAllClients), {}},
        {"calculated", DataMessage::kMergeModify, flags(kMergeFlagEditorClears), Same(82, kToAllClients), {}},
        {"requested again",
         DataMessage::kMergeModify,
         flags(kMergeFlagCalculate),
         Same(82, kToAllClients),
         {"generate 20000000"}},
        {"rows added",
         DataMessage::kMergeRowsAdd,
         Fixed(Concat({Le32(kMergeID), Le32(2), datatest::MergeRow(42, 2), datatest::MergeRow(43, 3)})),
         Same(83, kToFullClients),
         {}},
        {"row modified",
         DataMessage::kMergeRowsModify,
         Fixed(Concat({Le32(kMergeID), Le32(1), datatest::MergeRow(41, 4)})),
         Same(84, kToFullClients),
         {}},
        {"rows removed",
         DataMessage::kMergeRowsRemove,
         Fixed(Concat({Le32(kMergeID), Le32(3), Le32(41), Le32(99), Le32(43)})),
         [](const Bytes&) {
             // Rows 41, 99 and 43 are requested; the merge has no row 99, so the relay names 41
             // and 43 with the count 2.
             return std::vector<Relay>{
                 {85, kToFullClients, Concat({Le32(kMergeID), Le32(2), Le32(41), Le32(43)})}};
         },
         {}},
        {"announcement added",
         DataMessage::kAnnouncementAdd,
         Fixed(Concat({Le32(kMergeID), Announcement(4, "Provisional")})),
         Same(70, kToFullClients),
         {}},
        {"announcement modified",
         DataMessage::kAnnouncementModify,
         Fixed(Concat({Le32(kMergeID), Announcement(2, "Final")})),
         Same(71, kToFullClients),
         {}},
        {"announcement removed",
         DataMessage::kAnnouncementRemove,
         Fixed(Concat({Le32(kMergeID), Le32(2)})),
         Same(72, kToFullClients),
         {}},
    });
    // Row 41 was there, 42 and 43 were added, 41 and 43 removed, which leaves 42.
    EXPECT_EQ(Data().GetMerges().Find(kMergeID)->GetMergeRowCount(), 1);
}

}  // namespace rmobjects_test

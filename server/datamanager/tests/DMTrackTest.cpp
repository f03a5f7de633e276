/*
 * Checks a single track at byte level: requests go in as hand-built bodies, and the broadcasts
 * that come out are compared with expected bytes. The form helpers build the same layout for both
 * directions, so a modify request can be compared directly with its broadcast. The fixture loads a
 * track without timelines and delivers each request with the track id already consumed. State
 * carries over between the requests of one test, above all the id counters, which only grow. The
 * last tests call the track directly for timeline lookup, photocell limits and custom field
 * values.
 */
#include "server/datamanager/DMTrack.h"

#include <gtest/gtest.h>

#include <memory>

#include "kernel/QRVException.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace dmtrack_test {

constexpr DWORD kTrackID = 0x01020304;

// Numbers are stored low byte first and a text follows its 4-byte length, so "SF" becomes 02 00 00
// 00 53 46. The order of the calls is the wire layout and must match what the track reads and
// broadcasts.
Bytes TimelineForm(BYTE id, BYTE flags, const std::string& name, DWORD decoder, BYTE loop, BYTE order,
                   double extra) {
    Bytes out;
    Put(out, id, 1);
    Put(out, flags, 1);
    PutText(out, name);
    Put(out, decoder, 4);
    Put(out, loop, 1);
    Put(out, order, 1);
    PutDouble(out, extra);
    return out;
}

// The same form serves requests and expected broadcasts. In an add request the id and order are
// placeholders, as the track replaces both.
Bytes SectionForm(BYTE id, BYTE flags, const std::string& name, const std::string& description, double length,
                  BYTE start, BYTE end, BYTE order) {
    Bytes out;
    Put(out, id, 1);
    Put(out, flags, 1);
    PutText(out, name);
    PutText(out, description);
    PutDouble(out, length);
    Put(out, start, 1);
    Put(out, end, 1);
    Put(out, order, 1);
    return out;
}

// The record id takes 4 bytes here, while timeline and section ids take one. Add requests skip
// those 4 bytes of the form and put an id of their own in front.
Bytes TrackRecordForm(DWORD id, BYTE extra, const std::string& className, INT64 lap, INT64 date,
                      const std::string& comment) {
    Bytes out;
    Put(out, id, 4);
    Put(out, extra, 1);
    PutText(out, className);
    Put(out, static_cast<std::uint64_t>(lap), 8);
    Put(out, static_cast<std::uint64_t>(date), 8);
    PutText(out, comment);
    return out;
}

// The broadcast body: the track id, then `rest`.
Bytes Broadcast(const Bytes& rest) {
    Bytes out;
    Put(out, kTrackID, 4);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

class TrackMessages : public ::testing::Test {
protected:
    TrackMessages() : track(&services) {
        // A bare current track record with the test's track id.
        Bytes record;
        Put(record, kTrackID, 4);
        // One zero written over several widths fills several neighbouring fields at once, here a
        // 4-byte and a 1-byte one. The widths must add up exactly, or every later field would be
        // read from the wrong place.
        Put(record, 0, 4 + 1);
        PutText(record, "Test");
        PutText(record, "");
        PutDouble(record, 0);
        PutDouble(record, 0);
        Put(record, 20, 4);
        Put(record, 0, 4 + 2 + 2);
        Put(record, 3, 1);
        Put(record, 0, 4 + 4 + 4 + 4 + 4);
        CKXBuffer buffer(128);
        Fill(buffer, record);
        track.Read(buffer, 0x03000000, 0);
    }

    // Hands the track a request as the track list does: the track id is read first.
    void Send(WORD code, const Bytes& body) {
        CMessage message(code, 4, 0, 0);
        message << kTrackID;
        message.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
        message.Reset();
        // Reading the id moves the position to the body, which is where the track starts to read.
        // Without this step the id bytes would be taken for the first fields of the form.
        DWORD id = 0;
        message >> id;
        track.ProcessMessage(message);
    }

    void AddTimeline(BYTE flags, DWORD decoder, BYTE loop, BYTE order = 0) {
        Send(DataMessage::kTimelineAdd, TimelineForm(0, flags, "T", decoder, loop, order, 0));
    }

    // Declared before the track, so it is destroyed after it and the pointer given to the track
    // stays valid for the track's whole life.
    RecordingServices services;
    CDMTrack track;
};

TEST_F(TrackMessages, AddTimelineBroadcastsItsRecord) {
    Send(DataMessage::kTimelineAdd, TimelineForm(0x77, 0x03, "SF", 0x00ABCDEF, 1, 1, 2.5));
    ASSERT_EQ(services.broadcasts.size(), 1u);
    EXPECT_EQ(services.broadcasts[0].code, DataMessage::kTimelineAdd);
    // Track id, id 0 (the request's 0x77 is ignored), flags, "SF", decoder, loop 1, order 255
    // (no timeline yet: any order above 0 becomes 255), 2.5.
    const Bytes expected = {0x04, 0x03, 0x02, 0x01, 0x00, 0x03, 0x02, 0x00, 0x00, 0x00, 0x53, 0x46, 0xEF,
                            0xCD, 0xAB, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40};
    EXPECT_EQ(services.broadcasts[0].body, expected);
    CDMTimeline* timeline = track.FindTimeline(BYTE{0});
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(track.GetStartFinishTimeline(), timeline);
    EXPECT_EQ(track.FindTimeline(0x00ABCDEF, 1), timeline);
    // The counter has moved past the id just given out, so the next timeline gets 1.
    EXPECT_EQ(track.GetNextTimelineID(), 1u);
}

TEST_F(TrackMessages, AddedTimelineOrderIsClamped) {
    AddTimeline(0x01, 1, 1, 0);  // order 0 on an empty track stays 0
    EXPECT_EQ(track.FindTimeline(BYTE{0})->GetTrackOrder(), 0);
    AddTimeline(0x01, 1, 2, 0);
    AddTimeline(0x01, 1, 3, 0);
    // An order above the number of timelines becomes that number minus one: 9 is above 3, which
    // gives 2. An order equal to the number is kept, as the 4 below shows.
    AddTimeline(0x01, 2, 1, 9);  // 9 on a track of 3: 2
    EXPECT_EQ(track.FindTimeline(BYTE{3})->GetTrackOrder(), 2);
    AddTimeline(0x01, 2, 2, 4);  // 4 on a track of 4 stays 4
    EXPECT_EQ(track.FindTimeline(BYTE{4})->GetTrackOrder(), 4);

    CDMTrack empty(&services);
    // This message goes straight to the track without Send, so it holds no track id and starts
    // with the form. On an empty track 1 is above 0, and 0 minus one is 255 in a byte.
    CMessage message(DataMessage::kTimelineAdd, 4, 0, 0);
    const Bytes body = TimelineForm(0, 0x01, "", 1, 1, 1, 0);
    message.WriteBytes(body.data(), static_cast<DWORD>(body.size()));
    message.Reset();
    empty.ProcessMessage(message);
    EXPECT_EQ(empty.FindTimeline(BYTE{0})->GetTrackOrder(), 255);
}

TEST_F(TrackMessages, ModifyTimeline) {
    AddTimeline(0x03, 7, 1);
    services.broadcasts.clear();

    // Flag 0x02 makes a timeline count laps and 0x04 places it in the pit. Going from 0x03 to 0x07
    // therefore adds the pit role, and 0x01 further down ends both roles.
    Send(DataMessage::kTimelineModify, TimelineForm(0, 0x07, "Pit SF", 8, 2, 0, -1.0));
    ASSERT_EQ(services.broadcasts.size(), 1u);
    EXPECT_EQ(services.broadcasts[0].code, DataMessage::kTimelineModify);
    EXPECT_EQ(services.broadcasts[0].body, Broadcast(TimelineForm(0, 0x07, "Pit SF", 8, 2, 0, -1.0)));
    CDMTimeline* timeline = track.FindTimeline(BYTE{0});
    // Moved into the pit: the pit start/finish now, and still the start/finish until another
    // lap-counting timeline outside the pit comes or this one stops counting laps.
    EXPECT_EQ(track.GetPitStartFinishTimeline(), timeline);
    EXPECT_EQ(track.GetStartFinishTimeline(), timeline);
    // Lookup follows the new decoder and loop at once; the old pair 7/1 must no longer find the
    // timeline.
    EXPECT_EQ(track.FindTimeline(7, 1), nullptr);
    EXPECT_EQ(track.FindTimeline(8, 2), timeline);

    Send(DataMessage::kTimelineModify, TimelineForm(0, 0x01, "Plain", 8, 2, 0, 0));
    EXPECT_EQ(track.GetPitStartFinishTimeline(), nullptr);
    EXPECT_EQ(track.GetStartFinishTimeline(), nullptr);

    // An id the track does not hold, and a message cut short: nothing changes, nothing is sent.
    services.broadcasts.clear();
    Send(DataMessage::kTimelineModify, TimelineForm(5, 0x03, "X", 1, 1, 0, 0));
    Bytes cut = TimelineForm(0, 0x03, "Cut", 9, 1, 0, 0);
    // Full length is 23 bytes, of which 20 remain: everything up to the order is complete, but the
    // closing double has 5 of its 8 bytes. The failure comes at the last field, so the checks
    // below prove that no earlier field was applied before the whole form had been read.
    cut.resize(cut.size() - 3);
    EXPECT_THROW(
        {
            try {
                Send(DataMessage::kTimelineModify, cut);
            } catch (CQRVException* exception) {
                // The exception is thrown as a pointer, so the catching side has to take ownership
                // to free it. Throwing an int afterwards tells EXPECT_THROW that this handler was
                // reached.
                CQRVExceptionPtr owned(exception);
                EXPECT_EQ(owned->GetTrace().back(), "CDMTrack::ProcessMessage()");
                throw 1;
            }
        },
        int);
    EXPECT_TRUE(services.broadcasts.empty());
    EXPECT_EQ(timeline->GetDescription(), "Plain");
    EXPECT_EQ(timeline->GetFlags(), 0x01);
    EXPECT_EQ(timeline->GetDecoderID(), 8u);
}

TEST_F(TrackMessages, RemoveTimeline) {
    AddTimeline(0x03, 1, 1);  // start/finish
    AddTimeline(0x03, 2, 1);  // lap counting too, and the start/finish from now on
    AddTimeline(0x01, 3, 1);
    ASSERT_EQ(track.GetStartFinishTimeline(), track.FindTimeline(BYTE{1}));
    services.broadcasts.clear();

    // The body of a removal is just the one-byte id, and the broadcast repeats it after the track
    // id.
    Send(DataMessage::kTimelineRemove, {1});
    ASSERT_EQ(services.broadcasts.size(), 1u);
    EXPECT_EQ(services.broadcasts[0].code, DataMessage::kTimelineRemove);
    EXPECT_EQ(services.broadcasts[0].body, (Bytes{0x04, 0x03, 0x02, 0x01, 0x01}));
    EXPECT_EQ(track.FindTimeline(BYTE{1}), nullptr);
    EXPECT_EQ(track.FindTimeline(2, 1), nullptr);
    // Timeline 0 still counts laps, but no other timeline is searched.
    EXPECT_EQ(track.GetStartFinishTimeline(), nullptr);

    Send(DataMessage::kTimelineRemove, {9});  // not held
    EXPECT_EQ(services.broadcasts.size(), 1u);

    Send(DataMessage::kTimelineRemove, {0});
    AddTimeline(0x01, 4, 1);
    EXPECT_NE(track.FindTimeline(BYTE{3}), nullptr);  // ids never go back
    // Ids 2 and 3 are left: 0 and 1 were removed, and the new timeline took the next unused id
    // instead of filling a gap.
    EXPECT_EQ(track.GetTimelines().GetCount(), 2);
}

TEST_F(TrackMessages, Sections) {
    // Both the id 0x66 and the order 9 are ignored on an add. The first section gets 0 for both
    // and the second gets 1 for both.
    Send(DataMessage::kSectionAdd, SectionForm(0x66, 0x01, "S1", "first", 0.5, 0, 1, 9));
    Send(DataMessage::kSectionAdd, SectionForm(0x66, 0x00, "S2", "", 0.25, 1, 0, 9));
    ASSERT_EQ(services.broadcasts.size(), 2u);
    EXPECT_EQ(services.broadcasts[0].code, DataMessage::kSectionAdd);
    // The section gets the next id, and its order is that id.
    const Bytes first = {0x04, 0x03, 0x02, 0x01, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x53,
                         0x31, 0x05, 0x00, 0x00, 0x00, 0x66, 0x69, 0x72, 0x73, 0x74, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0x00, 0x01, 0x00};
    EXPECT_EQ(services.broadcasts[0].body, first);
    EXPECT_EQ(services.broadcasts[1].body, Broadcast(SectionForm(1, 0x00, "S2", "", 0.25, 1, 0, 1)));

    // Unlike an add, a modify keeps the order as sent, so the 7 comes back in the broadcast
    // although the section's id is 1.
    Send(DataMessage::kSectionModify, SectionForm(1, 0x01, "S2b", "d", 0.75, 2, 3, 7));
    ASSERT_EQ(services.broadcasts.size(), 3u);
    EXPECT_EQ(services.broadcasts[2].code, DataMessage::kSectionModify);
    EXPECT_EQ(services.broadcasts[2].body, Broadcast(SectionForm(1, 0x01, "S2b", "d", 0.75, 2, 3, 7)));

    // Section 4 does not exist. Changing or removing it is dropped without a broadcast, so the
    // count stays at 3.
    Send(DataMessage::kSectionModify, SectionForm(4, 0x01, "X", "", 0, 0, 0, 0));
    Send(DataMessage::kSectionRemove, {4});
    EXPECT_EQ(services.broadcasts.size(), 3u);

    Send(DataMessage::kSectionRemove, {0});
    ASSERT_EQ(services.broadcasts.size(), 4u);
    EXPECT_EQ(services.broadcasts[3].code, DataMessage::kSectionRemove);
    EXPECT_EQ(services.broadcasts[3].body, (Bytes{0x04, 0x03, 0x02, 0x01, 0x00}));
    // Section 0 is gone, yet its id is not reused: the new section becomes 2.
    Send(DataMessage::kSectionAdd, SectionForm(0, 0x01, "S3", "", 0, 0, 0, 0));
    EXPECT_NE(track.FindSection(2), nullptr);
    EXPECT_EQ(track.FindSection(0), nullptr);
}

TEST_F(TrackMessages, TrackRecords) {
    Bytes add;
    Put(add, 0xDEADBEEF, 4);  // ignored
    const Bytes form = TrackRecordForm(0, 4, "Senior", 45123000, 1700000000000000LL, "wet");
    // Skips the 4 id bytes of the form, because the ignored id already stands in front.
    add.insert(add.end(), form.begin() + 4, form.end());
    Send(DataMessage::kTrackRecordAdd, add);
    // An identical second request is not merged with the first. It becomes a record of its own
    // with id 1.
    Send(DataMessage::kTrackRecordAdd, add);
    ASSERT_EQ(services.broadcasts.size(), 2u);
    EXPECT_EQ(services.broadcasts[0].code, DataMessage::kTrackRecordAdd);
    const Bytes first = {0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x06, 0x00, 0x00, 0x00, 0x53,
                         0x65, 0x6E, 0x69, 0x6F, 0x72, 0xB8, 0x85, 0xB0, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x40, 0x1E, 0x18, 0x24, 0x0A, 0x06, 0x00, 0x03, 0x00, 0x00, 0x00, 0x77, 0x65, 0x74};
    EXPECT_EQ(services.broadcasts[0].body, first);
    EXPECT_EQ(services.broadcasts[1].body,
              Broadcast(TrackRecordForm(1, 4, "Senior", 45123000, 1700000000000000LL, "wet")));

    // The largest 64-bit date and an empty comment must pass through unchanged, so the broadcast
    // equals the request after the track id.
    const Bytes changed = TrackRecordForm(1, 0, "Junior", 50000000, 0x7FFFFFFFFFFFFFFFLL, "");
    Send(DataMessage::kTrackRecordModify, changed);
    ASSERT_EQ(services.broadcasts.size(), 3u);
    EXPECT_EQ(services.broadcasts[2].code, DataMessage::kTrackRecordModify);
    EXPECT_EQ(services.broadcasts[2].body, Broadcast(changed));

    Bytes remove;
    Put(remove, 0, 4);
    Send(DataMessage::kTrackRecordRemove, remove);
    ASSERT_EQ(services.broadcasts.size(), 4u);
    EXPECT_EQ(services.broadcasts[3].code, DataMessage::kTrackRecordRemove);
    EXPECT_EQ(services.broadcasts[3].body, (Bytes{0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00}));
    // The record is already gone, so repeating the removal sends nothing.
    Send(DataMessage::kTrackRecordRemove, remove);
    EXPECT_EQ(services.broadcasts.size(), 4u);
    EXPECT_EQ(track.FindTrackRecord(0), nullptr);
    EXPECT_EQ(track.GetNextTrackRecordID(), 2u);
}

TEST_F(TrackMessages, OtherCodesAreIgnored) {
    // The body is a valid timeline form, so it is the code alone that keeps the track from adding
    // a timeline.
    for (WORD code : {WORD{34}, WORD{44}, WORD{112}})
        Send(code, TimelineForm(0, 0x03, "X", 1, 1, 0, 0));
    EXPECT_TRUE(services.broadcasts.empty());
    EXPECT_EQ(track.GetTimelines().GetCount(), 0);
}

// Ids are 8 bits and 255 names no timeline: the 256th addition is refused, not wrapped onto id 0.
TEST_F(TrackMessages, UsedUpIdsRefuseTheAddition) {
    // Fills ids 0 to 254 for timelines and sections, which count separately. Timeline i gets
    // decoder 100 + i, so id 254 has decoder 354 and each timeline can be told apart by its
    // decoder.
    for (int i = 0; i < 255; ++i) {
        AddTimeline(0x01, static_cast<DWORD>(100 + i), 1);
        Send(DataMessage::kSectionAdd, SectionForm(0, 0x01, "S", "", 0, 0, 0, 0));
    }
    EXPECT_EQ(track.GetTimelines().GetCount(), 255);
    EXPECT_EQ(track.FindTimeline(BYTE{254})->GetDecoderID(), 354u);
    services.broadcasts.clear();

    AddTimeline(0x03, 999, 1);
    Send(DataMessage::kSectionAdd, SectionForm(0, 0x01, "Last", "", 0, 0, 0, 0));
    EXPECT_TRUE(services.broadcasts.empty());
    EXPECT_EQ(track.GetTimelines().GetCount(), 255);
    EXPECT_EQ(track.GetSections().GetCount(), 255);
    // Had the id wrapped to 0, the refused addition could have replaced or hidden the first
    // timeline. Decoder 100 shows that it is still the one found.
    EXPECT_EQ(track.FindTimeline(BYTE{0})->GetDecoderID(), 100u);
    EXPECT_EQ(track.FindTimeline(999, 1), nullptr);
    EXPECT_TRUE(services.Logged("not added, every timeline id is in use")) << services.LogText();
    EXPECT_TRUE(services.Logged("section not added, every section id is in use")) << services.LogText();

    // Removing frees no id: ids only grow.
    Send(DataMessage::kTimelineRemove, {0});
    // There is room again with 254 timelines held, but the addition is still refused because the
    // counter does not step back.
    AddTimeline(0x01, 1000, 1);
    EXPECT_EQ(track.FindTimeline(1000, 1), nullptr);
}

// Ids stored in a file move the next id past them, also when they are the last ones.
TEST_F(TrackMessages, StoredLastIdsRefuseTheAddition) {
    auto timeline = track.GetNewTimeline();
    timeline->SetID(255);
    // Adding to the vector keeps the id that was set and sends no broadcast, but it still moves
    // the counter. After 255 the next id is 256, so the counter has to be wider than the one-byte
    // id.
    track.AddTimelineToVector(std::move(timeline));
    auto record = std::make_unique<CDMTrackRecord>();
    record->SetID(0xFFFFFFFE);
    track.AddTrackRecordToVector(std::move(record));
    EXPECT_EQ(track.GetNextTimelineID(), 256u);
    // At this value the counter is used up: the addition below is refused, so 0xFFFFFFFF is not
    // handed out as a record id.
    EXPECT_EQ(track.GetNextTrackRecordID(), 0xFFFFFFFFu);

    AddTimeline(0x01, 5, 1);
    Bytes add;
    Put(add, 0, 4);
    const Bytes form = TrackRecordForm(0, 0, "C", 1, 1, "");
    add.insert(add.end(), form.begin() + 4, form.end());
    Send(DataMessage::kTrackRecordAdd, add);
    EXPECT_TRUE(services.broadcasts.empty());
    EXPECT_EQ(track.FindTimeline(BYTE{0}), nullptr);
    EXPECT_EQ(track.GetTimelines().GetCount(), 1);
    EXPECT_EQ(track.GetTrackRecords().GetCount(), 1);
    EXPECT_TRUE(services.Logged("track record not added, every track record id is in use"))
        << services.LogText();
}

TEST(DMTrack, TimelineLookup) {
    RecordingServices services;
    CDMTrack track(&services);
    struct Timeline {
        BYTE id;
        DWORD decoder;
        BYTE loop;
    };
    // Loops 0, 4 and 5 test special matching, the two timelines with 10/2 test which duplicate
    // wins, and the last decoder has bits above the low 24. That one is found through 0x11 because
    // only the low 24 bits are compared.
    for (const Timeline& t : {Timeline{0, 7, 0}, Timeline{1, 8, 4}, Timeline{2, 9, 5}, Timeline{3, 10, 2},
                              Timeline{4, 10, 2}, Timeline{5, 0x01000011, 1}}) {
        auto timeline = track.GetNewTimeline();
        // A new timeline starts with 255, the id that names no timeline, until it is given a real
        // one.
        EXPECT_EQ(timeline->GetID(), 255);
        timeline->SetID(t.id);
        timeline->SetDecoderID(t.decoder);
        timeline->SetLoopID(t.loop);
        track.AddNewTimeline(std::move(timeline));
    }
    // Each of the six additions through AddNewTimeline is broadcast, in contrast to
    // AddTimelineToVector.
    EXPECT_EQ(services.broadcasts.size(), 6u);
    struct Case {
        DWORD decoder;
        DWORD loop;
        int timeline;  // -1: none
    };
    const Case cases[] = {
        {7, 1, 0},    {7, 2, 0},          {7, 3, 0},
        {7, 0, -1},   {7, 4, -1},  // loop 0: loops 1-3
        {8, 1, 1},    {8, 2, 1},          {8, 3, -1},
        {8, 4, -1},                                                // loop 4: loops 1-2
        {9, 5, -1},   {9, 1, -1},                                  // loop 5: none
        {10, 2, 4},                                                // higher id wins
        {0x11, 1, 5}, {0xFF000011, 1, 5}, {0x01000011, 0x101, 5},  // low 24 bits, low loop byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.decoder) + "/" + std::to_string(c.loop));
        CDMTimeline* found = track.FindTimeline(c.decoder, c.loop);
        // The -1 has to be handled apart, since cast to a byte it would turn into the id 255.
        if (c.timeline < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, track.FindTimeline(static_cast<BYTE>(c.timeline)));
    }
}

TEST(DMTrack, PhotocellCheck) {
    struct Case {
        DWORD timeout;
        DWORD separation;
        DWORD expectedTimeout;
        DWORD expectedSeparation;
    };
    // A timeout of 0 stays 0. Otherwise one outside 400 to 10000 becomes 400, and one below the
    // separation is raised to it: 300 with 500 gives 500. A separation outside 20 to 1000 becomes
    // 20, but only after the timeout was compared with it, which is why 400 with 5000 ends as 5000
    // and 20.
    const Case cases[] = {
        {0, 5, 0, 20},         {300, 500, 500, 500},       {20000, 30, 400, 30},
        {400, 5000, 5000, 20}, {10000, 1000, 10000, 1000}, {10001, 20, 400, 20},
        {0, 1001, 0, 20},      {399, 0, 400, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timeout) + "/" + std::to_string(c.separation));
        // A current record with that separation and timeout.
        Bytes record;
        Put(record, 1, 4);
        Put(record, 0, 5);
        PutText(record, "");
        PutText(record, "");
        PutDouble(record, 0);
        PutDouble(record, 0);
        // The separation comes before the timeout in the record, the reverse of their order in the
        // case table.
        Put(record, c.separation, 4);
        Put(record, c.timeout, 4);
        Put(record, 0, 4 + 1 + 4 + 4 + 4 + 4 + 4);
        CKXBuffer buffer(128);
        Fill(buffer, record);
        // Reading a record and checking its limits work without services, so none are passed.
        CDMTrack track(nullptr);
        track.Read(buffer, 0x03000000, 0);
        track.CheckPhotocellSettings();
        EXPECT_EQ(track.GetPhotocellTimeout(), c.expectedTimeout);
        EXPECT_EQ(track.GetPhotocellSeparation(), c.expectedSeparation);
    }
}

TEST(DMTrack, CustomFieldValues) {
    CDMTrack track(nullptr);
    track.AddField("Km");
    track.AddField("a");
    track.AddField("b");
    // Removal goes by position and closes the gap: "a" goes and "b" moves from 2 to 1.
    track.RemoveField(1);
    EXPECT_EQ(track.GetAdditionalData(), (std::vector<std::string>{"Km", "b"}));
    // Brings the values to the given number: 4 pads the two present with empty texts at the end,
    // and 1 below cuts from the end so that "Km" remains.
    track.CheckFields(4);
    EXPECT_EQ(track.GetAdditionalData(), (std::vector<std::string>{"Km", "b", "", ""}));
    track.CheckFields(1);
    EXPECT_EQ(track.GetAdditionalData(), (std::vector<std::string>{"Km"}));
}

}  // namespace dmtrack_test

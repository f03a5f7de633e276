#include "datamodel/BaseTrack.h"

#include <gtest/gtest.h>

#include <functional>

#include "datamodel/tests/RecordTestUtil.h"

namespace base_track_test {

// id 3, time stamp 100, deleted, "Kart" "Genk", length 1.36, spare 2.5, separation 25,
// time-out 500, 2 decimals, spare word 0xDEADBEEF, additional "lgCombo_Km".
const Bytes kTrack = {0x03, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00,
                      0x00, 0x4B, 0x61, 0x72, 0x74, 0x04, 0x00, 0x00, 0x00, 0x47, 0x65, 0x6E,
                      0x6B, 0xC3, 0xF5, 0x28, 0x5C, 0x8F, 0xC2, 0xF5, 0x3F, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x04, 0x40, 0x19, 0x00, 0x00, 0x00, 0xF4, 0x01, 0x00,
                      0x00, 0x02, 0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x00,
                      0x00, 0x00, 0x6C, 0x67, 0x43, 0x6F, 0x6D, 0x62, 0x6F, 0x5F, 0x4B, 0x6D};
const Bytes kNewTrack = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// id 1, lap counter (0x03), "SF", decoder 0x123456, loop 2, order 5, spare 1.5.
const Bytes kTimeline = {0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x53, 0x46, 0x56, 0x34, 0x12,
                         0x00, 0x02, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};
const Bytes kNewTimeline = {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00,
                            0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// id 2, flags 1, "S1", "desc", length 0.25, from timeline 1 to 7, order 3.
const Bytes kSection = {0x02, 0x01, 0x02, 0x00, 0x00, 0x00, 0x53, 0x31, 0x04, 0x00, 0x00, 0x00, 0x64, 0x65,
                        0x73, 0x63, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F, 0x01, 0x07, 0x03};
const Bytes kNewSection = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00};
// id 9, spare 4, "Senior", lap 45123000, date 0x000E0000AABBCCDD, "wet".
const Bytes kTrackRecord = {0x09, 0x00, 0x00, 0x00, 0x04, 0x06, 0x00, 0x00, 0x00, 0x53, 0x65, 0x6E, 0x69,
                            0x6F, 0x72, 0xB8, 0x85, 0xB0, 0x02, 0x00, 0x00, 0x00, 0x00, 0xDD, 0xCC, 0xBB,
                            0xAA, 0x00, 0x00, 0x0E, 0x00, 0x03, 0x00, 0x00, 0x00, 0x77, 0x65, 0x74};
const Bytes kNewTrackRecord = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00};

// A record kind: its fixture and new-record bytes, and a round trip (read after the id into a
// fresh object, check, write back) and a writer of a new object.
struct RecordCase {
    const char* name;
    Bytes fixture;
    Bytes fresh;
    int idSize;
    std::function<Bytes(CKXBuffer&)> roundTrip;
    std::function<Bytes()> writeNew;
    const char* readerTrace;
};

template <class T>
RecordCase Case(const char* name, Bytes fixture, Bytes fresh, int idSize, CKXBuffer& (T::*read)(CKXBuffer&),
                CKXBuffer& (T::*write)(CKXBuffer&) const, std::function<void(const T&)> check,
                const char* trace) {
    RecordCase c{name, fixture, fresh, idSize, nullptr, nullptr, trace};
    c.roundTrip = [=](CKXBuffer& in) {
        T record;
        (record.*read)(in);
        check(record);
        CMessage out(0, 0, 0, 0);
        (record.*write)(out);
        return WrittenBytes(out);
    };
    c.writeNew = [=] {
        T record;
        CMessage out(0, 0, 0, 0);
        (record.*write)(out);
        return WrittenBytes(out);
    };
    return c;
}

TEST(BaseTrackTest, RecordsReadAndWriteTheirWireForms) {
    // The smallest sizes that list readers check counts with are those of new records.
    EXPECT_EQ(kNewTrack.size(), CBaseTrack::kMessageMinimumSize);
    EXPECT_EQ(kNewTimeline.size(), CBaseTimeline::kMessageMinimumSize);
    EXPECT_EQ(kNewSection.size(), CBaseSection::kMessageMinimumSize);
    EXPECT_EQ(kNewTrackRecord.size(), CBaseTrackRecord::kMessageMinimumSize);
    const RecordCase cases[] = {
        Case<CBaseTrack>(
            "track", kTrack, kNewTrack, 4, &CBaseTrack::MessageToTrack, &CBaseTrack::TrackToMessage,
            [](const CBaseTrack& t) {
                EXPECT_TRUE(t.IsDeleted());
                EXPECT_EQ(t.GetTimeStamp(), 100u);
                EXPECT_EQ(t.GetName(), "Kart");
                EXPECT_EQ(t.GetVenue(), "Genk");
                EXPECT_DOUBLE_EQ(t.GetLength(), 1.36);
                EXPECT_EQ(t.GetPhotocellSeparation(), 25u);
                EXPECT_EQ(t.GetPhotocellTimeout(), 500u);
                EXPECT_EQ(t.GetDecimals(), 2);
                EXPECT_EQ(t.GetSpareWord(), 0xDEADBEEFu);
                EXPECT_EQ(t.GetAdditionalField(0), "lgCombo_Km");
            },
            "CBaseTrack::MessageToTrack()"),
        Case<CBaseTimeline>(
            "timeline", kTimeline, kNewTimeline, 1, &CBaseTimeline::MessageToTimeLine,
            &CBaseTimeline::TimeLineToMessage,
            [](const CBaseTimeline& t) {
                EXPECT_TRUE(t.IsLapCounter());
                EXPECT_FALSE(t.IsInPit());
                EXPECT_EQ(t.GetDescription(), "SF");
                EXPECT_EQ(t.GetDecoderID(), 0x123456u);
                EXPECT_EQ(t.GetLoopID(), 2);
                EXPECT_EQ(t.GetTrackOrder(), 5);
            },
            "CBaseTimeline::MessageToTimeLine()"),
        Case<CBaseSection>(
            "section", kSection, kNewSection, 1, &CBaseSection::MessageToSection,
            &CBaseSection::SectionToMessage,
            [](const CBaseSection& s) {
                EXPECT_EQ(s.GetName(), "S1");
                EXPECT_EQ(s.GetDescription(), "desc");
                EXPECT_DOUBLE_EQ(s.GetLength(), 0.25);
                EXPECT_EQ(s.GetStartTimelineID(), 1);
                EXPECT_EQ(s.GetEndTimelineID(), 7);
                EXPECT_EQ(s.GetOrder(), 3);
            },
            "CBaseSection::MessageToSection()"),
        Case<CBaseTrackRecord>(
            "track record", kTrackRecord, kNewTrackRecord, 4, &CBaseTrackRecord::MessageToTrackRecord,
            &CBaseTrackRecord::TrackRecordMessage,
            [](const CBaseTrackRecord& r) {
                EXPECT_EQ(r.GetSpareByte(), 4);
                EXPECT_EQ(r.GetClass(), "Senior");
                EXPECT_EQ(r.GetLapTime(), 45123000);
                EXPECT_EQ(r.GetDate(), 0x000E0000AABBCCDD);
                EXPECT_EQ(r.GetComment(), "wet");
            },
            "CBaseTrackRecord::MessageToTrackRecord()"),
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.writeNew(), c.fresh);
        // The caller reads the id; the writer puts it back from the fixture's first bytes.
        auto message = MessageOf(c.fixture);
        message->SetPosition(static_cast<DWORD>(c.idSize));
        Bytes written = c.roundTrip(*message);
        EXPECT_EQ(message->GetBytesLeft(), 0u);
        EXPECT_EQ(Bytes(written.begin() + c.idSize, written.end()),
                  Bytes(c.fixture.begin() + c.idSize, c.fixture.end()));
        for (size_t length = static_cast<size_t>(c.idSize); length < c.fixture.size(); ++length) {
            SCOPED_TRACE(length);
            auto shortMessage =
                MessageOf(Bytes(c.fixture.begin(), c.fixture.begin() + static_cast<long>(length)));
            shortMessage->SetPosition(static_cast<DWORD>(c.idSize));
            ExpectQRVThrow([&] { c.roundTrip(*shortMessage); }, c.readerTrace);
        }
    }
}

std::unique_ptr<CBaseTimeline> Timeline(BYTE id, BYTE order) {
    auto t = std::make_unique<CBaseTimeline>();
    t->SetID(id);
    t->SetTrackOrder(order);
    return t;
}

std::unique_ptr<CBaseSection> Section(BYTE id, BYTE order, BYTE start, BYTE end) {
    auto s = std::make_unique<CBaseSection>();
    s->SetID(id);
    s->SetOrder(order);
    s->SetStartTimelineID(start);
    s->SetEndTimelineID(end);
    return s;
}

std::unique_ptr<CBaseTrackRecord> Record(DWORD id, const std::string& cls, QRVTIME lap) {
    CModifyTrackRecord r;
    r.SetID(id);
    r.SetClass(cls);
    r.SetLapTime(lap);
    return std::make_unique<CBaseTrackRecord>(r);
}

TEST(BaseTrackTest, CollectionsStaySortedAndLinksNeverDangle) {
    CBaseTrack track;
    CBaseTimeline* sf = track.TimelineAdd(Timeline(1, 9));
    track.TimelineAdd(Timeline(2, 3));
    track.TimelineAdd(Timeline(3, 3));
    EXPECT_EQ(track.TimelineAdd(Timeline(1, 0)), sf);  // a held id is updated in place
    std::vector<BYTE> order;
    for (auto* t = track.TimelineGetHead(); t != nullptr; t = track.TimelineGetNext())
        order.push_back(t->GetID());
    EXPECT_EQ(order, (std::vector<BYTE>{1, 2, 3}));

    CBaseSection* a = track.SectionAdd(Section(10, 2, 1, 2));
    CBaseSection* b = track.SectionAdd(Section(11, 1, 2, 1));
    CBaseSection* c = track.SectionAdd(Section(12, 0, 255, 42));
    track.LinkSectionsAndTimelines();
    track.LinkSectionsAndTimelines();  // linking twice lists a section once
    EXPECT_EQ(track.GetSections().GetItems(), (std::vector<CBaseSection*>{c, b, a}));
    EXPECT_EQ(a->GetStartTimeline(), sf);
    EXPECT_EQ(a->GetEndTimeline(), track.TimelineFind(2));
    EXPECT_EQ(sf->GetEndingSections(), std::vector<CBaseSection*>{b});
    EXPECT_EQ(c->GetStartTimeline(), nullptr);
    EXPECT_EQ(c->GetEndTimeline(), nullptr);

    EXPECT_TRUE(track.TimelineRemove(1));
    EXPECT_FALSE(track.TimelineRemove(1));
    EXPECT_EQ(a->GetStartTimeline(), nullptr);
    EXPECT_EQ(b->GetEndTimeline(), nullptr);
    EXPECT_TRUE(track.SectionRemove(10));
    EXPECT_TRUE(track.TimelineFind(2)->GetEndingSections().empty());

    CBaseTrackRecord* senior = track.TrackRecordAdd(Record(1, "Senior", 50000000));
    track.TrackRecordAdd(Record(2, "Junior", QRVTIME_NONE));
    track.TrackRecordAdd(Record(3, "Mini", 48000000));
    std::vector<DWORD> byLap;
    for (auto* r = track.TrackRecordGetHead(); r != nullptr; r = track.TrackRecordGetNext())
        byLap.push_back(r->GetID());
    EXPECT_EQ(byLap, (std::vector<DWORD>{3, 1, 2}));
    EXPECT_EQ(track.TrackRecordFind(std::string("Senior")), senior);
    EXPECT_EQ(track.TrackRecordFind(std::string("senior")), nullptr);
    EXPECT_EQ(track.TrackRecordFind(DWORD{1}), senior);
    EXPECT_TRUE(track.TrackRecordRemove(1));
    EXPECT_EQ(track.TrackRecordFind(std::string("Senior")), nullptr);
}

TEST(BaseTrackTest, EditableCopy) {
    auto message = MessageOf(kTrack);
    message->SetPosition(4);
    CBaseTrack track;
    track.MessageToTrack(*message);
    CModifyTrack copy;
    copy = track;
    EXPECT_EQ(copy.GetFlags(), 0);  // the deleted bit is not copied
    EXPECT_EQ(copy.GetName(), "Kart");
    EXPECT_EQ(copy.GetSpareWord(), 0xDEADBEEFu);
    EXPECT_EQ(copy.GetAdditionalData(), track.GetAdditionalData());

    struct PhotocellCase {
        DWORD separation, timeout, storedSeparation, storedTimeout;
    } cases[] = {{5, 0, 20, 0}, {20, 100, 20, 400}, {500, 450, 500, 500}, {20, 401, 20, 401}};
    for (const PhotocellCase& c : cases) {
        SCOPED_TRACE(c.timeout);
        copy.SetPhotocellSeparation(c.separation);
        copy.SetPhotocellTimeout(c.timeout);
        EXPECT_EQ(copy.GetPhotocellSeparation(), c.storedSeparation);
        EXPECT_EQ(copy.GetPhotocellTimeout(), c.storedTimeout);
    }

    CModifyTrack empty;
    empty.SetAddData(3, "v");
    EXPECT_EQ(empty.GetAdditionalData(), (std::vector<std::string>{"", "", "", "v"}));
    // Reading a count of 0 empties what the track held.
    auto fresh = MessageOf(kNewTrack);
    fresh->SetPosition(4);
    empty.MessageToTrack(*fresh);
    EXPECT_TRUE(empty.GetAdditionalData().empty());
}

}  // namespace base_track_test

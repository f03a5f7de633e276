#include "datamodel/BasePassing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "datamodel/PassingStorage.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace base_passing_test {

// id 0x01020304, kind 0x0D, transponder 0xE0000123, time of day 0x1122334455667788, hits
// 0x0102, strength 0x0304, noise 5, status 6, timeline 7, competitor -2, derived 8, decoder
// passing 0x0A0B0C0D, decoder 0x00ABCDEF, RTC 0x0000000100000002, UTC 0x0000000300000004,
// offset -1.
const Bytes kPassing = {0x04, 0x03, 0x02, 0x01, 0x0D, 0x23, 0x01, 0x00, 0xE0, 0x88, 0x77, 0x66, 0x55,
                        0x44, 0x33, 0x22, 0x11, 0x02, 0x01, 0x04, 0x03, 0x05, 0x06, 0x07, 0xFE, 0xFF,
                        0xFF, 0xFF, 0x08, 0x0D, 0x0C, 0x0B, 0x0A, 0xEF, 0xCD, 0xAB, 0x00, 0x02, 0x00,
                        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
                        0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A new record with id 7: timeline 0xFF and competitor -1, everything else 0.
const Bytes kNewPassing = {0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(BasePassingTest, ReadsAndWritesTheWireForm) {
    auto message = MessageOf(kPassing);
    DWORD id = 0;
    *message >> id;
    CBasePassing passing(id);
    passing.MessageToPassing(*message);
    EXPECT_EQ(message->GetBytesLeft(), 0u);
    EXPECT_EQ(passing.GetPassingID(), 0x01020304u);
    EXPECT_EQ(passing.GetKind(), kPassingKindManual);
    EXPECT_TRUE(passing.IsDeleted());
    EXPECT_EQ(passing.GetTransponderNr(), 0x123u);
    EXPECT_EQ(passing.GetTransponderNr(true), 0xE0000123u);
    EXPECT_EQ(passing.GetTimeOfDay(), 0x1122334455667788);
    EXPECT_EQ(passing.GetHits(), 0x0102);
    EXPECT_EQ(passing.GetStrength(), 0x0304);
    EXPECT_EQ(passing.GetNoise(), 5);
    EXPECT_EQ(passing.GetStatus(), 6);
    EXPECT_EQ(passing.GetTimelineID(), 7);
    EXPECT_EQ(passing.GetCompetitorID(), -2);
    EXPECT_EQ(passing.GetDerivedBits(), 8);
    EXPECT_EQ(passing.GetDecoderPassingNr(), 0x0A0B0C0Du);
    EXPECT_EQ(passing.GetDecoderID(), 0x00ABCDEFu);
    EXPECT_EQ(passing.GetDecoderRTCTime(), 0x0000000100000002);
    EXPECT_EQ(passing.GetDecoderUTCTime(), 0x0000000300000004);
    EXPECT_EQ(passing.GetTimebaseOffset(), -1);

    CMessage out(0, 0, 0, 0);
    passing.PassingToMessage(out);
    EXPECT_EQ(WrittenBytes(out), kPassing);

    CMessage fresh(0, 0, 0, 0);
    CBasePassing(7).PassingToMessage(fresh);
    EXPECT_EQ(WrittenBytes(fresh), kNewPassing);
}

TEST(BasePassingTest, EveryShortRecordIsRefusedWhole) {
    for (size_t length = 4; length < kPassing.size(); ++length) {
        SCOPED_TRACE(length);
        auto message = MessageOf(Bytes(kPassing.begin(), kPassing.begin() + static_cast<long>(length)));
        message->SetPosition(4);
        CBasePassing passing(7);
        ExpectQRVThrow([&] { passing.MessageToPassing(*message); }, "CBasePassing::MessageToPassing()");
        // Refused whole: the record is left as it was.
        CMessage out(0, 0, 0, 0);
        passing.PassingToMessage(out);
        EXPECT_EQ(WrittenBytes(out), kNewPassing);
    }
}

TEST(BasePassingTest, TimeOfDayAndTransponder) {
    struct Case {
        const char* name;
        QRVTIME rtc, utc;
        INT64 offset;
        bool useUtc;
        QRVTIME expected;
    } cases[] = {
        {"rtc plus offset", 1000, 5000, 20, false, 1020},
        {"negative offset", 1000, 5000, -300, false, 700},
        {"utc plus offset", 1000, 5000, 20, true, 5020},
        {"no utc time", 1000, 0, 20, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModifyPassing passing;
        passing.SetDecoderRTCTime(c.rtc);
        passing.SetDecoderUTCTime(c.utc);
        passing.SetTimebaseOffset(c.offset);
        passing.CalculateTimeOfDay(c.useUtc);
        EXPECT_EQ(passing.GetTimeOfDay(), c.expected);
    }

    CModifyPassing passing;
    passing.SetTransponderNr(QRV_NO_ID);
    EXPECT_EQ(passing.GetTransponderNr(), QRV_NO_ID);

    // SetTimeOfDay changes the decoder times only; the time of day follows the next derivation.
    passing.SetTimebaseOffset(99);
    passing.SetTimeOfDay(123456);
    EXPECT_EQ(passing.GetDecoderRTCTime(), 123456);
    EXPECT_EQ(passing.GetDecoderUTCTime(), 123456);
    EXPECT_EQ(passing.GetTimebaseOffset(), 0);
    EXPECT_EQ(passing.GetTimeOfDay(), 0);
    passing.CalculateTimeOfDay(true);
    EXPECT_EQ(passing.GetTimeOfDay(), 123456);
}

namespace passingstorage_test {

// Held passings stay where they are while thousands more come, found by id and walked in id
// order whatever order they came in; an id held already keeps its record. Room reserved for a
// whole list, before the first passing or after some, changes none of it, also where more come
// than were reserved for or (a block of huge pages) far fewer.
TEST(PassingStorageTest, HoldsPassingsInPlaceInIdOrder) {
    struct Case {
        size_t reserveAfter;  // passings inserted before Reserve; SIZE_MAX: no Reserve
        size_t reserve;
    };
    for (const Case c :
         {Case{SIZE_MAX, 0}, Case{0, 2904}, Case{0, 1000}, Case{700, 5000}, Case{3, 10}, Case{0, 40000}}) {
        SCOPED_TRACE(testing::Message() << "reserve " << c.reserve << " after " << c.reserveAfter);
        CPassingStorage<CBasePassing> storage;
        std::vector<DWORD> ids;
        for (DWORD id = 100; id < 3000; ++id)
            ids.push_back(id);
        // Late ones: below everything held, between held ids, and one far ahead.
        ids.insert(ids.begin() + 500, {5, 50, 99});
        ids.insert(ids.begin() + 1200, 100000);
        std::vector<std::pair<DWORD, CBasePassing*>> kept;
        for (DWORD id : ids) {
            if (kept.size() == c.reserveAfter)
                storage.Reserve(c.reserve);
            CModifyPassing passing;
            passing.SetPassingID(id);
            passing.SetHits(static_cast<WORD>(id & 0xFFFF));
            auto [held, added] = storage.Insert(std::move(passing));
            ASSERT_TRUE(added) << id;
            kept.emplace_back(id, held);
        }
        ASSERT_EQ(storage.size(), ids.size());
        for (const auto& [id, held] : kept) {
            ASSERT_EQ(storage.Find(id), held) << id;
            EXPECT_EQ(held->GetHits(), static_cast<WORD>(id & 0xFFFF));
        }
        EXPECT_TRUE(std::is_sorted(storage.InIdOrder().begin(), storage.InIdOrder().end(),
                                   [](const CBasePassing* a, const CBasePassing* b) {
                                       return a->GetPassingID() < b->GetPassingID();
                                   }));
        EXPECT_EQ(storage.Find(4), nullptr);
        EXPECT_EQ(storage.Find(3000), nullptr);

        CModifyPassing again;
        again.SetPassingID(50);
        again.SetHits(1);
        auto [held, added] = storage.Insert(std::move(again));
        EXPECT_FALSE(added);
        EXPECT_EQ(held, storage.Find(50));
        EXPECT_EQ(held->GetHits(), 50);
        EXPECT_EQ(storage.size(), ids.size());

        storage.Clear();
        EXPECT_TRUE(storage.empty());
        EXPECT_EQ(storage.Find(50), nullptr);
    }
}

}  // namespace passingstorage_test

}  // namespace base_passing_test

#include "datamodel/BaseRun.h"

#include <gtest/gtest.h>

#include "datamodel/tests/RecordTestUtil.h"

namespace base_run_test {

// id 0x40000002, created 100, flags 0x0006 (without count-during-yellow), event 0x80000001,
// "Race", date 5000, 10 laps, race time 600000000, minimum lap 30000000, type 2, "R", no upload,
// value 9, additional "x", parameters topx=3 and type=bestlaptime_topx.
const Bytes kRun = {0x02, 0x00, 0x00, 0x40, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00, 0x80,
                    0x04, 0x00, 0x00, 0x00, 0x52, 0x61, 0x63, 0x65, 0x88, 0x13, 0x00, 0x00, 0x0A, 0x00,
                    0x00, 0x46, 0xC3, 0x23, 0x00, 0x00, 0x00, 0x00, 0x80, 0xC3, 0xC9, 0x01, 0x00, 0x00,
                    0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x52, 0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0x00,
                    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x78, 0x02, 0x00, 0x00,
                    0x00, 0x04, 0x00, 0x00, 0x00, 0x74, 0x6F, 0x70, 0x78, 0x01, 0x00, 0x00, 0x00, 0x33,
                    0x04, 0x00, 0x00, 0x00, 0x74, 0x79, 0x70, 0x65, 0x10, 0x00, 0x00, 0x00, 0x62, 0x65,
                    0x73, 0x74, 0x6C, 0x61, 0x70, 0x74, 0x69, 0x6D, 0x65, 0x5F, 0x74, 0x6F, 0x70, 0x78};

const Bytes kNewRun = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                       0x07, 0x00, 0x00, 0x00, 0x4E, 0x65, 0x77, 0x20, 0x52, 0x75, 0x6E, 0x00, 0x00, 0x00,
                       0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF,
                       0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// begin 10, still open, started 1234.
const Bytes kRange = {0x0A, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xD2, 0x04, 0x00, 0x00};

struct CountingObserver : CRunObserver {
    void OnNotify(CRunSubject*) override { ++calls; }
    int calls = 0;
};

TEST(BaseRunTest, ReadsAndWritesTheWireForm) {
    CBaseRun run;
    CountingObserver observer;
    observer.Attach(&run);
    auto message = MessageOf(kRun);
    DWORD id = 0;
    *message >> id;
    run.SetID(id);
    run.MessageToRun(*message);
    EXPECT_EQ(message->GetBytesLeft(), 0u);
    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(run.GetFlags(), 0x0016);  // count during yellow is always set
    EXPECT_EQ(run.GetEventID(), 0x80000001u);
    EXPECT_EQ(run.GetName(), "Race");
    EXPECT_EQ(run.GetRaceLaps(), 10);
    EXPECT_EQ(run.GetRaceTime(), 600000000);
    EXPECT_EQ(run.GetMinimumLapTime(), 30000000);
    EXPECT_EQ(run.GetRunType(), kRunTypeRace);
    EXPECT_EQ(run.GetShortName(), "R");
    EXPECT_EQ(run.GetUploadTimestamp(), QRV_NO_ID);
    EXPECT_EQ(run.GetRunValue(), 9u);
    EXPECT_EQ(run.GetAdditionalField(0), "x");
    EXPECT_EQ(run.GetParameterValue("topx"), 3);
    EXPECT_EQ(run.GetParameterString("type"), "bestlaptime_topx");
    EXPECT_EQ(run.GetParameterValue("maxpos"), QRVTIME_NONE);
    EXPECT_EQ(run.GetParameterString("PointsScheme"), "");

    CMessage out(0, 0, 0, 0);
    run.RunToMessage(out);
    Bytes expected = kRun;
    expected[8] = 0x16;
    EXPECT_EQ(WrittenBytes(out), expected);

    CMessage fresh(0, 0, 0, 0);
    CBaseRun().RunToMessage(fresh);
    EXPECT_EQ(WrittenBytes(fresh), kNewRun);

    // Reading replaces the parameters and the additional data as a whole.
    auto again = MessageOf(kNewRun);
    again->SetPosition(4);
    run.MessageToRun(*again);
    EXPECT_EQ(run.GetParameterValue("topx"), QRVTIME_NONE);
    EXPECT_TRUE(run.GetAdditionalData().empty());

    for (size_t length = 4; length < kRun.size(); ++length) {
        SCOPED_TRACE(length);
        auto shortMessage = MessageOf(Bytes(kRun.begin(), kRun.begin() + static_cast<long>(length)));
        shortMessage->SetPosition(4);
        ExpectQRVThrow([&] { run.MessageToRun(*shortMessage); }, "CBaseRun::MessageToRun()");
    }
    EXPECT_EQ(observer.calls, 2);
}

TEST(BaseRunTest, RangesAndCopies) {
    auto message = MessageOf(kRange);
    auto range = std::make_unique<CBaseRange>();
    range->MessageToRange(*message);
    EXPECT_EQ(range->GetBegin(), 10u);
    EXPECT_EQ(range->GetEnd(), QRV_NO_ID);
    EXPECT_EQ(range->GetStartTime(), 1234u);
    EXPECT_TRUE(range->InRange(10));
    EXPECT_FALSE(range->InRange(9));
    CMessage out(0, 0, 0, 0);
    range->RangeToMessage(out);
    EXPECT_EQ(WrittenBytes(out), kRange);
    EXPECT_EQ(CBaseRange().GetBegin(), QRV_NO_ID);

    CModifyRun source;
    source.SetID(0x40000009);
    source.SetFlags(kRunFlagsNew | kRunFlagRunning | kRunFlagHasData | kRunFlagSingleCarQualifying);
    source.SetName("Heat");
    source.SetUploadTimestamp(77);
    source.SetAddData(1, "b");
    source.SetParameterValue("maxpos", -1);
    source.SetParameterValue64("time", 0x100000000LL);
    source.SetParameterString("type", "position");
    source.RangeAdd(std::move(range));

    CModifyRun copy;
    copy.SetParameterString("stale", "1");
    copy = source;
    EXPECT_EQ(copy.GetID(), 0x40000009u);
    EXPECT_EQ(copy.GetFlags(), source.GetFlags());
    EXPECT_EQ(copy.GetUploadTimestamp(), 77u);
    EXPECT_TRUE(copy.GetParameters() == source.GetParameters());
    EXPECT_EQ(copy.GetParameterValue("maxpos"), -1);
    EXPECT_EQ(copy.GetParameterValue("time"), 0x100000000LL);
    ASSERT_EQ(copy.GetRangeCount(), 1);
    EXPECT_NE(copy.GetRange(0), source.GetRange(0));
    EXPECT_EQ(copy.GetRange(0)->GetStartTime(), 1234u);

    CModifyRun settings;
    settings.CopyFrom(source);
    EXPECT_EQ(settings.GetID(), QRV_NO_ID);
    EXPECT_EQ(settings.GetFlags(), kRunFlagsNew | kRunFlagSingleCarQualifying);
    EXPECT_EQ(settings.GetName(), "Heat");
    EXPECT_EQ(settings.GetUploadTimestamp(), QRV_NO_ID);
    EXPECT_EQ(settings.GetAdditionalData(), source.GetAdditionalData());
    EXPECT_EQ(settings.GetParameterString("type"), "");
    EXPECT_EQ(settings.GetRangeCount(), 0);
}

}  // namespace base_run_test

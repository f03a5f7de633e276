// The lap row's 58-byte wire form: exact bytes, round trip, and readers that refuse short bodies
// and counts the body cannot hold.
#include <gtest/gtest.h>

#include "datamodel/LapRowWire.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "kernel/KXBuffer.h"

TEST(LapRowWire, WritesTheFieldsAtTheirOffsetsAndReadsThemBack) {
    SLapRowWire row;
    row.passingId = 7;
    row.competitorId = -1;
    row.transponder = 0xA0000001;
    row.timeline = 2;
    // Stored low byte first from offset 13 as 10 00 11 00, which is why 0x10 is expected at 13 and
    // 0x11 at 15. Read back, this one value yields the row kind, the flag colour and the flag
    // kind.
    row.flags = 0x00110010;
    row.lap = 13;
    row.leadLap = 14;
    row.lapTime = 61000000;
    row.passingTime = QRVTIME_NONE;
    row.elapsedTime = 0;
    row.photocellTime = 36000000000;
    row.hits = 9;
    row.strength = 120;
    row.noise = 20;
    CKXBuffer buffer(16);
    row.ToMessage(buffer);
    // The widths add up to 58: three four-byte ids, one byte of timeline, four of flags, two each
    // for lap and leadLap, four eight-byte times from offset 21, two each for hits and strength,
    // one for noise.
    ASSERT_EQ(buffer.GetDataLength(), SLapRowWire::kSize);
    const BYTE* bytes = buffer.GetData();
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[4], 0xFF);
    // The transponder fills offsets 8 to 11, so its high byte, A0, comes last.
    EXPECT_EQ(bytes[11], 0xA0);
    EXPECT_EQ(bytes[12], 2);
    EXPECT_EQ(bytes[13], 0x10);
    EXPECT_EQ(bytes[15], 0x11);
    EXPECT_EQ(bytes[17], 13);
    EXPECT_EQ(bytes[19], 14);
    EXPECT_EQ(bytes[36], 0x7F);  // passing time unset: high byte of 0x7FFF...
    EXPECT_EQ(bytes[53], 9);
    EXPECT_EQ(bytes[55], 120);
    EXPECT_EQ(bytes[57], 20);

    // Goes back to the start for reading and keeps the written bytes.
    buffer.Reset();
    SLapRowWire back;
    back.FromMessage(buffer);
    EXPECT_EQ(back.transponder, row.transponder);
    EXPECT_EQ(back.flags, row.flags);
    EXPECT_EQ(back.GetRowKind(), SLapRowWire::kRowFlag);
    EXPECT_EQ(back.GetFlagColour(), 1);
    EXPECT_EQ(back.GetFlagKind(), 2);
    EXPECT_EQ(back.passingTime, QRVTIME_NONE);
    EXPECT_EQ(back.photocellTime, row.photocellTime);
    EXPECT_EQ(back.noise, 20);
}

TEST(LapRowWire, ShortRowsAndCountsPastTheBodyAreRefused) {
    SLapRowWire row;
    CKXBuffer whole(16);
    row.ToMessage(whole);
    // Lengths 0 to 57 must all be refused; the full 58 bytes are covered by the round trip above.
    for (DWORD length = 0; length < SLapRowWire::kSize; ++length) {
        SCOPED_TRACE(length);
        CKXBuffer prefix(16);
        prefix.WriteBytes(whole.GetData(), length);
        prefix.Reset();
        SLapRowWire read;
        ExpectQRVThrow([&] { read.FromMessage(prefix); }, "SLapRowWire::FromMessage()");
    }

    // The count promises two rows, 116 bytes, but only one row of 58 follows. ReadCount() itself
    // must refuse, before a caller sizes or loops by the number.
    CKXBuffer counted(16);
    counted << DWORD{2};
    row.ToMessage(counted);
    counted.Reset();
    ExpectQRVThrow([&] { SLapRowWire::ReadCount(counted); }, "SLapRowWire::ReadCount()");
    // The largest count, with no row bytes behind it at all.
    CKXBuffer huge(16);
    huge << DWORD{0xFFFFFFFF};
    huge.Reset();
    ExpectQRVThrow([&] { SLapRowWire::ReadCount(huge); }, "SLapRowWire::ReadCount()");
}

/*
 * Feeds hand-built message bodies to the passing, status and ping box records and checks what they
 * make of them. The parsing cases write the fields in wire order, reset the message so that
 * reading begins at the first field, let the record parse it, then compare getters, text or the
 * bytes written back. Those bytes are compared whole, so a changed field order or width fails
 * here.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/Message.h"
#include "server/decoder/BaseDecoder.h"
#include "server/decoder/DecodedRecords.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/tests/DecoderTestSupport.h"

namespace decoded_records_test {

using namespace decodertest;

// The top byte of the id has no effect: 0xFFABCDEF gives AB-CD-EF behind the constant prefix.
TEST(BaseDecoderTest, MACAddressShowsTheLow24BitsOfTheID) {
    EXPECT_EQ(CBaseDecoder::GetMACAddressAsString(0x00012A3F), "02-5A-3C-01-2A-3F");
    EXPECT_EQ(CBaseDecoder::GetMACAddressAsString(0xFFABCDEF), "02-5A-3C-AB-CD-EF");
}

struct PassingCase {
    const char* name;
    DWORD transponder;
    BYTE loopId;
    WORD flags;
    DWORD userFlags;
    BYTE kindByte;
    BYTE passingBits;
    DWORD transponderAfter;
};

// For an ordinary transponder the passing bits are the loop id shifted left by one, plus the
// lowest flag bit: loop 2 with flags 1 gives 5, and loop 0x81 loses its top bit, giving 0x02 + 1 =
// 0x03. The special numbers ignore the loop and read back as transponder 0.
TEST(DecPassingTest, SpecialTransponderNumbersAndPassingBits) {
    const PassingCase cases[] = {
        {"photocell", 9991, 2, 1, 0, 0x04, 0, 0},
        {"flag", 9992, 2, 1, 0, 0x10, 1, 0},
        {"flag state from user flags", 9995, 2, 1, 0x1203, 0x10, 3, 0},
        {"manual", 9996, 2, 1, 0, 0x0C, 0, 0},
        {"loop 2 with the decoder's flag bit", 4711, 2, 0x0001, 0, 0x00, 5, 4711},
        {"loop 2, other flag bits only", 4711, 2, 0x0002, 0, 0x00, 4, 4711},
        {"loop id shifted within 8 bits", 4711, 0x81, 0x0001, 0, 0x00, 0x03, 4711},
    };
    for (const PassingCase& row : cases) {
        SCOPED_TRACE(row.name);
        CMessage message(DM_DEC_PASSING, 0, 0, 0);
        message << DWORD(77) << row.loopId << row.transponder << QRVTIME(123456789) << QRVTIME(987654321)
                << WORD(12) << WORD(90) << row.flags << row.userFlags;
        message.Reset();
        CDecPassing passing;
        passing.ParserMessageToPassing(message);
        EXPECT_EQ(passing.GetKindByte(), row.kindByte);
        EXPECT_EQ(passing.GetStatus(), row.passingBits);
        EXPECT_EQ(passing.GetDerivedBits(), row.passingBits);
        EXPECT_EQ(passing.GetTransponderNr(true), row.transponderAfter);
        EXPECT_EQ(passing.GetDecoderPassingNr(), 77u);
        EXPECT_EQ(passing.GetDecoderRTCTime(), 123456789);
        EXPECT_EQ(passing.GetDecoderUTCTime(), 987654321);
        EXPECT_EQ(passing.GetHits(), 12);
        EXPECT_EQ(passing.GetStrength(), 90);
        EXPECT_EQ(passing.GetLoopID(), row.loopId);
        EXPECT_EQ(passing.GetFlags(), row.flags);
        EXPECT_EQ(passing.GetUserFlags(), row.userFlags);
        // Nothing may be left over: a parser that skips a trailing field fails here.
        EXPECT_EQ(message.GetBytesLeft(), 0u);
    }
}

TEST(StatusTest, ReadsTheStatusBodyAndWritesItWithTheDecoderID) {
    CStatus status;
    EXPECT_EQ(status.GetTemperature(), 20);
    CMessage message(0, 0, 0, 0);
    // The body carries no decoder id; it is set separately and written first, as 45 23 01 00.
    message << WORD(0x0102) << BYTE(3) << BYTE(31) << BYTE(1) << BYTE(138) << BYTE(9) << BYTE(4);
    message.Reset();
    status.ParserMessageToStatus(message);
    status.SetDecoderID(0x00012345);

    CMessage out(0, 0, 0, 0);
    status.StatusToMessage(out);
    EXPECT_EQ(BodyOf(out), (Bytes{0x45, 0x23, 0x01, 0x00, 0x02, 0x01, 3, 31, 1, 138, 9, 4}));
}

// 2024-03-05 14:07:09.250 as microseconds since 1970.
constexpr QRVTIME kMarch5 = 1709647629250000LL;
// 2024-03-06 08:00:00.
constexpr QRVTIME kMarch6 = 1709712000000000LL;

// Code and decoder id go in through the constructor, as the body holds neither.
CPingBox PingBoxFromMessage(QRVTIME clock, QRVTIME utc, WORD temperature) {
    CMessage message(0, 0, 0, 0);
    message << clock << utc << WORD(0x0001) << WORD(77) << temperature << BYTE(5) << DWORD(12) << BYTE(1)
            << BYTE(1);
    message.Reset();
    CPingBox box("PB7", 0x00012345);
    box.ParserMessageToPingBox(message);
    return box;
}

TEST(PingBoxTest, TextShowsTheClockTimeUntilAUTCTimeIsReported) {
    // The temperature is shown divided by ten and cut, not rounded: 215 gives 21, and 199 below
    // gives 19.
    EXPECT_EQ(PingBoxFromMessage(kMarch5, 0, 215).PingBoxToString(),
              "C=PB7, T=14:07:09 (05-03-2024), S=77, T=21");
    EXPECT_EQ(PingBoxFromMessage(kMarch5, kMarch6, 199).PingBoxToString(),
              "C=PB7, T=8:00:00 (06-03-2024), S=77, T=19");

    CPingBox shifted = PingBoxFromMessage(kMarch5, 0, 215);
    // The offset is in microseconds: 3600000000 moves 14:07:09 to 15:07:09.
    shifted.SetTimeOffset(3600000000LL);
    EXPECT_EQ(shifted.PingBoxToString(), "C=PB7, T=15:07:09 (05-03-2024), S=77, T=21");

    // Nothing reported yet: no time and no date, never an overflow.
    CPingBox fresh("PB8", 1);
    // With a clock still at 0, this offset would put the time below zero.
    fresh.SetTimeOffset(-5);
    EXPECT_EQ(fresh.PingBoxToString(), "C=PB8, T=- (), S=0, T=2");
}

TEST(PingBoxTest, MessageFormCarriesEveryFieldInOrder) {
    CPingBox box = PingBoxFromMessage(kMarch5, kMarch6, 215);
    box.SetTimeOffset(-2);
    CMessage out(0, 0, 0, 0);
    box.PingBoxToMessage(out);
    // Both times are written as reported; the offset travels beside them as a signed value and is
    // not added in.
    EXPECT_EQ(BodyOf(out), Concat({Le(DWORD(3)), Text("PB7"), Le(DWORD(0x00012345)), Le(kMarch5), Le(kMarch6),
                                   Le(INT64(-2)), Le(WORD(1)), Le(WORD(77)), Le(WORD(215)), Bytes{5},
                                   Le(DWORD(12)), Bytes{1, 1}}));
}

}  // namespace decoded_records_test

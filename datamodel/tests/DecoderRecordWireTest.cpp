// The decoder manager's status and ping-box records as its clients get them: exact bytes, the
// same values read back, and cut records refused without changing what was held.
#include <gtest/gtest.h>

#include "datamodel/DecoderRecordWire.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "kernel/Message.h"

namespace decoder_record_wire_test {

// 2024-03-05 14:07:09.250 and 2024-03-06 08:00:00 as microseconds since 1970.
constexpr QRVTIME kMarch5 = 1709647629250000LL;
constexpr QRVTIME kMarch6 = 1709712000000000LL;

// Twelve bytes, low byte first: the decoder id in four (45 23 01 00 is 0x00012345), noise in two
// (02 01 is 0x0102), then one byte each for gps, temperature, ac, voltage, satellites and ping.
const Bytes kStatusBytes = {0x45, 0x23, 0x01, 0x00, 0x02, 0x01, 3, 31, 1, 138, 9, 4};

// Forty-eight bytes in all. The code text takes seven, four more than its three characters, so the
// decoder id starts at offset 7. The offset of -2 is stored as a signed 64-bit value: FE followed
// by seven FF bytes.
const Bytes kPingBoxBytes = Concat({Text("PB7"), Le32(0x00012345), Le(kMarch5, 8), Le(kMarch6, 8),
                                    Le(static_cast<UINT64>(INT64(-2)), 8), Le(0x0001, 2), Le(77, 2),
                                    Le(215, 2), Bytes{5}, Le32(12), Bytes{1, 1}});

// Works for any record with a ToMessage() and returns just the body bytes, so one comparison
// covers every field's place, width and order.
Bytes Written(const auto& record) {
    CMessage message(0, 0, 0, 0);
    record.ToMessage(message);
    return WrittenBytes(message);
}

SPingBoxWire ExamplePingBox() {
    SPingBoxWire box;
    box.code = "PB7";
    box.decoderId = 0x00012345;
    box.clockTime = kMarch5;
    box.utcTime = kMarch6;
    box.timeOffset = -2;
    box.flags = 1;
    box.strength = 77;
    box.temperature = 215;
    box.activity = 5;
    box.count = 12;
    box.loopId = 1;
    box.act = 1;
    return box;
}

TEST(DecoderRecordWire, StatusBytesAndValues) {
    SDecoderStatusWire status;
    status.decoderId = 0x00012345;
    status.noise = 0x0102;
    status.gps = 3;
    status.temperature = 31;
    status.ac = 1;
    status.voltage = 138;
    status.satellites = 9;
    status.ping = 4;
    EXPECT_EQ(Written(status), kStatusBytes);

    SDecoderStatusWire read;
    read.FromMessage(*MessageOf(kStatusBytes));
    // Writing the read record again checks all its fields at once, since the writer was held to
    // the same fixed bytes above.
    EXPECT_EQ(Written(read), kStatusBytes);

    // The decoder protocols' form: the body alone, the decoder id kept.
    SDecoderStatusWire body;
    // 7 differs from the id in the bytes, so a body reader that touched the id would show. The
    // body starts at offset 4, right after the id.
    body.decoderId = 7;
    body.BodyFromMessage(*MessageOf(Bytes(kStatusBytes.begin() + 4, kStatusBytes.end())));
    EXPECT_EQ(body.decoderId, 7u);
    EXPECT_EQ(body.voltage, 138);
    EXPECT_EQ(body.ping, 4);
}

TEST(DecoderRecordWire, PingBoxBytesAndValues) {
    EXPECT_EQ(Written(ExamplePingBox()), kPingBoxBytes);

    SPingBoxWire read;
    read.FromMessage(*MessageOf(kPingBoxBytes));
    EXPECT_EQ(Written(read), kPingBoxBytes);
    // Checked on its own because an unsigned reading of the offset would write back the same eight
    // bytes.
    EXPECT_EQ(read.timeOffset, -2);

    // The client reads the code first to find the box; the rest leaves the code alone.
    SPingBoxWire rest;
    rest.code = "kept";
    rest.FromMessageAfterCode(*MessageOf(Bytes(kPingBoxBytes.begin() + 7, kPingBoxBytes.end())));
    EXPECT_EQ(rest.code, "kept");
    EXPECT_EQ(rest.count, 12u);
}

TEST(DecoderRecordWire, CutRecordsAreRefusedAndChangeNothing) {
    ExpectEveryPrefixRefused(kStatusBytes,
                             [](CKXBuffer& message) { SDecoderStatusWire().FromMessage(message); });
    ExpectEveryPrefixRefused(kPingBoxBytes, [](CKXBuffer& message) { SPingBoxWire().FromMessage(message); });

    SDecoderStatusWire status;
    // 200 differs from the 31 in the bytes. Only the last byte, ping, is cut off, so a reader that
    // stored fields as it went would have replaced id and temperature before failing.
    status.temperature = 200;
    const Bytes cutStatus(kStatusBytes.begin(), kStatusBytes.end() - 1);
    ExpectQRVThrow([&] { status.FromMessage(*MessageOf(cutStatus)); }, "SDecoderStatusWire::FromMessage()");
    EXPECT_EQ(status.decoderId, 0u);
    EXPECT_EQ(status.temperature, 200);

    SPingBoxWire box = ExamplePingBox();
    // The bytes carry strength 77, so a 1 that survives the refused read shows that nothing was
    // stored.
    box.strength = 1;
    const Bytes cutBox(kPingBoxBytes.begin(), kPingBoxBytes.end() - 1);
    ExpectQRVThrow([&] { box.FromMessage(*MessageOf(cutBox)); }, "SPingBoxWire::FromMessage()");
    EXPECT_EQ(box.strength, 1);
    EXPECT_EQ(box.code, "PB7");
}

}  // namespace decoder_record_wire_test

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kernel/Format.h"
#include "server/decoder/DecodedRecords.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/tests/DecoderTestSupport.h"

namespace p3_protocol_test {

using namespace decodertest;

constexpr DWORD kPort = 7;
constexpr DWORD kDecoder = 0x00012345;
constexpr QRVTIME kClock = 1700000000123456LL;

// A passing record written out byte by byte: passing number 100, transponder 1234, clock time
// kClock, strength 90, hits 12, flags 0, decoder 0x00012345.
const Bytes kPassingFrame = {0x8E, 0x00, 0x33, 0x00, 0xAE, 0x1E, 0x00, 0x00, 0x01, 0x00, 0x01, 0x04, 0x64,
                             0x00, 0x00, 0x00, 0x03, 0x04, 0xD2, 0x04, 0x00, 0x00, 0x04, 0x08, 0x40, 0x22,
                             0x20, 0x18, 0x24, 0x0A, 0x06, 0x00, 0x05, 0x02, 0x5A, 0x00, 0x06, 0x02, 0x0C,
                             0x00, 0x08, 0x02, 0x00, 0x00, 0x81, 0x04, 0x45, 0x23, 0x01, 0x00, 0x8F};

// The message body that kPassingFrame must give.
const Bytes kPassingBody =
    Concat({Le(kPort), Le(kDecoder), Le(DWORD(100)), Bytes{1}, Le(DWORD(1234)), Le(kClock), Le(QRVTIME(0)),
            Le(WORD(12)), Le(WORD(90)), Le(WORD(0)), Le(DWORD(0))});

class P3ProtocolTest : public ::testing::Test {
protected:
    void Feed(const Bytes& bytes) { protocol.AddData(bytes.data(), static_cast<DWORD>(bytes.size())); }
    // Feeds one record of `type` for kDecoder and returns what it posted.
    std::vector<std::unique_ptr<CMessage>> Decode(WORD type, std::vector<Field> fields, BYTE version = 0) {
        fields.emplace_back(CP3Protocol::kTagDecoderID, Le(kDecoder));
        Feed(P3Frame(type, fields, version));
        return services.Take();
    }
    // The one message a record gave, read past port id and decoder id.
    PostedMessage Single(std::vector<std::unique_ptr<CMessage>>& posted, WORD code) {
        return SingleMessage(posted, code, kPort, kDecoder);
    }
    CDecPassing PassingOf(std::vector<Field> fields) {
        auto posted = Decode(CP3Protocol::kRecordPassing, std::move(fields));
        PostedMessage message = Single(posted, DM_DEC_PASSING);
        CDecPassing passing;
        passing.ParserMessageToPassing(message.Message());
        EXPECT_EQ(message.BytesLeft(), 0u);
        return passing;
    }

    RecordingServices services;
    CP3Protocol protocol{kPort, &services};
};

TEST_F(P3ProtocolTest, PassingFrameGivesItsMessageThroughNoiseSplitsAndRepeats) {
    EXPECT_TRUE(protocol.IsP3Protocol());
    // Noise first, then the frame one byte at a time: one message, when the end byte arrives.
    Feed(Bytes{0x00, 0x8F, 0x41, 0x8D});
    for (size_t i = 0; i < kPassingFrame.size(); ++i) {
        Feed(Bytes{kPassingFrame[i]});
        EXPECT_EQ(services.posted.size(), i + 1 == kPassingFrame.size() ? 1u : 0u);
    }
    ASSERT_EQ(services.posted.size(), 1u);
    EXPECT_EQ(services.posted[0]->GetCode(), DM_DEC_PASSING);
    EXPECT_EQ(BodyOf(*services.posted[0]), kPassingBody);
    EXPECT_EQ(services.posted[0]->GetDestinationType(), 0);
    services.Take();

    // Three frames in one read, the middle one broken: the other two arrive.
    Bytes broken = kPassingFrame;
    broken[12] ^= 0x01;
    Feed(Concat({kPassingFrame, broken, kPassingFrame}));
    auto posted = services.Take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(BodyOf(*posted[1]), kPassingBody);
}

TEST_F(P3ProtocolTest, PassingFieldsAndTheirAbsentValues) {
    // Values that need escapes on the wire.
    CDecPassing passing = PassingOf({{1, Le(DWORD(0x8E8F8D01))},
                                     {2, Bytes{3}},
                                     {3, Le(DWORD(0x008E8F8D))},
                                     {4, Le(kClock)},
                                     {5, Le(WORD(0x8F8E))},
                                     {6, Le(WORD(7))},
                                     {8, Le(WORD(0x0001))},
                                     {14, Le(DWORD(0xA1B2C3D4))},
                                     {16, Le(QRVTIME(kClock + 5))}});
    EXPECT_EQ(passing.GetDecoderPassingNr(), 0x8E8F8D01u);
    EXPECT_EQ(passing.GetLoopID(), 3);
    EXPECT_EQ(passing.GetTransponderNr(true), 0x008E8F8Du);
    EXPECT_EQ(passing.GetDecoderRTCTime(), kClock);
    EXPECT_EQ(passing.GetDecoderUTCTime(), kClock + 5);
    EXPECT_EQ(passing.GetStrength(), 0x8F8E);
    EXPECT_EQ(passing.GetHits(), 7);
    EXPECT_EQ(passing.GetFlags(), 0x0001);
    EXPECT_EQ(passing.GetUserFlags(), 0xA1B2C3D4u);
    EXPECT_EQ(passing.GetStatus(), 7);  // loop 3, decoder's flag bit

    // Nothing but the decoder id: loop id 1, everything else 0.
    passing = PassingOf({});
    EXPECT_EQ(passing.GetLoopID(), 1);
    EXPECT_EQ(passing.GetTransponderNr(true), 0u);
    EXPECT_EQ(passing.GetDecoderRTCTime(), 0);
    EXPECT_EQ(passing.GetDecoderUTCTime(), 0);
}

TEST_F(P3ProtocolTest, TransponderFromTextHighBitsAndGPS) {
    const std::string code = "CF-00017";
    EXPECT_EQ(PassingOf({{3, Le(DWORD(0))}, {10, Text(code)}, {15, Bytes{2}}}).GetTransponderNr(true),
              StringToTransponder(code));
    EXPECT_EQ(PassingOf({{3, Le(DWORD(1234))}, {10, Text(code)}, {15, Bytes{2}}}).GetTransponderNr(true),
              1234u | 0x40000000u);
    EXPECT_EQ(PassingOf({{3, Le(DWORD(1234))}, {10, Bytes{}}, {15, Bytes{0}}}).GetTransponderNr(true), 1234u);

    CDecPassing gps =
        PassingOf({{4, Le(kClock)}, {8, Le(WORD(0x0002))}, {12, Bytes{3}}, {16, Le(QRVTIME(9))}});
    EXPECT_EQ(gps.GetDecoderUTCTime(), kClock);
    EXPECT_EQ(gps.GetFlags(), 0x0012);
    CDecPassing gpsNoUtc = PassingOf({{4, Le(kClock)}, {12, Bytes{2}}, {16, Le(QRVTIME(9))}});
    EXPECT_EQ(gpsNoUtc.GetDecoderUTCTime(), 9);
    EXPECT_EQ(gpsNoUtc.GetFlags(), 0x0010);
}

TEST_F(P3ProtocolTest, ShortFieldsCountAsAbsent) {
    // Each field one byte short of its width is never read past its end.
    CDecPassing passing = PassingOf(
        {{1, Bytes{1, 2, 3}}, {2, Bytes{}}, {3, Bytes{0xD2, 0x04}}, {4, Bytes(7, 0x11)}, {6, Bytes{9}}});
    EXPECT_EQ(passing.GetDecoderPassingNr(), 0u);
    EXPECT_EQ(passing.GetLoopID(), 1);
    EXPECT_EQ(passing.GetTransponderNr(true), 0u);
    EXPECT_EQ(passing.GetDecoderRTCTime(), 0);
    EXPECT_EQ(passing.GetHits(), 0);

    // A decoder id that is too short: the record has none and is dropped.
    Feed(P3Frame(CP3Protocol::kRecordPassing, {{3, Le(DWORD(5))}, {0x81, Bytes{1, 2, 3}}}));
    // A required field that is too short drops its record as well.
    EXPECT_TRUE(
        Decode(CP3Protocol::kRecordBeep, {{1, Le(WORD(1))}, {2, Le(WORD(2))}, {3, Bytes{3}}}).empty());
    EXPECT_TRUE(services.posted.empty());
}

TEST_F(P3ProtocolTest, RecordsThatGiveNoMessage) {
    struct Case {
        const char* name;
        Bytes frame;
    } cases[] = {
        {"unknown type", P3Frame(5, {{1, Le(DWORD(1))}, {0x81, Le(kDecoder)}})},
        {"passing without decoder id", P3Frame(CP3Protocol::kRecordPassing, {{3, Le(DWORD(1234))}})},
        {"no field at all", P3Frame(CP3Protocol::kRecordStatus, {})},
        {"timing without tag 1", P3Frame(CP3Protocol::kRecordTiming, {{2, Le(DWORD(2))},
                                                                      {3, Le(DWORD(3))},
                                                                      {4, Le(DWORD(4))},
                                                                      {5, Le(DWORD(5))},
                                                                      {0x81, Le(kDecoder)}})},
        {"passings info echo", P3Frame(CP3Protocol::kRecordPassingsInfo, {{1, Le(DWORD(1))},
                                                                          {2, Le(DWORD(2))},
                                                                          {3, Le(DWORD(3))},
                                                                          {4, Le(DWORD(4))},
                                                                          {0x81, Le(kDecoder)},
                                                                          {0x85, Bytes{}}})},
        {"passings info without tag 3",
         P3Frame(CP3Protocol::kRecordPassingsInfo,
                 {{1, Le(DWORD(1))}, {2, Le(DWORD(2))}, {4, Le(DWORD(4))}, {0x81, Le(kDecoder)}})},
        {"get time without request id",
         P3Frame(CP3Protocol::kRecordGetTime, {{1, Le(kClock)}, {0x81, Le(kDecoder)}})},
        {"get time without clock",
         P3Frame(CP3Protocol::kRecordGetTime, {{0x81, Le(kDecoder)}, {0x85, Le(kClock)}})},
        {"beep without hold",
         P3Frame(CP3Protocol::kRecordBeep, {{1, Le(WORD(1))}, {2, Le(WORD(2))}, {0x81, Le(kDecoder)}})},
        {"ping box without count", P3Frame(CP3Protocol::kRecordPingBox, {{1, Text("PB")},
                                                                         {2, Le(kClock)},
                                                                         {4, Le(WORD(1))},
                                                                         {5, Le(WORD(2))},
                                                                         {6, Bytes{3}},
                                                                         {0x81, Le(kDecoder)}})},
        {"ping box without code", P3Frame(CP3Protocol::kRecordPingBox, {{2, Le(kClock)},
                                                                        {4, Le(WORD(1))},
                                                                        {5, Le(WORD(2))},
                                                                        {6, Bytes{3}},
                                                                        {7, Le(DWORD(4))},
                                                                        {0x81, Le(kDecoder)}})},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Feed(row.frame);
        EXPECT_TRUE(services.Take().empty());
    }
}

TEST_F(P3ProtocolTest, StatusRecord) {
    auto posted = Decode(CP3Protocol::kRecordStatus, {{1, Le(WORD(0x0201))},
                                                      {6, Bytes{3}},
                                                      {7, Bytes{31}},
                                                      {8, Bytes{1}},
                                                      {9, Bytes{138}},
                                                      {10, Bytes{9}},
                                                      {11, Bytes{4}},
                                                      {12, Bytes{99}}});
    PostedMessage message = Single(posted, DM_DEC_STATUS);
    CStatus status;
    status.ParserMessageToStatus(message.Message());
    EXPECT_EQ(message.BytesLeft(), 0u);
    EXPECT_EQ(status.GetNoise(), 0x0201);
    EXPECT_EQ(status.GetGPS(), 3);
    EXPECT_EQ(status.GetTemperature(), 31);
    EXPECT_EQ(status.GetAC(), 1);
    EXPECT_EQ(status.GetVoltage(), 138);
    EXPECT_EQ(status.GetSatellites(), 9);
    EXPECT_EQ(status.GetPing(), 4);

    posted = Decode(CP3Protocol::kRecordStatus, {{1, Le(WORD(5))}});
    PostedMessage defaults = Single(posted, DM_DEC_STATUS);
    EXPECT_EQ(BodyOf(defaults.Message()),
              Concat({Le(kPort), Le(kDecoder), Le(WORD(5)), Bytes{0, 20, 0, 0, 0, 0}}));
}

TEST_F(P3ProtocolTest, VersionRecordAndTheRequestIDCheck) {
    protocol.SetSerialPort(3);
    const std::vector<Field> fields = {{1, Bytes{4}},
                                       {2, Text("Pulsor3")},
                                       {3, Text("4.2")},
                                       {4, Le(DWORD(0x01020304))},
                                       {8, Le(QRVTIME(kClock))},
                                       {10, Le(WORD(563))},
                                       {12, Le(DWORD(0x8001))}};
    auto posted = Decode(CP3Protocol::kRecordVersion, fields);
    PostedMessage message = Single(posted, DM_DEC_VERSION);
    EXPECT_EQ(
        BodyOf(message.Message()),
        Concat({Le(kPort), Le(kDecoder), Le(int(4)), Le(DWORD(7)), Text("Pulsor3"), Le(DWORD(3)), Text("4.2"),
                Le(DWORD(0x01020304)), Le(kClock), Le(WORD(563)), Le(DWORD(0x8001)), Le(DWORD(3))}));

    // With checking off any tag 0x85 passes; with it on only the protocol's own id does.
    auto with = [&](Bytes requestId) {
        std::vector<Field> all = fields;
        all.emplace_back(0x85, std::move(requestId));
        return all;
    };
    EXPECT_EQ(protocol.GetRequestID(), QRVTIME_NONE);
    EXPECT_EQ(Decode(CP3Protocol::kRecordVersion, with(Le(QRVTIME(42)))).size(), 1u);
    protocol.SetCheckRequestID(true);
    const INT64 id = protocol.GetRequestID();
    ASSERT_NE(id, QRVTIME_NONE);
    EXPECT_TRUE(Decode(CP3Protocol::kRecordVersion, fields).empty());
    EXPECT_TRUE(Decode(CP3Protocol::kRecordVersion, with(Le(QRVTIME(42)))).empty());
    EXPECT_TRUE(Decode(CP3Protocol::kRecordVersion, with(Bytes(7, 0))).empty());
    EXPECT_EQ(Decode(CP3Protocol::kRecordVersion, with(Le(id))).size(), 1u);
    protocol.SetCheckRequestID(false);
    EXPECT_EQ(protocol.GetRequestID(), QRVTIME_NONE);
    EXPECT_EQ(Decode(CP3Protocol::kRecordVersion, fields).size(), 1u);
}

TEST_F(P3ProtocolTest, NetworkRecordsReorderAddressesAndCheckTheRequestID) {
    const Bytes ip = {0x0A, 0x01, 0xA8, 0xC0};  // 192.168.1.10 on the wire
    auto posted = Decode(
        CP3Protocol::kRecordNetwork,
        {{1, Bytes{2}}, {2, ip}, {3, Bytes{0x00, 0xFF, 0xFF, 0xFF}}, {4, Bytes{0x01, 0x01, 0xA8, 0xC0}}});
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_NET_SETTINGS).Message()),
              Concat({Le(kPort), Le(kDecoder), Bytes{2}, Bytes{0xC0, 0xA8, 0x01, 0x0A},
                      Bytes{0xFF, 0xFF, 0xFF, 0x00}, Bytes{0xC0, 0xA8, 0x01, 0x01}, Bytes{0, 0, 0, 0}}));

    posted =
        Decode(CP3Protocol::kRecordNetworkV2, {{1, Bytes{1}}, {2, ip}, {8, ip}, {11, Bytes{8, 8, 8, 8}}});
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_NET_SETTINGS_V2).Message()),
              Concat({Le(kPort), Le(kDecoder), Bytes{1}, Bytes{0xC0, 0xA8, 0x01, 0x0A}, Bytes(8, 0),
                      Bytes{8, 8, 8, 8}, Bytes{1}}));
    posted = Decode(CP3Protocol::kRecordNetworkV2, {{7, Bytes{0}}});
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_NET_SETTINGS_V2).Message()),
              Concat({Le(kPort), Le(kDecoder), Bytes{0}, Bytes(16, 0), Bytes{0}}));

    protocol.SetCheckRequestID(true);
    EXPECT_TRUE(Decode(CP3Protocol::kRecordNetwork, {{2, ip}}).empty());
    EXPECT_TRUE(Decode(CP3Protocol::kRecordNetworkV2, {{8, ip}}).empty());
    EXPECT_EQ(Decode(CP3Protocol::kRecordNetwork, {{2, ip}, {0x85, Le(protocol.GetRequestID())}}).size(), 1u);
    EXPECT_EQ(Decode(CP3Protocol::kRecordNetworkV2, {{8, ip}, {0x85, Le(protocol.GetRequestID())}}).size(),
              1u);
}

TEST_F(P3ProtocolTest, SettingsAndInformationRecords) {
    auto posted = Decode(CP3Protocol::kRecordTiming, {{1, Le(WORD(60))}, {3, Le(DWORD(300))}});
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_TIMING_SETTINGS).Message()),
              Concat({Le(kPort), Le(kDecoder), Le(WORD(60)), Le(DWORD(0)), Le(DWORD(300)), Le(DWORD(0)),
                      Le(DWORD(0))}));

    posted = Decode(CP3Protocol::kRecordPassingsInfo,
                    {{1, Le(DWORD(11))}, {2, Le(DWORD(22))}, {3, Le(DWORD(33))}, {4, Le(DWORD(44))}});
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_PASSINGS_INFO).Message()),
              Concat({Le(kPort), Le(kDecoder), Le(DWORD(22)), Le(DWORD(11)), Le(DWORD(33)), Le(DWORD(44))}));

    posted = Decode(CP3Protocol::kRecordResendPassings, {{2, Le(DWORD(120))}});
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_RESEND_PASSINGS).Message()),
              Concat({Le(kPort), Le(kDecoder), Le(DWORD(0xFFFFFFFF)), Le(DWORD(120))}));

    posted = Decode(CP3Protocol::kRecordBeep, {{1, Le(WORD(440))}, {2, Le(WORD(200))}, {3, Le(WORD(50))}});
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_BEEP).Message()),
              Concat({Le(kPort), Le(kDecoder), Le(WORD(440)), Le(WORD(200)), Le(WORD(50))}));
}

TEST_F(P3ProtocolTest, GetTimeRepliesByHeaderVersionAndNetworkLag) {
    const QRVTIME sent = 1700000000000042LL;
    auto body = [&](QRVTIME utc, WORD flags, QRVTIME lag) {
        return Concat({Le(kPort), Le(kDecoder), Le(sent), Le(kClock), Le(utc), Le(flags), Le(lag)});
    };
    auto posted = Decode(CP3Protocol::kRecordGetTime, {{0x85, Le(sent)}, {1, Le(kClock)}, {2, Bytes{3}}}, 1);
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_GET_TIME).Message()), body(kClock, 1, QRVTIME_NONE));
    posted = Decode(CP3Protocol::kRecordGetTime, {{0x85, Le(sent)}, {1, Le(kClock)}, {2, Bytes{2}}}, 1);
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_GET_TIME).Message()), body(0, 1, QRVTIME_NONE));
    // Other header versions: flags word and UTC time from their own fields.
    posted = Decode(
        CP3Protocol::kRecordGetTime,
        {{0x85, Le(sent)}, {1, Le(kClock)}, {2, Bytes{3}}, {4, Le(WORD(0x0102))}, {5, Le(QRVTIME(77))}}, 2);
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_GET_TIME).Message()), body(77, 0x0102, QRVTIME_NONE));

    // The request id is the send time, not checked against the protocol's id.
    protocol.SetCheckRequestID(true);
    const Bytes reply =
        P3Frame(CP3Protocol::kRecordGetTime, {{0x85, Le(sent)}, {1, Le(kClock)}, {0x81, Le(kDecoder)}});
    protocol.AddData(reply.data(), static_cast<DWORD>(reply.size()), 99999);
    posted = services.Take();
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_GET_TIME).Message()), body(0, 0, 99999));
    // The lag belongs to the datagram it came with.
    Feed(reply);
    posted = services.Take();
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_GET_TIME).Message()), body(0, 0, QRVTIME_NONE));
}

TEST_F(P3ProtocolTest, PingBoxRecord) {
    auto posted = Decode(CP3Protocol::kRecordPingBox, {{1, Text("PB7")},
                                                       {2, Le(kClock)},
                                                       {4, Le(WORD(77))},
                                                       {5, Le(WORD(215))},
                                                       {6, Bytes{5}},
                                                       {7, Le(DWORD(12))},
                                                       {9, Le(WORD(0x0003))}});
    PostedMessage message = Single(posted, DM_DEC_PING_BOX);
    CPingBox box(message.Next<std::string>(), message.DecoderID());
    box.ParserMessageToPingBox(message.Message());
    EXPECT_EQ(message.BytesLeft(), 0u);
    EXPECT_EQ(box.GetCode(), "PB7");
    EXPECT_EQ(box.GetClockTime(), kClock);
    EXPECT_EQ(box.GetUTCTime(), 0);
    EXPECT_EQ(box.GetFlags(), 3);
    EXPECT_EQ(box.GetStrength(), 77);
    EXPECT_EQ(box.GetTemperature(), 215);
    EXPECT_EQ(box.GetActivity(), 5);
    EXPECT_EQ(box.GetCount(), 12u);
    EXPECT_EQ(box.GetLID(), 1);
    EXPECT_EQ(box.GetAct(), 1);
}

TEST_F(P3ProtocolTest, DisplayRecordKeepsTheLastImage) {
    auto posted =
        Decode(CP3Protocol::kRecordDisplay, {{1, Bytes{1, 2, 3}}, {1, Bytes{0x8E, 0x8F}}, {2, Bytes{9}}});
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_DISPLAY).Message()),
              Concat({Le(kPort), Le(kDecoder), Le(DWORD(2)), Bytes{0x8E, 0x8F}}));
    posted = Decode(CP3Protocol::kRecordDisplay, {{2, Bytes{9}}});
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_DISPLAY).Message()),
              Concat({Le(kPort), Le(kDecoder), Le(DWORD(0))}));
}

}  // namespace p3_protocol_test

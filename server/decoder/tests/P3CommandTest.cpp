#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "kernel/QRVException.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/tests/DecoderTestSupport.h"

namespace p3_command_test {

using namespace decodertest;

constexpr DWORD kDecoder = 0x00012345;

// A command record read back: its type and fields in wire order.
struct Decoded {
    WORD type = 0xFFFF;
    std::vector<Field> fields;
};

Decoded DecodeCommand(const Bytes& bytes) {
    CP3Parser parser;
    parser.AddData(bytes.data(), static_cast<DWORD>(bytes.size()));
    Decoded decoded;
    std::unique_ptr<CP3Record> record = parser.PopRecord();
    EXPECT_NE(record, nullptr);
    EXPECT_EQ(parser.PopRecord(), nullptr);
    if (record == nullptr)
        return decoded;
    decoded.type = record->GetType();
    for (CP3Field* field = record->FieldGetHead(); field != nullptr; field = record->FieldGetNext())
        decoded.fields.emplace_back(field->GetTag(), BodyOf(*field));
    return decoded;
}

class P3CommandTest : public ::testing::Test {
protected:
    // Encodes the message; the bytes, or an empty block when ProcessMessage said no.
    Bytes Encode(CMessage& message) {
        Bytes output = {0xEE};  // replaced, never appended to
        QRVTIME time = 0;
        if (!protocol.ProcessMessage(message, output, time))
            return {};
        EXPECT_FALSE(output.empty());
        return output;
    }
    Decoded Encoded(CMessage& message) { return DecodeCommand(Encode(message)); }

    RecordingServices services;
    CP3Protocol protocol{7, &services};
};

struct CommandCase {
    const char* name;
    std::function<std::unique_ptr<CMessage>()> message;
    WORD type;
    std::vector<Field> fields;
};

TEST_F(P3CommandTest, EveryCommandEncodesToItsRecord) {
    const Field decoderId = {0x81, Le(kDecoder)};
    const CommandCase cases[] = {
        {"reset one decoder", [] { return Command(DM_DEC_RESET, kDecoder); }, 0x00, {decoderId}},
        {"reset every decoder", [] { return Command(DM_DEC_RESET, kAllDecoders); }, 0x00, {}},
        {"version never names a decoder",
         [] { return Command(DM_DEC_VERSION, kDecoder); },
         0x03,
         {{1, {}}, {2, {}}, {3, {}}, {4, {}}, {8, {}}, {10, {}}, {12, {}}}},
        {"resend request",
         [] { return Command(DM_DEC_RESEND_PASSINGS, kDecoder); },
         0x04,
         {{1, {}}, {2, {}}, decoderId}},
        {"resend range",
         [] {
             auto m = Command(DM_DEC_RESEND_PASSINGS, kDecoder);
             *m << DWORD(100) << DWORD(120);
             return m;
         },
         0x04,
         {{1, Le(DWORD(100))}, {2, Le(DWORD(120))}, decoderId}},
        {"power off", [] { return Command(DM_DEC_POWER_OFF, kDecoder); }, 0x2E, {{1, Bytes{1}}, decoderId}},
        {"ask display, first parameter 0",
         [] {
             auto m = Command(DM_DEC_DISPLAY, kDecoder);
             *m << int(0) << int(5);
             return m;
         },
         0x33,
         {{1, Bytes{1}}, {3, Bytes{5}}, decoderId}},
        {"ask display, both parameters",
         [] {
             auto m = Command(DM_DEC_DISPLAY, kAllDecoders);
             *m << int(2) << int(3);
             return m;
         },
         0x33,
         {{1, Bytes{1}}, {2, Bytes{2}}, {3, Bytes{3}}}},
        {"network request",
         [] { return Command(DM_DEC_NET_SETTINGS, kDecoder); },
         0x11,
         {{1, Bytes{0}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, decoderId}},
        {"network setting",
         [] {
             auto m = Command(DM_DEC_NET_SETTINGS, kDecoder);
             *m << BYTE(3);
             const BYTE addresses[] = {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1, 8, 8, 4, 4};
             m->WriteBytes(addresses, sizeof addresses);
             return m;
         },
         0x11,
         {{1, Bytes{3}},
          {2, Bytes{0x0A, 0x01, 0xA8, 0xC0}},
          {3, Bytes{0x00, 0xFF, 0xFF, 0xFF}},
          {4, Bytes{0x01, 0x01, 0xA8, 0xC0}},
          {5, Bytes{4, 4, 8, 8}},
          decoderId}},
        {"second-form network request",
         [] { return Command(DM_DEC_NET_SETTINGS_V2, kDecoder); },
         0x16,
         {{1, Bytes{0}},
          {2, {}},
          {3, {}},
          {4, {}},
          {5, {}},
          {6, {}},
          {7, {}},
          {8, {}},
          {9, {}},
          {10, {}},
          decoderId}},
        {"timing request",
         [] { return Command(DM_DEC_TIMING_SETTINGS, kDecoder); },
         0x12,
         {{1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, decoderId}},
        {"timing setting",
         [] {
             auto m = Command(DM_DEC_TIMING_SETTINGS, kDecoder);
             *m << WORD(60) << DWORD(2) << DWORD(3) << DWORD(4) << DWORD(5);
             return m;
         },
         0x12,
         {{1, Le(WORD(60))},
          {2, Le(DWORD(2))},
          {3, Le(DWORD(3))},
          {4, Le(DWORD(4))},
          {5, Le(DWORD(5))},
          decoderId}},
        {"passings info request",
         [] {
             auto m = Command(DM_DEC_PASSINGS_INFO, kDecoder);
             *m << DWORD(0xCAFE);
             return m;
         },
         0x15,
         {{1, {}}, {2, Le(DWORD(0xCAFE))}, {3, {}}, {4, {}}, decoderId}},
        {"passings info setting",
         [] {
             auto m = Command(DM_DEC_PASSINGS_INFO, kDecoder);
             *m << DWORD(0xCAFE) << DWORD(9);
             return m;
         },
         0x15,
         {{1, Le(DWORD(9))}, {2, Le(DWORD(0xCAFE))}, {3, {}}, {4, {}}, decoderId, {0x85, Le(QRVTIME(1))}}},
        {"ping", [] { return Command(DM_DEC_PING, kAllDecoders); }, 0x20, {}},
        {"beep names no decoder",
         [] {
             auto m = Command(DM_DEC_BEEP, kDecoder);
             *m << WORD(440) << WORD(200) << WORD(50);
             return m;
         },
         0x2D,
         {{1, Le(WORD(440))}, {2, Le(WORD(200))}, {3, Le(WORD(50))}}},
        {"ping box",
         [] { return Command(DM_DEC_PING_BOX, kDecoder); },
         0x2F,
         {{1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}, {8, {}}, {9, {}}}},
        {"display text",
         [] {
             auto m = Command(DM_DEC_DISPLAY_TEXT, kDecoder);
             *m << std::string("AB");
             return m;
         },
         0x33,
         {{4, Bytes{0x41, 0x42}}}},
        {"add passing",
         [] {
             auto m = Command(DM_DEC_ADD_PASSING, kDecoder);
             *m << DWORD(1234) << DWORD(0x10);
             return m;
         },
         0x01,
         {{1, {}}, {3, Le(DWORD(1234))}, {4, {}}, {14, Le(DWORD(0x10))}, decoderId}},
    };
    for (const CommandCase& row : cases) {
        SCOPED_TRACE(row.name);
        auto message = row.message();
        const Decoded decoded = Encoded(*message);
        EXPECT_EQ(decoded.type, row.type);
        EXPECT_EQ(decoded.fields, row.fields);
        // Encoding the same message again (from its start) gives the same record.
        EXPECT_EQ(Encoded(*message).fields, row.fields);
    }
}

TEST_F(P3CommandTest, WireBytesOfAResetAndAVersionRequest) {
    auto reset = Command(DM_DEC_RESET, kDecoder);
    EXPECT_EQ(Encode(*reset), (Bytes{0x8E, 0x00, 0x11, 0x00, 0x31, 0xC6, 0x00, 0x00, 0x00, 0x00, 0x81, 0x04,
                                     0x45, 0x23, 0x01, 0x00, 0x8F}));
    auto all = Command(DM_DEC_RESET, kAllDecoders);
    EXPECT_EQ(Encode(*all), (Bytes{0x8E, 0x00, 0x0B, 0x00, 0x6A, 0x53, 0x00, 0x00, 0x00, 0x00, 0x8F}));
    auto version = Command(DM_DEC_VERSION, kAllDecoders);
    EXPECT_EQ(Encode(*version),
              (Bytes{0x8E, 0x00, 0x19, 0x00, 0xA5, 0x39, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x02,
                     0x00, 0x03, 0x00, 0x04, 0x00, 0x08, 0x00, 0x0A, 0x00, 0x0C, 0x00, 0x8F}));
}

TEST_F(P3CommandTest, RequestsCarryTheRequestIDOnlyWhileItIsSet) {
    const WORD requests[] = {DM_DEC_VERSION, DM_DEC_NET_SETTINGS, DM_DEC_NET_SETTINGS_V2,
                             DM_DEC_TIMING_SETTINGS};
    auto requestIdOf = [&](WORD code) -> std::optional<Bytes> {
        auto message = Command(code, kAllDecoders);
        for (const Field& field : Encoded(*message).fields) {
            if (field.first == 0x85)
                return field.second;
        }
        return std::nullopt;
    };
    for (WORD code : requests)
        EXPECT_EQ(requestIdOf(code), std::nullopt) << std::hex << code;
    protocol.SetCheckRequestID(true);
    for (WORD code : requests)
        EXPECT_EQ(requestIdOf(code), Le(protocol.GetRequestID())) << std::hex << code;
    // Other commands never carry it.
    EXPECT_EQ(requestIdOf(DM_DEC_RESET), std::nullopt);
}

TEST_F(P3CommandTest, GetTimeOncePerClockReading) {
    auto message = Command(DM_DEC_GET_TIME, kDecoder);
    Bytes output;
    QRVTIME time = 0;
    services.now = 1700000000000001LL;
    ASSERT_TRUE(protocol.ProcessMessage(*message, output, time));
    EXPECT_EQ(time, services.now);
    const Decoded decoded = DecodeCommand(output);
    EXPECT_EQ(decoded.type, 0x24);
    EXPECT_EQ(decoded.fields,
              (std::vector<Field>{{1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, {0x85, Le(services.now)}}));

    // The same clock reading again: nothing to send, and the time still reported.
    time = 0;
    output.clear();
    EXPECT_FALSE(protocol.ProcessMessage(*message, output, time));
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(time, services.now);

    services.now += 1000;
    EXPECT_TRUE(protocol.ProcessMessage(*message, output, time));
    EXPECT_EQ(DecodeCommand(output).fields.back(), (Field{0x85, Le(services.now)}));
}

TEST_F(P3CommandTest, CommandsThatBuildNothing) {
    auto modify = Command(DM_DEC_MODIFY_PASSING, kDecoder);
    EXPECT_TRUE(Encode(*modify).empty());
    auto unknown = Command(DM_DEC_PASSING, kDecoder);
    EXPECT_TRUE(Encode(*unknown).empty());
    auto switchProtocol = Command(DM_DEC_SWITCH_PROTOCOL, kDecoder);
    EXPECT_TRUE(Encode(*switchProtocol).empty());

    // A display text longer than a field can hold is not sent cut short.
    auto longText = Command(DM_DEC_DISPLAY_TEXT, kDecoder);
    *longText << std::string(256, 'A');
    EXPECT_TRUE(Encode(*longText).empty());
    auto fits = Command(DM_DEC_DISPLAY_TEXT, kDecoder);
    *fits << std::string(255, 'A');
    EXPECT_EQ(Encoded(*fits).fields, (std::vector<Field>{{4, Bytes(255, 'A')}}));
    EXPECT_TRUE(services.posted.empty());
}

TEST_F(P3CommandTest, AShortMessageFailsAloneAndTheNextCommandIsBuilt) {
    // A network setting that stops inside its addresses: the record started for it is dropped.
    auto shortSetting = Command(DM_DEC_NET_SETTINGS, kDecoder);
    *shortSetting << BYTE(1) << BYTE(192) << BYTE(168);
    Bytes output;
    QRVTIME time = 0;
    try {
        protocol.ProcessMessage(*shortSetting, output, time);
        ADD_FAILURE() << "a short message was encoded";
    } catch (CQRVException* e) {
        CQRVExceptionPtr owned(e);
        EXPECT_EQ(e->GetTrace().back(), "CP3Protocol::ProcessMessage()");
    }
    auto reset = Command(DM_DEC_RESET, kDecoder);
    EXPECT_EQ(Encoded(*reset).fields, (std::vector<Field>{{0x81, Le(kDecoder)}}));
}

}  // namespace p3_command_test

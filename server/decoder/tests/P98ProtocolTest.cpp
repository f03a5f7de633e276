#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "server/decoder/DecodedRecords.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/P98Protocol.h"
#include "server/decoder/tests/DecoderTestSupport.h"

namespace p98_protocol_test {

using namespace decodertest;

constexpr DWORD kPort = 9;
constexpr DWORD kDecoder = 0x00012345;  // 74565

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

class P98ProtocolTest : public ::testing::Test {
protected:
    void Feed(const std::string& bytes) {
        protocol.AddData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    }
    // Decoder number 3 introduces itself as kDecoder.
    void Register() {
        Feed(P98Line("$;3;0;33;\"Pulsor2 Decoder\";\"3.1\";0;0;0;0;3;74565;563;"));
        services.Take();
    }
    PostedMessage Single(std::vector<std::unique_ptr<CMessage>>& posted, WORD code,
                         DWORD decoderId = kDecoder) {
        return SingleMessage(posted, code, kPort, decoderId);
    }
    std::vector<std::unique_ptr<CMessage>> Decode(const std::string& text) {
        Feed(P98Line(text));
        return services.Take();
    }
    // The bytes a command gives, as text; empty when ProcessMessage said no.
    std::string Encode(CMessage& message) {
        std::vector<BYTE> output;
        QRVTIME time = 5;
        const bool sent = protocol.ProcessMessage(message, output, time);
        EXPECT_EQ(time, 5);
        EXPECT_EQ(sent, !output.empty());
        return sent ? std::string(output.begin(), output.end()) : std::string();
    }

    RecordingServices services;
    CP98Protocol protocol{kPort, &services};
};

TEST_F(P98ProtocolTest, FramesACommandWithItsCRC) {
    EXPECT_FALSE(protocol.IsP3Protocol());
    EXPECT_EQ(protocol.FrameCommand("?;;0;33;1;"), "\x01?;;0;33;1;xC483\r\n");
}

TEST_F(P98ProtocolTest, PassingRecordOfARegisteredDecoder) {
    // Before the decoder's version record its passing waits; the first goes out under the id of
    // every decoder, which asks the line for its versions.
    auto early = Decode("@;3;17;1234;45.123;12;90;69;");
    Single(early, DM_DEC_PASSING, kAllDecoders);
    EXPECT_EQ(protocol.GetHeldPassingCount(), 1u);
    Register();
    EXPECT_EQ(protocol.GetHeldPassingCount(), 0u);
    auto posted = Decode("@;3;17;1234;45.123;12;90;69;");
    PostedMessage message = Single(posted, DM_DEC_PASSING);
    EXPECT_EQ(BodyOf(message.Message()),
              Concat({Le(kPort), Le(kDecoder), Le(DWORD(0)), Bytes{2}, Le(DWORD(1234 | 0x20000000)),
                      Le(QRVTIME(45123000)), Le(QRVTIME(0)), Le(WORD(12)), Le(WORD(90)), Le(WORD(0x01)),
                      Le(DWORD(0))}));
    // Mixed separators and runs of them; missing values are 0.
    posted = Decode("@,3\t\t17;;7\t");
    PostedMessage sparse = Single(posted, DM_DEC_PASSING);
    CDecPassing passing;
    passing.ParserMessageToPassing(sparse.Message());
    EXPECT_EQ(passing.GetTransponderNr(true), 7u);
    EXPECT_EQ(passing.GetDecoderRTCTime(), 0);
    EXPECT_EQ(passing.GetLoopID(), 0);
}

// A decoder that reports GPS is on UTC for the decoder list; its passings carry their one time as
// UTC too, so that no clock choice times them 0.
TEST_F(P98ProtocolTest, PassingsOfADecoderOnGPSCarryTheirTimeAsUTC) {
    Register();
    Feed(P98Line("$;4;0;33;\"Other\";\"3.1\";0;0;0;0;3;74566;563;"));
    services.Take();
    struct Case {
        const char* name;
        const char* status;  // empty: none before the passing
        BYTE number;
        QRVTIME utc;
        WORD flags;
    } cases[] = {
        {"no status yet", "", 3, 0, 0x01},
        {"GPS synchronised", "#;3;0;12;0;25;13.8;1;1;", 3, 45123000, 0x11},
        {"another decoder of the line", "", 4, 0, 0x01},
        {"GPS lost", "#;3;0;12;0;25;13.8;1;0;", 3, 0, 0x01},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.status[0] != '\0') {
            Decode(row.status);
        }
        auto posted = Decode(fmt::format("@;{};17;1234;45.123;12;90;69;", row.number));
        PostedMessage message = Single(posted, DM_DEC_PASSING, row.number == 3 ? kDecoder : kDecoder + 1);
        CDecPassing passing;
        passing.ParserMessageToPassing(message.Message());
        EXPECT_EQ(passing.GetDecoderRTCTime(), 45123000);
        EXPECT_EQ(passing.GetDecoderUTCTime(), row.utc);
        EXPECT_EQ(passing.GetFlags(), row.flags);
    }
}
TEST_F(P98ProtocolTest, VersionRecordsRegisterDecoderNumbers) {
    protocol.SetSerialPort(2);
    auto posted = Decode("$;5;0;33;\"ZEVrc Club\";\"2.4\";");
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_VERSION, 5).Message()),
              Concat({Le(kPort), Le(DWORD(5)), Le(int(1)), Le(DWORD(10)), Text("ZEVrc Club"), Le(DWORD(3)),
                      Text("2.4"), Le(DWORD(0)), Le(QRVTIME(0)), Le(WORD(0)), Le(DWORD(0)), Le(DWORD(2))}));
    // The number keeps its first id; type and build come from their positions.
    posted = Decode("$;5;0;33;\"Other\";\"2.5\";0;0;0;0;2;77;9;");
    PostedMessage again = Single(posted, DM_DEC_VERSION, 5);
    EXPECT_EQ(again.Next<int>(), 2);
    EXPECT_EQ(protocol.GetMACAddress(5), 5u);
    EXPECT_EQ(protocol.GetDecoderID(77), CP98Protocol::kNoDecoderNumber);

    struct Case {
        const char* name;
        BYTE number;
        int type;
    } cases[] = {
        {"Pulsor2 Decoder", 10, 3},
        {"ZEVrc", 11, 1},
        {"Concentrator", 12, 9},
        {"Something", 13, -1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        posted = Decode(fmt::format("$;{};0;33;\"{}\";\"1\";", row.number, row.name));
        EXPECT_EQ(Single(posted, DM_DEC_VERSION, row.number).Next<int>(), row.type);
    }
    // Decoder numbers are 8 bits: 300 is 44.
    posted = Decode("$;300;0;33;\"A\";\"B\";");
    Single(posted, DM_DEC_VERSION, 44);
    EXPECT_EQ(protocol.GetMACAddress(44), 44u);
}

TEST_F(P98ProtocolTest, StatusRecords) {
    auto posted = Decode("#;3;0;55;0;31;13.87;1;1;");
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_STATUS, kAllDecoders).Message()),
              Concat({Le(kPort), Le(kAllDecoders), Le(WORD(55)), Bytes{3, 31, 1, 138, 0, 0}}));
    Register();
    posted = Decode("#;3;");
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_STATUS).Message()),
              Concat({Le(kPort), Le(kDecoder), Le(WORD(0)), Bytes{0, 20, 0, 0, 0, 0}}));
    posted = Decode("#;3;0;1;0;20;-3.5;0;0;");
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_STATUS).Message()),
              Concat({Le(kPort), Le(kDecoder), Le(WORD(1)), Bytes{0, 20, 0, static_cast<BYTE>(-35), 0, 0}}));
}

TEST_F(P98ProtocolTest, StreamsAreCutIntoLines) {
    Register();
    const std::string line = P98Line("@;3;17;1234;45.123;12;90;69;");
    // Noise first, then the line one byte at a time: one message, when its LF arrives.
    Feed("garbage\r\n\x02");
    for (size_t i = 0; i < line.size(); ++i) {
        Feed(line.substr(i, 1));
        EXPECT_EQ(services.posted.size(), i + 1 == line.size() ? 1u : 0u);
    }
    services.Take();

    // Several lines in one read, one of them damaged; one that lost its LF costs only itself.
    std::string damaged = line;
    damaged[5] = '9';
    Feed(line + damaged + "\x01@;3;17;99" + line + line.substr(0, 10));
    EXPECT_EQ(services.Take().size(), 2u);
    Feed(line.substr(10));
    EXPECT_EQ(services.Take().size(), 1u);
}

TEST_F(P98ProtocolTest, CRCCheck) {
    Register();
    const std::string text = "@;3;17;1234;45.123;12;90;69;";
    char crc[8];
    std::snprintf(crc, sizeof crc, "%04X", CCrc16().CalculateString(text.c_str()));
    struct Case {
        const char* name;
        std::string line;
        size_t messages;
    } cases[] = {
        {"CR LF", "\x01" + text + "x" + crc + "\r\n", 1},
        {"LF alone", "\x01" + text + "x" + crc + "\n", 1},
        {"lower-case hex", "\x01" + text + "x" + Lower(crc) + "\r\n", 1},
        {"seven characters", "\x01" + text + "x00" + crc + "\r\n", 1},
        {"eight hex digits", "\x01" + text + "x0000" + crc + "\r\n", 0},
        {"wrong CRC", "\x01" + text + "x0000\r\n", 0},
        {"no x", "\x01" + text + crc + "\r\n", 0},
        {"no separator", "\x01@x" + std::string(crc) + "\r\n", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Feed(row.line);
        EXPECT_EQ(services.Take().size(), row.messages);
    }
    std::string text2 = "\x01" + text + "x" + crc + "\r\n";
    EXPECT_TRUE(protocol.CheckCRC16(text2));
    EXPECT_EQ(text2, text);
}

TEST_F(P98ProtocolTest, RecordTextsOver255CharactersAreRefused) {
    const std::string head = "#;3;0;55;0;31;13.87;1;1;";
    const std::string fits = head + std::string(255 - head.size() - 1, 'Z') + ";";
    ASSERT_EQ(fits.size(), 255u);
    EXPECT_EQ(Decode(fits).size(), 1u);
    const std::string over = head + std::string(256 - head.size() - 1, 'Z') + ";";
    EXPECT_TRUE(Decode(over).empty());
}

TEST_F(P98ProtocolTest, ChunksOfAnySizeAreCutIntoLinesAndOnlyTheUnfinishedLineIsBounded) {
    Register();
    // A decoder's memory at once: far more than the buffer, all of it decoded, in order.
    std::string burst;
    for (int i = 1; i <= 400; ++i)
        burst += P98Line("@;3;17;" + std::to_string(i) + ";45.123;12;90;0;");
    ASSERT_GT(burst.size(), 2 * CP98Protocol::kBufferSize);
    Feed(burst);
    std::vector<std::unique_ptr<CMessage>> posted = services.Take();
    ASSERT_EQ(posted.size(), 400u);
    for (size_t i = 0; i < posted.size(); ++i) {
        PostedMessage passing(*posted[i]);
        passing.Next<DWORD>();
        passing.Next<BYTE>();
        EXPECT_EQ(passing.Next<DWORD>(), i + 1);
    }
    EXPECT_FALSE(protocol.TakeLosses().Any());

    const std::string line = P98Line("#;3;0;55;");
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        size_t messages;
        CReceiveLosses losses;
    };
    const std::string unfinished = "\x01" + std::string(CP98Protocol::kBufferSize - 1, 'A');
    const Case cases[] = {
        // A record that waits for its end is kept however much arrives with its end.
        {"end of a record and much more",
         {line.substr(0, 4), line.substr(4) + std::string(5000, 'N')},
         1,
         {5000, 0, 0}},
        // Lines the parser refuses count as lines; bytes that never reach it count as bytes.
        {"line of the whole bound", {unfinished, "B\r\n" + line}, 1, {0, 1, 0}},
        {"line past the bound",
         {unfinished + "AB", "C\r\n" + line},
         1,
         {CP98Protocol::kBufferSize + 2 + 3, 1, 0}},
        {"damaged line", {line.substr(0, 3) + "9" + line.substr(4) + line}, 1, {0, 1, 0}},
        // It waits for its version record (PassingsWaitForTheirDecodersVersionRecord).
        {"passing of an unknown decoder", {P98Line("@;4;17;5;45.123;12;90;0;") + line}, 2, {0, 0, 0}},
        {"noise and a line without its end", {"noise\x01#;3", line}, 1, {9, 0, 0}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        for (const std::string& chunk : row.chunks)
            Feed(chunk);
        EXPECT_EQ(services.Take().size(), row.messages);
        const CReceiveLosses losses = protocol.TakeLosses();
        EXPECT_EQ(losses.droppedBytes, row.losses.droppedBytes);
        EXPECT_EQ(losses.refusedLines, row.losses.refusedLines);
        EXPECT_EQ(losses.unknownDecoderPassings, row.losses.unknownDecoderPassings);
        EXPECT_FALSE(protocol.TakeLosses().Any());
    }

    // ClearBuffer forgets an unfinished record.
    Feed(line.substr(0, 5));
    protocol.ClearBuffer();
    Feed(line.substr(5));
    EXPECT_TRUE(services.Take().empty());
}

TEST_F(P98ProtocolTest, PassingsWaitForTheirDecodersVersionRecordInOrderWithinABound) {
    auto transponderOf = [](CMessage& message) {
        CDecPassing passing;
        passing.ParserMessageToPassing(message);
        return passing.GetTransponderNr();
    };
    // A server started while its decoders raced on: passings before any version record.
    Feed(P98Line("@;5;1;501;10.0;1;90;0;") + P98Line("@;6;1;601;10.5;1;90;0;") +
         P98Line("@;5;2;502;11.0;1;90;0;") + P98Line("@;5;3;503;12.0;1;90;0;"));
    // The first of each number asks, under the id of every decoder; the rest wait silently.
    std::vector<std::unique_ptr<CMessage>> posted = services.Take();
    ASSERT_EQ(posted.size(), 2u);
    for (auto& message : posted) {
        PostedMessage asking(*message);
        EXPECT_EQ(asking.Code(), DM_DEC_PASSING);
        EXPECT_EQ(asking.DecoderID(), kAllDecoders);
    }
    EXPECT_EQ(protocol.GetHeldPassingCount(), 4u);

    // The version record makes the number known: it goes first, its passings follow in order.
    posted = Decode("$;5;0;33;\"ZEVrc Club\";\"2.4\";0;0;0;0;1;74565;120;");
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(PostedMessage(*posted[0]).Code(), DM_DEC_VERSION);
    for (size_t i = 1; i < posted.size(); ++i) {
        SCOPED_TRACE(i);
        PostedMessage passing(*posted[i]);
        EXPECT_EQ(passing.Code(), DM_DEC_PASSING);
        EXPECT_EQ(passing.DecoderID(), kDecoder);
        EXPECT_EQ(transponderOf(passing.Message()), 500 + i);
    }
    EXPECT_EQ(protocol.GetHeldPassingCount(), 1u);
    EXPECT_FALSE(protocol.TakeLosses().Any());

    // A decoder that never answers holds at most the bound; what passes it is counted as lost.
    std::string flood;
    for (size_t i = 1; i < CP98Protocol::kMaxHeldPassings + 3; ++i)
        flood += P98Line(fmt::format("@;7;{};{};20.0;1;90;0;", i, 700 + i));
    Feed(flood);
    EXPECT_EQ(services.Take().size(), 1u);
    EXPECT_EQ(protocol.GetHeldPassingCount(), CP98Protocol::kMaxHeldPassings);
    EXPECT_EQ(protocol.TakeLosses().unknownDecoderPassings, 3u);
    posted = Decode("$;6;0;33;\"ZEVrc Club\";\"2.4\";");
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(transponderOf(PostedMessage(*posted[1]).Message()), 601u);
}

TEST_F(P98ProtocolTest, SystemRecords) {
    // Nothing but the version record counts before registration.
    EXPECT_TRUE(Decode("$;3;0;15;440;200;50;").empty());
    Register();

    struct ErrorCase {
        const char* record;
        const char* text;
    } errors[] = {
        {"$;3;0;0;1;1;", "Syntax or CRC error (Wrong length of string)"},
        {"$;3;0;0;1;2;", "Syntax or CRC error (No CR)"},
        {"$;3;0;0;1;3;", "Syntax or CRC error (CRC Error)"},
        {"$;3;0;0;1;4;", "Syntax or CRC error (No decoder ID given)"},
        {"$;3;0;0;1;5;", "Syntax or CRC error (No record sequence number given)"},
        {"$;3;0;0;1;6;", "Syntax or CRC error (No command number)"},
        {"$;3;0;0;1;7;", "Syntax or CRC error (One or more parameters out of range)"},
        {"$;3;0;0;1;8;", "Syntax or CRC error"},
        {"$;3;0;0;1;", "Syntax or CRC error"},
        {"$;3;0;0;2;", "Wrong decoder ID"},
        {"$;3;0;0;3;", "Unknown command"},
        {"$;3;0;0;9;", "Unknown error"},
    };
    for (const ErrorCase& row : errors) {
        SCOPED_TRACE(row.record);
        auto posted = Decode(row.record);
        EXPECT_EQ(Single(posted, DM_DEC_ERROR).Next<std::string>(), row.text);
    }

    auto posted = Decode("$;3;0;10;36000.25;");
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_GET_TIME).Message()),
              Concat({Le(kPort), Le(kDecoder), Le(QRVTIME(0xCAFECAFE)), Le(QRVTIME(36000250000LL)),
                      Le(QRVTIME(0)), Le(WORD(0)), Le(QRVTIME(0))}));
    EXPECT_TRUE(Decode("$;3;0;10;0.000;").empty());

    posted = Decode("$;3;0;15;440;200;50;");
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_BEEP).Message()),
              Concat({Le(kPort), Le(kDecoder), Le(WORD(440)), Le(WORD(200)), Le(WORD(50))}));

    EXPECT_TRUE(Decode("$;3;0;99;1;").empty());
}

TEST_F(P98ProtocolTest, AddressRecordsAreParsedNeverLookedUp) {
    Register();
    auto netSettings = [&](Bytes ip, Bytes mask) {
        return Concat({Le(kPort), Le(kDecoder), Bytes{0}, ip, mask, Bytes(8, 0)});
    };
    EXPECT_TRUE(Decode("$;3;0;67;1;192;168;1;10;").empty());
    auto posted = Decode("$;3;0;68;1;255;255;255;0;");
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_NET_SETTINGS).Message()),
              netSettings({192, 168, 1, 10}, {255, 255, 255, 0}));

    // No address: the stored one stays, a netmask becomes 0.
    EXPECT_TRUE(Decode("$;3;0;67;1;300;168;1;11;").empty());
    posted = Decode("$;3;0;68;1;255;256;0;0;");
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_NET_SETTINGS).Message()),
              netSettings({192, 168, 1, 10}, {0, 0, 0, 0}));

    // A network request forgets the stored address.
    auto request = Command(DM_DEC_NET_SETTINGS, kDecoder);
    EXPECT_EQ(Encode(*request), protocol.FrameCommand("?;3;0;67;1;") + protocol.FrameCommand("?;3;0;68;1;"));
    posted = Decode("$;3;0;68;1;255;0;0;0;");
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_NET_SETTINGS).Message()),
              netSettings({0, 0, 0, 0}, {255, 0, 0, 0}));
}

TEST_F(P98ProtocolTest, CommandsAddressDecodersByNumber) {
    Register();
    auto plain = [](WORD code, DWORD decoderId) { return Command(code, decoderId); };
    auto beep = [](DWORD decoderId) {
        auto m = Command(DM_DEC_BEEP, decoderId);
        *m << WORD(440) << WORD(200) << WORD(50);
        return m;
    };
    struct Case {
        const char* name;
        std::unique_ptr<CMessage> message;
        std::string body;  // empty: nothing is sent
    } cases[] = {
        {"reset all", plain(DM_DEC_RESET, kAllDecoders), "?;;;0;"},
        {"reset one", plain(DM_DEC_RESET, kDecoder), "?;3;;0;"},
        {"reset unknown", plain(DM_DEC_RESET, 0x999), ""},
        {"version all", plain(DM_DEC_VERSION, kAllDecoders), "?;;0;33;1;"},
        {"version one", plain(DM_DEC_VERSION, kDecoder), "?;3;0;33;1;"},
        {"version unknown", plain(DM_DEC_VERSION, 0x999), ""},
        {"get time all", plain(DM_DEC_GET_TIME, kAllDecoders), "?;;;10;"},
        {"get time one", plain(DM_DEC_GET_TIME, kDecoder), "?;3;0;10;"},
        {"beep one", beep(kDecoder), "?;3;0;15;440;200;50;"},
        {"beep all has no form of its own", beep(kAllDecoders), ""},
        {"power off one", plain(DM_DEC_POWER_OFF, kDecoder), "?;3;0;6;"},
        {"power off all", plain(DM_DEC_POWER_OFF, kAllDecoders), ""},
        {"network request unknown", plain(DM_DEC_NET_SETTINGS, 0x999), ""},
        {"ping has no P98 form", plain(DM_DEC_PING, kDecoder), ""},
        {"add passing has no P98 form", plain(DM_DEC_ADD_PASSING, kDecoder), ""},
    };
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Encode(*row.message), row.body.empty() ? std::string() : protocol.FrameCommand(row.body));
    }
    EXPECT_TRUE(services.posted.empty());

    // Number 255 stands for no number: a decoder registered under it gets no commands.
    Decode("$;255;0;33;\"A\";\"B\";0;0;0;0;1;2457;1;");
    EXPECT_EQ(protocol.GetMACAddress(255), 2457u);
    auto unreachable = Command(DM_DEC_RESET, 2457);
    EXPECT_EQ(Encode(*unreachable), "");
}

TEST_F(P98ProtocolTest, NetworkSettingGoesOutAsTwoFramedLines) {
    Register();
    auto setting = Command(DM_DEC_NET_SETTINGS, kDecoder);
    *setting << BYTE(0);
    const BYTE addresses[] = {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1, 8, 8, 8, 8};
    setting->WriteBytes(addresses, sizeof addresses);
    EXPECT_EQ(Encode(*setting), protocol.FrameCommand("?;3;0;67;1;192;168;1;10;") +
                                    protocol.FrameCommand("?;3;0;68;1;255;255;255;0;"));
}

TEST_F(P98ProtocolTest, PassingsInfoIsAnsweredLocally) {
    auto request = Command(DM_DEC_PASSINGS_INFO, kDecoder);
    *request << DWORD(0xCAFE);
    EXPECT_EQ(Encode(*request), "");
    auto posted = services.Take();
    EXPECT_EQ(BodyOf(Single(posted, DM_DEC_PASSINGS_INFO).Message()),
              Concat({Le(kPort), Le(kDecoder), Bytes(16, 0xFF)}));
}

TEST_F(P98ProtocolTest, SwitchProtocolCarriesTheConfiguredAccessCode) {
    Register();
    auto switchTo = [](DWORD decoderId, int target) {
        auto m = Command(DM_DEC_SWITCH_PROTOCOL, decoderId, kAllDecoders);
        *m << target;
        return m;
    };
    // Without a configured code the decoder would refuse it: nothing is sent.
    EXPECT_EQ(Encode(*switchTo(kAllDecoders, 3)), "");
    for (const char* bad : {"123456", "12345678", "12a4567", "123;567"}) {
        protocol.SetAccessCode(bad);
        EXPECT_EQ(Encode(*switchTo(kAllDecoders, 3)), "") << bad;
    }
    protocol.SetAccessCode("1234567");
    EXPECT_EQ(Encode(*switchTo(kAllDecoders, 3)), protocol.FrameCommand("?;;;37;2;1234567;"));
    EXPECT_EQ(Encode(*switchTo(kAllDecoders, 98)), protocol.FrameCommand("?;;;37;0;1234567;"));
    EXPECT_EQ(Encode(*switchTo(kDecoder, 3)), protocol.FrameCommand("?;3;0;37;2;1234567;"));
    EXPECT_EQ(Encode(*switchTo(kDecoder, 5)), protocol.FrameCommand("?;3;0;37;0;1234567;"));
    EXPECT_EQ(Encode(*switchTo(0x999, 3)), "");

    // A protocol made only to encode (no services) works the same.
    CP98Protocol encoder(kPort, nullptr);
    encoder.SetAccessCode("7654321");
    std::vector<BYTE> output;
    QRVTIME time = 0;
    ASSERT_TRUE(encoder.ProcessMessage(*switchTo(kAllDecoders, 98), output, time));
    EXPECT_EQ(std::string(output.begin(), output.end()), encoder.FrameCommand("?;;;37;0;7654321;"));
}

TEST(StringToMicrosecondsTest, SecondsTexts) {
    struct Case {
        const char* text;
        INT64 microseconds;
    } cases[] = {
        {"45.123", 45123000},
        {"45", 45000000},
        {"0.5", 500000},
        {"12.3456789", 12345678},
        {"86399.999999", 86399999999LL},
        {"", 0},
        {"abc", 0},
        {"7.x", 7000000},
        {"-1.5", -1500000},
        {"99999999999999999999", 1000000000000LL * 1000000},
    };
    for (const Case& row : cases)
        EXPECT_EQ(StringToMicroseconds(row.text), row.microseconds) << row.text;
}

}  // namespace p98_protocol_test

// The simulated decoder against the server's own protocol code: what it sends is read by the
// server's P3 and P98 protocols, and the commands those protocols build are what it answers.
// Its stations are tried on a loopback TCP port and a pseudo-terminal line; its race script for
// reproducibility and for a finish every competitor reaches.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "platform/SerialPort.h"
#include "platform/UdpSocket.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/P98Protocol.h"
#include "server/decoder/tests/DecoderTestSupport.h"
#include "tools/decodersim/SimRace.h"
#include "tools/decodersim/SimStation.h"

namespace sim_decoder_test {

using namespace decodersim;
using decodertest::Command;
using decodertest::PostedMessage;

// The number that the protocols and the commands carry to name the server's port; the TCP and UDP
// ports in the tests below come from SimStation instead.
constexpr DWORD kPort = 7;
constexpr DWORD kDecoderId = 0x00A51D01;
constexpr DWORD kSessionKey = 0x5A5A0001;
// 36000 seconds are ten hours, so kTen + 62 * kSecond reads as 10:01:02. Times count microseconds:
// the tests add 250000 for a quarter of a second.
constexpr QRVTIME kTen = 36000 * kSecond;

// Only the protocol and the id are set. The name, firmware build and GPS state that the tests
// expect are the defaults of DecoderSettings, so a changed default shows up as a failure here.
DecoderSettings Settings(Protocol protocol) {
    DecoderSettings settings;
    settings.protocol = protocol;
    settings.decoderId = kDecoderId;
    return settings;
}

// The part of a DM_DEC_PASSING message that the tests compare. The clock is the decoder's own time
// and utc the time the message gives as UTC; bit 0x02 of the flags marks a resent passing.
struct Passing {
    DWORD number = 0;
    DWORD transponder = 0;
    QRVTIME clock = 0;
    QRVTIME utc = 0;
    WORD flags = 0;
};

// The server's side of one line: its protocol with the messages it posted, and the decoder. A
// line may speak another protocol than the decoder's own (a P3 decoder's text line), or be the
// network, where the server's protocol checks the ids of the answers as the decoder UDP service's
// does.
class ServerLine {
public:
    explicit ServerLine(Protocol protocol) : ServerLine(protocol, protocol, false) {}
    ServerLine(Protocol decoderProtocol, Protocol lineProtocol, bool datagrams)
        : decoder(Settings(decoderProtocol)), line(lineProtocol, datagrams) {
        if (lineProtocol == Protocol::kP3) {
            auto p3 = std::make_unique<CP3Protocol>(kPort, &services);
            p3->SetCheckRequestID(datagrams);
            server = std::move(p3);
        } else {
            auto p98 = std::make_unique<CP98Protocol>(kPort, &services);
            p98->SetAccessCode("1234567");
            server = std::move(p98);
        }
    }
    // Feeds the bytes to the protocol as if they had arrived on the line; the messages it makes of
    // them land in services. An empty vector, from a decoder that gave no answer, adds nothing.
    void ToServer(const std::vector<BYTE>& bytes) {
        server->AddData(bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    void Hello() { ToServer(decoder.Hello(line)); }
    // The server's command, answered by the decoder; the answer goes to the server.
    void Ask(std::unique_ptr<CMessage> command) {
        std::vector<BYTE> bytes;
        QRVTIME time = 0;
        // A failed ASSERT leaves Ask alone, not the test that called it. The test then goes on
        // without an answer and fails again at its next check of the messages taken.
        ASSERT_TRUE(server->ProcessMessage(*command, bytes, time));
        std::vector<BYTE> answers;
        decoder.Receive(line, bytes.data(), bytes.size(), answers);
        ToServer(answers);
    }
    // The decoder first stores the passing, and its last record is then encoded for this line.
    // That order matters, and asking by line gives a P3 decoder's text line its passing in P98.
    void Pass(DWORD transponder, QRVTIME time) {
        decoder.Pass(transponder, time);
        ToServer(decoder.LastPassingRecord(line));
    }
    // The posted messages of that code, taken out; the others wait for their turn.
    std::vector<std::unique_ptr<CMessage>> Take(WORD code) {
        // New messages join those left from earlier calls before the search, so a test may ask for
        // codes in another order than they arrived in.
        for (auto& message : services.Take())
            kept.push_back(std::move(message));
        std::vector<std::unique_ptr<CMessage>> all;
        for (auto& message : kept)
            if (message && message->GetCode() == code)
                all.push_back(std::move(message));
        // Moving a unique_ptr out leaves null behind, so this drops exactly the messages handed
        // out and keeps the rest in order. With status, version and passing kept,
        // Take(DM_DEC_VERSION) leaves status and passing.
        std::erase(kept, nullptr);
        return all;
    }
    std::vector<Passing> Passings() {
        std::vector<Passing> all;
        for (auto& message : Take(DM_DEC_PASSING)) {
            PostedMessage posted(*message);
            // EXPECT rather than ASSERT, because a fatal assertion of GoogleTest can only stand in
            // a function that returns void.
            EXPECT_EQ(posted.DecoderID(), kDecoderId);
            Passing passing;
            passing.number = posted.Next<DWORD>();
            // Each Next reads on from where the last one stopped, so values of no interest must
            // still be read, with their right types, or the fields after them would be misread.
            posted.Next<BYTE>();
            passing.transponder = posted.Next<DWORD>();
            passing.clock = posted.Next<QRVTIME>();
            passing.utc = posted.Next<QRVTIME>();
            posted.Next<WORD>();
            posted.Next<WORD>();
            passing.flags = posted.Next<WORD>();
            all.push_back(passing);
        }
        return all;
    }

    // Declared before the protocol, which is given its address: members are destroyed in reverse
    // order, so the protocol is gone before the services it posts to.
    decodertest::RecordingServices services;
    SimDecoder decoder;
    SimLine line;
    std::unique_ptr<CBaseProtocol> server;
    // Messages fetched from services that no call of Take has asked for yet.
    std::vector<std::unique_ptr<CMessage>> kept;
};

// The facts a version message tells.
struct Version {
    DWORD decoderId = 0;
    int type = 0;
    WORD build = 0;
    DWORD options = 0;
};

Version VersionOf(CMessage& message) {
    PostedMessage posted(message);
    Version version;
    version.decoderId = posted.DecoderID();
    version.type = posted.Next<int>();
    // These four values are read only to reach the build and the options. The first string is the
    // decoder's name, which the P3 introduction test checks.
    posted.Next<std::string>();
    posted.Next<std::string>();
    posted.Next<DWORD>();
    posted.Next<QRVTIME>();
    version.build = posted.Next<WORD>();
    version.options = posted.Next<DWORD>();
    return version;
}

// The IP address and netmask of a network settings message, as "a.b.c.d".
std::pair<std::string, std::string> AddressesOf(CMessage& message) {
    PostedMessage posted(message);
    posted.Next<BYTE>();
    // Reads the next four bytes of the message, so its first call gives the IP address and its
    // second the netmask; the byte before them is skipped.
    auto address = [&] {
        BYTE octets[4];
        for (BYTE& octet : octets)
            octet = posted.Next<BYTE>();
        return fmt::format("{}.{}.{}.{}", octets[0], octets[1], octets[2], octets[3]);
    };
    const std::string ip = address();
    return {ip, address()};
}

// The target is the number of the protocol, 3 or 98, and is streamed as an int.
std::unique_ptr<CMessage> SwitchTo(int target) {
    auto command = Command(DM_DEC_SWITCH_PROTOCOL, kDecoderId, kPort);
    *command << target;
    return command;
}

// With the key alone the message asks which session and passings the decoder holds; with a session
// after the key it sets that session.
std::unique_ptr<CMessage> PassingsInfo(DWORD key, std::optional<DWORD> session = std::nullopt) {
    auto command = Command(DM_DEC_PASSINGS_INFO, kDecoderId, kPort);
    *command << key;
    if (session)
        *command << *session;
    return command;
}

TEST(SimDecoderTest, P3DecoderIntroducesItselfPassesAndAnswersTheServersQuestions) {
    ServerLine line(Protocol::kP3);
    line.ToServer(line.decoder.Hello());
    auto status = line.Take(DM_DEC_STATUS);
    ASSERT_EQ(status.size(), 1u);
    PostedMessage statusMessage(*status[0]);
    EXPECT_EQ(statusMessage.DecoderID(), kDecoderId);
    EXPECT_EQ(statusMessage.Next<WORD>(), 12u);
    EXPECT_EQ(statusMessage.Next<BYTE>(), 3u) << "GPS synchronised";

    line.Ask(Command(DM_DEC_VERSION, kDecoderId, kPort));
    auto version = line.Take(DM_DEC_VERSION);
    ASSERT_EQ(version.size(), 1u);
    PostedMessage versionMessage(*version[0]);
    EXPECT_EQ(versionMessage.DecoderID(), kDecoderId);
    versionMessage.Next<int>();
    EXPECT_EQ(versionMessage.Next<std::string>(), "SimDecoder");

    // The two passings are numbered 1 and 2 by the decoder, and the checks take the second, so
    // they also show that the numbering moves on.
    line.Pass(101, kTen + 60 * kSecond);
    line.Pass(102, kTen + 62 * kSecond);
    const std::vector<Passing> passings = line.Passings();
    ASSERT_EQ(passings.size(), 2u);
    EXPECT_EQ(passings[1].number, 2u);
    EXPECT_EQ(passings[1].transponder, 102u);
    EXPECT_EQ(passings[1].clock, kTen + 62 * kSecond);
    EXPECT_EQ(passings[1].utc, passings[1].clock) << "a GPS clock is UTC";
    EXPECT_EQ(passings[1].flags & 0x02, 0) << "not resent";

    // The clock: the request's id comes back with the decoder's time as UTC.
    line.decoder.SetClock(kTen + 63 * kSecond);
    // The clock now stands one second after the last passing, so the answer cannot be mistaken for
    // that passing's time.
    line.Ask(Command(DM_DEC_GET_TIME, kDecoderId, kPort));
    auto time = line.Take(DM_DEC_GET_TIME);
    ASSERT_EQ(time.size(), 1u);
    PostedMessage timeMessage(*time[0]);
    // The message holds three times in this order: the server's own, the decoder's clock and its
    // UTC time. The last two are equal because the decoder runs on GPS.
    EXPECT_EQ(timeMessage.Next<QRVTIME>(), line.services.now);
    EXPECT_EQ(timeMessage.Next<QRVTIME>(), kTen + 63 * kSecond);
    EXPECT_EQ(timeMessage.Next<QRVTIME>(), kTen + 63 * kSecond);
}

TEST(SimDecoderTest, P3DecoderKeepsTheServersSessionAndResendsWhatItHolds) {
    ServerLine line(Protocol::kP3);
    auto info = [&] {
        auto all = line.Take(DM_DEC_PASSINGS_INFO);
        EXPECT_EQ(all.size(), 1u);
        // at() throws when no answer came, which ends the test as a failure; operator[] on an
        // empty vector would be undefined behaviour.
        PostedMessage message(*all.at(0));
        std::vector<DWORD> values;
        for (int i = 0; i < 4; ++i)
            values.push_back(message.Next<DWORD>());
        return values;  // key, session, first, last
    };
    // Switched on: no session; it takes the key it is asked with, holds no passing.
    line.Ask(PassingsInfo(kSessionKey));
    // A session of 0 stands for none, and kNoPassing as both first and last for an empty memory.
    EXPECT_EQ(info(), (std::vector<DWORD>{kSessionKey, 0, SimDecoder::kNoPassing, SimDecoder::kNoPassing}));
    // The server sets session 1; its echo is no answer.
    line.Ask(PassingsInfo(kSessionKey, 1));
    EXPECT_TRUE(line.Take(DM_DEC_PASSINGS_INFO).empty());
    for (int i = 0; i < 4; ++i)
        line.Pass(101 + i, kTen + i * kSecond);
    // Takes out the four passings as first sent, so that the check after the resend request counts
    // the resent ones alone.
    line.Passings();
    line.Ask(PassingsInfo(kSessionKey));
    EXPECT_EQ(info(), (std::vector<DWORD>{kSessionKey, 1, 1, 4}));
    // Asked by another server (another key), it still names its own session.
    line.Ask(PassingsInfo(0x1234));
    EXPECT_EQ(info()[0], kSessionKey);

    // Resend 2 to 9: what it holds of that range, marked resent, then the closing record.
    auto resend = Command(DM_DEC_RESEND_PASSINGS, kDecoderId, kPort);
    *resend << DWORD{2} << DWORD{9};
    line.Ask(std::move(resend));
    const std::vector<Passing> again = line.Passings();
    // The memory holds 1 to 4, so a request for 2 to 9 yields 2, 3 and 4, from transponders 102,
    // 103 and 104.
    ASSERT_EQ(again.size(), 3u);
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].number, 2 + i);
        EXPECT_EQ(again[i].transponder, 102 + i);
        EXPECT_NE(again[i].flags & 0x02, 0) << "resent";
    }
    auto closing = line.Take(DM_DEC_RESEND_PASSINGS);
    ASSERT_EQ(closing.size(), 1u);
    PostedMessage range(*closing[0]);
    // The closing record names the range that was really sent: it ends at 4, the last passing
    // held, not at the 9 asked for.
    EXPECT_EQ(range.Next<DWORD>(), 2u);
    EXPECT_EQ(range.Next<DWORD>(), 4u);
    EXPECT_EQ(line.decoder.Counts().resent, 3u);
}

TEST(SimDecoderTest, P98DecoderIntroducesItselfByNumberPassesAndTellsItsTime) {
    ServerLine line(Protocol::kP98);
    line.ToServer(line.decoder.Hello());
    auto version = line.Take(DM_DEC_VERSION);
    ASSERT_EQ(version.size(), 1u);
    EXPECT_EQ(VersionOf(*version[0]).decoderId, kDecoderId) << "the id its number stands for";
    // The quarter of a second shows that fractions survive the text protocol and are not cut to
    // whole seconds.
    line.Pass(101, kTen + 61 * kSecond + 250000);
    auto passing = line.Take(DM_DEC_PASSING);
    ASSERT_EQ(passing.size(), 1u);
    PostedMessage message(*passing[0]);
    message.Next<DWORD>();
    message.Next<BYTE>();
    EXPECT_EQ(message.Next<DWORD>(), 101u);
    EXPECT_EQ(message.Next<QRVTIME>(), kTen + 61 * kSecond + 250000);

    line.decoder.SetClock(kTen + 70 * kSecond);
    line.Ask(Command(DM_DEC_GET_TIME, kDecoderId, kPort));
    auto time = line.Take(DM_DEC_GET_TIME);
    ASSERT_EQ(time.size(), 1u);
    PostedMessage timeMessage(*time[0]);
    timeMessage.Next<QRVTIME>();
    EXPECT_EQ(timeMessage.Next<QRVTIME>(), kTen + 70 * kSecond);
}

// A P3 decoder reached on its text port introduces itself there with what the wizard needs to
// move it to P3 (its id, type and firmware), answers in P98, and is switched only to P3.
TEST(SimDecoderTest, P3DecoderSpeaksTheTextProtocolOnItsTextLineUntilSwitchedToP3) {
    ServerLine text(Protocol::kP3, Protocol::kP98, false);
    text.decoder.SetAddress(platform::MakeIpv4(127, 4, 5, 1));
    text.Hello();
    auto version = text.Take(DM_DEC_VERSION);
    ASSERT_EQ(version.size(), 1u);
    const Version told = VersionOf(*version[0]);
    EXPECT_EQ(told.decoderId, kDecoderId);
    EXPECT_EQ(told.type, 10) << "reached on the newer P3 port";
    EXPECT_EQ(told.build, 210u) << "firmware of a P3 decoder";

    text.Ask(Command(DM_DEC_NET_SETTINGS, kDecoderId, kPort));
    auto network = text.Take(DM_DEC_NET_SETTINGS);
    ASSERT_EQ(network.size(), 1u);
    EXPECT_EQ(AddressesOf(*network[0]), std::make_pair(std::string("127.4.5.1"), std::string("255.0.0.0")));

    // Its status said GPS: the line's one time is its UTC time too.
    text.Pass(101, kTen + kSecond);
    const std::vector<Passing> passings = text.Passings();
    ASSERT_EQ(passings.size(), 1u);
    EXPECT_EQ(passings[0].clock, kTen + kSecond);
    EXPECT_EQ(passings[0].utc, kTen + kSecond);

    // The refused target goes first: the line is still unswitched here, so IsSwitched() would show
    // at once if the command for 98 were taken for a switch.
    text.Ask(SwitchTo(98));
    EXPECT_FALSE(text.line.IsSwitched()) << "told to stay on the text protocol";
    text.Ask(SwitchTo(3));
    EXPECT_TRUE(text.line.IsSwitched());

    // The same command on the same kind of line, but to a P98 decoder: what decides is the
    // protocol of the decoder, not that of the line.
    ServerLine p98(Protocol::kP98, Protocol::kP98, false);
    p98.Hello();
    p98.Ask(SwitchTo(3));
    EXPECT_FALSE(p98.line.IsSwitched()) << "a decoder of the text protocol speaks nothing else";
}

// On the network the decoder answers the decoder UDP service's scan and clock questions, each
// answer carrying the request's id (the service drops any other), and nothing of a session.
TEST(SimDecoderTest, OnTheNetworkTheDecoderAnswersTheServicesQuestionsWithTheirIds) {
    // The last argument makes this a network line and turns on the protocol's check of request
    // ids, so an answer that reaches Take has passed that check.
    ServerLine network(Protocol::kP3, Protocol::kP3, true);
    network.decoder.SetAddress(platform::MakeIpv4(127, 4, 5, 1));
    // Addressed to all decoders, as in a scan, where the server does not know the id yet; the
    // decoder answers with its own.
    network.Ask(Command(DM_DEC_VERSION, kAllDecoders, kPort));
    auto version = network.Take(DM_DEC_VERSION);
    ASSERT_EQ(version.size(), 1u) << "its id echoed";
    const Version told = VersionOf(*version[0]);
    EXPECT_EQ(told.decoderId, kDecoderId);
    EXPECT_EQ(told.build, 210u);
    EXPECT_EQ(told.options & 1, 1u) << "a GPS receiver supported";

    // The old and the new question are each answered under their own code, so Take(code) would
    // stay empty if one were answered with the other's record.
    for (WORD code : {DM_DEC_NET_SETTINGS, DM_DEC_NET_SETTINGS_V2}) {
        SCOPED_TRACE(code);
        network.Ask(Command(code, kAllDecoders, kPort));
        auto settings = network.Take(code);
        ASSERT_EQ(settings.size(), 1u);
        EXPECT_EQ(AddressesOf(*settings[0]).first, "127.4.5.1");
    }

    network.decoder.SetClock(kTen);
    network.Ask(Command(DM_DEC_GET_TIME, kAllDecoders, kPort));
    EXPECT_EQ(network.Take(DM_DEC_GET_TIME).size(), 1u);
    network.Ask(PassingsInfo(kSessionKey));
    EXPECT_TRUE(network.Take(DM_DEC_PASSINGS_INFO).empty());
    const DecoderCounts counts = network.decoder.Counts();
    // The four are the version, the two network settings and the clock. The question about the
    // session adds none.
    EXPECT_EQ(counts.networkAnswers, 4u);
    EXPECT_EQ(counts.timeAnswers, 0u) << "its clock is synchronised on its line, not here";
}

// The decoder's clock runs from where it is set, as fast as asked.
TEST(SimDecoderTest, RunningClockAdvancesAtItsRate) {
    SimDecoder decoder(Settings(Protocol::kP3));
    // Taken before the clock starts, while the elapsed time is computed after Now() is read. The
    // measured span therefore covers the clock's whole run, and a slow machine cannot break the
    // upper bound.
    const auto before = std::chrono::steady_clock::now();
    decoder.RunClock(kTen, 2.0);
    std::vector<BYTE> record;
    // The passing lies a full second ahead of the clock. Had it moved the clock, Now() would show
    // kTen plus a second, far over the bound unless half a second had really gone by.
    decoder.Pass(101, kTen + kSecond, record);
    const QRVTIME read = decoder.Now();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before)
            .count();
    EXPECT_GE(read, kTen) << "a passing does not move a running clock";
    // At double rate 500 microseconds of real time allow 1000 on the decoder's clock; the 10 are
    // slack for rounding.
    EXPECT_LE(read, kTen + 2 * elapsed + 10);
    // Setting the clock also stops it from running, so the last check can ask for an exact time.
    decoder.SetClock(kTen);
    decoder.Pass(102, kTen + 2 * kSecond, record);
    EXPECT_EQ(decoder.Now(), kTen + 2 * kSecond) << "a held clock shows the last passing";
}

TEST(SimDecoderTest, RaceIsReproducibleRealisticAndEveryoneFinishes) {
    RaceSettings settings;
    settings.competitors = 8;
    settings.laps = 12;
    settings.seed = 7;
    const SimRaceScript race = MakeRace(settings);
    const SimRaceScript again = MakeRace(settings);
    ASSERT_EQ(race.crossings.size(), again.crossings.size());
    for (size_t i = 0; i < race.crossings.size(); ++i)
        EXPECT_EQ(race.crossings[i].time, again.crossings[i].time);
    settings.seed = 8;
    // Both seeds are fixed, so this comparison comes out the same on each run and does not depend
    // on chance.
    EXPECT_NE(MakeRace(settings).crossings.back().time, race.crossings.back().time)
        << "another seed, another race";

    // The crossings come in time order, so each vector does too. Its index is the lap number:
    // entry 0 is the start crossing, entry 1 the end of the first lap.
    std::map<DWORD, std::vector<QRVTIME>> byTransponder;
    for (size_t i = 0; i < race.crossings.size(); ++i) {
        if (i > 0) {
            EXPECT_LE(race.crossings[i - 1].time, race.crossings[i].time) << "in time order";
        }
        byTransponder[race.crossings[i].transponder].push_back(race.crossings[i].time);
    }
    ASSERT_EQ(byTransponder.size(), 8u);
    for (const auto& [transponder, times] : byTransponder) {
        SCOPED_TRACE(transponder);
        EXPECT_GT(times.front(), race.settings.green);
        // A lapped competitor is done at the first crossing after the winner's finish, so nobody's
        // last crossing may lie before it, though their lap counts differ.
        EXPECT_GE(times.back(), race.finish) << "finished";
        for (size_t lap = 1; lap < times.size(); ++lap) {
            const QRVTIME lapTime = times[lap] - times[lap - 1];
            EXPECT_GT(lapTime, 58 * kSecond);
            EXPECT_LT(lapTime, 66 * kSecond);
        }
    }
    // The second argument is how many crossings have been played; the full count gives the final
    // result.
    const std::vector<Standing> standings = Standings(race, race.crossings.size());
    ASSERT_EQ(standings.size(), 8u);
    EXPECT_EQ(standings.front().laps, 12);
    EXPECT_EQ(standings.front().lastCrossing, race.finish);
    // More laps come first, and on equal laps the earlier last crossing does.
    for (size_t i = 1; i < standings.size(); ++i)
        EXPECT_TRUE(standings[i - 1].laps > standings[i].laps ||
                    (standings[i - 1].laps == standings[i].laps &&
                     standings[i - 1].lastCrossing <= standings[i].lastCrossing));
    // The lap chart: every crossing once, each lap in crossing order, the leader first on the last.
    const std::vector<std::vector<DWORD>> chart = LapChart(race, race.crossings.size());
    // Twelve laps make thirteen rows, since row 0 holds the start crossings.
    ASSERT_EQ(chart.size(), 13u);
    EXPECT_EQ(chart.front().size(), 8u);
    EXPECT_EQ(chart.back().front(), standings.front().transponder);
    size_t charted = 0;
    for (size_t lap = 0; lap < chart.size(); ++lap) {
        charted += chart[lap].size();
        // Within a row the times must rise strictly, so a transponder listed twice would fail
        // here; together with the sum below this shows that each crossing is charted once.
        for (size_t at = 1; at < chart[lap].size(); ++at)
            EXPECT_LT(byTransponder[chart[lap][at - 1]][lap], byTransponder[chart[lap][at]][lap]);
    }
    EXPECT_EQ(charted, race.crossings.size());
    // The first eight crossings are the eight competitors' starts, all before anyone has completed
    // a lap, so the chart has row 0 alone.
    EXPECT_EQ(LapChart(race, 8).size(), 1u) << "the start crossings only";
    ASSERT_EQ(race.flags.size(), 4u);
    EXPECT_EQ(race.flags.front().time, race.settings.green);
    EXPECT_EQ(race.flags.back().time, race.finish);
    EXPECT_EQ(race.flags.back().kind, 2);
    EXPECT_EQ(race.flags.back().colour, 0) << "a chequered flag keeps the colour in force";
}

// A server's connection to a P3 station: what the station says, read by the server's parser.
class StationClient : private CP3ParserListener {
public:
    StationClient() { m_parser.SetListener(this); }
    // Returns an error code that is empty on success and then converts to false, which is why the
    // tests wrap this call in ASSERT_FALSE.
    std::error_code Connect(const SimStation& station) {
        return connection.Connect(station.GetAddress(), station.GetPort(), 5000);
    }
    // Reads until `count` records of `type` came; false at the deadline.
    bool ReadRecords(WORD type, size_t count) {
        // The count is of all records since the client was made, not of new ones: if one passing
        // was read before, ReadRecords(kRecordPassing, 1) returns true at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Count(type) < count && std::chrono::steady_clock::now() < deadline) {
            BYTE block[4096];
            size_t received = 0;
            // The short timeout only brings the loop back to its conditions, so that a silent
            // station cannot hold the test beyond the deadline.
            if (connection.ReceiveSome(block, sizeof block, received, 100) == std::errc::timed_out)
                continue;
            // No bytes without a timeout means that the connection has ended or failed. Nothing
            // more can come, so waiting for the deadline would be of no use.
            if (received == 0)
                return false;
            m_parser.AddData(block, static_cast<DWORD>(received));
        }
        // Counts again, because the last block may have completed the number just as the deadline
        // passed.
        return Count(type) >= count;
    }
    size_t Count(WORD type) const {
        return static_cast<size_t>(std::count(types.begin(), types.end(), type));
    }
    void Send(const std::vector<BYTE>& bytes) {
        ASSERT_FALSE(connection.SendAll(bytes.data(), bytes.size(), 5000));
    }

    platform::TcpConnection connection;
    std::vector<WORD> types;

private:
    // The parser calls this from within AddData. One block of the stream can complete several
    // records, so they are popped until none is left.
    void OnRecordsAvailable(CP3Parser* parser) override {
        while (auto record = parser->PopRecord())
            types.push_back(record->GetType());
    }
    // Holds a pointer to this object from the constructor on, so a client must stay where it was
    // made.
    CP3Parser m_parser;
};

TEST(SimDecoderTest, TcpStationKeepsWhatTheServerMissedAcrossConnections) {
    std::string error;
    // Port 0 leaves the choice to the system, so that parallel runs do not collide; the client
    // asks the station for the port it got.
    auto station = SimStation::ListenLoopback(Settings(Protocol::kP3), 0, error);
    ASSERT_NE(station, nullptr) << error;
    EXPECT_NE(station->GetAddress(), platform::kIpv4Loopback) << "an address of its own";

    StationClient first;
    ASSERT_FALSE(first.Connect(*station));
    ASSERT_TRUE(first.ReadRecords(CP3Protocol::kRecordStatus, 1)) << "it introduces itself";
    // A passing is sent only while the station counts the server as connected, so the test waits
    // for that state before the first Pass.
    ASSERT_TRUE(station->WaitUntil([](const StationState& state) { return state.connected; }));
    station->Pass(101, kTen);
    ASSERT_TRUE(first.ReadRecords(CP3Protocol::kRecordPassing, 1));
    station->SetMuted(true);
    station->Pass(102, kTen + kSecond);
    station->SetMuted(false);
    // The server goes away; the decoder passes on while nobody listens.
    first.connection.Close();
    // Without this wait the next passing could still go out on the closing connection and be
    // counted as sent.
    ASSERT_TRUE(station->WaitUntil([](const StationState& state) { return !state.connected; }));
    station->Pass(103, kTen + 2 * kSecond);
    // Only 101 was sent: 102 fell while the station was muted and 103 while nobody was connected.
    // Both are numbered and kept all the same.
    EXPECT_EQ(station->State().sent, 1u);

    StationClient second;
    ASSERT_FALSE(second.Connect(*station));
    ASSERT_TRUE(second.ReadRecords(CP3Protocol::kRecordStatus, 1));
    // Serves only to turn the command into bytes. It is never given data to read, so it needs no
    // services to post to.
    CP3Protocol encoder(kPort, nullptr);
    auto resend = Command(DM_DEC_RESEND_PASSINGS, kDecoderId, kPort);
    *resend << DWORD{2} << DWORD{3};
    std::vector<BYTE> bytes;
    QRVTIME time = 0;
    ASSERT_TRUE(encoder.ProcessMessage(*resend, bytes, time));
    second.Send(bytes);
    // The closing record follows the resent passings on the same stream, so once it is read both
    // of them have been counted.
    ASSERT_TRUE(second.ReadRecords(CP3Protocol::kRecordResendPassings, 1));
    EXPECT_EQ(second.Count(CP3Protocol::kRecordPassing), 2u) << "both missed passings";
    const StationState state = station->State();
    EXPECT_EQ(state.connections, 2u);
    EXPECT_EQ(state.memory, 3u);
    EXPECT_EQ(state.counts.resent, 2u);
}

// A P3 decoder on a network of its own: found by the decoder UDP service's question on its UDP
// port, reached in P98 on its text port, and in P3 on its P3 port, where its passings go once
// the server is there.
TEST(SimDecoderTest, NetworkStationIsFoundOnUDPAndReachedOnItsTextAndP3Ports) {
    std::string error;
    NetworkPorts ports;
    ports.textPort = SimStation::kP98Port;
    ports.udpPort = SimStation::kUdpPort;
    auto station = SimStation::ListenLoopback(Settings(Protocol::kP3), SimStation::kP3Port, error, ports);
    ASSERT_NE(station, nullptr) << error;

    decodertest::RecordingServices services;
    CP3Protocol service(kPort, &services);
    service.SetCheckRequestID(true);
    platform::UdpSocket socket;
    ASSERT_FALSE(socket.Open(platform::kIpv4Loopback, 0, false));
    std::vector<BYTE> question;
    QRVTIME time = 0;
    ASSERT_TRUE(
        service.ProcessMessage(*Command(DM_DEC_NET_SETTINGS_V2, kAllDecoders, kPort), question, time));
    ASSERT_FALSE(
        socket.SendTo(question.data(), question.size(), station->GetAddress(), SimStation::kUdpPort));
    BYTE answer[4096];
    platform::UdpDatagram datagram;
    ASSERT_FALSE(socket.ReceiveFrom(answer, sizeof answer, datagram, 20000));
    service.AddData(answer, static_cast<DWORD>(datagram.size));
    // Taking the messages also empties the recorder, which the text port's protocol shares below.
    auto settings = services.Take();
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(AddressesOf(*settings[0]).first, platform::FormatIpv4(station->GetAddress()))
        << "the address it is reached on";

    // The text port, while no P3 connection is there: its passings come in P98.
    platform::TcpConnection text;
    ASSERT_FALSE(text.Connect(station->GetAddress(), SimStation::kP98Port, 5000));
    CP98Protocol textServer(kPort, &services);
    // Looks through the posted messages before each read, since one block may already have brought
    // several. They are not taken out, so this works only for a code that has not been posted
    // before.
    auto readText = [&](WORD code) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& message : services.posted)
                if (message->GetCode() == code)
                    return true;
            BYTE block[512];
            size_t received = 0;
            if (!text.ReceiveSome(block, sizeof block, received, 100) && received > 0)
                textServer.AddData(block, static_cast<DWORD>(received));
        }
        return false;
    };
    ASSERT_TRUE(readText(DM_DEC_VERSION));
    station->Pass(101, kTen);
    ASSERT_TRUE(readText(DM_DEC_PASSING));

    StationClient p3;
    ASSERT_FALSE(p3.Connect(*station));
    ASSERT_TRUE(p3.ReadRecords(CP3Protocol::kRecordStatus, 1));
    // The text connection is the first and this is the second. The passing must wait until the
    // station knows of it, or it would still go out in P98.
    ASSERT_TRUE(station->WaitUntil([](const StationState& state) { return state.connections == 2; }));
    station->Pass(102, kTen + kSecond);
    ASSERT_TRUE(p3.ReadRecords(CP3Protocol::kRecordPassing, 1)) << "the P3 connection takes them now";
    // One for each passing: the second went to the P3 connection alone, not to the text port as
    // well.
    EXPECT_EQ(station->State().sent, 2u);
}

TEST(SimDecoderTest, SerialStationAnnouncesItselfUntilAddressedAndAnswersOnItsLine) {
    std::string error;
    auto station = SimStation::OpenSerialLine(Settings(Protocol::kP98), error);
    ASSERT_NE(station, nullptr) << error;
    platform::SerialPort port;
    // LineName() is the far end of the pseudo-terminal, which opens like any serial port.
    ASSERT_FALSE(port.Open(station->LineName(), platform::SerialSettings{}, nullptr,
                           platform::SerialAccess::kReadWrite));
    decodertest::RecordingServices services;
    CP98Protocol server(kPort, &services);
    auto readUntil = [&](WORD code) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& message : services.posted)
                if (message->GetCode() == code)
                    return true;
            BYTE block[512];
            size_t received = 0;
            if (!port.ReadSome(block, sizeof block, received, 100) && received > 0)
                server.AddData(block, static_cast<DWORD>(received));
        }
        return false;
    };
    ASSERT_TRUE(readUntil(DM_DEC_VERSION)) << "no introduction on the line";
    // Clears the recorder, so that what is found below arrived after the introduction.
    services.Take();
    auto ask = Command(DM_DEC_GET_TIME, kDecoderId, kPort);
    std::vector<BYTE> bytes;
    QRVTIME time = 0;
    ASSERT_TRUE(server.ProcessMessage(*ask, bytes, time));
    station->SetClock(kTen + 5 * kSecond);
    ASSERT_FALSE(port.WriteAll(bytes.data(), bytes.size(), 5000));
    ASSERT_TRUE(readUntil(DM_DEC_GET_TIME));
    // The clock question has reached the station, and this state shows that it took it as being
    // addressed.
    ASSERT_TRUE(station->WaitUntil([](const StationState& state) { return state.addressed; }));
    station->Pass(104, kTen + 6 * kSecond);
    ASSERT_TRUE(readUntil(DM_DEC_PASSING));
}

}  // namespace sim_decoder_test

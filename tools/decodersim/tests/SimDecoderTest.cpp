// The simulated decoder against the server's own protocol code: what it sends is read by the
// server's P3 and P98 protocols, and the commands those protocols build are what it answers.
// Its stations are tried on a loopback TCP port and a pseudo-terminal line; its race script for
// reproducibility and for a finish every competitor reaches.
#include <gtest/gtest.h>

#include <map>

#include "platform/SerialPort.h"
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

constexpr DWORD kPort = 7;
constexpr DWORD kDecoderId = 0x00A51D01;
constexpr DWORD kSessionKey = 0x5A5A0001;
constexpr QRVTIME kTen = 36000 * kSecond;

DecoderSettings Settings(Protocol protocol) {
    DecoderSettings settings;
    settings.protocol = protocol;
    settings.decoderId = kDecoderId;
    return settings;
}

struct Passing {
    DWORD number = 0;
    DWORD transponder = 0;
    QRVTIME clock = 0;
    QRVTIME utc = 0;
    WORD flags = 0;
};

// The server's side of one line: its protocol with the messages it posted, and the decoder.
class ServerLine {
public:
    explicit ServerLine(Protocol protocol) : decoder(Settings(protocol)) {
        if (protocol == Protocol::kP3)
            server = std::make_unique<CP3Protocol>(kPort, &services);
        else
            server = std::make_unique<CP98Protocol>(kPort, &services);
    }
    void ToServer(const std::vector<BYTE>& bytes) {
        server->AddData(bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    // The server's command, answered by the decoder; the answer goes to the server.
    void Ask(std::unique_ptr<CMessage> command) {
        std::vector<BYTE> bytes;
        QRVTIME time = 0;
        ASSERT_TRUE(server->ProcessMessage(*command, bytes, time));
        std::vector<BYTE> answers;
        decoder.Receive(bytes.data(), bytes.size(), answers);
        ToServer(answers);
    }
    void Pass(DWORD transponder, QRVTIME time) {
        std::vector<BYTE> record;
        decoder.Pass(transponder, time, record);
        ToServer(record);
    }
    // The posted messages of that code, taken out; the others wait for their turn.
    std::vector<std::unique_ptr<CMessage>> Take(WORD code) {
        for (auto& message : services.Take())
            kept.push_back(std::move(message));
        std::vector<std::unique_ptr<CMessage>> all;
        for (auto& message : kept)
            if (message && message->GetCode() == code)
                all.push_back(std::move(message));
        std::erase(kept, nullptr);
        return all;
    }
    std::vector<Passing> Passings() {
        std::vector<Passing> all;
        for (auto& message : Take(DM_DEC_PASSING)) {
            PostedMessage posted(*message);
            EXPECT_EQ(posted.DecoderID(), kDecoderId);
            Passing passing;
            passing.number = posted.Next<DWORD>();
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

    decodertest::RecordingServices services;
    SimDecoder decoder;
    std::unique_ptr<CBaseProtocol> server;
    std::vector<std::unique_ptr<CMessage>> kept;
};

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
    line.Ask(Command(DM_DEC_GET_TIME, kDecoderId, kPort));
    auto time = line.Take(DM_DEC_GET_TIME);
    ASSERT_EQ(time.size(), 1u);
    PostedMessage timeMessage(*time[0]);
    EXPECT_EQ(timeMessage.Next<QRVTIME>(), line.services.now);
    EXPECT_EQ(timeMessage.Next<QRVTIME>(), kTen + 63 * kSecond);
    EXPECT_EQ(timeMessage.Next<QRVTIME>(), kTen + 63 * kSecond);
}

TEST(SimDecoderTest, P3DecoderKeepsTheServersSessionAndResendsWhatItHolds) {
    ServerLine line(Protocol::kP3);
    auto info = [&] {
        auto all = line.Take(DM_DEC_PASSINGS_INFO);
        EXPECT_EQ(all.size(), 1u);
        PostedMessage message(*all.at(0));
        std::vector<DWORD> values;
        for (int i = 0; i < 4; ++i)
            values.push_back(message.Next<DWORD>());
        return values;  // key, session, first, last
    };
    // Switched on: no session; it takes the key it is asked with, holds no passing.
    line.Ask(PassingsInfo(kSessionKey));
    EXPECT_EQ(info(), (std::vector<DWORD>{kSessionKey, 0, SimDecoder::kNoPassing, SimDecoder::kNoPassing}));
    // The server sets session 1; its echo is no answer.
    line.Ask(PassingsInfo(kSessionKey, 1));
    EXPECT_TRUE(line.Take(DM_DEC_PASSINGS_INFO).empty());
    for (int i = 0; i < 4; ++i)
        line.Pass(101 + i, kTen + i * kSecond);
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
    ASSERT_EQ(again.size(), 3u);
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].number, 2 + i);
        EXPECT_EQ(again[i].transponder, 102 + i);
        EXPECT_NE(again[i].flags & 0x02, 0) << "resent";
    }
    auto closing = line.Take(DM_DEC_RESEND_PASSINGS);
    ASSERT_EQ(closing.size(), 1u);
    PostedMessage range(*closing[0]);
    EXPECT_EQ(range.Next<DWORD>(), 2u);
    EXPECT_EQ(range.Next<DWORD>(), 4u);
    EXPECT_EQ(line.decoder.Counts().resent, 3u);
}

TEST(SimDecoderTest, P98DecoderIntroducesItselfByNumberPassesAndTellsItsTime) {
    ServerLine line(Protocol::kP98);
    line.ToServer(line.decoder.Hello());
    auto version = line.Take(DM_DEC_VERSION);
    ASSERT_EQ(version.size(), 1u);
    EXPECT_EQ(PostedMessage(*version[0]).DecoderID(), 3u) << "named by its decoder number";
    line.Pass(101, kTen + 61 * kSecond + 250000);
    auto passing = line.Take(DM_DEC_PASSING);
    ASSERT_EQ(passing.size(), 1u);
    PostedMessage message(*passing[0]);
    message.Next<DWORD>();
    message.Next<BYTE>();
    EXPECT_EQ(message.Next<DWORD>(), 101u);
    EXPECT_EQ(message.Next<QRVTIME>(), kTen + 61 * kSecond + 250000);

    line.decoder.SetClock(kTen + 70 * kSecond);
    line.Ask(Command(DM_DEC_GET_TIME, 3, kPort));
    auto time = line.Take(DM_DEC_GET_TIME);
    ASSERT_EQ(time.size(), 1u);
    PostedMessage timeMessage(*time[0]);
    timeMessage.Next<QRVTIME>();
    EXPECT_EQ(timeMessage.Next<QRVTIME>(), kTen + 70 * kSecond);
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
    EXPECT_NE(MakeRace(settings).crossings.back().time, race.crossings.back().time)
        << "another seed, another race";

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
        EXPECT_GE(times.back(), race.finish) << "finished";
        for (size_t lap = 1; lap < times.size(); ++lap) {
            const QRVTIME lapTime = times[lap] - times[lap - 1];
            EXPECT_GT(lapTime, 58 * kSecond);
            EXPECT_LT(lapTime, 66 * kSecond);
        }
    }
    const std::vector<Standing> standings = Standings(race, race.crossings.size());
    ASSERT_EQ(standings.size(), 8u);
    EXPECT_EQ(standings.front().laps, 12);
    EXPECT_EQ(standings.front().lastCrossing, race.finish);
    for (size_t i = 1; i < standings.size(); ++i)
        EXPECT_TRUE(standings[i - 1].laps > standings[i].laps ||
                    (standings[i - 1].laps == standings[i].laps &&
                     standings[i - 1].lastCrossing <= standings[i].lastCrossing));
    // The lap chart: every crossing once, each lap in crossing order, the leader first on the last.
    const std::vector<std::vector<DWORD>> chart = LapChart(race, race.crossings.size());
    ASSERT_EQ(chart.size(), 13u);
    EXPECT_EQ(chart.front().size(), 8u);
    EXPECT_EQ(chart.back().front(), standings.front().transponder);
    size_t charted = 0;
    for (size_t lap = 0; lap < chart.size(); ++lap) {
        charted += chart[lap].size();
        for (size_t at = 1; at < chart[lap].size(); ++at)
            EXPECT_LT(byTransponder[chart[lap][at - 1]][lap], byTransponder[chart[lap][at]][lap]);
    }
    EXPECT_EQ(charted, race.crossings.size());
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
    std::error_code Connect(const SimStation& station) {
        return connection.Connect(station.GetAddress(), station.GetPort(), 5000);
    }
    // Reads until `count` records of `type` came; false at the deadline.
    bool ReadRecords(WORD type, size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Count(type) < count && std::chrono::steady_clock::now() < deadline) {
            BYTE block[4096];
            size_t received = 0;
            if (connection.ReceiveSome(block, sizeof block, received, 100) == std::errc::timed_out)
                continue;
            if (received == 0)
                return false;
            m_parser.AddData(block, static_cast<DWORD>(received));
        }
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
    void OnRecordsAvailable(CP3Parser* parser) override {
        while (auto record = parser->PopRecord())
            types.push_back(record->GetType());
    }
    CP3Parser m_parser;
};

TEST(SimDecoderTest, TcpStationKeepsWhatTheServerMissedAcrossConnections) {
    std::string error;
    auto station = SimStation::ListenLoopback(Settings(Protocol::kP3), 0, error);
    ASSERT_NE(station, nullptr) << error;
    EXPECT_NE(station->GetAddress(), platform::kIpv4Loopback) << "an address of its own";

    StationClient first;
    ASSERT_FALSE(first.Connect(*station));
    ASSERT_TRUE(first.ReadRecords(CP3Protocol::kRecordStatus, 1)) << "it introduces itself";
    ASSERT_TRUE(station->WaitUntil([](const StationState& state) { return state.connected; }));
    station->Pass(101, kTen);
    ASSERT_TRUE(first.ReadRecords(CP3Protocol::kRecordPassing, 1));
    station->SetMuted(true);
    station->Pass(102, kTen + kSecond);
    station->SetMuted(false);
    // The server goes away; the decoder passes on while nobody listens.
    first.connection.Close();
    ASSERT_TRUE(station->WaitUntil([](const StationState& state) { return !state.connected; }));
    station->Pass(103, kTen + 2 * kSecond);
    EXPECT_EQ(station->State().sent, 1u);

    StationClient second;
    ASSERT_FALSE(second.Connect(*station));
    ASSERT_TRUE(second.ReadRecords(CP3Protocol::kRecordStatus, 1));
    CP3Protocol encoder(kPort, nullptr);
    auto resend = Command(DM_DEC_RESEND_PASSINGS, kDecoderId, kPort);
    *resend << DWORD{2} << DWORD{3};
    std::vector<BYTE> bytes;
    QRVTIME time = 0;
    ASSERT_TRUE(encoder.ProcessMessage(*resend, bytes, time));
    second.Send(bytes);
    ASSERT_TRUE(second.ReadRecords(CP3Protocol::kRecordResendPassings, 1));
    EXPECT_EQ(second.Count(CP3Protocol::kRecordPassing), 2u) << "both missed passings";
    const StationState state = station->State();
    EXPECT_EQ(state.connections, 2u);
    EXPECT_EQ(state.memory, 3u);
    EXPECT_EQ(state.counts.resent, 2u);
}

TEST(SimDecoderTest, SerialStationAnnouncesItselfUntilAddressedAndAnswersOnItsLine) {
    std::string error;
    auto station = SimStation::OpenSerialLine(Settings(Protocol::kP98), error);
    ASSERT_NE(station, nullptr) << error;
    platform::SerialPort port;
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
    services.Take();
    auto ask = Command(DM_DEC_GET_TIME, 3, kPort);
    std::vector<BYTE> bytes;
    QRVTIME time = 0;
    ASSERT_TRUE(server.ProcessMessage(*ask, bytes, time));
    station->SetClock(kTen + 5 * kSecond);
    ASSERT_FALSE(port.WriteAll(bytes.data(), bytes.size(), 5000));
    ASSERT_TRUE(readUntil(DM_DEC_GET_TIME));
    ASSERT_TRUE(station->WaitUntil([](const StationState& state) { return state.addressed; }));
    station->Pass(104, kTen + 6 * kSecond);
    ASSERT_TRUE(readUntil(DM_DEC_PASSING));
}

}  // namespace sim_decoder_test

// The scoreboard feed of a race timed end to end: the real timing server with its datafeed, the
// simulated decoder, and this test as the console (its datafeed client switches the scoreboard
// output on and changes its settings), as a second subscriber (a plain module that speaks the
// datafeed messages itself) and as a scoreboard reading the records from the TCP port.
//
// The records read are checked by a small checker in this file against the script: every line is
// a well-formed record of a known kind with its number of fields (so no competitor's name can
// forge one), $I opens the run, $B names it, $E carries the track, $C the class, $A and $COMP
// every competitor, the flags reach $F, and heartbeats follow once the run has stopped.
//
// Order without sleeping: every wait is for a mirrored change, a datafeed message or records on
// the scoreboard line, with a deadline.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "datamodel/DatafeedSettings.h"
#include "kernel/Format.h"
#include "platform/Socket.h"
#include "platform/tests/FreePort.h"
#include "server/datafeed/KelsantRecord.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace scoreboard_race_test {

using namespace simrace;

// A hostile name: quotes, a comma, a line end and a record of its own.
const std::string kHostileName = "Lee\",1\r\n$G,\"1";

// One record as a scoreboard splits it: the letters and the fields (quotes taken off).
struct Record {
    std::string letters;
    std::vector<std::string> fields;
    std::string line;
};

// Splits a line "$X,f1,f2...": commas inside double quotes belong to the field. Returns false
// for a line that is no record (no $, a quote left open, a quote inside a bare field).
bool ParseRecord(const std::string& line, Record& record) {
    if (line.size() < 2 || line[0] != '$')
        return false;
    record = {};
    record.line = line;
    std::vector<std::string> parts(1);
    bool quoted = false;
    bool wasQuoted = false;
    for (size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (!quoted && !parts.back().empty())
                return false;
            quoted = !quoted;
            wasQuoted = true;
        } else if (c == ',' && !quoted) {
            parts.emplace_back();
            wasQuoted = false;
        } else {
            if (wasQuoted && !quoted)
                return false;
            parts.back() += c;
        }
    }
    if (quoted)
        return false;
    record.letters = parts[0];
    record.fields.assign(parts.begin() + 1, parts.end());
    return true;
}

// The number of fields of every record kind.
const std::map<std::string, size_t> kFieldCounts = {
    {"I", 2},    {"F", 5}, {"B", 2}, {"E", 2}, {"C", 2},  {"A", 7},
    {"COMP", 7}, {"G", 4}, {"H", 4}, {"J", 3}, {"SP", 5}, {"SR", 5},
};

// A scoreboard on the datafeed's TCP port: a thread reads the lines.
class ScoreboardReader {
public:
    ~ScoreboardReader() {
        if (m_thread.joinable()) {
            m_connection.Shutdown();
            m_thread.join();
        }
    }
    bool Connect(int port) {
        if (m_connection.Connect(platform::kIpv4Loopback, static_cast<WORD>(port), 2000))
            return false;
        m_thread = std::thread([this] {
            char buffer[4096];
            for (;;) {
                size_t received = 0;
                if (m_connection.ReceiveSome(buffer, sizeof buffer, received, platform::kNoTimeout) ||
                    received == 0)
                    return;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_text.append(buffer, received);
            }
        });
        return true;
    }
    // The complete lines so far, without their CR LF.
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end = m_text.find("\r\n"); end != std::string::npos; end = m_text.find("\r\n", start)) {
            lines.push_back(m_text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    std::string Text() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_text;
    }

private:
    platform::TcpConnection m_connection;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_text;
};

class ScoreboardRaceTest : public SimulatedRaceTest {
protected:
    std::vector<Record> Records(ScoreboardReader& reader) {
        std::vector<Record> records;
        for (const std::string& line : reader.Lines()) {
            Record record;
            if (ParseRecord(line, record))
                records.push_back(record);
            else
                records.push_back({"?", {}, line});
        }
        return records;
    }
    static size_t Find(const std::vector<Record>& records, const std::string& letters, size_t from = 0) {
        for (size_t i = from; i < records.size(); ++i)
            if (records[i].letters == letters)
                return i;
        return records.size();
    }
    // The body of a DF_* message that the wire module received, the last of that code.
    std::vector<servicetest::Incoming> WireIncoming(WORD code) {
        auto record = servicetest::ServiceRegistry::Get().Record(kWire);
        std::lock_guard<std::mutex> lock(record->mutex);
        std::vector<servicetest::Incoming> found;
        for (const servicetest::Incoming& in : record->incoming)
            if (in.code == code && in.sourceType == kDatafeedModuleType)
                found.push_back(in);
        return found;
    }
    void SendToDatafeed(WORD code, const std::vector<BYTE>& body = {}) {
        m_console.Send(kWire, kDatafeedModuleType, static_cast<DWORD>(m_server->GetPid()), {{code, body}});
    }
    static CDatafeedSettingsRecord SettingsOf(const servicetest::Incoming& in) {
        CKXGrowBuffer buffer(64);
        buffer.WriteBytes(in.body.data(), static_cast<DWORD>(in.body.size()));
        buffer.Reset();
        CDatafeedSettingsRecord settings;
        settings.MessageToRecord(buffer);
        return settings;
    }
};

TEST_F(ScoreboardRaceTest, ARaceOnTheScoreboardAndItsSettingsFromTheConsoles) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    PumpUntil([&] { return Datafeed().IsConnected() != 0 && Datafeed().GetSettings().output.dataBits == 8; },
              "the console's datafeed client did not connect");
    EXPECT_EQ(Datafeed().GetSettings().output.enabled, 0) << "the test servers start with the output off";

    // A second subscriber that connects twice is subscribed once.
    const DWORD server = static_cast<DWORD>(m_server->GetPid());
    EXPECT_TRUE(m_console.Ask(kWire, kDatafeedModuleType, server, DF_CONNECT, {}).empty());
    EXPECT_TRUE(m_console.Ask(kWire, kDatafeedModuleType, server, DF_CONNECT, {}).empty());

    // The console switches the output on; both subscribers hear the settings as applied.
    const int port = static_cast<int>(FreePort());
    CDatafeedSettingsRecord& settings = Datafeed().GetSettings();
    settings.output.enabled = 1;
    settings.output.tcpPort = port;
    settings.reservedText[0] = "echoed";
    Datafeed().SendSettings();
    PumpUntil([&] { return WireIncoming(DF_SETTINGS_GET).size() == 1; }, "no settings broadcast");
    const CDatafeedSettingsRecord applied = SettingsOf(WireIncoming(DF_SETTINGS_GET)[0]);
    EXPECT_EQ(applied.output.enabled, 1);
    EXPECT_EQ(applied.output.tcpPort, port);
    EXPECT_EQ(applied.reservedText[0], "echoed");

    // A refused port: the previous one stays (the server starts on it again), and the console's
    // copy shows it.
    settings.output.tcpPort = 51000;
    Datafeed().SendSettings();
    PumpUntil([&] { return WireIncoming(DF_SETTINGS_GET).size() == 2; }, "no second settings broadcast");
    EXPECT_EQ(SettingsOf(WireIncoming(DF_SETTINGS_GET)[1]).output.tcpPort, port);
    PumpUntil([&] { return Datafeed().GetSettings().output.tcpPort == port; },
              "the console kept the refused port");

    // The statistics come while the output is on; the scoreboard reader is counted there.
    ScoreboardReader reader;
    PumpUntil([&] { return reader.Connect(port); }, "the scoreboard TCP server did not listen");
    PumpUntil(
        [&] {
            for (CQueueInfo* info = Datafeed().QueueInfoGetHead(); info != nullptr;
                 info = Datafeed().QueueInfoGetNext())
                if (info->port == -1 && info->address == platform::kIpv4Loopback)
                    return true;
            return false;
        },
        "the statistics did not show the scoreboard");
    // The second subscriber hears the same statistics over its own connection, maybe a little later.
    PumpUntil([&] { return !WireIncoming(DF_QUEUE_INFO).empty(); },
              "the second subscriber heard no statistics");

    // Heartbeats while no run is active.
    PumpUntil([&] { return Find(Records(reader), "F") < Records(reader).size(); },
              "no heartbeat before the run");

    // The race, with a competitor whose name tries to forge records.
    m_race.competitors[0].lastName = kHostileName;
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    // The green flag is on the scoreboard before the race is played at full speed: the run's
    // $F goes with a new time of day, at most once a second.
    const QRVTIME start = m_race.crossings.front().time;
    ASSERT_NO_FATAL_FAILURE(ShowFlags(0, start));
    auto hasFlag = [&](const std::string& flag) {
        for (const Record& record : Records(reader))
            if (record.letters == "F" && record.fields.size() == 5 && record.fields[4] == flag)
                return true;
        return false;
    };
    PumpUntil([&] { return hasFlag("Green "); },
              "the green flag did not reach the scoreboard:\n" + reader.Text());
    ASSERT_NO_FATAL_FAILURE(ShowFlags(start, m_race.finish));
    Play(0, m_race.crossings.size());
    PumpUntil([&] { return PassingRows(lapView) == m_race.crossings.size(); }, "the race was not counted");
    laps.Detach(lapView, 0);
    // The chequered flag in a second of its own, so that its $F is not one of the same time of day.
    const QRVTIME counted = GetQRVTimeOfDay() / kSecond;
    PumpUntil([&] { return GetQRVTimeOfDay() / kSecond > counted; }, "the clock stood still");
    ASSERT_NO_FATAL_FAILURE(ShowFlags(m_race.finish, m_race.finish + 1));
    PumpUntil([&] { return hasFlag("Finish"); },
              "the chequered flag did not reach the scoreboard:\n" + reader.Text());

    // The run stops: the scoreboard keeps its records and the heartbeat starts again.
    const size_t beforeStop = Records(reader).size();
    CRun* run = FindRun("Final");
    Results().RunGetModify(run)->SetFlags(static_cast<WORD>(run->GetFlags() & ~kRunFlagRunning));
    Results().Synchronize();
    auto heartbeats = [&] {
        std::set<std::string> times;
        const std::vector<Record> records = Records(reader);
        for (size_t i = beforeStop; i < records.size(); ++i)
            if (records[i].letters == "F" && records[i].fields.size() == 5 && records[i].fields[0] == "0" &&
                records[i].fields[1] == "00:00:00" && records[i].fields[3] == "00:00:00" &&
                records[i].fields[4] == "      ")
                times.insert(records[i].fields[2]);
        return times.size();
    };
    PumpUntil([&] { return heartbeats() >= 2; }, "no heartbeats after the run:\n" + reader.Text());

    // Every line is a record of a known kind with its fields.
    const std::vector<Record> records = Records(reader);
    for (const Record& record : records) {
        ASSERT_TRUE(kFieldCounts.count(record.letters) == 1) << "not a record: " << record.line;
        EXPECT_EQ(record.fields.size(), kFieldCounts.at(record.letters)) << record.line;
    }

    // $I opens the run, then $B, $E and the competitors follow.
    const size_t init = Find(records, "I");
    ASSERT_LT(init, records.size()) << reader.Text();
    const size_t b = Find(records, "B", init);
    ASSERT_LT(b, records.size()) << reader.Text();
    EXPECT_EQ(records[b].fields[0], FormatUniqueNumber(m_runId));
    EXPECT_EQ(records[b].fields[1], "Final");
    std::map<std::string, std::string> tracks;
    for (size_t i = init; i < records.size(); ++i)
        if (records[i].letters == "E")
            tracks[records[i].fields[0]] = records[i].fields[1];
    ASSERT_EQ(tracks.count("TRACKNAME"), 1u) << reader.Text();
    EXPECT_EQ(tracks["TRACKNAME"], Results().GetDefaultTrack()->GetName());
    ASSERT_EQ(tracks.count("TRACKLENGTH"), 1u);
    EXPECT_EQ(tracks["TRACKLENGTH"].size() - tracks["TRACKLENGTH"].find('.'), 4u) << tracks["TRACKLENGTH"];

    const size_t classA = Find(records, "C", init);
    ASSERT_LT(classA, records.size()) << reader.Text();
    EXPECT_EQ(records[classA].fields, (std::vector<std::string>{"1", "A"}));
    std::map<std::string, Record> a, comp;
    for (size_t i = init; i < records.size(); ++i) {
        if (records[i].letters == "A")
            a[records[i].fields[0]] = records[i];
        else if (records[i].letters == "COMP")
            comp[records[i].fields[0]] = records[i];
    }
    EXPECT_EQ(a.size(), m_race.competitors.size()) << reader.Text();
    EXPECT_EQ(comp.size(), m_race.competitors.size());
    for (const SimCompetitor& competitor : m_race.competitors) {
        SCOPED_TRACE(competitor.number);
        ASSERT_EQ(a.count(competitor.number), 1u);
        const Record& record = a[competitor.number];
        EXPECT_LT(classA, Find(records, "A", init));
        EXPECT_EQ(record.fields[1], competitor.number);
        EXPECT_EQ(record.fields[2], std::to_string(competitor.transponder));
        const std::string quoted = Quoted(competitor.lastName);
        EXPECT_NE(record.fields[4].find(quoted.substr(1, quoted.size() - 2)), std::string::npos)
            << record.line;
        EXPECT_EQ(record.fields[6], "1");
        ASSERT_EQ(comp.count(competitor.number), 1u);
        EXPECT_EQ(comp[competitor.number].fields[2], "1");
    }
    EXPECT_EQ(a[m_race.competitors[0].number].fields[4], "Lee ,1  $G, 1");
}

}  // namespace scoreboard_race_test

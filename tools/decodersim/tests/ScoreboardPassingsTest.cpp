// The scoreboard records of a race timed end to end: the real timing server with its datafeed,
// the simulated decoder playing a scripted race, a scoreboard reading the datafeed's TCP port and
// this process as a console with a datafeed client beside its result-manager client.
//
// A race: every crossing of the script reaches the scoreboard as a $J record in the script's
// order, each followed at once by its competitor's $G, $SR (first lines only), $H and $SP (first
// lines only) with the laps the script gives and its lap time; the last $G of every position
// equals the script's standings. A manual passing and a photocell impulse without a competitor
// make no record until the operator gives them to a competitor; then each makes one.
//
// Single-car qualifying: two competitors with the same best lap time hold the output; the
// console hears the settings with hold 1 and then the tie; while held only $F records reach the
// scoreboard, and the passings of the time are lost to it; once a console releases the hold, the
// next passing reaches the scoreboard again.
//
// Order without sleeping: every wait is for a mirrored change or for records on the scoreboard
// (read by a thread of their own), with a deadline. Crossings and flags reach the server in time
// order, each waited for before the next from the other source: anything older than the newest
// passing makes the server replay the run, and the scoreboard would get only the last passing of
// each competitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/DatafeedComm.h"
#include "datamodel/DatafeedSettings.h"
#include "platform/Socket.h"
#include "platform/tests/FreePort.h"
#include "server/datafeed/KelsantRecord.h"
#include "tools/decodersim/tests/SimulatedRace.h"

namespace scoreboard_passings_test {

using namespace simrace;

constexpr DWORD kPhotocellImpulse = 9991;

// A scoreboard on the datafeed's TCP port: a thread of its own reads the records (CR LF taken
// off) as they come; the test waits for them without pumping the console.
class ScoreboardReader {
public:
    ~ScoreboardReader() { Stop(); }
    bool Connect(int port) {
        if (m_connection.Connect(platform::kIpv4Loopback, static_cast<WORD>(port), 1000))
            return false;
        m_thread = std::thread([this] { Read(); });
        return true;
    }
    void Stop() {
        if (!m_thread.joinable())
            return;
        m_connection.Wake();
        m_thread.join();
    }
    // Waits until `done` holds for the records read so far; false at the deadline.
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return done(m_records); });
    }
    std::vector<std::string> Records() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

private:
    void Read() {
        char buffer[4096];
        std::string pending;
        for (;;) {
            std::size_t received = 0;
            if (m_connection.ReceiveSome(buffer, sizeof buffer, received) || received == 0)
                return;
            pending.append(buffer, received);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (std::size_t end = pending.find("\r\n"); end != std::string::npos;
                     end = pending.find("\r\n")) {
                    m_records.push_back(pending.substr(0, end));
                    pending.erase(0, end + 2);
                }
            }
            m_changed.notify_all();
        }
    }

    platform::TcpConnection m_connection;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_records;
};

// A record's letters and fields, split at the commas outside double quotes, quotes taken off.
std::vector<std::string> Fields(const std::string& record) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : record) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// Milliseconds of a time field "hh:mm:ss.fff".
QRVTIME Milliseconds(const std::string& text) {
    int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d.%d", &hours, &minutes, &seconds, &milliseconds) != 4)
        return -1;
    return ((hours * 60LL + minutes) * 60 + seconds) * 1000 + milliseconds;
}

// The record's letters without the "$".
std::string Letters(const std::string& record) {
    return Fields(record)[0].substr(1);
}

class ScoreboardPassingsTest : public SimulatedRaceTest {
protected:
    static constexpr int kLines = 2;

    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = 4;
        settings.laps = 4;
        settings.seed = 7;
        return settings;
    }
    std::vector<DWORD>& Notices() { return ConsoleModule::Slot()->datafeedNotices; }

    // The console switches the scoreboard output on, on a free port, with $SP and $SR for the
    // first lines; the datafeed takes up the active run at once.
    void SwitchScoreboardOn() {
        PumpUntil([&] { return Datafeed().IsConnected() != 0; }, "the datafeed client did not connect");
        m_port = static_cast<int>(FreePort());
        CScoreboardSettings& settings = Datafeed().GetSettings().output;
        settings.enabled = 1;
        settings.tcpPort = m_port;
        settings.sendSP = 1;
        settings.sendSR = 1;
        settings.numberOfLines = kLines;
        Datafeed().SendSettings();
        PumpUntil([&] { return m_board.Connect(m_port); }, "the scoreboard port did not answer");
    }

    // The scoreboard connected, once the datafeed follows the run: the first lines of every
    // competitor have come.
    void ConnectScoreboard() {
        ASSERT_NO_FATAL_FAILURE(SwitchScoreboardOn());
        const size_t field = m_race.competitors.size();
        WaitForBoard(
            [&](const std::vector<std::string>& records) {
                return CountIn(records, "G") >= field && CountIn(records, "H") >= field;
            },
            "the first lines did not come");
    }
    // Waits until `done` holds for the scoreboard's records, then takes them into m_records.
    void WaitForBoard(const std::function<bool(const std::vector<std::string>&)>& done,
                      const std::string& what) {
        const bool met = m_board.WaitFor(done);
        m_records = m_board.Records();
        ASSERT_TRUE(met) << what;
    }
    // The scoreboard's records, for a failure's message.
    std::string BoardText() {
        std::string text = "\nscoreboard (" + std::to_string(m_records.size()) + " records):";
        // Every $F but the last left out.
        for (size_t at = 0; at < m_records.size(); ++at)
            if (Letters(m_records[at]) != "F" || at + 1 == m_records.size())
                text += "\n  " + m_records[at];
        return text + Diagnosis();
    }
    static size_t CountIn(const std::vector<std::string>& records, const std::string& letters) {
        return static_cast<size_t>(std::count_if(
            records.begin(), records.end(), [&](const std::string& r) { return Letters(r) == letters; }));
    }
    // Whether the burst of the last $J has been read whole: its $H and, on the first lines, $SP.
    static bool LastBurstRead(const std::vector<std::string>& records) {
        size_t at = records.size();
        while (at > 0 && Letters(records[at - 1]) != "J")
            --at;
        for (; at < records.size(); ++at)
            if (Letters(records[at]) == "H")
                return std::atoi(Fields(records[at])[1].c_str()) > kLines ||
                       (at + 1 < records.size() && Letters(records[at + 1]) == "SP");
        return false;
    }
    // Waits until the scoreboard has read `count` $J records with their bursts.
    void WaitForPassings(size_t count, const std::string& what) {
        WaitForBoard(
            [&](const std::vector<std::string>& records) {
                return CountIn(records, "J") >= count && LastBurstRead(records);
            },
            what + ": fewer than " + std::to_string(count) + " $J records");
    }
    // The numbers of the $J records, in order.
    std::vector<std::string> PassingNumbers() const {
        std::vector<std::string> numbers;
        for (const std::string& record : m_records)
            if (Letters(record) == "J")
                numbers.push_back(Fields(record)[1]);
        return numbers;
    }
    // The records of the burst that starts at the $J at `at`; fails when it is not whole.
    void ExpectBurst(size_t at, const std::string& number) {
        SCOPED_TRACE("the burst at record " + std::to_string(at) + " of " + number);
        const std::vector<std::string>& records = m_records;
        ASSERT_EQ(Letters(records[at]), "J");
        EXPECT_EQ(Fields(records[at])[1], number);
        size_t next = at + 1;
        ASSERT_LT(next, records.size());
        const std::vector<std::string> g = Fields(records[next++]);
        ASSERT_EQ(g[0], "$G");
        EXPECT_EQ(g[2], number);
        if (std::atoi(g[1].c_str()) <= kLines) {
            ASSERT_LT(next, records.size());
            const std::vector<std::string> sr = Fields(records[next++]);
            ASSERT_EQ(sr[0], "$SR");
            EXPECT_EQ(sr[1], g[1]);
            EXPECT_EQ(sr[2], number);
        }
        ASSERT_LT(next, records.size());
        const std::vector<std::string> h = Fields(records[next++]);
        ASSERT_EQ(h[0], "$H");
        EXPECT_EQ(h[2], number);
        if (std::atoi(h[1].c_str()) <= kLines) {
            ASSERT_LT(next, records.size());
            const std::vector<std::string> sp = Fields(records[next]);
            ASSERT_EQ(sp[0], "$SP");
            EXPECT_EQ(sp[1], h[1]);
            EXPECT_EQ(sp[2], number);
        }
    }
    std::map<DWORD, std::string> NumberOf() const {
        std::map<DWORD, std::string> numbers;
        for (const SimCompetitor& competitor : m_race.competitors)
            numbers[competitor.transponder] = competitor.number;
        return numbers;
    }
    // The lap row of the console's lap view that `pick` chooses; none when there is none.
    template <class Pick>
    const CRMLapViewRow* FindRow(CRMLapView* lapView, Pick pick) {
        for (const CRMLapViewRow* row : lapView->GetRows())
            if (pick(*row))
                return row;
        return nullptr;
    }
    // Plays the crossings from `from` to `to` with the script's flags among them, as race control
    // shows them, each in time order: a passing or flag older than the newest one would make the
    // server replay the run, and the views would give only the last passing of each competitor.
    // Every crossing and flag is waited for before the next one of the other source goes.
    void PlayInOrder(CRMLapView* lapView, size_t from, size_t to) {
        for (size_t i = from; i <= to; ++i) {
            const QRVTIME next =
                i < to ? m_race.crossings[i].time : (to == m_race.crossings.size() ? m_race.finish + 1 : 0);
            for (const RaceFlag& flag : m_race.flags) {
                if (flag.time > next ||
                    std::find(m_flagsShown.begin(), m_flagsShown.end(), flag.time) != m_flagsShown.end())
                    continue;
                PumpUntil([&] { return PassingRows(lapView) == i; },
                          "the crossings before a flag were not counted");
                const int rows = lapView->GetRowCount();
                ASSERT_NO_FATAL_FAILURE(ShowFlags(flag.time, flag.time + 1));
                m_flagsShown.push_back(flag.time);
                PumpUntil([&] { return lapView->GetRowCount() > rows; },
                          "the flag at " + std::to_string(flag.time) + " did not come" + FlagRows(lapView));
            }
            if (i < to)
                Play(i, i + 1);
        }
        PumpUntil([&] { return PassingRows(lapView) == to; }, "the crossings were not counted");
    }

    std::string FlagRows(CRMLapView* lapView) {
        std::string text = "; flag rows:";
        for (const CRMLapViewRow* row : lapView->GetRows())
            if (row->GetRowKind() == 4)
                text += " " + std::to_string(row->GetPassingTime()) + "/" + std::to_string(row->GetFlags());
        text += "; script:";
        for (const RaceFlag& flag : m_race.flags)
            text += " " + std::to_string(flag.time) + "/" + std::to_string(flag.colour) + "," +
                    std::to_string(flag.kind);
        return text;
    }
    // Gives the lap row to the competitor of `transponder`.
    void Assign(CRMLapView* lapView, DWORD rowId, DWORD transponder) {
        CRMModifyLapViewRow* assign = Results().LapViewRowGetModify(m_runId, *lapView->RowFind(rowId));
        ASSERT_NE(assign, nullptr);
        assign->SetTransponder(transponder);
        Results().Synchronize();
    }

    int m_port = 0;
    ScoreboardReader m_board;
    std::vector<QRVTIME> m_flagsShown;
    // The records the scoreboard had read at the end of the last wait.
    std::vector<std::string> m_records;
};

TEST_F(ScoreboardPassingsTest, EveryPassingReachesTheScoreboardInItsBurstAndAssignedPassingsFollow) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    // Photocell impulses wait 400 ms for a transponder passing within 20 ms, then stand alone.
    CModifyTrack* track = Results().TrackGetModify(Results().GetDefaultTrack());
    ASSERT_NE(track, nullptr);
    track->SetPhotocellSeparation(20);
    track->SetPhotocellTimeout(400);
    Results().Synchronize();
    PumpUntil([&] { return Results().GetDefaultTrack()->GetPhotocellTimeout() == 400; },
              "the track's photocell settings did not come back");
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(ConnectScoreboard());

    // Half the race; then a manual passing and a photocell impulse of nobody between two
    // crossings (in time order: a passing out of sequence would make the server replay the run),
    // then the rest.
    // The widest gap between two crossings of the middle of the race without a flag in it.
    auto flagIn = [&](size_t at) {
        for (const RaceFlag& flag : m_race.flags)
            if (flag.time > m_race.crossings[at - 1].time && flag.time <= m_race.crossings[at].time)
                return true;
        return false;
    };
    size_t half = 0;
    for (size_t at = m_race.crossings.size() / 2; at < 3 * m_race.crossings.size() / 4; ++at)
        if (!flagIn(at) && (half == 0 || m_race.crossings[at].time - m_race.crossings[at - 1].time >
                                             m_race.crossings[half].time - m_race.crossings[half - 1].time))
            half = at;
    ASSERT_NE(half, 0u);
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, 0, half));
    const QRVTIME before = m_race.crossings[half - 1].time;
    const QRVTIME after = m_race.crossings[half].time;
    CRMModifyLapViewRow* manual = Results().LapViewRowGetNew(m_runId);
    ASSERT_NE(manual, nullptr);
    manual->SetManualPassing();
    manual->SetPassingTime(before + (after - before) / 3);
    Results().Synchronize();
    const CRMLapViewRow* manualRow = nullptr;
    PumpUntil(
        [&] {
            return (manualRow = FindRow(lapView, [](const CRMLapViewRow& row) { return row.IsManual(); }));
        },
        "the manual passing did not come");
    m_decoder->Pass(kPhotocellImpulse, before + 2 * (after - before) / 3);
    const CRMLapViewRow* photocellRow = nullptr;
    PumpUntil(
        [&] {
            return (photocellRow =
                        FindRow(lapView, [](const CRMLapViewRow& row) { return row.IsPhotoCell(); }));
        },
        "the photocell impulse did not come");
    EXPECT_EQ(manualRow->GetCompetitorID(), QRV_NO_ID);
    EXPECT_EQ(photocellRow->GetCompetitorID(), QRV_NO_ID);
    const DWORD manualId = manualRow->GetID();
    const DWORD photocellId = photocellRow->GetID();
    ASSERT_NO_FATAL_FAILURE(PlayInOrder(lapView, half, m_race.crossings.size()));
    ASSERT_NO_FATAL_FAILURE(WaitForPassings(m_race.crossings.size(), "the race"));

    // Every crossing in the script's order, each in its burst, with its laps and lap time.
    const std::map<DWORD, std::string> numberOf = NumberOf();
    std::vector<std::string> expected;
    for (const Crossing& crossing : m_race.crossings)
        expected.push_back(numberOf.at(crossing.transponder));
    EXPECT_EQ(PassingNumbers(), expected);
    std::map<DWORD, std::vector<QRVTIME>> crossed;
    size_t passing = 0;
    for (size_t at = 0; at < m_records.size() && passing < m_race.crossings.size(); ++at) {
        if (Letters(m_records[at]) != "J")
            continue;
        const Crossing& crossing = m_race.crossings[passing++];
        std::vector<QRVTIME>& times = crossed[crossing.transponder];
        times.push_back(crossing.time);
        ASSERT_NO_FATAL_FAILURE(ExpectBurst(at, numberOf.at(crossing.transponder)));
        EXPECT_EQ(Fields(m_records[at + 1])[3], std::to_string(times.size() - 1)) << "laps";
        // The decoder's times are whole milliseconds: a lap may be one millisecond off the script's.
        if (times.size() > 1) {
            const QRVTIME lap = (times.back() - times[times.size() - 2]) / 1000;
            EXPECT_LE(std::abs(Milliseconds(Fields(m_records[at])[2]) - lap), 1)
                << "lap time " << Fields(m_records[at])[2] << ", script " << lap << " ms";
        }
    }

    // The lines of the tick catch up: the last $G of every position is the script's standing.
    const std::vector<Standing> standings = Standings(m_race, m_race.crossings.size());
    auto lastLines = [&](const std::vector<std::string>& records) {
        std::map<std::string, std::vector<std::string>> last;
        for (const std::string& record : records)
            if (Letters(record) == "G")
                last[Fields(record)[1]] = Fields(record);
        return last;
    };
    auto final = [&](const std::vector<std::string>& records) {
        const auto last = lastLines(records);
        for (size_t i = 0; i < standings.size(); ++i) {
            auto found = last.find(std::to_string(i + 1));
            if (found == last.end() || found->second[2] != numberOf.at(standings[i].transponder) ||
                found->second[3] != std::to_string(standings[i].laps))
                return false;
        }
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(WaitForBoard(final, "the last lines are not the script's standings"));

    // The passings of nobody made no record; given to competitors later, each makes one $J in
    // its burst.
    const SimCompetitor& first = m_race.competitors[0];
    const SimCompetitor& last = m_race.competitors.back();
    ASSERT_NO_FATAL_FAILURE(Assign(lapView, manualId, first.transponder));
    ASSERT_NO_FATAL_FAILURE(WaitForPassings(m_race.crossings.size() + 1, "the assigned manual passing"));
    ASSERT_NO_FATAL_FAILURE(Assign(lapView, photocellId, last.transponder));
    ASSERT_NO_FATAL_FAILURE(WaitForPassings(m_race.crossings.size() + 2, "the assigned photocell passing"));
    expected.push_back(first.number);
    expected.push_back(last.number);
    EXPECT_EQ(PassingNumbers(), expected);
    std::vector<size_t> passings;
    for (size_t at = 0; at < m_records.size(); ++at)
        if (Letters(m_records[at]) == "J")
            passings.push_back(at);
    ExpectBurst(passings[passings.size() - 2], first.number);
    ExpectBurst(passings.back(), last.number);
    laps.Detach(lapView, 0);
}

TEST_F(ScoreboardPassingsTest, ATieInSingleCarQualifyingHoldsTheScoreboardUntilAConsoleReleasesIt) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace(kRunTypeQualifying, kRunFlagsNew | kRunFlagSingleCarQualifying));
    LapWatcher laps;
    CRMLapView* lapView = nullptr;
    ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
    ASSERT_NO_FATAL_FAILURE(ConnectScoreboard());
    // The green flag first: passings older than it would make the server replay the run.
    ASSERT_NO_FATAL_FAILURE(ShowFlags(0, m_race.settings.green + 1));
    PumpUntil([&] { return lapView->GetRowCount() == 1; }, "the green flag did not come");

    const SimCompetitor& a = m_race.competitors[0];
    const SimCompetitor& b = m_race.competitors[1];
    const SimCompetitor& c = m_race.competitors[2];
    const QRVTIME start = m_race.settings.green + 5 * kSecond;
    const QRVTIME lap = 62 * kSecond + 345000;
    m_decoder->Pass(a.transponder, start);
    m_decoder->Pass(a.transponder, start + lap);
    m_decoder->Pass(b.transponder, start + 10 * kSecond);
    ASSERT_NO_FATAL_FAILURE(WaitForPassings(3, "the first passings"));
    EXPECT_TRUE(Notices().empty());

    // B's lap equals A's best lap: the output is held, then the consoles hear of the tie.
    m_decoder->Pass(b.transponder, start + 10 * kSecond + lap);
    PumpUntil([&] { return !Notices().empty(); }, "no tie was reported");
    EXPECT_EQ(Notices(), std::vector<DWORD>{DF_TIE_DETECTED});
    EXPECT_EQ(Datafeed().GetSettings().output.hold, 1) << "the settings with the hold came first";

    // While held, another passing reaches the server but not the scoreboard; $F records do.
    m_decoder->Pass(c.transponder, start + 20 * kSecond);
    PumpUntil(
        [&] {
            return FindRow(lapView, [&](const CRMLapViewRow& row) {
                       return row.GetTransponder() == c.transponder;
                   }) != nullptr;
        },
        "the held passing did not come");
    m_records = m_board.Records();
    const size_t held = m_records.size();
    ASSERT_NO_FATAL_FAILURE(WaitForBoard(
        [&](const std::vector<std::string>& records) {
            return records.size() > held && Letters(records.back()) == "F";
        },
        "no $F came while the output was held"));

    for (size_t at = held; at < m_records.size(); ++at)
        EXPECT_EQ(Letters(m_records[at]), "F") << "held output sent " << m_records[at];

    // A console releases the hold; the next passing reaches the scoreboard again.
    Datafeed().GetSettings().output.hold = 0;
    Datafeed().SendSettings();
    // The datafeed's answer overwrites the record: the release has been applied.
    Datafeed().GetSettings().output.hold = 1;
    PumpUntil([&] { return Datafeed().GetSettings().output.hold == 0; }, "the hold was not released");
    m_decoder->Pass(a.transponder, start + 3 * lap);
    ASSERT_NO_FATAL_FAILURE(WaitForPassings(4, "the passing after the release"));
    EXPECT_EQ(PassingNumbers(), (std::vector<std::string>{a.number, a.number, b.number, a.number}));
    EXPECT_EQ(Notices().size(), 1u) << "the tie stays: it is not reported again";
    laps.Detach(lapView, 0);
}

}  // namespace scoreboard_passings_test

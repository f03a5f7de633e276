// The race timed end to end, measured: the real timing server on a temporary program folder, the
// simulated decoder playing the first 100,000 crossings of a long race (50 competitors) and this
// process as the console, with five results views of the run ("lgView_Results", each a view of its
// own that the server computes and sends separately, as for five consoles).
//
//   latency     the first 10,000 crossings at 500 a second; for each crossing, the time from the
//               decoder sending it to a results view showing its competitor's row with that lap
//               (median and 99th percentile over every view that showed it)
//   throughput  the remaining crossings as fast as the decoder sends them; crossings per second
//               from the first sent to the results showing the last
//   memory      the server's resident set size (/proc) once every crossing is in the results
//
// The figures go to standard output. Run with `make bench-race`.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "tools/decodersim/tests/SimulatedRace.h"

namespace {

using namespace simrace;
using Clock = std::chrono::steady_clock;

constexpr int kCompetitors = 50;
constexpr int kLaps = 3100;  // slower competitors complete fewer: over 100,000 crossings
constexpr size_t kCrossings = 100000;
constexpr size_t kPacedCrossings = 10000;
constexpr int kPacedRate = 500;
constexpr int kClients = 5;

// The server's resident set size in kB, from /proc.
long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The CPU time the process used so far, user and system, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        else if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
    return values[at];
}

class RaceBench : public SimulatedRaceTest {
protected:
    RaceSettings RaceToRun() const override {
        RaceSettings settings;
        settings.competitors = kCompetitors;
        settings.laps = kLaps;
        settings.seed = 5;
        // Short laps from early morning keep the whole race inside one day.
        settings.green = 3600 * kSecond;
        settings.baseLap = 20 * kSecond;
        return settings;
    }
};

// A results view as a client sees it: each changed row whose laps grew is the arrival of that
// competitor's crossing, whose sending time the decoder's side noted.
class LatencyWatcher : public CRMViewObserver {
public:
    LatencyWatcher(const std::map<std::string, std::vector<size_t>>& crossingsOf,
                   const std::vector<std::atomic<int64_t>>& sent)
        : m_crossingsOf(crossingsOf), m_sent(sent) {}

    void OnNotifyData(int, CRMView* view) override {
        const int64_t now = Clock::now().time_since_epoch().count();
        for (const CRMViewRow* row : view->GetChangedRows()) {
            const CRMCell* number = view->CellFind(row, "lgHeader_No");
            const CRMCell* laps = view->CellFind(row, "lgHeader_Laps");
            if (number == nullptr || laps == nullptr)
                continue;
            m_laps[number->GetText()] = std::atoi(laps->GetText().c_str());
            if (!measuring)
                continue;
            auto found = m_crossingsOf.find(number->GetText());
            const size_t lap = static_cast<size_t>(m_laps[number->GetText()]);
            if (found == m_crossingsOf.end() || lap >= found->second.size())
                continue;
            const int64_t at = m_sent[found->second[lap]].load();
            if (at != 0 && m_seen.insert({number->GetText(), lap}).second)
                latencies.push_back(static_cast<double>(now - at) / 1e6);
        }
    }
    long LapsShown() const {
        long total = 0;
        for (const auto& [number, laps] : m_laps)
            total += laps;
        return total;
    }

    bool measuring = true;
    std::vector<double> latencies;  // milliseconds

private:
    const std::map<std::string, std::vector<size_t>>& m_crossingsOf;
    const std::vector<std::atomic<int64_t>>& m_sent;
    std::map<std::string, int> m_laps;
    std::set<std::pair<std::string, size_t>> m_seen;
};

TEST_F(RaceBench, PassingsEndToEnd) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    {
        // The flags go in through the run's lap view, which this console then leaves: the
        // figures are the server's and the results views', not a console's 100,000-row list.
        LapWatcher laps;
        CRMLapView* lapView = nullptr;
        ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
        ASSERT_NO_FATAL_FAILURE(ShowFlags(0, m_race.finish + 1));
        PumpUntil([&] { return lapView->GetRows().size() >= m_race.flags.size(); },
                  "the flags did not come back");
        laps.Detach(lapView, 0);
    }

    // Crossing k of a competitor (its start first) is the row showing k laps.
    std::map<DWORD, std::string> numberOf;
    for (const SimCompetitor& competitor : m_race.competitors)
        numberOf[competitor.transponder] = competitor.number;
    std::map<std::string, std::vector<size_t>> crossingsOf;
    for (size_t i = 0; i < m_race.crossings.size(); ++i)
        crossingsOf[numberOf[m_race.crossings[i].transponder]].push_back(i);
    std::vector<std::atomic<int64_t>> sent(m_race.crossings.size());

    std::vector<std::unique_ptr<LatencyWatcher>> clients;
    std::vector<CRMView*> views;
    for (int i = 0; i < kClients; ++i) {
        CRMView* view = Results().CreateView("lgView_Results", 1, CParameters("UniqueID", m_runId), 0);
        ASSERT_NE(view, nullptr);
        clients.push_back(std::make_unique<LatencyWatcher>(crossingsOf, sent));
        clients.back()->Attach(view);
        views.push_back(view);
    }
    PumpUntil(
        [&] {
            return std::all_of(views.begin(), views.end(),
                               [](CRMView* view) { return !view->IsWaitingForData(); });
        },
        "the results views did not load");

    auto play = [&](size_t from, size_t to, int rate) {
        const Clock::time_point start = Clock::now();
        for (size_t i = from; i < to; ++i) {
            if (rate > 0)  // pacing the decoder, not waiting for the server
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 * (i - from) / rate));
            sent[i] = Clock::now().time_since_epoch().count();
            m_decoder->Pass(m_race.crossings[i].transponder, m_race.crossings[i].time);
        }
    };
    auto lapsAfter = [&](size_t crossings) {
        long total = 0;
        for (const Standing& standing : Standings(m_race, crossings))
            total += standing.laps;
        return total;
    };
    // Waits while the results move towards `laps` shown on every view; fails when they stall.
    auto waitForLaps = [&](long laps) {
        auto least = [&] {
            long shown = laps;
            for (const auto& client : clients)
                shown = std::min(shown, client->LapsShown());
            return shown;
        };
        while (least() < laps) {
            const long before = least();
            ASSERT_TRUE(m_console.Callback().PumpUntil([&] { return least() != before; }))
                << "the results stalled at " << before << " of " << laps << " laps" << Diagnosis();
        }
    };

    // Latency at a steady 500 crossings a second.
    std::thread paced(play, 0, kPacedCrossings, kPacedRate);
    ASSERT_NO_FATAL_FAILURE(waitForLaps(lapsAfter(kPacedCrossings)));
    paced.join();
    std::vector<double> latencies;
    for (auto& client : clients) {
        latencies.insert(latencies.end(), client->latencies.begin(), client->latencies.end());
        client->measuring = false;
    }

    // Throughput: the rest as fast as the decoder sends.
    ASSERT_GE(m_race.crossings.size(), kCrossings);
    const double cpuBefore = CpuSeconds(m_server->GetPid());
    const Clock::time_point start = Clock::now();
    std::thread flat(play, kPacedCrossings, kCrossings, 0);
    ASSERT_NO_FATAL_FAILURE(waitForLaps(lapsAfter(kCrossings)));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    flat.join();
    const double serverCpu = CpuSeconds(m_server->GetPid()) - cpuBefore;
    const size_t unpaced = kCrossings - kPacedCrossings;
    const long rss = ResidentKb(m_server->GetPid());
    const StationState state = m_decoder->State();

    std::printf("race: %d competitors, %zu crossings sent by the decoder\n", kCompetitors, state.sent);
    std::printf(
        "latency at %d crossings/s, %d results views: median %.2f ms, 99th percentile %.2f ms "
        "(%zu rows seen)\n",
        kPacedRate, kClients, Percentile(latencies, 0.5), Percentile(latencies, 0.99), latencies.size());
    std::printf("throughput: %zu crossings in %.2f s = %.0f crossings/s end to end (server CPU %.1f s)\n",
                unpaced, seconds, static_cast<double>(unpaced) / seconds, serverCpu);
    std::printf("server memory after %zu crossings: %.1f MB resident\n", kCrossings,
                static_cast<double>(rss) / 1024.0);
    EXPECT_EQ(state.sent, kCrossings);
    for (auto& client : clients)
        client->Detach(views[static_cast<size_t>(&client - clients.data())], 0);
}

}  // namespace

// The stored run shown again after the timing server started again, alone: the race of
// RaceBench.cpp (50 competitors on short laps, the first 100,000 crossings of the simulated P3
// decoder, sent as fast as it sends them) stored by the real server on a temporary program
// folder; then, TARVEX_REPLAY_RUNS times (5), the server stopped and started again on that folder
// and a results view of the run opened in this program's console, timed until it shows every lap
// of the stored crossings. A server that starts again holds no run's passings until somebody
// asks: the time is the data manager's load of the run, the result table's replay of it for its
// first listener and the rows on their way to the view. Each time and the median go to standard
// output, with the machine's load.
//
// `build/release/bench/tarvex_replay_bench`; under a profiler, the servers are children of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/RaceBenchSupport.h"

namespace {

using namespace simrace;
using namespace racebench;
using Clock = std::chrono::steady_clock;

constexpr int kCompetitors = 50;
constexpr int kLaps = 3100;
constexpr size_t kCrossings = 100000;

class ReplayBench : public ShortLapRaceBench {
protected:
    RaceSettings RaceToRun() const override {
        return ShortLapRace(kCompetitors, kLaps, 5, 3600 * kSecond, 20 * kSecond);
    }

    // A results view of the run in this console, until it shows `laps` laps; the time it took in
    // milliseconds, or a negative time when it did not come.
    double ShowRun(long laps) {
        const Clock::time_point asked = Clock::now();
        CRMView* view = Results().CreateView("lgView_Results", 1, CParameters("UniqueID", m_runId), 0);
        if (view == nullptr)
            return -1;
        ViewWatcher watcher;
        watcher.Attach(view);
        auto lapsInView = [&] {
            long shown = 0;
            for (const CRMViewRow* row : view->GetRows())
                if (const CRMCell* cell = view->CellFind(row, "lgHeader_Laps"))
                    shown += std::atoi(cell->GetText().c_str());
            return shown;
        };
        const bool shown = m_console.Callback().PumpUntil(
            [&] { return view->IsWaitingForData() == 0 && lapsInView() >= laps; });
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        watcher.Detach(view, 0);
        return shown ? ms : -1;
    }
};

TEST_F(ReplayBench, FirstViewAfterRestart) {
    const char* runsText = std::getenv("TARVEX_REPLAY_RUNS");
    const int runs = runsText != nullptr && std::atoi(runsText) > 0 ? std::atoi(runsText) : 5;
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(ShowFlagsBeforeFirstCrossing());
    ASSERT_GE(m_race.crossings.size(), kCrossings);

    const long laps = LapsAfter(kCrossings);
    std::thread play([&] { Play(0, kCrossings); });
    const double storedMs = ShowRun(laps);
    play.join();
    ASSERT_GE(storedMs, 0) << "the race was not shown" << Diagnosis();

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        m_console.Stop();
        StopServer(m_server.get());
        ASSERT_NO_FATAL_FAILURE(StartServer());
        const std::string load = LoadAverage();
        const double ms = ShowRun(laps);
        ASSERT_GE(ms, 0) << "the stored run was not shown again" << Diagnosis();
        std::printf(
            "replay %d: a results view on the run of %zu stored crossings (server started again) "
            "shows every lap after %.1f ms (load %s)\n",
            run + 1, kCrossings, ms, load.c_str());
        times.push_back(ms);
    }
    std::printf("replay: median %.1f ms, least %.1f ms of %d (nproc %ld)\n", Percentile(times, 0.5),
                *std::min_element(times.begin(), times.end()), runs, ::sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace

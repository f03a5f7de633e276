// What the benchmarks that run a whole race against the real timing server share: the figures they
// read from /proc, and the fixture that plays their field on short laps.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/decodersim/tests/SimulatedRace.h"

namespace racebench {

// A process's resident set size in kB, -1 once it is gone.
inline long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Printed beside the figures: a busy machine explains a slow run.
inline std::string LoadAverage() {
    std::ifstream load("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    load >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
    return values[at];
}

class ShortLapRaceBench : public simrace::SimulatedRaceTest {
protected:
    // Short laps from early morning keep the whole race inside one day.
    static simrace::RaceSettings ShortLapRace(int competitors, int laps, unsigned seed, QRVTIME green,
                                              QRVTIME baseLap) {
        return {.competitors = competitors, .laps = laps, .green = green, .baseLap = baseLap, .seed = seed};
    }

    // The flags due before the first crossing, shown through the run's lap view, which this
    // console then leaves: the figures are the server's and the other clients', not those of a
    // list of every passing held here.
    void ShowFlagsBeforeFirstCrossing() {
        LapWatcher laps;
        CRMLapView* lapView = nullptr;
        ASSERT_NO_FATAL_FAILURE(FollowLapView(laps, &lapView));
        const QRVTIME first = m_race.crossings.front().time;
        ASSERT_NO_FATAL_FAILURE(ShowFlags(0, first));
        const auto early = std::count_if(m_race.flags.begin(), m_race.flags.end(),
                                         [&](const simrace::RaceFlag& flag) { return flag.time < first; });
        PumpUntil([&] { return lapView->GetRows().size() >= static_cast<size_t>(early); },
                  "the flags did not come back");
        laps.Detach(lapView, 0);
    }

    // The laps of every competitor together after the first `crossings` of the race.
    long LapsAfter(size_t crossings) const {
        long total = 0;
        for (const decodersim::Standing& standing : decodersim::Standings(m_race, crossings))
            total += standing.laps;
        return total;
    }
};

}  // namespace racebench

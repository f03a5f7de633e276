// The track simulator's frame with a full field: one step of 150 competitors on the road course
// (40 ms of simulated time, as the frame timer gives at 25 frames a second) and the 1280 x 800
// frame the window paints after it. Reports the time per frame and the heap allocations the
// frame made once the first frames have built the painting tools (the goal is none).
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/BenchApplication.h"
#include "console/simulator/RaceCore.h"
#include "console/simulator/TrackPainting.h"

namespace {

std::atomic<long long> g_allocations{0};

}  // namespace

// Counts every allocation of the program; the simulator's benchmark reads the count around its
// frames.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

void BM_SimulatorFrame150(benchmark::State& state) {
    BenchApplication();
    QRVTIME now = 30'000'000'000;
    CRaceCore core;
    core.SetClock([&] { return now; });
    core.SetTickSource([] { return DWORD{1234}; });
    core.OnSize(1280, 800);
    if (!core.LoadTrack(1)) {
        state.SkipWithError("no built-in road course");
        return;
    }
    core.m_competitorCount = 150;
    core.m_lapCount = 1000;
    core.m_pitStopCount = 20;
    core.CentreTrack(0, 0, 1280, 800);
    core.SetupRace();
    core.StartRace();
    QImage frame(1280, 800, QImage::Format_RGB32);
    QPainter painter(&frame);
    auto oneFrame = [&] {
        now += 40'000;
        core.StepCompetitors();
        painter.fillRect(QRect(0, 0, 1280, 800), QColor(0, 100, 0));
        core.Draw(&painter);
    };
    // The race under way, every tool made.
    for (int i = 0; i < 500; ++i)
        oneFrame();
    long long frames = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        oneFrame();
        ++frames;
    }
    const long long allocations = g_allocations.load() - before;
    state.counters["allocations_per_frame"] =
        benchmark::Counter(frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0);
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_SimulatorFrame150)->Unit(benchmark::kMillisecond);

}  // namespace

/*
 * Times two kernel formatting routines: CompressBuffer on a generated 64 KB page, and TimeToString
 * on a time that moves on with each call. ResultPage fills its rows through TimeToString and
 * GapToString, but it runs before the timed loop, so none of that work counts towards the
 * compression figure.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kernel/Format.h"

namespace {

// A 64 KB result page as the feed sends them: an HTML table of positions, names, laps and times.
std::vector<BYTE> ResultPage() {
    static const char* const kNames[] = {"Alvarez",  "Brennan",   "Castellano", "Dubois",  "Eriksen",
                                         "Fontaine", "Gallagher", "Hoffmann",   "Ivanova", "Jansen"};
    std::string page = "<html><body><table class=\"results\">\n";
    for (int row = 1; page.size() < 64 * 1024; ++row) {
        // Stays between 61000000 and 64999999: row 1 gives 61007919, and row 506 wraps round to
        // 61007014.
        const QRVTIME best = 61000000 + (row * 7919) % 4000000;
        page += "<tr class=\"" + std::string(row % 2 ? "odd" : "even") + "\"><td>" + std::to_string(row) +
                "</td><td>" + std::to_string(100 + row * 13 % 900) + "</td><td>" + kNames[row % 10] +
                "</td><td>" + std::to_string(42 - row / 20) + "</td><td>" + TimeToString(best, true, 3) +
                "</td><td>" + GapToString(row * 1234567LL, true, true, 3) + "</td></tr>\n";
    }
    // The loop stops only after a whole row has passed the limit, so the last row is cut to make
    // the size exact.
    page.resize(64 * 1024);
    return std::vector<BYTE>(page.begin(), page.end());
}

void BM_CompressBuffer(benchmark::State& state) {
    const std::vector<BYTE> page = ResultPage();
    std::vector<BYTE> out(page.size() + 1024);
    DWORD used = 0;
    for (auto _ : state) {
        // Capacity on the way in, compressed size on the way out, so it has to be set again for
        // each call.
        DWORD length = static_cast<DWORD>(out.size());
        if (CompressBuffer(out.data(), &length, page.data(), static_cast<DWORD>(page.size())) != 0) {
            state.SkipWithError("CompressBuffer failed");
            break;
        }
        used = length;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["ratio"] = used ? static_cast<double>(page.size()) / used : 0.0;
}
BENCHMARK(BM_CompressBuffer);

void BM_TimeToString(benchmark::State& state) {
    QRVTIME time = 3723456789LL;
    for (auto _ : state) {
        std::string text = TimeToString(time, true, 3);
        benchmark::DoNotOptimize(text.data());
        // A new value each time keeps the digits changing between calls.
        time += 1234567;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TimeToString);

}  // namespace

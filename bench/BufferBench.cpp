#include <benchmark/benchmark.h>

#include "kernel/QRVException.h"

static void BM_ExceptionTrace(benchmark::State& state) {
    for (auto _ : state) {
        CQRVException e;
        e.AddTrace("CBench::Run()");
        benchmark::DoNotOptimize(e.GetTrace().data());
    }
}
BENCHMARK(BM_ExceptionTrace);

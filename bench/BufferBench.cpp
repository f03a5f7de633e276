/*
 * Times six values of mixed types, written 1,000 times over into a CMessage and read back from
 * one. The write benchmark constructs its message inside the timed loop, so setting it up counts.
 * The read benchmark fills one message beforehand and goes through it again in each iteration.
 * Both add the message's data length to the byte count per iteration, which gives bytes per
 * second.
 */
#include <benchmark/benchmark.h>

#include "kernel/Message.h"

// A record-like mix of values, as records and kernel messages are written.
static void BM_BufferWriteMixed(benchmark::State& state) {
    const std::string name = "Competitor name of typical length";
    for (auto _ : state) {
        CMessage m(1, 0, 0, 0);
        for (int i = 0; i < 1000; ++i)
            m << DWORD(i) << QRVTIME(i) * 1000 << name << int(-i) << BYTE(1) << 3.5;
        benchmark::DoNotOptimize(m.GetData());
        state.SetBytesProcessed(state.bytes_processed() + m.GetDataLength());
    }
}
BENCHMARK(BM_BufferWriteMixed);

static void BM_BufferReadMixed(benchmark::State& state) {
    const std::string name = "Competitor name of typical length";
    CMessage m(1, 0, 0, 0);
    for (int i = 0; i < 1000; ++i)
        m << DWORD(i) << QRVTIME(i) * 1000 << name << int(-i) << BYTE(1) << 3.5;
    DWORD d;
    QRVTIME t;
    std::string s;
    int n;
    BYTE b;
    double x;
    for (auto _ : state) {
        // Goes back to the first value; without this the second iteration would start reading at
        // the end of the data.
        m.Reset();
        // The types must follow the order in which they were written.
        for (int i = 0; i < 1000; ++i)
            m >> d >> t >> s >> n >> b >> x;
        benchmark::DoNotOptimize(s.data());
        state.SetBytesProcessed(state.bytes_processed() + m.GetDataLength());
    }
}
BENCHMARK(BM_BufferReadMixed);

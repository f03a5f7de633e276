#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/Crc16.h"
#include "common/Parameters.h"
#include "kernel/KXBuffer.h"

// CRC-16 over a 64 KB block; the figure is bytes per second.
static void BM_Crc16Block64K(benchmark::State& state) {
    std::vector<BYTE> block(64 * 1024);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<BYTE>(i * 31 + 7);
    CCrc16 crc;
    for (auto _ : state) {
        WORD value = crc.Calculate(block.data(), static_cast<int>(block.size()));
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_Crc16Block64K);

// A run's settings as they travel in its record: a few dozen named parameters written into a
// message body and read back into a fresh map.
static void BM_ParametersBlockWriteRead(benchmark::State& state) {
    CParameters source;
    for (int i = 0; i < state.range(0); ++i)
        source.Add("Parameter" + std::to_string(i), static_cast<INT64>(i) * 1000003);
    source.Add("XML", std::string(512, 'x'));
    for (auto _ : state) {
        CKXBuffer buffer(4096);
        source.ParametersToBuffer(buffer);
        buffer.Reset();
        CParameters target;
        target.BufferToParameters(buffer);
        benchmark::DoNotOptimize(&target);
        state.SetBytesProcessed(state.bytes_processed() + buffer.GetDataLength());
    }
}
BENCHMARK(BM_ParametersBlockWriteRead)->Arg(8)->Arg(64);

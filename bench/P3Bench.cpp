#include <benchmark/benchmark.h>

#include <vector>

#include "kernel/P3Parser.h"

namespace {

// A stream of passing-sized records as a decoder sends them: passing number, transponder,
// time, signal strength, hits, flags and decoder id, with values that vary from record to record
// (some of them need escapes).
std::vector<BYTE> PassingStream(int records) {
    CP3Parser parser;
    std::vector<BYTE> stream;
    std::vector<BYTE> out;
    for (int i = 0; i < records; ++i) {
        CP3Record* record = parser.BeginCreateRecord(1, 0);
        *record->AddField(1) << DWORD(100000 + i);
        *record->AddField(3) << DWORD(0x00100000 + 37 * i);
        *record->AddField(4) << QRVTIME(1700000000000000LL + 1234567LL * i);
        *record->AddField(5) << WORD(100 + i % 150);
        *record->AddField(6) << WORD(20 + i % 40);
        *record->AddField(8) << WORD(0);
        *record->AddField(0x81) << DWORD(0x000C0FFE);
        parser.EndCreateRecord(out);
        stream.insert(stream.end(), out.begin(), out.end());
    }
    return stream;
}

}  // namespace

// Records cut, checked, queued and popped per second, the bytes arriving in reads of the given
// size (16: a serial line; 1024: a network read).
static void BM_P3ParsePassings(benchmark::State& state) {
    constexpr int kRecords = 1000;
    const std::vector<BYTE> stream = PassingStream(kRecords);
    const size_t block = static_cast<size_t>(state.range(0));
    CP3Parser parser;
    for (auto _ : state) {
        int parsed = 0;
        for (size_t at = 0; at < stream.size(); at += block) {
            const size_t count = stream.size() - at < block ? stream.size() - at : block;
            parser.AddData(stream.data() + at, static_cast<DWORD>(count));
            while (auto record = parser.PopRecord()) {
                benchmark::DoNotOptimize(record->GetFieldCount());
                ++parsed;
            }
        }
        if (parsed != kRecords)
            state.SkipWithError("records lost");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
    state.counters["bytes/record"] = static_cast<double>(stream.size()) / kRecords;
}
BENCHMARK(BM_P3ParsePassings)->Arg(16)->Arg(1024);

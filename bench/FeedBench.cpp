// A results page of 500 rows (about 60 KB of feed markup) through the feed's packets, both ways:
//
//  - BM_FeedPageBuild: COutputPage::BuildPackets: serialise, gzip, escape, cut into 128-byte
//    packets with their CRCs.
//  - BM_FeedPageRebuild: those packets as one received stream: framed, checked, collected, joined,
//    unescaped, inflated and read back into the page record.
//
// Goal: each way under 2 ms a page, so that a site of 40 such pages is repacked within one tick.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "feed/OutputPage.h"

namespace {

// About 120 bytes of markup a row.
std::string ResultsMarkup(int rows) {
    std::string markup =
        "<rds version=\"1\" id=\"results\" type=\"results\"><html><body><rds_table type=\"lgView_Results\" "
        "showheader=\"1\"><table>\r\n<tr><th><rds_rh type=\"lgHeader_Pos\">Pos</rds_rh></th><th><rds_rh "
        "type=\"lgHeader_Name\">Name</rds_rh></th><th><rds_rh "
        "type=\"lgHeader_Best\">Best</rds_rh></th></tr>\r\n";
    for (int row = 1; row <= rows; ++row) {
        const int best = 61000 + (row * 7919) % 9000;
        markup += "<rds_rr><tr><td><rds_rd>" + std::to_string(row) + "</rds_rd></td><td><rds_rd>Driver " +
                  std::to_string(row * 37 % 1000) +
                  "</rds_rd></td><td><rds_rd>1:" + std::to_string(best / 1000) + "." +
                  std::to_string(best % 1000) + "</rds_rd></td></tr></rds_rr>\r\n";
    }
    return markup + "</table></rds_table></body></html></rds>";
}

void BM_FeedPageBuild(benchmark::State& state) {
    COutputPage page(1, 12, 1, 30, "results/", "results.rds");
    page.SetData(ResultsMarkup(500));
    for (auto _ : state) {
        page.BuildPackets();
        benchmark::DoNotOptimize(page.GetPackets().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.GetData().size()));
    state.counters["markup_bytes"] = static_cast<double>(page.GetData().size());
    state.counters["packets"] = static_cast<double>(page.GetPackets().size());
    state.counters["compression_percent"] = page.GetCompressionRatio();
}
BENCHMARK(BM_FeedPageBuild)->Unit(benchmark::kMicrosecond);

void BM_FeedPageRebuild(benchmark::State& state) {
    COutputPage page(1, 12, 1, 30, "results/", "results.rds");
    page.SetData(ResultsMarkup(500));
    page.BuildPackets();
    std::vector<BYTE> stream;
    for (const auto& packet : page.GetPackets())
        stream.insert(stream.end(), packet.begin(), packet.end());
    bool ok = true;
    for (auto _ : state) {
        CFeedFramer framer;
        CFeedPageCollector collector;
        SFeedPageRecord record;
        framer.Push(stream.data(), stream.size());
        const BYTE* framed = nullptr;
        while (framer.Next(framed)) {
            SFeedPacket packet;
            if (!CheckFeedPacket(framed, kFeedReaderPacketSize, packet))
                continue;
            if (collector.AddPacket(packet.header.packetNumber, packet.header.pageSequence, packet.last,
                                    packet.payload, packet.payloadLength)) {
                DWORD recordLength = 0;
                DWORD compressedLength = 0;
                ok &= RebuildPageRecord(collector.GetJoinedPayload(), record, recordLength,
                                        compressedLength) == EFeedRebuild::kOk;
            }
        }
        ok &= record.data.size() == page.GetData().size();
        benchmark::DoNotOptimize(record.data.data());
    }
    if (!ok)
        state.SkipWithError("the page was not rebuilt");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(page.GetData().size()));
    state.counters["packets"] = static_cast<double>(page.GetPackets().size());
}
BENCHMARK(BM_FeedPageRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

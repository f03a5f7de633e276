/*
 * Measures how fast CXmlDocument handles a large event document, in bytes per second.
 * EventDocument builds the text once and both benchmarks share it, so their figures are
 * comparable. One benchmark only parses; the other also walks the whole tree, so the gap between
 * them is the cost of navigation and reading.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "common/XmlDocument.h"

namespace {

// An event structure of about 5 MB: runs with competitors and their laps.
const std::string& EventDocument() {
    // Built on the first call; the benchmarks fetch it before their timed loops, so building is
    // not measured.
    static const std::string text = [] {
        std::string out =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Event name=\"Season final\" id=\"1\">\r\n";
        // The size is tested only between whole runs, so the text ends somewhat above 5,242,880
        // bytes and stays well-formed.
        for (int run = 0; out.size() < 5 * 1024 * 1024; ++run) {
            out += "  <Run id=\"" + std::to_string(run) + "\" name=\"Heat &amp; final\">\r\n";
            for (int competitor = 0; competitor < 40; ++competitor) {
                // Entities and single-quoted attributes make the parser decode, not just copy.
                out += "    <Competitor no=\"" + std::to_string(competitor) +
                       "\" transponder=\"1234567\" club='Racing &apos;Team&apos;'>\r\n";
                out += "      <Name>Driver &#233;l&#232;ve " + std::to_string(competitor) + "</Name>\r\n";
                for (int lap = 0; lap < 5; ++lap)
                    out += "      <Lap no=\"" + std::to_string(lap) + "\" time=\"00:01:02.345\"/>\r\n";
                out += "    </Competitor>\r\n";
            }
            out += "  </Run>\r\n";
        }
        out += "</Event>\r\n";
        return out;
    }();
    return text;
}

void BM_XmlParse(benchmark::State& state) {
    const std::string& text = EventDocument();
    CXmlDocument doc;
    for (auto _ : state) {
        if (!doc.DocumentParse(text))
            state.SkipWithError(doc.ErrorGet().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_XmlParse)->Unit(benchmark::kMillisecond);

// Parse, then visit every element in document order, reading its name, an attribute and its text.
void BM_XmlParseAndWalk(benchmark::State& state) {
    const std::string& text = EventDocument();
    CXmlDocument doc;
    std::size_t elements = 0;
    for (auto _ : state) {
        if (!doc.DocumentParse(text))
            state.SkipWithError(doc.ErrorGet().c_str());
        // Reset in each pass, so the counter reports one document. A run adds 281: itself plus 40
        // competitors of 7 elements (Competitor, Name, five Laps).
        elements = 0;
        // Depth first: each element found is entered at once; a level with no more elements is
        // left, and the walk ends when there is no level above.
        for (;;) {
            if (doc.ElementFind(nullptr)) {
                ++elements;
                benchmark::DoNotOptimize(doc.ElementGetName());
                // Event, Run and Name carry no such attribute, so failed lookups are timed too.
                benchmark::DoNotOptimize(doc.AttributeGet("no"));
                benchmark::DoNotOptimize(doc.ElementGetText());
                doc.LevelDown();
            } else if (!doc.LevelUp()) {
                break;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_XmlParseAndWalk)->Unit(benchmark::kMillisecond);

}  // namespace

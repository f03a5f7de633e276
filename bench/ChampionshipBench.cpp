// The championship manager's cycle after every change: the championship written as its record's
// document (what the store sends), the standings recalculated and the standings page built, for a
// season of 20 rounds with 300 competitors and 3 results each. Goal: under 20 ms a cycle. And the
// season's standings printed (below).
#include <benchmark/benchmark.h>

#include <QtCore/QTemporaryDir>

#include <string>
#include <vector>

#include "bench/BenchApplication.h"
#include "common/XmlDocument.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/tests/ChampionshipFixtures.h"
#include "console/print/output/ChampionshipChart.h"

namespace championship_bench {

using namespace championship_fixture;

std::unique_ptr<CChampionship> Season() {
    constexpr int kRounds = 20;
    constexpr int kCompetitors = 300;
    constexpr int kResults = 3;
    std::vector<Round> rounds;
    for (int r = 0; r < kRounds; ++r) {
        Round round{"Round " + std::to_string(r + 1), kResults, {}, std::to_string(r + 1) + ".05.2026"};
        for (int c = 0; c < kCompetitors; ++c) {
            // Places shift from round to round so that totals differ and some tie.
            const int place = (c + r * 7) % kCompetitors + 1;
            Entry entry{std::to_string(c + 1),     "Open", place, {}, "First" + std::to_string(c),
                        "Last" + std::to_string(c)};
            for (int id = 1; id <= kResults; ++id) {
                const int runPlace = (place + id * 13) % kCompetitors + 1;
                entry.rows.push_back({id, runPlace <= 30 ? 31.0 - runPlace : 0.0, runPlace});
            }
            round.entries.push_back(entry);
        }
        rounds.push_back(round);
    }
    return Load(Document(R"(validmethod="validevents" validcount="15" viewmode="viewrunevent")", rounds));
}

void BM_ChampionshipManagerCycle(benchmark::State& state) {
    auto championship = Season();
    if (championship == nullptr) {
        state.SkipWithError("the season did not load");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        CXmlDocument document;
        championship->Save(document);
        benchmark::DoNotOptimize(document.DocumentGet().size());
        championship->CalculateChampionship();
        bytes = championship->ToHTML(true, true).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ChampionshipManagerCycle)->Unit(benchmark::kMillisecond);

}  // namespace championship_bench

namespace championship_bench {

// The three parts of the cycle on their own.
void BM_ChampionshipStore(benchmark::State& state) {
    auto championship = Season();
    for (auto _ : state) {
        CXmlDocument document;
        championship->Save(document);
        benchmark::DoNotOptimize(document.DocumentGet().size());
    }
}
BENCHMARK(BM_ChampionshipStore)->Unit(benchmark::kMillisecond);

void BM_ChampionshipCalculate(benchmark::State& state) {
    auto championship = Season();
    for (auto _ : state)
        championship->CalculateChampionship();
}
BENCHMARK(BM_ChampionshipCalculate)->Unit(benchmark::kMillisecond);

void BM_ChampionshipStandingsPage(benchmark::State& state) {
    auto championship = Season();
    for (auto _ : state)
        benchmark::DoNotOptimize(championship->ToHTML(true, true).size());
}
BENCHMARK(BM_ChampionshipStandingsPage)->Unit(benchmark::kMillisecond);

}  // namespace championship_bench

namespace championship_bench {

// The season's standings printed into a PDF in each totals mode (1 round totals, 2 results,
// 3 both): the tables laid out, paginated and every page drawn. Goal: under 2 s each.
void BM_ChampionshipStandingsToPdf(benchmark::State& state) {
    BenchApplication();
    auto championship = Season();
    QTemporaryDir folder;
    const std::string file = folder.filePath("standings.pdf").toStdString();
    int pages = 0;
    for (auto _ : state) {
        CChampionshipChart chart;
        chart.Initialize(nullptr, nullptr);
        chart.AddChampionship(championship.get());
        chart.SetTotalsMode(static_cast<int>(state.range(0)));
        CPdfDestination destination(file);
        if (!chart.Print(&destination)) {
            state.SkipWithError("printing failed");
            return;
        }
        CQRVPrintOut counted(&chart.GetNormalFont());
        state.PauseTiming();
        chart.BuildTables(counted);
        counted.SetPageSize(970, 636);
        counted.PaginateTables();
        pages = counted.GetPagesAcross() * counted.GetPagesDown();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ChampionshipStandingsToPdf)->DenseRange(1, 3)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace championship_bench

// A club's entry list of 10,000 lines and 16 columns imported into a group. Reports how long the
// file takes to read, bind and give its first four rows for the preview (goal: under 1 s), and how
// long the import of every row takes with its one synchronisation (goal with a server: under 5 s
// until the mirror holds every competitor; here the client alone, without the server's round trip).
// Also what a file near the size limit (630,000 lines, 60 MB) holds while its rows are read, and
// what the program is left with once the job has gone (goal: back where it started).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "console/importexport/model/ImportCompetitor.h"
#include "datamodel/DataCodes.h"
#include "datamodel/tests/DataTestSupport.h"
#include "datamodel/tests/FakeModule.h"
#include "platform/Memory.h"
#include "platform/tests/TempFolder.h"

namespace importbench {

constexpr int kLines = 10000;

std::string WriteEntries(const TempFolder& folder) {
    std::filesystem::path path = folder.Path() / "entries.csv";
    std::ofstream out(path, std::ios::binary);
    out << "No;Class;FirstName;LastName;CarRegistration;DriverRegistration;Transponder1;Transponder2;"
           "Additional1;Additional2;Additional3;Additional4;Additional5;Additional6;Additional7;"
           "Additional8\r\n";
    for (int i = 0; i < kLines; ++i)
        out << i + 1 << ";Class " << i % 40 << ";First " << i << ";Last " << i << ";CAR-" << i << ";DRV-" << i
            << ";" << 100000 + i << ";" << 200000 + i << ";a;b;c;d;e;f;g;h\r\n";
    return path.string();
}

struct Group {
    Group() {
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        feed.Send(DataMessage::kConnect, [](CKXBuffer& b) { b << DWORD{0}; });
        const Bytes all = clienttest::DataSet({});
        feed.Send(DataMessage::kGetAll,
                  [&](CKXBuffer& b) { b.WriteBytes(all.data(), static_cast<DWORD>(all.size())); });
    }
    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
};

void BM_ImportReadBindAndPreview(benchmark::State& state) {
    TempFolder folder;
    const std::string path = WriteEntries(folder);
    for (auto _ : state) {
        CImportCompetitor job;
        if (job.ImportFromFile(path) != 1 || job.GetRowCount() != kLines + 1) {
            state.SkipWithError("the file was not read");
            return;
        }
        std::string preview;
        for (int row = 0; row < 4; ++row)
            for (int key = 0; key < 16; ++key)
                preview += job.GetRow(row)->GetCell(job.GetImportColumn(ImportColumnKey(key)));
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(BM_ImportReadBindAndPreview)->Unit(benchmark::kMillisecond);

void BM_ImportIntoAGroup(benchmark::State& state) {
    TempFolder folder;
    const std::string path = WriteEntries(folder);
    for (auto _ : state) {
        state.PauseTiming();
        Group group;
        CImportCompetitor job;
        job.Initialize(&group.client);
        job.SetTarget(datatest::kGroupID);
        job.ImportFromFile(path);
        state.ResumeTiming();
        if (job.ImportNow() != 1 || job.GetSentAddCount() != kLines) {
            state.SkipWithError("the rows were not imported");
            return;
        }
    }
}
BENCHMARK(BM_ImportIntoAGroup)->Unit(benchmark::kMillisecond);

// Resident and heap figures of this process, in megabytes.
double ResidentMegabytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}
double HeapMegabytes() {
    return static_cast<double>(::mallinfo2().uordblks) / (1 << 20);
}

void BM_ImportLargeFileMemory(benchmark::State& state) {
    TempFolder folder;
    const std::filesystem::path path = folder.Path() / "large.csv";
    {
        std::ofstream out(path, std::ios::binary);
        out << "No;Class;FirstName;LastName;CarRegistration;DriverRegistration;Transponder1;Transponder2;"
               "Additional1;Additional2\r\n";
        for (int i = 0; i < 630000; ++i)
            out << i + 1 << ";Class " << i % 40 << ";First " << i << ";Lastname " << i << ";CAR-" << i
                << ";DRV-" << i << ";" << 100000 + i << ";" << 200000 + i << ";aaaaaaa;bbbbbbbb\r\n";
    }
    for (auto _ : state) {
        platform::ReleaseFreedMemory();
        const double residentBefore = ResidentMegabytes();
        const double heapBefore = HeapMegabytes();
        auto job = std::make_unique<CImportCompetitor>();
        if (job->ImportFromFile(path.string()) != 1) {
            state.SkipWithError("the file was not read");
            return;
        }
        state.counters["rows_held_MB"] = HeapMegabytes() - heapBefore;
        state.counters["resident_with_rows_MB"] = ResidentMegabytes();
        job.reset();
        platform::ReleaseFreedMemory();
        state.counters["resident_before_MB"] = residentBefore;
        state.counters["resident_after_MB"] = ResidentMegabytes();
    }
}
BENCHMARK(BM_ImportLargeFileMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace importbench

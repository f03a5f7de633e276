// Loading and saving the passing file of a big season: one million passings (47 MB).
//   BM_PassingFileSave    one batch of a million new passings: positioned writes and one sync
//   BM_PassingFileLoad    open the file and read every passing into CDMPassing objects
//   BM_PassingFileConvert the one-time conversion of a 3.0.1 file of that size
// The file is read from the page cache: the figures are the program's own cost, not the disk's.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMPassingList.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/Datablock.h"

namespace {

constexpr DWORD kPassings = 1000000;

class QuietServices : public CDMServices {
public:
    void BroadcastMessage(const CMessage&) override {}
    void WriteLog(const std::string&) override {}
};

// A folder of its own under the temp folder, removed at the end.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
        // mkdtemp writes the final name into `pattern`, which is why the path is taken from there
        // after the call.
        path_ = ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Typical decoder passings: ascending times, a few hundred transponders, some decoders. The
// current record, or with `withUtc` false the 3.0.1 record.
void PutRecord(CKXBuffer& out, DWORD id, bool withUtc) {
    out << id << static_cast<BYTE>(id % 97 == 0 ? 0x0C : 0x00) << static_cast<DWORD>(id + 1);
    out << static_cast<DWORD>(0x01000000 + id % 4) << static_cast<DWORD>(1000000 + id % 300)
        << static_cast<QRVTIME>(1700000000000000LL + id * 250000LL);
    // The only difference between the two layouts: these 8 bytes make a record 47 bytes long
    // instead of 39.
    if (withUtc)
        out << static_cast<QRVTIME>(0);
    // The shifted value cycles through 2, 4 and 6 as the id rises.
    out << static_cast<QRVTIME>(3600000000LL) << static_cast<WORD>(40 + id % 20)
        << static_cast<WORD>(100 + id % 50) << static_cast<BYTE>((id % 3 + 1) << 1) << static_cast<BYTE>(20);
}

std::vector<CDMPassing> MakePassings() {
    // 47 bytes for each current record, 47,000,000 in all.
    CKXBuffer records(kPassings * 47);
    for (DWORD id = 0; id < kPassings; ++id)
        PutRecord(records, id, true);
    // Back to the start, so that the records just written can be read out in the same order.
    records.Reset();
    std::vector<CDMPassing> passings;
    passings.reserve(kPassings);
    for (DWORD id = 0; id < kPassings; ++id) {
        passings.emplace_back(0);
        passings.back().Read(records);
    }
    return passings;
}

void BM_PassingFileSave(benchmark::State& state) {
    const std::vector<CDMPassing> passings = MakePassings();
    std::vector<const CDMPassing*> batch;
    // Holds pointers into `passings`, which must therefore stay alive and unchanged while the
    // batch is in use.
    for (const CDMPassing& passing : passings)
        batch.push_back(&passing);
    BenchFolder folder;
    QuietServices services;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round saves into a new file; otherwise the same million would be written on top of
        // the previous round's. This and opening the list are kept out of the timing.
        std::filesystem::remove(folder.Path() / "Passings.data");
        CDMPassingList list(services, folder.Path());
        if (!list.Open()) {
            state.SkipWithError("cannot open the passing file");
            break;
        }
        state.ResumeTiming();
        // The whole batch goes in one call. The list is destroyed at the end of the round with the
        // clock running, so that cost is part of the figure.
        if (!list.WritePassings(batch)) {
            state.SkipWithError("cannot write the passings");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPassings);
    state.SetBytesProcessed(state.iterations() * kPassings * 47LL);
}
BENCHMARK(BM_PassingFileSave)->Unit(benchmark::kMillisecond);

void BM_PassingFileLoad(benchmark::State& state) {
    BenchFolder folder;
    QuietServices services;
    {
        // The scope frees the source passings and destroys the writing list before the first load
        // opens the file.
        const std::vector<CDMPassing> passings = MakePassings();
        std::vector<const CDMPassing*> batch;
        for (const CDMPassing& passing : passings)
            batch.push_back(&passing);
        CDMPassingList list(services, folder.Path());
        if (!list.Open() || !list.WritePassings(batch)) {
            state.SkipWithError("cannot make the passing file");
            return;
        }
    }
    std::vector<CDMPassing> loaded;
    loaded.reserve(kPassings);
    for (auto _ : state) {
        // clear keeps the capacity reserved above, so no round pays for growing the vector, though
        // later rounds do pay for destroying the previous million objects.
        loaded.clear();
        CDMPassingList list(services, folder.Path());
        CDatablock block;
        // The widest id range asks for everything in the file, and any count other than a million
        // stops the benchmark.
        if (!list.Open() || list.ReadPassings(0, 0xFFFFFFFF, block) != kPassings) {
            state.SkipWithError("cannot load the passing file");
            break;
        }
        for (DWORD i = 0; i < kPassings; ++i) {
            // Records were saved with ids 0 to 999,999 in order, so the index matches the id.
            loaded.emplace_back(i);
            loaded.back().Read(block);
            loaded.back().SetCalculatedBits();
        }
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetItemsProcessed(state.iterations() * kPassings);
    state.SetBytesProcessed(state.iterations() * kPassings * 47LL);
}
BENCHMARK(BM_PassingFileLoad)->Unit(benchmark::kMillisecond);

void BM_PassingFileConvert(benchmark::State& state) {
    // A leading DWORD of 4 bytes, then 39 bytes for each old record: 39,000,004 bytes.
    CKXBuffer old(4 + kPassings * 39);
    old << static_cast<DWORD>(0x03000001);
    for (DWORD id = 0; id < kPassings; ++id)
        PutRecord(old, id, false);
    // Only a view of the buffer's memory, so `old` must outlive the loop and not be written to
    // again.
    const std::string_view bytes(reinterpret_cast<const char*>(old.GetData()), old.GetDataLength());
    BenchFolder folder;
    QuietServices services;
    for (auto _ : state) {
        state.PauseTiming();
        // The old file is put back for every round, untimed, because once it has been converted
        // the next Open would find nothing left to convert.
        if (!platform::ReplaceFileAtomically(folder.Path() / "Passings.data", bytes)) {
            state.SkipWithError("cannot write the old file");
            break;
        }
        CDMPassingList list(services, folder.Path());
        state.ResumeTiming();
        // Open does the conversion, so it is what gets timed. The ids run from 0 to 999,999, so
        // the next free one must be 1,000,000; a lost tail of records would show here.
        if (!list.Open() || list.GetNextPassingID() != kPassings) {
            state.SkipWithError("conversion failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPassings);
}
BENCHMARK(BM_PassingFileConvert)->Unit(benchmark::kMillisecond);

}  // namespace

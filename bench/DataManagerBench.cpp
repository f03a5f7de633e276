// The data manager's passing store as the server runs it:
//   BM_PassingStoreBatches  messages of 100 new passings, each batch durable (synced) and the
//                           passing-id file replaced atomically before it is broadcast
//                           (goal: over 50,000 passings a second)
//   BM_PassingStoreStart    opening a store of one million passings with its passing-id file,
//                           what the data manager does at start (goal: under one second)
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "kernel/Message.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMPassingList.h"
#include "server/datamanager/DMPassingStore.h"
#include "server/datamanager/DMServices.h"

namespace {

class QuietServices : public CDMServices {
public:
    void BroadcastMessage(const CMessage&) override {}
    void WriteLog(const std::string&) override {}
};

class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
        std::filesystem::create_directories(path_ / "Backup");
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Message 113 of `count` passings of four decoders, as the decoder manager sends them.
std::unique_ptr<CMessage> NewPassings(DWORD count, DWORD firstNumber) {
    auto message = std::make_unique<CMessage>(DataMessage::kPassingsAdd, 4, 0, 0);
    *message << static_cast<DWORD>(0xFFFFFFFF) << count;
    for (DWORD i = 0; i < count; ++i) {
        CDMPassing passing(0);
        passing.SetDecoderID(0x01000000 + (firstNumber + i) % 4);
        passing.SetTransponderNr(1000000 + (firstNumber + i) % 300);
        passing.SetDecoderRTCTime(1700000000000000LL + (firstNumber + i) * 250000LL);
        passing.PassingToMessage(*message);
    }
    message->Reset();
    return message;
}

void BM_PassingStoreBatches(benchmark::State& state) {
    const DWORD batch = static_cast<DWORD>(state.range(0));
    BenchFolder folder;
    QuietServices services;
    CDMPassingList passings(services, folder.Path());
    if (!passings.Open()) {
        state.SkipWithError("cannot open the passing file");
        return;
    }
    CDMPassingStore store(services, passings, folder.Path(), folder.Path() / "Backup");
    DWORD number = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CMessage> message = NewPassings(batch, number);
        number += batch;
        state.ResumeTiming();
        store.ProcessMessage(*message);
        // The data manager stores what it gathered once its queue runs dry; one batch a time.
        store.StoreGathered();
    }
    if (passings.GetNextPassingID() != number)
        state.SkipWithError("passings were not stored");
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PassingStoreBatches)->Arg(100)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PassingStoreStart(benchmark::State& state) {
    constexpr DWORD kPassings = 1000000;
    BenchFolder folder;
    QuietServices services;
    {
        CDMPassingList passings(services, folder.Path());
        if (!passings.Open()) {
            state.SkipWithError("cannot make the passing file");
            return;
        }
        CDMPassingStore store(services, passings, folder.Path(), folder.Path() / "Backup");
        for (DWORD number = 0; number < kPassings; number += 10000)
            store.ProcessMessage(*NewPassings(10000, number));
    }
    for (auto _ : state) {
        CDMPassingList passings(services, folder.Path());
        if (!passings.Open() || passings.GetNextPassingID() != kPassings) {
            state.SkipWithError("cannot open the passing file");
            break;
        }
        CDMPassingStore store(services, passings, folder.Path(), folder.Path() / "Backup");
        store.ReadPassingIDMap();
        benchmark::DoNotOptimize(store.GetSessionKey());
    }
}
BENCHMARK(BM_PassingStoreStart)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

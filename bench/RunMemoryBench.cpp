// What a running run of many passings costs the timing server, and how fast its stored passings
// load. The server holds every passing of the run being timed three times: the data manager's
// run, the result manager's mirror of it and that mirror's result table, which makes a lap row of
// each.
//   BM_RunLoadStoredPassings/N  the data manager's run answers the first request for its N stored
//                               passings (50 cars): reads them from the passing file, places each
//                               on its track and competitor, keeps it and writes the reply
//                               (items_per_second: passings loaded a second); dm_bytes_per_passing
//                               is the heap the run holds afterwards, per passing
//   BM_RunMemoryPerPassing/N    the result manager's side: a run with a view attached takes N
//                               passings in live, in messages of 16 as the store broadcasts a
//                               burst; rm_bytes_per_passing is the heap the mirror and its result
//                               table hold afterwards, per passing, and bytes_per_passing adds the
//                               data manager's share measured the same way (the server's total)
// Heap bytes are glibc's count of the bytes in use (mallinfo2: allocated blocks and mapped ones,
// with the allocator's own header of each block) and the blocks of whole huge pages the program
// maps beside the heap (platform::HugeBlockBytes), before and after, in this one thread.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/DMRunSetup.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseRun.h"
#include "kernel/Message.h"
#include "platform/Memory.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMPassingList.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DMTrack.h"
#include "server/results/tests/RaceHarness.h"

namespace runmemory_bench {

using namespace racetest;

constexpr int kCars = 50;
constexpr DWORD kDecoder = 1;
constexpr DWORD kGroupID = 0x80000002;

size_t HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd + platform::HugeBlockBytes();
}

// Passing `id` of the race: the cars cross in turn, 20 s laps, each car's transponder 1000 + car,
// decoder 1 on loop 1 (the finish line of both sides' tracks).
CModifyPassing RacePassing(DWORD id) {
    const int car = static_cast<int>(id % kCars) + 1;
    CModifyPassing passing = Passing(id, car, kT0 + static_cast<QRVTIME>(id) * 400000);
    passing.SetDecoderID(kDecoder);
    passing.SetStatus(0x02);
    passing.SetDecoderPassingNr(id + 1);
    return passing;
}

// ---- the data manager's run -----------------------------------------------------------------------

class QuietDataManager : public CDMRunServices {
public:
    void BroadcastMessage(const CMessage&) override {}
    void WriteLog(const std::string&) override {}
    CDMEvent* FindEvent(DWORD id) override { return id == kGroupID ? event.get() : nullptr; }
    CDMTrack* FindTrack(DWORD id) override { return id == kTrackID ? track.get() : nullptr; }
    DWORD ReadPassings(DWORD beginId, DWORD endId, CKXBuffer& buffer) override {
        return passings->ReadPassings(beginId, endId, buffer);
    }
    DWORD GetOldEventIDOffset() const override { return 0; }

    std::unique_ptr<CDMEvent> event;
    std::unique_ptr<CDMTrack> track;
    CDMPassingList* passings = nullptr;
};

// A run of the data manager on a track whose finish line is decoder 1, loop 1, with the race's
// cars as its competitors and one range over the `count` passings of a real passing file.
class StoredRun {
public:
    explicit StoredRun(DWORD count) : m_list(m_services, m_folder.Path()) {
        m_list.Open();
        m_services.passings = &m_list;
        m_services.track = dmrunsetup::FinishLineTrack(kDecoder);
        m_services.event = dmrunsetup::Group(m_services, m_fields, kGroupID);
        run = dmrunsetup::RunWithCars(m_services, m_fields, kGroupID, kCars);
        DWORD ignored = 0;

        // The passings as the decoder gave them, written in batches as the store writes them.
        std::vector<CDMPassing> batch;
        std::vector<const CDMPassing*> pointers;
        for (DWORD id = 0; id < count; id += 65536) {
            batch.clear();
            pointers.clear();
            for (DWORD n = id; n < count && n < id + 65536; ++n) {
                CModifyPassing passing = RacePassing(n);
                passing.SetCompetitorID(-1);
                passing.SetTimelineID(kNoTimeline);
                CKXBuffer buffer(64);
                passing.PassingToMessage(buffer);
                buffer.Reset();
                buffer >> ignored;
                batch.emplace_back(n);
                batch.back().MessageToPassing(buffer);
            }
            for (const CDMPassing& passing : batch)
                pointers.push_back(&passing);
            m_list.WritePassings(pointers);
        }
        run->SetBeginID(0);
        run->SetEndID(count - 1);
    }

    std::unique_ptr<CMessage> Request(WORD code) const {
        auto message = std::make_unique<CMessage>(code, 4, 0, 0);
        message->SetSpecial(0x20, 0x71, 0, 0, 0, 0);
        return message;
    }

private:
    TempFolder m_folder;
    QuietDataManager m_services;
    CDMFieldList m_fields{3, nullptr};
    CDMPassingList m_list;

public:
    // Last, so that it goes before what it borrows.
    std::unique_ptr<CDMRun> run;
};

// The data manager's heap per passing by the number of passings loaded, for the total of the
// other benchmark.
std::map<DWORD, double> g_dataManagerBytesPerPassing;

void BM_RunLoadStoredPassings(benchmark::State& state) {
    const auto count = static_cast<DWORD>(state.range(0));
    StoredRun stored(count);
    auto request = stored.Request(DataMessage::kPassingsAll);
    auto stop = stored.Request(DataMessage::kPassingsStop);
    size_t held = 0;
    double bytesPerPassing = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        std::unique_ptr<CMessage> reply = stored.run->OnGetPassings(*request);
        state.PauseTiming();
        reply.reset();
        bytesPerPassing = static_cast<double>(HeapInUse() - before) / count;
        held = static_cast<size_t>(stored.run->GetHeldPassingCount());
        stored.run->OnDisconnectPassings(*stop);
        state.ResumeTiming();
    }
    if (held != count)
        state.SkipWithError("the run did not keep every stored passing");
    g_dataManagerBytesPerPassing[count] = bytesPerPassing;
    state.counters["dm_bytes_per_passing"] = bytesPerPassing;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_RunLoadStoredPassings)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- the result manager's mirror and result table --------------------------------------------------

void BM_RunMemoryPerPassing(benchmark::State& state) {
    const auto count = static_cast<DWORD>(state.range(0));
    constexpr DWORD kBurst = 16;
    RunSetup setup;
    for (int car = 1; car <= kCars; ++car)
        setup.competitors.push_back(Driver(static_cast<DWORD>(car)));
    double bytesPerPassing = 0;
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto harness = std::make_unique<RaceHarness>(setup);
        // The green flag is the run's first passing; the race's passings follow it from id 1.
        harness->DeliverPassings({Flag(0, kT0 - kSecond, CLapRow::kGreen)});
        harness->Table().OnTimer();
        harness->watcher.kinds.clear();
        const size_t before = HeapInUse();
        state.ResumeTiming();
        for (DWORD id = 0; id < count; id += kBurst) {
            auto message = FromDataManager(DataMessage::kPassingsAdd);
            const DWORD inBurst = std::min(kBurst, count - id);
            *message << kRunID << inBurst;
            for (DWORD n = id; n < id + inBurst; ++n)
                RacePassing(n + 1).PassingToMessage(*message);
            message->Reset();
            harness->Process(*message);
            if (id % 64 == 0) {
                harness->Table().OnTimer();
                harness->watcher.kinds.clear();
            }
        }
        state.PauseTiming();
        bytesPerPassing = static_cast<double>(HeapInUse() - before) / count;
        rows = harness->Table().GetLapRowList().size();
        harness.reset();
        state.ResumeTiming();
    }
    if (rows < count)
        state.SkipWithError("the result table did not make a lap row of every passing");
    state.counters["rm_bytes_per_passing"] = bytesPerPassing;
    if (auto dataManager = g_dataManagerBytesPerPassing.find(count);
        dataManager != g_dataManagerBytesPerPassing.end())
        state.counters["bytes_per_passing"] = bytesPerPassing + dataManager->second;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_RunMemoryPerPassing)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace runmemory_bench

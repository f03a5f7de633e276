// Transponders that belong to no competitor of the running run. The data manager makes a hidden
// competitor of the run for each at its first passing and broadcasts it; the result manager's
// mirror files it in the run's competitors and its result table gives it a result row. A field
// of 8 cars races beside N such hidden competitors, each with one passing already; the road is
// the server's without the kernel: the data manager's run places the passing (and makes the
// hidden competitor, whose add message goes straight to the mirror), then the passing's own add
// message follows it to the mirror, whose result table has a listener.
//   BM_HiddenCompetitorAdded/N        one more unknown transponder's first passing, which adds a
//                                     competitor: the time of an iteration is the time per added
//                                     competitor (5,000 of them, so the run holds about N
//                                     throughout), the goal is that it stays flat from 1,000 to
//                                     100,000; bytes_per_hidden is the heap both sides hold per
//                                     hidden competitor with its passing
//   BM_CompetitorPassingAmongHidden/N a passing of one of the 8 cars among the N hidden
//                                     competitors, the same road
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/DMRunSetup.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseRun.h"
#include "kernel/Message.h"
#include "platform/Memory.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DMTrack.h"
#include "server/results/tests/RaceHarness.h"

namespace hiddencompetitor_bench {

using namespace racetest;

constexpr int kCars = 8;
constexpr DWORD kDecoder = 1;
constexpr DWORD kGroupID = 0x80000002;
constexpr DWORD kFirstUnknown = 5000000;

size_t HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd + platform::HugeBlockBytes();
}

// The data manager as its run sees it; every broadcast goes to the result manager's mirror, as
// the kernel would carry it there.
class ForwardingDataManager : public CDMRunServices {
public:
    void BroadcastMessage(const CMessage& message) override {
        auto copy = FromDataManager(message.GetCode());
        copy->WriteBytes(message.GetData(), message.GetDataLength());
        copy->Reset();
        mirror->Process(*copy);
    }
    void WriteLog(const std::string&) override {}
    CDMEvent* FindEvent(DWORD id) override { return id == kGroupID ? event.get() : nullptr; }
    CDMTrack* FindTrack(DWORD id) override { return id == kTrackID ? track.get() : nullptr; }
    DWORD ReadPassings(DWORD, DWORD, CKXBuffer&) override { return 0; }
    DWORD GetOldEventIDOffset() const override { return 0; }

    std::unique_ptr<CDMEvent> event;
    std::unique_ptr<CDMTrack> track;
    RaceHarness* mirror = nullptr;
};

RunSetup Field() {
    RunSetup setup;
    for (int car = 1; car <= kCars; ++car)
        setup.competitors.push_back(Driver(static_cast<DWORD>(car)));
    return setup;
}

// Both sides of one running run: the data manager's run with the 8 cars (transponder 1000 + car)
// on a track whose finish line is decoder 1, loop 1, and the result manager's mirror of it with
// a listener on its result table, the green flag taken.
class Road {
public:
    Road() : m_mirror(Field()) {
        m_services.mirror = &m_mirror;
        m_services.track = dmrunsetup::FinishLineTrack(kDecoder);
        m_services.event = dmrunsetup::Group(m_services, m_fields, kGroupID);
        m_run = dmrunsetup::RunWithCars(m_services, m_fields, kGroupID, kCars);
        m_mirror.DeliverPassings({Flag(0, kT0 - kSecond, CLapRow::kGreen)});
        m_mirror.Table().OnTimer();
        m_mirror.watcher.kinds.clear();
    }

    // One passing of the transponder through both sides, 10 ms after the one before.
    void Pass(DWORD transponder) {
        ++m_nextId;
        CModifyPassing made = Passing(m_nextId, -1, kT0 + static_cast<QRVTIME>(m_nextId) * 10000);
        made.SetTransponderNr(transponder);
        made.SetTimelineID(kNoTimeline);
        made.SetDecoderID(kDecoder);
        made.SetStatus(0x02);
        made.SetDecoderPassingNr(m_nextId);
        CKXBuffer buffer(64);
        made.PassingToMessage(buffer);
        buffer.Reset();
        DWORD ignored = 0;
        buffer >> ignored;
        CDMPassing passing(m_nextId);
        passing.MessageToPassing(buffer);
        m_run->OnAddPassing(passing);
        auto message = FromDataManager(DataMessage::kPassingsAdd);
        *message << kRunID << DWORD{1};
        passing.PassingToMessage(*message);
        message->Reset();
        m_mirror.Process(*message);
        // The module's timer, about every 300 ms at 50,000 passings a second.
        if (m_nextId % 16384 == 0) {
            m_mirror.Table().OnTimer();
            m_mirror.watcher.kinds.clear();
        }
    }

    CDMRun& Run() { return *m_run; }
    RaceHarness& Mirror() { return m_mirror; }

private:
    CDMFieldList m_fields{3, nullptr};
    ForwardingDataManager m_services;
    RaceHarness m_mirror;
    DWORD m_nextId = 0;

public:
    // Last, so that it goes before what it borrows.
    std::unique_ptr<CDMRun> m_run;
};

void Prefill(Road& road, DWORD hidden) {
    for (DWORD i = 0; i < hidden; ++i)
        road.Pass(kFirstUnknown + i);
}

void BM_HiddenCompetitorAdded(benchmark::State& state) {
    const auto held = static_cast<DWORD>(state.range(0));
    Road road;
    const size_t before = HeapInUse();
    Prefill(road, held);
    const double bytesPerHidden = static_cast<double>(HeapInUse() - before) / held;
    DWORD next = kFirstUnknown + held;
    for (auto _ : state)
        road.Pass(next++);
    const auto added = static_cast<DWORD>(next - kFirstUnknown - held);
    const int expected = kCars + static_cast<int>(held + added);
    if (road.Run().GetCompetitors().GetCount() != expected ||
        road.Mirror().Table().GetResultRows().size() != static_cast<size_t>(expected))
        state.SkipWithError("not every unknown transponder became a hidden competitor on both sides");
    state.counters["bytes_per_hidden"] = bytesPerHidden;
    state.SetItemsProcessed(state.iterations());
    state.SetComplexityN(held);
}
// A fixed number of additions, so that the run holds about N throughout.
BENCHMARK(BM_HiddenCompetitorAdded)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5000)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

void BM_CompetitorPassingAmongHidden(benchmark::State& state) {
    const auto held = static_cast<DWORD>(state.range(0));
    Road road;
    Prefill(road, held);
    int car = 0;
    for (auto _ : state)
        road.Pass(1000 + static_cast<DWORD>(car++ % kCars + 1));
    if (road.Mirror().Table().FindResultRow(1)->GetLaps() <= 0)
        state.SkipWithError("the cars' passings were not counted");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompetitorPassingAmongHidden)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace hiddencompetitor_bench

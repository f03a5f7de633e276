// Result computation: passings through a live result table for fields of 20 to 2000 cars, the
// result view following live passings for fields of 60 and 3,000 (and the console's client view
// and result list taking its messages), the full replay of a run of
// 10,000 laps, a first listener loading a run of 100,000 passings, and a flag that arrives behind
// crossings it came before in runs of 10,000 and 300,000 passings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/RMComm.h"
#include "client/RMView.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/tests/FakeModule.h"
#include "server/results/ResultList.h"
#include "server/results/tests/RMTestSupport.h"
#include "server/results/tests/RaceHarness.h"
#include "server/results/tests/ViewTestSupport.h"
#include "server/views/ResultView.h"

// The console's result list: after the server's headers, whose members named `slots` Qt's
// keyword would take.
#include <QtCore/QCoreApplication>

#include "bench/BenchApplication.h"
#include "console/resultcontrols/RMListCtrl.h"

namespace {

using namespace racetest;

// How the cars of a race lap: the grid's step over the line, the fastest lap, how much slower
// each car is than the one before, and how much a lap varies either way (ms).
struct SLaps {
    QRVTIME gridStep;
    QRVTIME fastest;
    QRVTIME slowerPerCar;
    int jitterMs;
};

// A race of `field` cars over `laps` laps whose times differ from car to car and lap to lap, so
// that cars pass each other; passings in intake order, the Green flag first. By default laps of
// about a minute, the grid crossing the line in 20 ms steps.
std::vector<CModifyPassing> RaceOf(int field, int laps,
                                   const SLaps& pace = {20000, 60 * kSecond, 3000, 1500}) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(-pace.jitterMs, pace.jitterMs);
    std::vector<CModifyPassing> passings{Flag(1, kT0, CLapRow::kGreen)};
    DWORD id = 2;
    for (int car = 1; car <= field; ++car) {
        QRVTIME time = kT0 + car * pace.gridStep;
        for (int lap = 0; lap <= laps; ++lap) {
            passings.push_back(Passing(id++, car, time));
            time += pace.fastest + car * pace.slowerPerCar + jitter(random) * 1000;
        }
    }
    return InIntakeOrder(passings);
}

// Laps of 5 to 7 seconds (the slowest car 2 seconds a lap slower than the fastest, each lap 0.3 s
// either way), the grid crossing the line over one lap: 3,000 cars give 500 passings a second, 60
// cars 10.
SLaps ShortLaps(int field) {
    return {6 * kSecond / field, 5 * kSecond, 2 * kSecond / field, 300};
}

// The rows a view's messages to its subscribers carry: each message's client view, its groups
// (id and name), then its row count.
template <typename Messages>
int64_t RowsSent(const Messages& sent) {
    int64_t rows = 0;
    for (const auto& message : sent) {
        CMessage copy(message->GetCode(), 0, 0, 0);
        copy = *message;
        DWORD clientView = 0;
        DWORD groups = 0;
        copy >> clientView >> groups;
        for (DWORD i = 0; i < groups; ++i) {
            DWORD id = 0;
            std::string name;
            copy >> id >> name;
        }
        DWORD count = 0;
        copy >> count;
        rows += count;
    }
    return rows;
}

RunSetup FieldOf(int field) {
    RunSetup setup;
    for (int car = 1; car <= field; ++car)
        setup.competitors.push_back(
            Driver(static_cast<DWORD>(car), car % 3 == 0 ? "Senior" : "Junior", static_cast<WORD>(car)));
    return setup;
}

// Passings one by one into a loaded table, as they come from the decoders; with `tick` the
// module's timer follows every passing (pending gap changes moved into the changed rows and
// reported to the views).
void LivePassings(benchmark::State& state, bool tick) {
    const int field = static_cast<int>(state.range(0));
    const std::vector<CModifyPassing> passings = RaceOf(field, 20000 / field);
    const RunSetup setup = FieldOf(field);
    std::unique_ptr<RaceHarness> harness;
    size_t next = passings.size();
    int64_t taken = 0;
    for (auto _ : state) {
        if (next == passings.size()) {
            state.PauseTiming();
            harness = std::make_unique<RaceHarness>(setup);
            harness->Live({});
            next = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(harness->Table().AddPassing(passings[next++]));
        if (tick)
            harness->Table().OnTimer();
        ++taken;
    }
    // An in-order passing never schedules a replay.
    if (harness != nullptr && harness->Table().GetRecalculateCountdown() != 0)
        state.SkipWithError("a passing in order scheduled a replay");
    state.SetItemsProcessed(taken);
    state.SetComplexityN(field);
}

void BM_ResultTableLivePassing(benchmark::State& state) {
    LivePassings(state, false);
}
BENCHMARK(BM_ResultTableLivePassing)->Arg(20)->Arg(100)->Arg(500)->Arg(2000)->Complexity(benchmark::oNLogN);

void BM_ResultTableLivePassingWithTick(benchmark::State& state) {
    LivePassings(state, true);
}
BENCHMARK(BM_ResultTableLivePassingWithTick)->Arg(20)->Arg(100)->Arg(500);

// The result view of the run following a live race as the result manager's thread runs it: each
// passing through the data manager's message and told to the views, the module's timer every
// 200 ms of race time (the pending gaps told), the rows messages built for one client. Per
// passing for a field of 60 (10 passings a second) and of 3,000 (500 a second) on laps of about
// 6 s: what a passing costs should not grow with the field (rows sent per passing are in the
// counters; a tick sends the rows whose gaps changed since the last, at most the field).
void BM_ResultViewLivePassing(benchmark::State& state) {
    const int field = static_cast<int>(state.range(0));
    const std::vector<CModifyPassing> passings = RaceOf(field, std::max(10, 60000 / field), ShortLaps(field));
    const RunSetup setup = FieldOf(field);
    std::unique_ptr<RaceHarness> harness;
    std::unique_ptr<FakeModule> module;
    std::unique_ptr<CResultView> view;
    size_t next = passings.size();
    QRVTIME lastTick = 0;
    int64_t taken = 0;
    int64_t rowsSent = 0;
    for (auto _ : state) {
        if (next == passings.size()) {
            state.PauseTiming();
            view.reset();
            harness = std::make_unique<RaceHarness>(setup);
            module = std::make_unique<FakeModule>();
            harness->DeliverPassings({});
            view = std::make_unique<CResultView>(module.get(), &harness->Data());
            view->Initialize(CParameters("UniqueID", static_cast<DWORD>(kRunID)), "lgView_Results");
            auto request = rmtest::MessageFrom(ViewMessage::kViewAttach, {}, viewtest::kConsole, 0x5555, 0);
            const CViewConnection connection = view->Connect(*request, 1);
            view->SendViewStructure(connection);
            view->SendViewData(connection);
            module->operations.sent.clear();
            next = 0;
            lastTick = passings.front().GetTimeOfDay();
            state.ResumeTiming();
        }
        const CModifyPassing& passing = passings[next++];
        harness->DeliverPassings({passing}, DataMessage::kPassingsAdd);
        if (passing.GetTimeOfDay() - lastTick >= kSecond / 5) {
            harness->Table().OnTimer();
            lastTick = passing.GetTimeOfDay();
        }
        rowsSent += RowsSent(module->operations.sent);
        module->operations.sent.clear();
        ++taken;
    }
    view.reset();
    state.SetItemsProcessed(taken);
    state.counters["rows/passing"] =
        taken > 0 ? static_cast<double>(rowsSent) / static_cast<double>(taken) : 0;
}
BENCHMARK(BM_ResultViewLivePassing)->Arg(60)->Arg(3000)->Unit(benchmark::kMicrosecond);

// Watches a client view without showing it: the view's own cost.
class QuietObserver : public CRMViewObserver {
public:
    void OnNotifyData(ENotifyKind, CRMView*) override {}
};

// The console's side of the same race: the rows messages of the timing page's result view (its
// parameters: "SortType" 0 for a race, "ExtraColumns" 1) for each passing and each tick, handed
// to the result-manager client as they came from the server, timed there alone: the client view
// reading them in and sorting (second argument 0), and with it the page's result list (1: a
// CRMListCtrl sorted by position, shown offscreen at 1000 x 600, its model told and its changed
// rows reported; the paints, once a frame, are not in it). The whole race once (20 laps of 60
// cars, 5 of 3,000); per passing in the counters, the first lap (until every car has crossed the
// line twice, the order changing most) apart from the rest: what a passing costs the console
// should not grow with the field beyond the rows the server sends for it.
void BM_ClientViewLivePassing(benchmark::State& state) {
    const int field = static_cast<int>(state.range(0));
    const bool withList = state.range(1) != 0;
    BenchApplication();
    const std::vector<CModifyPassing> passings = RaceOf(field, field >= 1000 ? 5 : 20, ShortLaps(field));
    CParameters parameters("UniqueID", static_cast<DWORD>(kRunID));
    parameters.Add("SortType", 0);
    parameters.Add("ExtraColumns", 1);
    constexpr WORD kResultManager = 5;
    constexpr DWORD kResultManagerProcess = 0x4242;
    double firstLap = 0;
    double later = 0;
    int64_t firstLapPassings = 0;
    int64_t laterPassings = 0;
    int64_t rows = 0;
    int64_t firstLapRows = 0;
    for (auto _ : state) {
        RaceHarness harness(FieldOf(field));
        FakeModule module;
        harness.DeliverPassings({});
        CResultView view(&module, &harness.Data());
        view.Initialize(parameters, "lgView_Results");

        FakeHostModule host;
        CRMComm client(&host);
        client.OnInitialize(1);
        client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        CRMListCtrl list;
        QuietObserver quiet;
        CRMView* shown = nullptr;
        if (withList) {
            list.SetRMComm(&client);
            list.SetSortColumn("lgHeader_Pos", 1);
            list.Connect("lgView_Results", 1, parameters, 0);
            shown = list.GetView();
            list.resize(1000, 600);
            list.show();
        } else {
            shown = client.CreateView("lgView_Results", 1, parameters, 0);
            quiet.Attach(shown);
            shown->SetSortColumn("lgHeader_Pos", 1);
        }
        // Each message the server sent, from the result manager the client follows; the time
        // the client took for them.
        auto deliver = [&] {
            const auto start = std::chrono::steady_clock::now();
            for (const auto& message : module.operations.sent) {
                message->Reset();
                message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
                client.ProcessMessage(*message);
            }
            module.operations.sent.clear();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        auto request = rmtest::MessageFrom(ViewMessage::kViewAttach, {}, viewtest::kConsole, 0x5555, 0);
        const CViewConnection connection = view.Connect(*request, shown->GetID());
        view.SendViewStructure(connection);
        view.SendViewData(connection);
        deliver();
        QCoreApplication::processEvents();
        if (shown->GetRowCount() != field) {
            state.SkipWithError("the client view did not fill");
            return;
        }
        std::vector<int> crossed(static_cast<size_t>(field) + 1, 0);
        int twice = 0;
        QRVTIME lastTick = passings.front().GetTimeOfDay();
        for (const CModifyPassing& passing : passings) {
            harness.DeliverPassings({passing}, DataMessage::kPassingsAdd);
            if (passing.GetTimeOfDay() - lastTick >= kSecond / 5) {
                harness.Table().OnTimer();
                lastTick = passing.GetTimeOfDay();
            }
            const int64_t sentRows = RowsSent(module.operations.sent);
            const double spent = deliver();
            rows += sentRows;
            const int car = passing.GetCompetitorID();
            if (twice < field) {
                firstLap += spent;
                ++firstLapPassings;
                firstLapRows += sentRows;
                if (car > 0 && car <= field && ++crossed[static_cast<size_t>(car)] == 2)
                    ++twice;
            } else {
                later += spent;
                ++laterPassings;
            }
        }
        state.SetIterationTime(firstLap + later);
        if (withList && list.GetItemCount() != field)
            state.SkipWithError("the list does not show every row");
    }
    const auto per = [](double seconds, int64_t count) { return count > 0 ? 1e6 * seconds / count : 0.0; };
    state.counters["us/passing first lap"] = per(firstLap, firstLapPassings);
    state.counters["us/passing later"] = per(later, laterPassings);
    state.counters["rows/passing first lap"] =
        firstLapPassings > 0 ? static_cast<double>(firstLapRows) / firstLapPassings : 0;
    state.counters["rows/passing later"] =
        laterPassings > 0 ? static_cast<double>(rows - firstLapRows) / laterPassings : 0;
    state.counters["ns/row"] = rows > 0 ? 1e9 * (firstLap + later) / static_cast<double>(rows) : 0;
}
BENCHMARK(BM_ClientViewLivePassing)
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({3000, 0})
    ->Args({3000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The full replay of a stored run of 10,000 laps (cars x laps).
void BM_ResultTableReplay10000Laps(benchmark::State& state) {
    const int field = static_cast<int>(state.range(0));
    const int laps = 10000 / field;
    const std::vector<CModifyPassing> passings = RaceOf(field, laps - 1);
    RaceHarness harness(FieldOf(field));
    harness.Replay(passings);
    for (auto _ : state)
        harness.Table().Recalculate(0);
    state.counters["laps"] = static_cast<double>(passings.size() - 1);
    state.counters["leader laps"] = harness.Table().GetSortedResultVector(0)->GetAt(0)->GetLaps();
}
BENCHMARK(BM_ResultTableReplay10000Laps)->Arg(20)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

// A run of 100,000 stored passings (100 cars, 1000 laps) that nobody listens to: a lap-row
// subscriber and a view attach, the data manager's reply with every passing arrives, and the
// table replays them, tells the view and sends the subscriber all lap rows. Timed from the
// subscription until that first complete row set has been sent.
void BM_ResultTableFirstListener100000Passings(benchmark::State& state) {
    const std::vector<CModifyPassing> passings = RaceOf(100, 999);
    RaceHarness harness(FieldOf(100));
    harness.watcher.DetachAll();
    CResultTable& table = harness.Table();
    auto& sent = harness.Services().module.operations.sent;
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reply = FromDataManager(DataMessage::kPassingsAll);
        *reply << kRunID << static_cast<DWORD>(passings.size());
        for (const CModifyPassing& passing : passings)
            passing.PassingToMessage(*reply);
        reply->Reset();
        CMessage subscribe(LapRowMessage::kLapViewAttach, 0, 0, 0);
        subscribe.SetSpecial(64, 0x71, 0, 0, 0, 0);
        sent.clear();
        state.ResumeTiming();

        table.ProcessLapRowMessage(subscribe);
        harness.watcher.Watch(&table);
        harness.Process(*reply);

        state.PauseTiming();
        rows = 0;
        for (const auto& message : sent)
            if (message->GetCode() == LapRowMessage::kLapViewAttach)
                rows += (message->GetDataLength() - 8) / SLapRowWire::kSize;
        harness.watcher.DetachAll();
        table.OnModifyModule(64, 0x71, 0);
        state.ResumeTiming();
    }
    if (rows != passings.size())
        state.SkipWithError("the subscriber did not get every lap row");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(passings.size()));
}
BENCHMARK(BM_ResultTableFirstListener100000Passings)->Unit(benchmark::kMillisecond);

// A flag that reaches the table behind crossings it came before, as an operator's click reaches
// the server behind the decoder, in a loaded run of N stored passings (50 cars) with a view and
// a lap-row subscriber: timed from its arrival until the views have been told the results under
// it, the module's timer ticks (200 ms apart in the server) that they waited for counted, not
// timed; each of them holds every view's rows that long. Every iteration first takes a crossing
// in sequence and lets a tick report its gaps, untimed.
void BM_ResultTableLateFlag(benchmark::State& state) {
    constexpr int kField = 50;
    const int stored = static_cast<int>(state.range(0));
    std::vector<CModifyPassing> passings = RaceOf(kField, stored / kField - 1);
    // Numbered as the data manager numbers them, in the order they arrive.
    for (size_t i = 0; i < passings.size(); ++i)
        passings[i].SetPassingID(static_cast<DWORD>(i + 1));
    RaceHarness harness(FieldOf(kField));
    CResultTable& table = harness.Table();
    auto& sent = harness.Services().module.operations.sent;
    CMessage subscribe(LapRowMessage::kLapViewAttach, 0, 0, 0);
    subscribe.SetSpecial(64, 0x71, 0, 0, 0, 0);
    table.ProcessLapRowMessage(subscribe);
    harness.Replay(passings);
    QRVTIME last = 0;
    for (const CModifyPassing& passing : passings)
        last = std::max(last, passing.GetTimeOfDay());
    DWORD id = static_cast<DWORD>(passings.size()) + 10;
    bool yellow = true;
    int64_t ticks = 0;
    bool told = true;
    for (auto _ : state) {
        state.PauseTiming();
        last += kSecond / 10;
        harness.DeliverPassings({Passing(id, static_cast<int>(1 + id % kField), last)},
                                DataMessage::kPassingsAdd);
        ++id;
        table.OnTimer();
        harness.watcher.kinds.clear();
        sent.clear();
        const CModifyPassing flag = Flag(id++, last - 1000, yellow ? CLapRow::kYellow : CLapRow::kGreen);
        yellow = !yellow;
        state.ResumeTiming();

        harness.DeliverPassings({flag}, DataMessage::kPassingsAdd);
        for (int tick = 0;
             (harness.watcher.kinds.empty() || table.GetRecalculateCountdown() != 0) && tick < 10;
             ++tick, ++ticks)
            table.OnTimer();

        state.PauseTiming();
        told = told && !harness.watcher.kinds.empty() && table.GetRecalculateCountdown() == 0;
        state.ResumeTiming();
    }
    if (!told)
        state.SkipWithError("the views were not told the results under the flag");
    state.counters["timer ticks waited"] =
        static_cast<double>(ticks) / static_cast<double>(state.iterations());
    state.counters["passings"] = static_cast<double>(table.GetLapRowList().size());
}
BENCHMARK(BM_ResultTableLateFlag)->Arg(10000)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

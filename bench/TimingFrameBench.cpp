// The timing frame on the user-interface thread during a 50-car race at 500 passings a second:
// the result view (its own results list and the run information bar over the shared results and
// run-information views) and the lap-chart view, shown together as the timing page shows them.
// Every passing comes as the result manager sends it: a new lap row of the run's lap view (the
// lap chart's box), the passing car's row modified in both results views (every tenth an
// overtaking that changes two rows) and the run information's one row. Reports the share of the
// wall time the user-interface thread was busy and the longest single event it handled.
//
// Offscreen by default; QT_QPA_PLATFORM=xcb under Xvfb paints through a real X server.
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchApplication.h"
#include "bench/TimingViews.h"
#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/ResultListCtrl.h"
#include "console/timing/RunInfoDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/QRVInterface.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace {

using viewfeed::Number;
using viewfeed::Text;
using viewfeed::Time;

constexpr QRVTIME kSecond = 1000000;
constexpr WORD kResultManager = viewfeed::Feed::kResultManager;
constexpr DWORD kResultManagerProcess = viewfeed::Feed::kResultManagerProcess;

using timingbench::kResultColumns;
using timingbench::kRunInfoColumns;

struct Car {
    DWORD id;
    DWORD position;
    DWORD laps = 0;
    QRVTIME total = 0;
};

viewfeed::Row ResultOf(const Car& car) {
    const QRVTIME lap = 60 * kSecond + static_cast<QRVTIME>(car.position) * 1000;
    return {car.id,
            {Number(car.position), Number(0), Text(std::to_string(car.id)),
             Text("Driver " + std::to_string(car.id)), Text("A"), Number(car.position), Number(car.laps),
             Time(car.total), Time(lap - 20000), Time(lap)}};
}

viewfeed::Row RunInfoOf(QRVTIME elapsed) {
    CViewCell laps;
    laps.type = kColumnInteger;
    laps.number = 10;
    return {1, {Time(59 * kSecond), Text("Driver 1"), Time(elapsed), laps, Time(QRVTIME_NONE)}};
}

void FromServer(CRMComm& client, WORD code, const Bytes& body) {
    std::unique_ptr<CMessage> message = MessageOf(body, code);
    message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
    client.ProcessMessage(*message);
}

Bytes LapRowRecord(DWORD passingId, DWORD competitor, QRVTIME time, WORD lap) {
    SLapRowWire wire;
    wire.passingId = static_cast<int>(passingId);
    wire.competitorId = static_cast<int>(competitor);
    wire.transponder = 1000 + competitor;
    wire.flags = 0;
    wire.passingTime = time;
    wire.photocellTime = QRVTIME_NONE;
    wire.lap = lap;
    wire.lapTime = 60 * kSecond;
    return clienttest::Written([&](CKXBuffer& b) { wire.ToMessage(b); });
}

void BM_TimingFrame50CarsAt500PassingsPerSecond(benchmark::State& state) {
    using datatest::kRunID;
    TimedApplication& application = BenchApplication();
    constexpr int kCars = 50;
    constexpr int kPerSecond = 500;
    const int seconds = static_cast<int>(state.range(0));

    FakeHostModule module;
    CRMComm client(&module);
    client.OnInitialize(1);
    client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
    const std::vector<clienttest::CompetitorFields> competitors = timingbench::RaceField(kCars);
    FromServer(client, DataMessage::kConnect, Le32(0));
    FromServer(client, DataMessage::kGetAll,
               clienttest::DataSet({.runCompetitors = competitors, .runFlags = 0x0002, .runType = 2}));
    CBaseRun* run = client.RunFind(kRunID);
    if (run == nullptr) {
        state.SkipWithError("the run did not come");
        return;
    }

    CQRVInterface look;
    look.Initialize();
    CTimingFrameWnd frame;
    frame.resize(1280, 720);
    frame.Initialize(&look, &client, nullptr);
    frame.show();
    frame.Connect(run);
    auto* resultView = dynamic_cast<CResultFormView*>(frame.GetView(CTimingFrameWnd::kResultPane));
    CRMView* list = resultView->GetList()->GetView();
    CRMView* shared = resultView->GetRunInfo()->GetResultsView();
    CRMView* info = resultView->GetRunInfo()->GetRunInfoView();
    viewfeed::Feed feed(client);
    std::vector<Car> cars;
    for (int i = 0; i < kCars; ++i)
        cars.push_back({static_cast<DWORD>(i + 1), static_cast<DWORD>(i + 1)});
    std::vector<viewfeed::Row> all;
    for (const Car& car : cars)
        all.push_back(ResultOf(car));
    for (CRMView* view : {list, shared}) {
        feed.Structure(view, kResultColumns);
        feed.All(view, all);
    }
    feed.Structure(info, kRunInfoColumns);
    feed.All(info, {RunInfoOf(0)});
    FromServer(client, LapRowMessage::kLapViewAttach, Concat({Le32(kRunID), Le32(0)}));
    if (resultView->GetList()->GetItemCount() != kCars) {
        state.SkipWithError("the list did not fill");
        return;
    }
    application.processEvents();

    long passings = 0;
    double busyShare = 0;
    double longestMs = 0;
    for (auto _ : state) {
        QTimer pass;
        pass.setTimerType(Qt::PreciseTimer);
        pass.setInterval(1000 / kPerSecond);
        std::vector<DWORD> byPosition(kCars + 1);
        for (const Car& car : cars)
            byPosition[car.position] = car.id;
        QObject::connect(&pass, &QTimer::timeout, [&] {
            Car& car = cars[static_cast<std::size_t>(passings % kCars)];
            ++car.laps;
            car.total += 60 * kSecond;
            const QRVTIME time = 36000 * kSecond + passings * (kSecond / kPerSecond);
            FromServer(client, LapRowMessage::kLapRowAdd,
                       Concat({Le32(kRunID), LapRowRecord(static_cast<DWORD>(passings + 1), car.id, time,
                                                          static_cast<WORD>(car.laps))}));
            std::vector<viewfeed::Row> changed{ResultOf(car)};
            if (passings % 10 == 0 && car.position > 1) {
                Car& ahead = cars[byPosition[car.position - 1] - 1];
                std::swap(car.position, ahead.position);
                byPosition[car.position] = car.id;
                byPosition[ahead.position] = ahead.id;
                changed = {ResultOf(car), ResultOf(ahead)};
            }
            feed.Modify(list, changed);
            feed.Modify(shared, changed);
            feed.Modify(info, {RunInfoOf(passings * (kSecond / kPerSecond))});
            ++passings;
        });
        QTimer::singleShot(seconds * 1000, &application, [] { QCoreApplication::exit(0); });
        QElapsedTimer wall;
        application.Measure(true);
        wall.start();
        pass.start();
        application.exec();
        const double wallNs = static_cast<double>(wall.nsecsElapsed());
        busyShare = static_cast<double>(application.busy.count()) / wallNs * 100.0;
        longestMs = static_cast<double>(application.longest.count()) / 1e6;
        application.Measure(false);
    }
    state.counters["busy_pct"] = busyShare;
    state.counters["longest_event_ms"] = longestMs;
    state.counters["passings_per_s"] = static_cast<double>(passings) / seconds;
    state.counters["rows"] = resultView->GetList()->GetItemCount();
    frame.Disconnect();
}
BENCHMARK(BM_TimingFrame50CarsAt500PassingsPerSecond)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The live result list on the user-interface thread: a shown list of 500 result rows over a client
// view that receives 500 passings per second (each a modify message of the passing car's row, and
// every tenth an overtaking that changes two rows' positions). Reports the share of the wall time
// the user-interface thread was busy (message handling, the list's model, repainting) and the
// longest single event it handled (the longest stall an operator could feel).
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
#include "client/RMComm.h"
#include "client/tests/ViewFeed.h"
#include "console/resultcontrols/RMListCtrl.h"
#include "datamodel/tests/FakeModule.h"

namespace {

using viewfeed::Number;
using viewfeed::Text;
using viewfeed::Time;

// RowOf fills its cells in this order, so a column added, removed or moved here needs the same
// change there.
const std::vector<CVGColumn> kColumns = {
    {kColumnDWord, "Pos", "lgHeader_Pos", 40, kAlignRight},
    {kColumnText, "No", "lgHeader_No", 45, kAlignLeft},
    {kColumnText, "Name", "lgHeader_Last_Name", 140, kAlignLeft},
    {kColumnText, "Class", "lgHeader_Class", 60, kAlignLeft},
    {kColumnText, "Status", "lgHeader_Status", 60, kAlignLeft},
    {kColumnDWord, "Laps", "lgHeader_Laps", 45, kAlignRight},
    {kColumnTime, "Total", "lgHeader_TotalTm", 90, kAlignRight},
    {kColumnDifference, "Gap", "lgHeader_Gap", 80, kAlignRight},
    {kColumnTime, "Last", "lgHeader_LastTm", 80, kAlignRight},
    {kColumnTime, "Best", "lgHeader_BestTm", 80, kAlignRight},
};

// A car's id is its index in cars plus one and stays fixed, while position changes with each
// overtaking.
struct Car {
    DWORD id;
    DWORD position;
    DWORD laps = 0;
    INT64 total = 0;
};

// Last and Best depend on the id alone: car 100 gives 100 % 97 = 3, so a lap of 60030000 and a
// best of 60010000. Between messages only the position, the laps, the total and the gap change.
viewfeed::Row RowOf(const Car& car) {
    const INT64 lap = 60000000 + static_cast<INT64>(car.id % 97) * 10000;
    return {
        car.id,
        {Number(car.position), Text(std::to_string(car.id)), Text("Driver " + std::to_string(car.id)),
         Text("A"), Text("Active"), Number(car.laps), Time(car.total),
         Time(static_cast<INT64>(car.position) * 250000, kColumnDifference), Time(lap), Time(lap - 20000)}};
}

void BM_ResultList500RowsAt500PassingsPerSecond(benchmark::State& state) {
    TimedApplication& application = BenchApplication();
    FakeHostModule module;
    CRMComm client(&module);
    client.OnInitialize(1);
    client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
    viewfeed::Feed feed(client);

    constexpr int kRows = 500;
    constexpr int kPerSecond = 500;
    const int seconds = static_cast<int>(state.range(0));
    std::vector<Car> cars;
    for (int i = 0; i < kRows; ++i)
        cars.push_back({static_cast<DWORD>(i + 1), static_cast<DWORD>(i + 1)});

    CRMListCtrl list;
    list.SetRMComm(&client);
    list.SetSortColumn("lgHeader_Pos", 1);
    list.Connect("lgView_Results", 0, CParameters("UniqueID", DWORD{0x40000000}), 0);
    feed.Structure(list.GetView(), kColumns);
    std::vector<viewfeed::Row> all;
    for (const Car& car : cars)
        all.push_back(RowOf(car));
    feed.All(list.GetView(), all);
    // Figures taken over a partly filled list would not be comparable, so the run ends here.
    if (list.GetItemCount() != kRows) {
        state.SkipWithError("the list did not fill");
        return;
    }
    list.resize(1000, 700);
    list.show();
    list.selectionModel()->select(list.GetModel()->index(3, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Handles the events pending from the first show before measuring starts, so they do not count
    // as a stall.
    application.processEvents();

    long passings = 0;
    double busyShare = 0;
    double longestMs = 0;
    for (auto _ : state) {
        QTimer pass;
        pass.setTimerType(Qt::PreciseTimer);
        // Whole milliseconds: 1000 / 500 is 2, but a rate of 300 would give 3 and so about 333
        // passings per second.
        pass.setInterval(1000 / kPerSecond);
        // Maps a position to the car's id; positions start at 1, so slot 0 stays unused.
        std::vector<DWORD> byPosition(kRows + 1);
        for (const Car& car : cars)
            byPosition[car.position] = car.id;
        QObject::connect(&pass, &QTimer::timeout, [&] {
            // Cars pass in turn, so each comes round again after 500 passings, about once a
            // second.
            Car& car = cars[static_cast<std::size_t>(passings % kRows)];
            ++car.laps;
            car.total += 60000000;
            std::vector<viewfeed::Row> changed{RowOf(car)};
            // The leader has nobody ahead, and slot 0 would give no valid index. At passing 10,
            // car 11 in position 11 swaps with car 10: both rows go out, though only car 11 gains
            // a lap.
            if (passings % 10 == 0 && car.position > 1) {
                Car& ahead = cars[byPosition[car.position - 1] - 1];
                std::swap(car.position, ahead.position);
                byPosition[car.position] = car.id;
                byPosition[ahead.position] = ahead.id;
                // Built again after the swap, because the row made above still holds the old
                // position.
                changed = {RowOf(car), RowOf(ahead)};
            }
            feed.Modify(list.GetView(), changed);
            ++passings;
        });
        // Ends the exec below; the handler's references to locals of this iteration are used only
        // while that loop runs.
        QTimer::singleShot(seconds * 1000, &application, [] { QCoreApplication::exit(0); });
        QElapsedTimer wall;
        application.Measure(true);
        wall.start();
        pass.start();
        application.exec();
        const double wallNs = static_cast<double>(wall.nsecsElapsed());
        // Both counts are in nanoseconds: 1 s busy in 5 s of wall time gives 20.
        busyShare = static_cast<double>(application.busy.count()) / wallNs * 100.0;
        longestMs = static_cast<double>(application.longest.count()) / 1e6;
        application.Measure(false);
    }
    state.counters["busy_pct"] = busyShare;
    state.counters["longest_stall_ms"] = longestMs;
    // Counts the passings really sent: 2400 in 5 s reads 480, which shows a thread that fell
    // behind its timer.
    state.counters["passings_per_s"] = static_cast<double>(passings) / seconds;
    state.counters["rows"] = list.GetItemCount();
}
// The argument is the seconds of feed. A single iteration matters, since passings adds up over
// iterations but is divided by the seconds of one.
BENCHMARK(BM_ResultList500RowsAt500PassingsPerSecond)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

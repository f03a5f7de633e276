// The passing list of the timing window over a run of 50,000 lap rows (offscreen, shown as the
// passing view shows it, inside a running event loop as in the console): one new passing arriving
// as the result manager sends it (a lap row of the run's lap view), which waits for the list's
// next frame (no full refresh), and the rebuild of the list filtered on one competitor of fifty.
// Over 300,000 rows: a competitor's best lap changed in the results view, and a change of the rows
// behind a passing that came out of order, each until the list has painted what changed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BenchApplication.h"
#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "console/passings/PassingListCtrl.h"
#include "controls/QRVInterface.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"

namespace {

constexpr QRVTIME kSecond = 1000000;
constexpr int kCars = 50;
constexpr int kRows = 50000;

Bytes LapRowRecord(DWORD passingId, QRVTIME time) {
    SLapRowWire wire;
    wire.passingId = static_cast<int>(passingId);
    wire.competitorId = static_cast<int>(1 + passingId % kCars);
    wire.transponder = 1000 + 1 + passingId % kCars;
    wire.passingTime = time;
    wire.lap = static_cast<WORD>(passingId / kCars);
    wire.leadLap = wire.lap;
    wire.lapTime = 60 * kSecond;
    wire.hits = 40;
    return clienttest::Written([&](CKXBuffer& b) { wire.ToMessage(b); });
}

struct PassingListRig {
    explicit PassingListRig(int rows = kRows) {
        client.OnInitialize(1);
        client.OnModifyModule(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 1);
        std::vector<clienttest::CompetitorFields> competitors;
        for (int i = 1; i <= kCars; ++i)
            competitors.push_back({.id = static_cast<DWORD>(i),
                                   .registration = std::to_string(i),
                                   .lastName = "Driver " + std::to_string(i),
                                   .transponders = {1000u + static_cast<DWORD>(i)},
                                   .number = std::to_string(i)});
        Send(DataMessage::kConnect, Le32(0));
        Send(DataMessage::kGetAll,
             clienttest::DataSet({.runCompetitors = competitors, .runFlags = 0x0002, .runType = 2}));
        look.Initialize();
        list.Initialize(&look, &client, nullptr);
        list.resize(900, 400);
        list.show();
        list.Connect(client.RunFind(datatest::kRunID));
        Bytes all = Concat({Le32(datatest::kRunID), Le32(static_cast<DWORD>(rows))});
        for (DWORD id = 1; id <= static_cast<DWORD>(rows); ++id) {
            Bytes one = LapRowRecord(id, Time(id));
            all.insert(all.end(), one.begin(), one.end());
        }
        Send(LapRowMessage::kLapViewAttach, all);
        QApplication::processEvents();
    }
    static QRVTIME Time(DWORD id) { return 36000 * kSecond + static_cast<QRVTIME>(id) * 10000; }
    void Send(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(viewfeed::Feed::kResultManager, viewfeed::Feed::kResultManagerProcess, 0, 0, 0,
                            0);
        client.ProcessMessage(*message);
    }
    // The passing `id` arrives as the result manager's new lap row.
    void AddPassing(DWORD id) {
        Send(LapRowMessage::kLapRowAdd, Concat({Le32(datatest::kRunID), LapRowRecord(id, Time(id))}));
    }

    FakeHostModule module;
    CRMComm client{&module};
    viewfeed::Feed feed{client};
    CQRVInterface look;
    CPassingListCtrl list;
};

void BM_PassingListAppendOneOf50000(benchmark::State& state) {
    BenchApplication();
    PassingListRig rig;
    if (rig.list.GetItemCount() != kRows) {
        state.SkipWithError("the list did not fill");
        return;
    }
    DWORD id = kRows;
    const int refreshes = rig.list.GetModel()->GetFullRefreshes();
    InEventLoop([&] {
        for (auto _ : state) {
            ++id;
            rig.AddPassing(id);
        }
        rig.list.FlushRows();
    });
    state.counters["full_refreshes"] = rig.list.GetModel()->GetFullRefreshes() - refreshes;
    state.counters["rows"] = rig.list.GetItemCount();
}
BENCHMARK(BM_PassingListAppendOneOf50000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The same, each passing followed by the frame that shows it: the list lays the new row out and
// follows the end (FlushRows, which the list's frame timer calls when the frame is due: called
// here at once, so that the frame's wait is not counted), then the window paints what changed (its
// update request, sent at once), as on a screen between two passings. cells_per_passing counts the
// cells drawn for each.
void BM_PassingListAppendAndShowOneOf50000(benchmark::State& state) {
    BenchApplication();
    PassingListRig rig;
    DWORD id = kRows;
    const long long drawn = rig.list.GetCellDrawer()->GetDrawnCells();
    InEventLoop([&] {
        for (auto _ : state) {
            ++id;
            rig.AddPassing(id);
            rig.list.FlushRows();
            while (rig.list.IsFollowPending())
                QApplication::processEvents();
            QCoreApplication::sendPostedEvents(&rig.list, QEvent::UpdateRequest);
        }
    });
    const QRect last = rig.list.visualRect(rig.list.model()->index(rig.list.GetItemCount() - 1, 0));
    if (!last.isValid() || last.bottom() > rig.list.viewport()->height())
        state.SkipWithError("the last row is not in sight");
    state.counters["rows"] = rig.list.GetItemCount();
    state.counters["cells_per_passing"] =
        static_cast<double>(rig.list.GetCellDrawer()->GetDrawnCells() - drawn) /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_PassingListAppendAndShowOneOf50000)->Iterations(500)->Unit(benchmark::kMicrosecond);

// The whole page of the list painted (about 20 rows of 14 cells), as after a change of every row
// or an uncovered window: what the cell drawer costs.
void BM_PassingListPaintPage50000(benchmark::State& state) {
    BenchApplication();
    PassingListRig rig;
    rig.list.scrollToBottom();
    const long long drawn = rig.list.GetCellDrawer()->GetDrawnCells();
    for (auto _ : state)
        rig.list.viewport()->repaint();
    state.counters["cells_per_paint"] =
        static_cast<double>(rig.list.GetCellDrawer()->GetDrawnCells() - drawn) /
        static_cast<double>(state.iterations());
}
BENCHMARK(BM_PassingListPaintPage50000)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_PassingListFilterRebuild50000(benchmark::State& state) {
    BenchApplication();
    PassingListRig rig;
    DWORD competitor = 1;
    for (auto _ : state) {
        rig.list.SetCompetitorFilter({competitor});
        competitor = 1 + competitor % kCars;
    }
    state.counters["rows_shown"] = rig.list.GetItemCount();
}
BENCHMARK(BM_PassingListFilterRebuild50000)->Iterations(20)->Unit(benchmark::kMillisecond);

// The results view of the passing list with every competitor's best lap.
void FeedBestLaps(PassingListRig& rig, QRVTIME offset) {
    CRMView* results = rig.list.GetModel()->GetResultsView();
    rig.feed.Structure(results, {{kColumnDWord, "Pos", "lgHeader_Pos", 40, kAlignRight},
                                 {kColumnTime, "Best", "lgHeader_BestTm", 85, kAlignRight}});
    std::vector<viewfeed::Row> rows;
    for (DWORD car = 1; car <= kCars; ++car)
        rows.push_back({car, {viewfeed::Number(car), viewfeed::Time(60 * kSecond + offset)}});
    rig.feed.All(results, rows);
}

// What the window paints for a change: its update request, sent at once.
void PaintChange(PassingListRig& rig) {
    QCoreApplication::sendPostedEvents(&rig.list, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(rig.list.viewport(), QEvent::UpdateRequest);
}

void BM_PassingListBestLapChangeOf300000(benchmark::State& state) {
    BenchApplication();
    PassingListRig rig(300000);
    rig.list.scrollToBottom();
    FeedBestLaps(rig, 0);
    PaintChange(rig);
    const long long drawn = rig.list.GetCellDrawer()->GetDrawnCells();
    QRVTIME best = 60 * kSecond;
    DWORD car = 1;
    for (auto _ : state) {
        best -= 1000;
        rig.feed.Modify(rig.list.GetModel()->GetResultsView(),
                        {{car, {viewfeed::Number(car), viewfeed::Time(best)}}});
        PaintChange(rig);
        car = 1 + car % kCars;
    }
    state.counters["cells_per_change"] =
        static_cast<double>(rig.list.GetCellDrawer()->GetDrawnCells() - drawn) /
        static_cast<double>(state.iterations());
    state.counters["rows"] = rig.list.GetItemCount();
}
BENCHMARK(BM_PassingListBestLapChangeOf300000)->Iterations(200)->Unit(benchmark::kMicrosecond);

// A passing that comes out of order changes the rows behind it (every row reported changed).
void BM_PassingListChangeBehindOf300000(benchmark::State& state) {
    BenchApplication();
    PassingListRig rig(300000);
    DWORD id = 300001;
    // The lap view counts a passing as out of order against the newest that came live.
    rig.AddPassing(id);
    rig.list.FlushRows();
    rig.list.scrollToBottom();
    PaintChange(rig);
    const QRVTIME newest = PassingListRig::Time(id);
    for (auto _ : state) {
        ++id;
        rig.Send(LapRowMessage::kLapRowAdd,
                 Concat({Le32(datatest::kRunID), LapRowRecord(id, newest - 5000)}));
        rig.list.FlushRows();
        PaintChange(rig);
    }
    state.counters["rows"] = rig.list.GetItemCount();
}
BENCHMARK(BM_PassingListChangeBehindOf300000)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

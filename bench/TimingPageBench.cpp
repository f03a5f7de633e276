// The operator's timing page at endurance scale: the timing panel (flag buttons) with its frame of
// passing list, lap chart and result list (with the run information bar), offscreen at 1280 x 760
// and painted once a frame as the console paints (CPaintPacer), over a race of 60 competitors that
// already holds N stored passings (1k, 10k, 100k, 300k). Each new passing comes as the result
// manager sends it: a lap row of the run's lap view, the passing car's results row modified in both
// results views (every tenth an overtaking that changes two rows) and the run information's row.
//
//   BM_TimingPageCpuPerPassing/N  500 passings a second for 4 s, each handed in from a timer as
//                                 the kernel callback hands messages over: cpu_us_per_passing is
//                                 the user-interface thread's processor time per passing (paints
//                                 included), busy_pct its share of the wall time
//   BM_TimingPageSustainedRate/N  passings as fast as the page takes them, for 4 s: every turn of
//                                 the event loop hands in passings for 16 ms (the kernel
//                                 callback's turn budget), then the loop paints and goes on;
//                                 passings_per_s is the rate, lag_ms how long after the last one
//                                 every view showed it (the passing list its row, the lap chart its
//                                 box, each view painted since); cpu_pct the thread's share of
//                                 the wall time on the processor, passings_per_cpu_s the rate per
//                                 second of it; TARVEX_SUSTAINED_TURNS=N hands in 500 passings a
//                                 turn for N turns instead (to count instructions per passing)
//   BM_TimingPageClickLatency/N   500 passings a second as above, and every 100 ms a click on a row
//                                 of the result list queued as the window system queues one:
//                                 click_ms (median and max) from the click queued to the list
//                                 handling it, shown_ms to the list's next paint (the row selected)
//   BM_TimingPageMemory/N         rss_mb, the program's resident memory with the page loaded with
//                                 N passings and 2,000 more fed live (the heap's free pages given
//                                 back before the page is made)
//   BM_TimingPageDisconnect/N     the page loaded with N passings let go of its run, as another
//                                 event, another run or closing the console does: disconnect_ms
//                                 from the disconnect to the page painted empty, ns_per_passing
//                                 the same per stored passing, load_ms the load before it
//   BM_TimingPageRestartLapchart/N  a console started on a running race: the page gets its load
//                                 of N passings at one size and its final size after it, as a
//                                 main window does while it opens; newest_lap_ms from the load
//                                 arriving to the lap chart showing the newest lap, then 500
//                                 passings a second for 3 s: newest_in_view_pct, the share of
//                                 looks (every 20 ms) that found the newest passing's lap in view
#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchApplication.h"
#include "bench/ThreadUsage.h"
#include "bench/TimingViews.h"
#include "client/RMComm.h"
#include "client/tests/ClientTestSupport.h"
#include "client/tests/ViewFeed.h"
#include "console/passings/PassingListCtrl.h"
#include "console/passings/PassingsArea.h"
#include "console/resultcontrols/Lapchart.h"
#include "console/timing/LapchartFormView.h"
#include "console/timing/PassingView.h"
#include "console/timing/ResultFormView.h"
#include "console/timing/ResultListCtrl.h"
#include "console/timing/RunInfoDialog.h"
#include "console/timing/TimingDialog.h"
#include "console/timing/TimingFrameWnd.h"
#include "controls/PaintPacer.h"
#include "controls/QRVInterface.h"
#include "datamodel/LapRowWire.h"
#include "datamodel/tests/FakeModule.h"
#include "datamodel/tests/RecordTestUtil.h"
#include "platform/Memory.h"

namespace timingpage_bench {

using viewfeed::Number;
using viewfeed::Text;
using viewfeed::Time;

constexpr QRVTIME kSecond = 1000000;
constexpr QRVTIME kStart = 36000 * kSecond;
constexpr int kCars = 60;
constexpr WORD kResultManager = viewfeed::Feed::kResultManager;
constexpr DWORD kResultManagerProcess = viewfeed::Feed::kResultManagerProcess;

using timingbench::kResultColumns;
using timingbench::kRunInfoColumns;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Car {
    DWORD id;
    DWORD position;
    DWORD laps = 0;
};

// The page over one client, loaded with `stored` passings; Feed hands in the next one.
class TimingPage {
public:
    // `size`: the page's size while the stored passings arrive.
    explicit TimingPage(int stored, QSize size = QSize(1280, 760)) {
        m_client.OnInitialize(1);
        m_client.OnModifyModule(kResultManager, kResultManagerProcess, 0, 1);
        const std::vector<clienttest::CompetitorFields> competitors = timingbench::RaceField(kCars);
        FromServer(DataMessage::kConnect, Le32(0));
        FromServer(DataMessage::kGetAll,
                   clienttest::DataSet({.runCompetitors = competitors, .runFlags = 0x0002, .runType = 2}));
        m_run = m_client.RunFind(datatest::kRunID);
        for (int i = 0; i < kCars; ++i)
            m_cars.push_back({static_cast<DWORD>(i + 1), static_cast<DWORD>(i + 1)});
        m_byPosition.resize(kCars + 1);
        for (const Car& car : m_cars)
            m_byPosition[car.position] = car.id;

        m_look.Initialize();
        // The passing list, as the console's page sets its panel up.
        if (auto* view =
                dynamic_cast<CPassingView*>(m_panel.GetFrame()->GetView(CTimingFrameWnd::kPassingPane)))
            InstallPassingsArea(*view);
        m_panel.Initialize(&m_look, &m_client, nullptr);
        m_panel.OnInitDialog();
        m_panel.resize(size);
        m_panel.show();
        m_panel.Connect(m_run);
        CTimingFrameWnd* frame = m_panel.GetFrame();
        m_resultView = dynamic_cast<CResultFormView*>(frame->GetView(CTimingFrameWnd::kResultPane));
        m_passings = frame->findChild<CPassingListCtrl*>();
        if (auto* chart = dynamic_cast<CLapchartFormView*>(frame->GetView(CTimingFrameWnd::kLapchartPane)))
            m_lapchart = chart->GetChart();
        m_list = m_resultView->GetList()->GetView();
        m_shared = m_resultView->GetRunInfo()->GetResultsView();
        m_info = m_resultView->GetRunInfo()->GetRunInfoView();
        std::vector<viewfeed::Row> all;
        for (const Car& car : m_cars)
            all.push_back(ResultOf(car));
        for (CRMView* view : {m_list, m_shared}) {
            m_feed.Structure(view, kResultColumns);
            m_feed.All(view, all);
        }
        m_feed.Structure(m_info, kRunInfoColumns);
        m_feed.All(m_info, {RunInfoOf(0)});

        // The stored passings, as the lap view's first answer brings them.
        Bytes rows = Concat({Le32(datatest::kRunID), Le32(static_cast<DWORD>(stored + 1))});
        Append(rows, Row(m_nextId++, 0, kStart, 0, 0, SLapRowWire::kRowFlag));
        for (int i = 0; i < stored; ++i)
            Append(rows, NextPassing());
        m_loaded.start();
        FromServer(LapRowMessage::kLapViewAttach, rows);
        m_pacer.Install();
        Settle();
    }
    ~TimingPage() {
        m_pacer.Uninstall();
        if (m_connected)
            m_panel.Disconnect();
    }
    // The run let go of, as the operator page does on another event or run.
    void Disconnect() {
        m_panel.Disconnect();
        m_connected = false;
    }
    bool IsEmpty() const {
        return m_passings->GetItemCount() == 0 && m_lapchart->GetModel().GetLapCount() == 0 &&
               m_pacer.GetWaiting() == 0;
    }

    bool IsReady() const {
        return m_run != nullptr && m_passings != nullptr && m_lapchart != nullptr && m_list != nullptr &&
               m_passings->GetItemCount() == static_cast<int>(m_nextId - 1);
    }

    // One passing with what the result manager sends with it.
    void Feed() {
        Car& car = m_cars[static_cast<std::size_t>(m_passed % kCars)];
        Bytes row = NextPassing();
        FromServer(LapRowMessage::kLapRowAdd, Concat({Le32(datatest::kRunID), row}));
        std::vector<viewfeed::Row> changed{ResultOf(car)};
        if (m_passed % 10 == 0 && car.position > 1) {
            Car& ahead = m_cars[m_byPosition[car.position - 1] - 1];
            std::swap(car.position, ahead.position);
            m_byPosition[car.position] = car.id;
            m_byPosition[ahead.position] = ahead.id;
            changed = {ResultOf(car), ResultOf(ahead)};
        }
        m_feed.Modify(m_list, changed);
        m_feed.Modify(m_shared, changed);
        m_feed.Modify(m_info, {RunInfoOf(static_cast<QRVTIME>(m_passed) * kSecond)});
    }

    // Every passing handed in is in the passing list and the lap chart, and the page was painted
    // since.
    bool IsCurrent() const {
        const int rows = static_cast<int>(m_nextId - 1);
        return m_passings->GetItemCount() == rows && !m_passings->IsFollowPending() &&
               m_lapchart->GetModel().FindBox(m_nextId - 1) != nullptr && m_pacer.GetWaiting() == 0;
    }
    void Settle() {
        QElapsedTimer deadline;
        deadline.start();
        while ((!IsCurrent() || deadline.elapsed() < 50) && deadline.elapsed() < 60000)
            QApplication::processEvents();
    }
    int GetPaints() const { return m_pacer.GetPaints(m_panel.window()); }
    // TARVEX_SHOTS=DIR: pictures of the page, its passing list and its lap chart there, named
    // after `name`.
    void SaveShots(const std::string& name) {
        const char* folder = std::getenv("TARVEX_SHOTS");
        if (folder == nullptr)
            return;
        const QString base = QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromStdString(name);
        m_panel.window()->grab().save(base + QStringLiteral("-page.png"));
        // The page's frame leaves the list the room of its splitter: a size to read it at.
        m_passings->resize(std::max(m_passings->width(), 1200), std::max(m_passings->height(), 480));
        QApplication::processEvents();
        m_passings->grab().save(base + QStringLiteral("-passings.png"));
        // The lap chart likewise, keeping its place at the end of the laps as a resize does.
        m_lapchart->resize(std::max(m_lapchart->width(), 1200), std::max(m_lapchart->height(), 360));
        QApplication::processEvents();
        m_lapchart->grab().save(base + QStringLiteral("-lapchart.png"));
    }
    CResultListCtrl* GetResultList() const { return m_resultView->GetList(); }
    CRMLapchart* GetLapchart() const { return m_lapchart; }
    void Resize(QSize size) { m_panel.resize(size); }
    // Since the stored passings arrived.
    qint64 SinceLoad() const { return m_loaded.nsecsElapsed(); }
    // Whether the lap chart shows the column of the newest passing.
    bool ShowsNewestLap() const {
        const CRMLapchartModel& model = m_lapchart->GetModel();
        const CRMLapPassing* newest = model.FindBox(m_nextId - 1);
        if (newest == nullptr || newest->GetColumn() == nullptr || model.GetFirstVisible() < 0)
            return false;
        const int column = newest->GetColumn()->GetLapNumber();
        return column >= model.GetFirstVisible() && column < model.GetEndVisible();
    }

private:
    static void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

    Bytes Row(DWORD id, DWORD competitor, QRVTIME time, WORD lap, WORD leadLap, int kind) {
        SLapRowWire wire;
        wire.passingId = static_cast<int>(id);
        wire.competitorId = static_cast<int>(competitor);
        wire.transponder = kind == SLapRowWire::kRowFlag ? 0 : 1000 + competitor;
        wire.flags =
            (static_cast<DWORD>(kind) << SLapRowWire::kKindShift) | (1u << SLapRowWire::kFlagStateShift);
        wire.passingTime = time;
        wire.photocellTime = QRVTIME_NONE;
        wire.lap = lap;
        wire.leadLap = leadLap;
        wire.lapTime = 60 * kSecond;
        wire.hits = 40;
        return clienttest::Written([&](CKXBuffer& b) { wire.ToMessage(b); });
    }
    // The next car over the line, a second after the one before.
    Bytes NextPassing() {
        Car& car = m_cars[static_cast<std::size_t>(m_passed % kCars)];
        ++car.laps;
        const WORD leader = static_cast<WORD>(m_passed / kCars + 1);
        const QRVTIME time = kStart + static_cast<QRVTIME>(m_passed + 1) * kSecond;
        ++m_passed;
        return Row(m_nextId++, car.id, time, static_cast<WORD>(car.laps), leader,
                   SLapRowWire::kRowTransponder);
    }
    viewfeed::Row ResultOf(const Car& car) const {
        const QRVTIME lap = 60 * kSecond + static_cast<QRVTIME>(car.position) * 1000;
        return {car.id,
                {Number(car.position), Number(0), Text(std::to_string(car.id)),
                 Text("Driver " + std::to_string(car.id)), Text("A"), Number(car.position), Number(car.laps),
                 Time(static_cast<QRVTIME>(car.laps) * lap), Time(lap - 20000), Time(lap)}};
    }
    static viewfeed::Row RunInfoOf(QRVTIME elapsed) {
        CViewCell laps;
        laps.type = kColumnInteger;
        laps.number = 10;
        return {1, {Time(59 * kSecond), Text("Driver 1"), Time(elapsed), laps, Time(QRVTIME_NONE)}};
    }
    void FromServer(WORD code, const Bytes& body) {
        std::unique_ptr<CMessage> message = MessageOf(body, code);
        message->SetSpecial(kResultManager, kResultManagerProcess, 0, 0, 0, 0);
        m_client.ProcessMessage(*message);
    }

    FakeHostModule m_module;
    CRMComm m_client{&m_module};
    viewfeed::Feed m_feed{m_client};
    CQRVInterface m_look;
    CPaintPacer m_pacer;
    CTimingDialog m_panel;
    CBaseRun* m_run = nullptr;
    CResultFormView* m_resultView = nullptr;
    CPassingListCtrl* m_passings = nullptr;
    CRMLapchart* m_lapchart = nullptr;
    CRMView* m_list = nullptr;
    CRMView* m_shared = nullptr;
    CRMView* m_info = nullptr;
    std::vector<Car> m_cars;
    std::vector<DWORD> m_byPosition;
    DWORD m_nextId = 1;
    long m_passed = 0;
    QElapsedTimer m_loaded;
    bool m_connected = true;
};

// Feeds the page `perSecond` passings a second while the event loop runs, counting them in
// `passings`: each tick feeds as many as are due, so a late timer does not lower the rate.
class PacedFeed {
public:
    PacedFeed(TimingPage& page, int perSecond, long& passings) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1000 / perSecond);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &page, perSecond, &passings] {
            while (passings < m_since.elapsed() * perSecond / 1000) {
                page.Feed();
                ++passings;
            }
        });
    }
    void Start() {
        m_since.start();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
};

void BM_TimingPageCpuPerPassing(benchmark::State& state) {
    TimedApplication& application = BenchApplication();
    TimingPage page(static_cast<int>(state.range(0)));
    if (!page.IsReady()) {
        state.SkipWithError("the page did not load");
        return;
    }
    constexpr int kPerSecond = 500;
    constexpr int kMilliseconds = 4000;
    long passings = 0;
    double cpu = 0;
    double busy = 0;
    int paints = 0;
    for (auto _ : state) {
        PacedFeed pass(page, kPerSecond, passings);
        QTimer::singleShot(kMilliseconds, &application, [] { QCoreApplication::exit(0); });
        const int paintsBefore = page.GetPaints();
        const double cpuBefore = ThreadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        application.Measure(true);
        pass.Start();
        application.exec();
        pass.Stop();
        page.Settle();
        cpu = ThreadCpuSeconds() - cpuBefore;
        busy = static_cast<double>(application.busy.count()) / static_cast<double>(wall.nsecsElapsed()) * 100;
        application.Measure(false);
        paints = page.GetPaints() - paintsBefore;
    }
    page.SaveShots("timing-page-" + std::to_string(state.range(0)));
    state.counters["cpu_us_per_passing"] = cpu * 1e6 / static_cast<double>(passings);
    state.counters["busy_pct"] = busy;
    state.counters["passings"] = static_cast<double>(passings);
    state.counters["paints_per_s"] = paints * 1000.0 / kMilliseconds;
}
BENCHMARK(BM_TimingPageCpuPerPassing)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

struct SustainedTurns {
    long passings = 0;
    int turns = 0;
    double seconds = 0;
    double lagMs = 0;
};

// The turns of BM_TimingPageSustainedRate and the wait for every view after them, a function of
// its own so that a profiler can count this stretch alone (callgrind's --toggle-collect). Each
// turn hands in passings for 16 ms until 4 s have passed; with `fixedTurns` each hands in 500
// for that many turns, the same work whatever the machine's speed (for counting instructions).
[[gnu::noinline]] SustainedTurns RunSustainedTurns(TimedApplication& application, TimingPage& page,
                                                   int fixedTurns) {
    constexpr int kMilliseconds = 4000;
    constexpr int kFixedTurnPassings = 500;
    SustainedTurns run;
    QElapsedTimer wall;
    wall.start();
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        QElapsedTimer budget;
        budget.start();
        if (fixedTurns > 0) {
            for (int i = 0; i < kFixedTurnPassings; ++i)
                page.Feed();
            run.passings += kFixedTurnPassings;
        } else {
            while (budget.nsecsElapsed() < std::chrono::nanoseconds(std::chrono::milliseconds(16)).count()) {
                page.Feed();
                ++run.passings;
            }
        }
        ++run.turns;
        if (fixedTurns > 0 ? run.turns >= fixedTurns : wall.elapsed() >= kMilliseconds) {
            turn.stop();
            QCoreApplication::exit(0);
        }
    });
    turn.start();
    application.exec();
    run.seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    QElapsedTimer lag;
    lag.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (page.IsCurrent() || lag.elapsed() >= 60000)
            QCoreApplication::exit(0);
    });
    poll.start(0);
    application.exec();
    run.lagMs = static_cast<double>(lag.nsecsElapsed()) / 1e6;
    return run;
}

void BM_TimingPageSustainedRate(benchmark::State& state) {
    TimedApplication& application = BenchApplication();
    TimingPage page(static_cast<int>(state.range(0)));
    if (!page.IsReady()) {
        state.SkipWithError("the page did not load");
        return;
    }
    const int fixedTurns = qEnvironmentVariableIntValue("TARVEX_SUSTAINED_TURNS");
    SustainedTurns run;
    ThreadUsage usage;
    int paints = 0;
    for (auto _ : state) {
        const int paintsBefore = page.GetPaints();
        const ThreadUsage before = ThreadUsage::Now();
        run = RunSustainedTurns(application, page, fixedTurns);
        usage = ThreadUsage::Now().Since(before);
        paints = page.GetPaints() - paintsBefore;
    }
    state.counters["passings_per_s"] = static_cast<double>(run.passings) / run.seconds;
    state.counters["lag_ms"] = run.lagMs;
    state.counters["passings"] = static_cast<double>(run.passings);
    state.counters["passings_per_turn"] = static_cast<double>(run.passings) / std::max(run.turns, 1);
    state.counters["paints_per_turn"] = static_cast<double>(paints) / std::max(run.turns, 1);
    // The thread's share of the wall time on the processor, and the rate per second of it: on a
    // shared machine the first falls with the load, the second only with the program's own work.
    state.counters["cpu_pct"] = usage.cpuSeconds / (run.seconds + run.lagMs / 1000) * 100;
    state.counters["passings_per_cpu_s"] = static_cast<double>(run.passings) / usage.cpuSeconds;
    state.counters["switches"] = static_cast<double>(usage.switches);
}
BENCHMARK(BM_TimingPageSustainedRate)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Times each mouse press that reaches the watched widget, and the page's first paint after it.
class ClickTimer : public QObject {
public:
    explicit ClickTimer(QWidget* viewport) : m_viewport(viewport) { m_viewport->installEventFilter(this); }
    void Queue() {
        const QPoint at(40, 5 + static_cast<int>(m_queued.size() % 5) * 20);
        m_queued.push_back(m_clock.nsecsElapsed());
        QCoreApplication::postEvent(m_viewport,
                                    new QMouseEvent(QEvent::MouseButtonPress, at, m_viewport->mapToGlobal(at),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            m_viewport, new QMouseEvent(QEvent::MouseButtonRelease, at, m_viewport->mapToGlobal(at),
                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_viewport && event->type() == QEvent::MouseButtonPress &&
            m_handled.size() < m_queued.size())
            m_handled.push_back(m_clock.nsecsElapsed() - m_queued[m_handled.size()]);
        if (watched == m_viewport && event->type() == QEvent::Paint && m_shown.size() < m_handled.size())
            m_shown.push_back(m_clock.nsecsElapsed() - m_queued[m_shown.size()]);
        return false;
    }
    static double Median(std::vector<qint64> values) {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return static_cast<double>(values[values.size() / 2]) / 1e6;
    }
    static double Max(const std::vector<qint64>& values) {
        return values.empty() ? 0
                              : static_cast<double>(*std::max_element(values.begin(), values.end())) / 1e6;
    }
    std::vector<qint64> m_queued;
    std::vector<qint64> m_handled;
    std::vector<qint64> m_shown;

private:
    QWidget* m_viewport;
    QElapsedTimer m_clock{[] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }()};
};

void BM_TimingPageClickLatency(benchmark::State& state) {
    TimedApplication& application = BenchApplication();
    TimingPage page(static_cast<int>(state.range(0)));
    if (!page.IsReady()) {
        state.SkipWithError("the page did not load");
        return;
    }
    constexpr int kPerSecond = 500;
    ClickTimer clicks(page.GetResultList()->viewport());
    long passings = 0;
    for (auto _ : state) {
        PacedFeed pass(page, kPerSecond, passings);
        QTimer click;
        click.setInterval(100);
        QObject::connect(&click, &QTimer::timeout, [&] { clicks.Queue(); });
        QTimer::singleShot(5000, &application, [] { QCoreApplication::exit(0); });
        pass.Start();
        click.start();
        application.exec();
        pass.Stop();
        click.stop();
    }
    state.counters["clicks"] = static_cast<double>(clicks.m_handled.size());
    state.counters["passings"] = static_cast<double>(passings);
    state.counters["click_ms_median"] = ClickTimer::Median(clicks.m_handled);
    state.counters["click_ms_max"] = ClickTimer::Max(clicks.m_handled);
    state.counters["shown_ms_median"] = ClickTimer::Median(clicks.m_shown);
    state.counters["shown_ms_max"] = ClickTimer::Max(clicks.m_shown);
}
BENCHMARK(BM_TimingPageClickLatency)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TimingPageMemory(benchmark::State& state) {
    BenchApplication();
    double rss = 0;
    for (auto _ : state) {
        // What an earlier page or benchmark of this process freed stays resident in the heap's
        // free lists (a repetition read 160 MB where the first read 127): given back first, so
        // that the figure is this page's, whatever ran before it.
        platform::ReleaseFreedMemory();
        TimingPage page(static_cast<int>(state.range(0)));
        if (!page.IsReady()) {
            state.SkipWithError("the page did not load");
            return;
        }
        InEventLoop([&] {
            for (int i = 0; i < 2000; ++i) {
                page.Feed();
                if (i % 50 == 0)
                    QApplication::processEvents();
            }
        });
        page.Settle();
        rss = ResidentMegabytes();
    }
    state.counters["rss_mb"] = rss;
}
BENCHMARK(BM_TimingPageMemory)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TimingPageDisconnect(benchmark::State& state) {
    BenchApplication();
    const int stored = static_cast<int>(state.range(0));
    double disconnectMs = 0;
    double loadMs = 0;
    for (auto _ : state) {
        QElapsedTimer load;
        load.start();
        TimingPage page(stored);
        loadMs = static_cast<double>(load.nsecsElapsed()) / 1e6;
        if (!page.IsReady()) {
            state.SkipWithError("the page did not load");
            return;
        }
        QElapsedTimer clear;
        clear.start();
        InEventLoop([&] { page.Disconnect(); });
        QElapsedTimer deadline;
        deadline.start();
        while (!page.IsEmpty() && deadline.elapsed() < 120000)
            QApplication::processEvents();
        const double ms = static_cast<double>(clear.nsecsElapsed()) / 1e6;
        if (!page.IsEmpty()) {
            state.SkipWithError("the page kept its rows");
            return;
        }
        state.SetIterationTime(ms / 1000);
        disconnectMs = std::max(disconnectMs, ms);
    }
    state.counters["disconnect_ms"] = disconnectMs;
    state.counters["ns_per_passing"] = disconnectMs * 1e6 / stored;
    state.counters["load_ms"] = loadMs;
}
BENCHMARK(BM_TimingPageDisconnect)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TimingPageRestartLapchart(benchmark::State& state) {
    TimedApplication& application = BenchApplication();
    double shownMs = -1;
    double inViewPct = 0;
    long passings = 0;
    for (auto _ : state) {
        TimingPage page(static_cast<int>(state.range(0)), QSize(1600, 900));
        if (!page.IsReady()) {
            state.SkipWithError("the page did not load");
            return;
        }
        page.Resize(QSize(1280, 760));
        QElapsedTimer deadline;
        deadline.start();
        while (!page.ShowsNewestLap() && deadline.elapsed() < 10000)
            QApplication::processEvents();
        if (page.ShowsNewestLap())
            shownMs = static_cast<double>(page.SinceLoad()) / 1e6;
        // Every 20 ms: is the newest passing's lap in view?
        long looks = 0;
        long shown = 0;
        PacedFeed pass(page, 500, passings);
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            ++looks;
            shown += page.ShowsNewestLap() ? 1 : 0;
        });
        QTimer::singleShot(3000, &application, [] { QCoreApplication::exit(0); });
        pass.Start();
        look.start();
        application.exec();
        pass.Stop();
        look.stop();
        page.SaveShots("restart-" + std::to_string(state.range(0)));
        inViewPct = looks > 0 ? 100.0 * static_cast<double>(shown) / static_cast<double>(looks) : 0;
    }
    state.counters["newest_lap_ms"] = shownMs;
    state.counters["newest_in_view_pct"] = inViewPct;
    state.counters["passings"] = static_cast<double>(passings);
}
BENCHMARK(BM_TimingPageRestartLapchart)->Arg(300000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace timingpage_bench

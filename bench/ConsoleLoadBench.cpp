// The operator's console as a process under a long race, measured from outside: the real timing
// server on a temporary program folder, the simulated P3 decoder (a race of a large field on
// laps of 4 to 8 seconds, as many competitors as the rate needs: 3,000 at 500 crossings a
// second), this program as the console that makes the event, the run and its competitors and starts the run,
// and the console program Tarvex (the release build beside the server) on the timing page of
// that run: the passing list, the lap chart and the result list. The console is driven through
// its window script (controls/WindowScript.h) on its standard input, offscreen unless
// QT_QPA_PLATFORM says otherwise. The decoder then sends each crossing at its moment of the race,
// timed on the console's clock.
//
//   memory      the console's resident set size (/proc/PID/status VmRSS) and the server's, every
//               TARVEX_LOAD_STEP crossings sent, at the end and once more after the console had
//               TARVEX_LOAD_SETTLE seconds without new crossings
//   answers     every TARVEX_LOAD_PROBE_MS a window-script command ("wait PassingView", which the
//               console answers from its event loop): the time to its answer, the median, the
//               99th percentile and the longest, and how many took over 50 ms; every page step
//               also a click on the page labels (Registration, back to Timing), timed the same way
//   lag         with every answer the rows of the passing list ("rows PassingView"): the oldest
//               crossing sent and not shown yet at the moment of asking, by how long it had been
//               sent (a crossing is shown when the list holds its row); the median, the 99th
//               percentile and the longest, from the first lap on; read on after the feed (the
//               last crossings must reach the screen as the others do), apart from those
//   threads     the processor share of the server's busiest thread (its result manager) and of the
//               console's (its user-interface thread) over the feed
//   leaving     after the feed, as the operator leaves the long run: another event chosen in the
//               event list (typed into it, as a keyboard chooses), until the console answers; the
//               race's event again and the current-run button, the run loaded again (the longest
//               answer while it loads); then the console closed (SIGTERM, the close without the
//               question) until its process has ended
//
// Goals, checked under any platform (offscreen, or xcb on a real X server): the console under
// TARVEX_LOAD_GOAL_MB (250) at the end of the feed and under TARVEX_LOAD_LEFT_GOAL_MB (150) once
// another event is chosen; answers while fed with a 99th percentile under 16 ms and none (nor a
// page click's) over 50 ms; every crossing on the screen within 1 s of its sending; the server's
// busiest thread under half a processor. A run that misses one fails, and its line "goals" names
// each goal missed.
//
// The settings come from the environment: TARVEX_LOAD_PASSINGS (300000), TARVEX_LOAD_RATE (500
// crossings a second, which sets the field's size), TARVEX_LOAD_STEP (25000), TARVEX_LOAD_PROBE_MS (200),
// TARVEX_LOAD_SETTLE (10), TARVEX_LOAD_CHART (0; 1 docks the competitor chart on the timing page, as the
// operator's profile keeps it, and checks in the window's picture at every step that the chart
// shows boxes on track and no more grey boxes than competitors overdue: the race is timed on the
// console's clock, each crossing at the moment it is sent; ConsoleLoadChartCheck tests the check). With
// TARVEX_SHOTS=DIR the console's window is saved there at the start, at every step and at the end.
// TARVEX_LOAD_WRAP names a program that starts the console (its first argument the console program), e.g. a
// heap profiler; the memory figures are then that program's. The flags before the first crossing are shown,
// the later ones are not (the figures are the console's, not the race's). Run it with bench/console_load.sh,
// which builds it and prints the machine's load.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <QtGui/QImage>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "bench/RaceBenchSupport.h"
#include "common/IniFile.h"
#include "kernel/Format.h"
#include "platform/Clock.h"
#include "platform/tests/TempFolder.h"

namespace {

using namespace simrace;
using namespace racebench;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The field's laps: the fastest pace, how much slower the slowest is, and how much a lap varies
// around a pace (SimRace's rule). The shortest lap, 3.75 s, stays above the 3 s within which the
// server takes a second passing as a double detection.
constexpr QRVTIME kFastestLap = 5 * kSecond;
constexpr QRVTIME kPaceRange = 2 * kSecond;
constexpr auto kWait = 120s;
constexpr const char* kOtherEvent = "Other Meeting";

long Setting(const char* name, long otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atol(text) : otherwise;
}

double Mb(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

// The processor time (clock ticks, user and system) of every thread of a process, by thread id.
std::map<long, long> ThreadTicks(pid_t pid) {
    std::map<long, long> ticks;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The name stands in brackets and may hold blanks: the fields are counted behind it.
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long utime = 0;
        long stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::atol(field.c_str());
            if (i == 15)
                stime = std::atol(field.c_str());
        }
        ticks[std::atol(task.path().filename().c_str())] = utime + stime;
    }
    return ticks;
}

// The share of one processor that the busiest thread of a process had between two readings.
double BusiestThreadShare(const std::map<long, long>& before, const std::map<long, long>& after,
                          double seconds) {
    long most = 0;
    for (const auto& [thread, ticks] : after) {
        auto earlier = before.find(thread);
        most = std::max(most, ticks - (earlier != before.end() ? earlier->second : 0));
    }
    return seconds > 0 ? static_cast<double>(most) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds
                       : 0;
}

// The competitor chart's boxes in a picture of the window, by the look of a box: its first row
// inside the frame, a run of the box's colour (40 to 90 pixels) with the frame's white to its left
// and above it and no box colour above the frame (the lap bar inside a box has), and a box of
// the same width at the same place one box pitch (27 pixels and 2 between) above or below. A box
// on track is black (dark blue in the pit), the others grey: the boxes of each look are counted.
struct SChartBoxes {
    int onTrack = 0;
    int grey = 0;
};
SChartBoxes CountBoxes(const QImage& picture) {
    constexpr int kPitch = 29;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb colours[] = {qRgb(0, 0, 0), qRgb(29, 38, 129), qRgb(128, 128, 128)};
    auto kindOf = [&](QRgb colour) {
        return static_cast<int>(std::find(std::begin(colours), std::end(colours), colour) -
                                std::begin(colours));
    };
    struct Run {
        int y;
        int kind;
    };
    std::map<std::pair<int, int>, std::vector<Run>> runs;  // by left edge and width
    for (int y = 2; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb* above = reinterpret_cast<const QRgb*>(image.constScanLine(y - 1));
        const QRgb* outside = reinterpret_cast<const QRgb*>(image.constScanLine(y - 2));
        for (int x = 1; x < image.width(); ++x) {
            const int kind = kindOf(row[x]);
            if (kind == static_cast<int>(std::size(colours)) || row[x - 1] != white || above[x] != white ||
                kindOf(outside[x]) != static_cast<int>(std::size(colours)))
                continue;
            int end = x;
            while (end < image.width() && row[end] == row[x])
                ++end;
            if (end - x >= 40 && end - x <= 90)
                runs[{x, end - x}].push_back({y, kind});
            x = end - 1;
        }
    }
    // Grey boxes count only in a column of the chart, one that holds a box on track: other grey
    // runs of the window (the lap chart's heads, buttons) have the same look.
    SChartBoxes boxes;
    for (const auto& [place, column] : runs) {
        SChartBoxes inColumn;
        for (const Run& run : column) {
            const bool stacked = std::any_of(column.begin(), column.end(), [&](const Run& other) {
                return other.y == run.y - kPitch || other.y == run.y + kPitch;
            });
            if (stacked)
                ++(run.kind < 2 ? inColumn.onTrack : inColumn.grey);
        }
        if (inColumn.onTrack > 0) {
            boxes.onTrack += inColumn.onTrack;
            boxes.grey += inColumn.grey;
        }
    }
    return boxes;
}

// The chart's verdict on one picture: empty when it follows the race, else why not. A box turns
// grey when its competitor is overdue (no passing for half a lap past the expected one) or has no
// lap to expect one from yet; `mayBeGrey` is how many competitors were so when the picture was
// taken, by the crossings sent. More grey boxes than that are grey for another reason.
std::string ChartVerdict(const SChartBoxes& boxes, int mayBeGrey) {
    if (boxes.onTrack == 0)
        return "no box on track";
    if (boxes.grey > mayBeGrey)
        return std::to_string(boxes.grey) + " boxes grey, only " + std::to_string(mayBeGrey) +
               " competitors overdue or without a lap";
    return {};
}

// The crossings sent so far, per transponder: the last two times, to tell which competitors the
// chart may show grey at a moment (its rule: expected = last + lap, grey from expected + lap / 2).
class CSentCrossings {
public:
    void Add(DWORD transponder, QRVTIME time) {
        std::lock_guard lock(m_mutex);
        auto& [previous, last] = m_times[transponder];
        previous = last;
        last = time;
    }
    int MayBeGrey(int competitors, QRVTIME now) const {
        std::lock_guard lock(m_mutex);
        int count = competitors - static_cast<int>(m_times.size());
        for (const auto& [transponder, times] : m_times) {
            const auto& [previous, last] = times;
            const QRVTIME lap = last - previous;
            if (previous == QRVTIME_NONE || now >= last + lap + lap / 2)
                ++count;
        }
        return count;
    }

private:
    mutable std::mutex m_mutex;
    std::map<DWORD, std::pair<QRVTIME, QRVTIME>> m_times;
};

// A picture of boxes as the chart draws them: on a white frame, 80 x 27, 29 pixels apart.
QImage PaintBoxes(int black, int grey) {
    QImage image(200, 29 * (black + grey) + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < black + grey; ++i)
        for (int y = 10 + 29 * i; y < 10 + 29 * i + 27; ++y)
            for (int x = 10; x < 90; ++x)
                image.setPixel(x, y, i < black ? qRgb(0, 0, 0) : qRgb(128, 128, 128));
    return image;
}

// The check itself, on pictures made here: it passes a chart whose grey boxes are the overdue
// competitors and fails one whose boxes are grey while nobody is overdue.
TEST(ConsoleLoadChartCheck, FailsOnBoxesGreyForAnotherReasonThanBeingOverdue) {
    const struct {
        const char* name;
        int black, grey, mayBeGrey;
        bool passes;
    } rows[] = {
        {"all on track", 5, 0, 0, true},          {"grey boxes overdue", 3, 2, 2, true},
        {"grey, nobody overdue", 3, 2, 0, false}, {"more grey than overdue", 1, 4, 3, false},
        {"none on track", 0, 5, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SChartBoxes boxes = CountBoxes(PaintBoxes(row.black, row.grey));
        EXPECT_EQ(boxes.onTrack, row.black);
        EXPECT_EQ(boxes.grey, row.black > 0 ? row.grey : 0) << "grey counts in the chart's columns only";
        EXPECT_EQ(ChartVerdict(boxes, row.mayBeGrey).empty(), row.passes);
    }
}

// The field that crosses the line `rate` times a second on laps of the paces above (6 s on
// average), and enough laps for `crossings` (the slower complete fewer; a tenth to spare).
int FieldFor(long rate) {
    return static_cast<int>(rate * (kFastestLap + kPaceRange / 2) / kSecond);
}
int LapsFor(size_t crossings, long rate) {
    const double perLapOfTheFastest = static_cast<double>(rate) * kFastestLap / kSecond;
    return static_cast<int>(1.1 * static_cast<double>(crossings) / perLapOfTheFastest) + 1;
}

class ConsoleLoadBench : public ShortLapRaceBench {
protected:
    // A real race at the rate: every competitor's laps seconds long, so that each passing counts
    // (a field of 60 at hundreds of crossings a second would pass every tenth of a second, all
    // double detections). The green flag now, on the clock of the console (its local wall clock,
    // GetQRVTimeOfDay), which tells a competitor on track from one whose passing is long past
    // (the competitor chart's boxes); the feed below keeps the race's times on that clock.
    RaceSettings RaceToRun() const override {
        const long rate = Rate();
        const int field = FieldFor(rate);
        RaceSettings race = ShortLapRace(field, LapsFor(Passings(), rate), 7,
                                         GetQRVTimeOfDay() / kSecond * kSecond, kFastestLap);
        race.paceStep = kPaceRange / field;
        race.gridGap = kSecond / rate;
        return race;
    }
    static size_t Passings() { return static_cast<size_t>(Setting("TARVEX_LOAD_PASSINGS", 300000)); }
    static long Rate() { return std::max(1L, Setting("TARVEX_LOAD_RATE", 500)); }
};

TEST_F(ConsoleLoadBench, TimingPageUnderALongRace) {
    const size_t crossings = Passings();
    const long rate = Rate();
    const int competitors = static_cast<int>(m_race.competitors.size());
    const size_t step = static_cast<size_t>(std::max(1L, Setting("TARVEX_LOAD_STEP", 25000)));
    const auto probeEvery = std::chrono::milliseconds(std::max(10L, Setting("TARVEX_LOAD_PROBE_MS", 200)));
    const auto settle = std::chrono::seconds(Setting("TARVEX_LOAD_SETTLE", 10));
    ASSERT_GE(m_race.crossings.size(), crossings);
    const std::string loadBefore = LoadAverage();

    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(ShowFlagsBeforeFirstCrossing());
    // A second event to leave the race's for (its first letter is the race event's no other's).
    CModifyEvent* other = Results().EventGetNew();
    other->SetName(kOtherEvent);
    other->SetTrackID(Results().GetDefaultTrack()->GetID());
    Results().Synchronize();
    PumpUntil([&] { return FindEvent(kOtherEvent) != nullptr; }, "the second event did not come back");

    // The operator's console, on the server's lock folder: it finds that server and starts none.
    const std::filesystem::path home = m_consoleFolder.Path() / "operator";
    servertest::ApplyQuietSettings(home);
    const bool chart = Setting("TARVEX_LOAD_CHART", 0) != 0;
    if (chart) {
        CIniFile profile((home / "Config" / "Tarvex.ini").string());
        profile.Load();
        profile.Write("Timing", "CompetitorChart", "1");
        profile.Save();
    }
    TestHostProcess console;
    ::setenv("TARVEX_WINDOW_SCRIPT", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string program = TARVEX_CONSOLE;
    std::vector<std::string> arguments{"--home",        home.string(),
                                       "--port",        std::to_string(m_console.Package().GetPort()),
                                       "--lock-folder", m_folder.Path().string(),
                                       "--loopback"};
    if (const char* wrap = std::getenv("TARVEX_LOAD_WRAP"); wrap != nullptr && *wrap != '\0') {
        arguments.insert(arguments.begin(), program);
        program = wrap;
    }
    ASSERT_TRUE(console.Start(program, arguments));
    ::unsetenv("TARVEX_WINDOW_SCRIPT");
    // The console's last lines, for a failure's message (its answers to the probes are most).
    auto said = [&] {
        const std::vector<std::string>& lines = console.Lines();
        std::string text;
        for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
            text += "\n  " + lines[i];
        return text;
    };
    // The page selector, then the timing page, which follows the running run.
    console.Send("wait PageLabel1");
    ASSERT_TRUE(console.WaitForLine("shown: PageLabel1", kWait).has_value()) << said();
    console.Send("click PageLabel1");
    for (const char* view : {"PassingView", "Lapchart", "ResultList"}) {
        console.Send(std::string("wait ") + view);
        ASSERT_TRUE(console.WaitForLine(std::string("shown: ") + view, kWait).has_value()) << said();
    }
    if (const char* shots = std::getenv("TARVEX_SHOTS")) {
        const std::string file = (std::filesystem::path(shots) / "console_load_start.png").string();
        console.Send("grab " + file);
        EXPECT_TRUE(console.WaitForLine("grabbed: " + file, kWait).has_value()) << said();
    }
    const long startKb = ResidentKb(console.GetPid());
    // The rows the passing list shows, asked through the window script; -1 without an answer, -2
    // from a console that does not tell them (an older program through TARVEX_LOAD_WRAP).
    const std::string noRows = "missing: rows PassingView";
    auto shownRows = [&]() -> long {
        const std::string answer = "rows: PassingView ";
        const size_t before = console.Count(answer);
        const size_t refused = console.Count(noRows);
        console.Send("rows PassingView");
        if (!console.WaitFor(
                [&](const std::vector<std::string>&) {
                    return console.Count(answer) > before || console.Count(noRows) > refused;
                },
                kWait))
            return -1;
        if (console.Count(noRows) > refused)
            return -2;
        const std::vector<std::string>& lines = console.Lines();
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            if (line->rfind(answer, 0) == 0)
                return std::atol(line->c_str() + answer.size());
        return -1;
    };
    // The flags before the first crossing, once the list has taken them all in (the same count
    // twice, a probe apart).
    long rowsBefore = shownRows();
    const bool rowsTold = rowsBefore != -2;
    for (int i = 0; i < 50 && rowsTold; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long again = shownRows();
        if (again == rowsBefore)
            break;
        rowsBefore = again;
    }
    ASSERT_TRUE(rowsBefore >= 0 || !rowsTold) << said();

    // The crossings at their moments of the race, from a thread of their own: the probes below
    // must not pace the decoder. The race goes on from now on the console's clock: its times
    // move on by the time the console took to come up since the green flag.
    std::atomic<size_t> sent{0};
    // When each crossing was sent, written before `sent` counts it.
    std::vector<Clock::time_point> sentAt(crossings);
    CSentCrossings sentTimes;
    Clock::time_point fedFrom;
    Clock::time_point fedUntil;
    std::map<long, long> serverTicks = ThreadTicks(m_server->GetPid());
    std::map<long, long> consoleTicks = ThreadTicks(console.GetPid());
    std::thread feeder([&] {
        fedFrom = Clock::now();
        const QRVTIME first = m_race.crossings.front().time;
        const QRVTIME later = GetQRVTimeOfDay() - first;
        for (size_t i = 0; i < crossings; ++i) {
            const Crossing& crossing = m_race.crossings[i];
            std::this_thread::sleep_until(fedFrom + std::chrono::microseconds(crossing.time - first));
            sentAt[i] = Clock::now();
            m_decoder->Pass(crossing.transponder, crossing.time + later);
            sentTimes.Add(crossing.transponder, crossing.time + later);
            sent.store(i + 1);
        }
        fedUntil = Clock::now();
    });

    // One window-script command answered: the time to its answer (ms), or -1 after kWait; `act`,
    // when given, is sent just before it (its time is in the answer's).
    auto timed = [&](const std::string& command, const std::string& answer, const std::string& act = {}) {
        const size_t before = console.Count(answer);
        const Clock::time_point asked = Clock::now();
        if (!act.empty())
            console.Send(act);
        console.Send(command);
        if (!console.WaitFor([&](const std::vector<std::string>&) { return console.Count(answer) > before; },
                             kWait))
            return -1.0;
        return std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    };
    std::vector<double> answers;
    // The lag of the oldest crossing not shown at each probe (ms; 0 when every crossing sent is
    // shown), and the crossings sent when the longest was seen.
    std::vector<double> lags;
    size_t longestLagAt = 0;
    std::vector<double> pageClicks;
    // The lag at this moment into `into`; false when the console gave no answer.
    auto readLag = [&](std::vector<double>& into) {
        if (!rowsTold)
            return true;
        const size_t sentBefore = sent.load();
        const Clock::time_point asked = Clock::now();
        const long rows = shownRows();
        if (rows < 0)
            return false;
        const size_t shown = static_cast<size_t>(std::max(0L, rows - rowsBefore));
        const double lag =
            shown < sentBefore
                ? std::max(0.0, std::chrono::duration<double, std::milli>(asked - sentAt[shown]).count())
                : 0.0;
        if (&into == &lags && (lags.empty() || lag > *std::max_element(lags.begin(), lags.end())))
            longestLagAt = sentBefore;
        into.push_back(lag);
        return true;
    };
    std::vector<std::pair<size_t, std::pair<long, long>>> memory;
    // The docked chart's boxes on track at each step, read from the pictures, which go to
    // TARVEX_SHOTS or else to a folder of their own.
    TempFolder pictures;
    std::vector<std::pair<size_t, std::pair<SChartBoxes, int>>> chartSteps;
    size_t nextStep = step;
    bool lost = false;
    while (!lost && sent.load() < crossings) {
        const Clock::time_point next = Clock::now() + probeEvery;
        // What the server sent this process's own clients meanwhile.
        m_console.Callback().PumpUntil([] { return true; });
        const double answer = timed("wait PassingView", "shown: PassingView");
        lost = answer < 0;
        answers.push_back(answer);
        if (!lost)
            lost = !readLag(lags);
        if (sent.load() >= nextStep) {
            memory.push_back({nextStep, {ResidentKb(console.GetPid()), ResidentKb(m_server->GetPid())}});
            // Away from the timing page and back, as an operator looks at another page.
            console.Send("click PageLabel0");
            console.Send("click PageLabel1");
            pageClicks.push_back(timed("wait PassingView", "shown: PassingView"));
            if (const char* shots = std::getenv("TARVEX_SHOTS"); shots != nullptr || chart) {
                const std::string file =
                    (std::filesystem::path(shots != nullptr ? shots : pictures.Path().string()) /
                     ("console_load_" + std::to_string(nextStep / 1000) + "k.png"))
                        .string();
                console.Send("grab " + file);
                // The docked chart is checked in every picture of the race: it follows the run
                // when boxes show on track.
                if (chart) {
                    const bool grabbed = console.WaitForLine("grabbed: " + file, kWait).has_value();
                    // Taken between the request and its answer: what may be grey at the answer
                    // (the most, as competitors only become overdue with time).
                    const int mayBeGrey = sentTimes.MayBeGrey(competitors, GetQRVTimeOfDay());
                    const SChartBoxes boxes =
                        grabbed ? CountBoxes(QImage(QString::fromStdString(file))) : SChartBoxes{};
                    chartSteps.push_back({nextStep, {boxes, mayBeGrey}});
                }
            }
            nextStep += step;
        }
        std::this_thread::sleep_until(next);
    }
    feeder.join();
    const double fedSeconds = std::chrono::duration<double>(fedUntil - fedFrom).count();
    const double serverShare = BusiestThreadShare(serverTicks, ThreadTicks(m_server->GetPid()), fedSeconds);
    const double consoleShare = BusiestThreadShare(consoleTicks, ThreadTicks(console.GetPid()), fedSeconds);
    const long endKb = ResidentKb(console.GetPid());
    const long serverKb = ResidentKb(m_server->GetPid());
    const Clock::time_point stopped = Clock::now();
    std::vector<double> after;
    // The last crossings must reach the screen as the others did: the lag is read on, apart.
    std::vector<double> lagsAfter;
    while (!lost && Clock::now() - stopped < settle) {
        m_console.Callback().PumpUntil([] { return true; });
        after.push_back(timed("wait PassingView", "shown: PassingView"));
        lost = after.back() < 0 || !readLag(lagsAfter);
        std::this_thread::sleep_for(probeEvery);
    }
    const long settledKb = ResidentKb(console.GetPid());
    if (const char* shots = std::getenv("TARVEX_SHOTS")) {
        const std::string file = (std::filesystem::path(shots) / "console_load_end.png").string();
        console.Send("grab " + file);
        EXPECT_TRUE(console.WaitForLine("grabbed: " + file, kWait).has_value()) << said();
    }

    // Leaving the run: another event, typed into the event list as a keyboard chooses one.
    const std::string loadSwitch = LoadAverage();
    const double switchMs =
        lost ? -1
             : timed(std::string("expect EventList ") + kOtherEvent, "text: EventList", "fill EventList O");
    lost = lost || switchMs < 0;
    const long switchedKb = ResidentKb(console.GetPid());
    // Back to the race's event and its running run, loaded again; its longest answer meanwhile.
    double reloadMs = -1;
    std::vector<double> reload;
    if (!lost) {
        reloadMs = timed("wait CurrentRunButton", "shown: CurrentRunButton", "fill EventList S");
        reload.push_back(timed("wait PassingView", "shown: PassingView", "click CurrentRunButton"));
        const Clock::time_point clicked = Clock::now();
        while (!lost && Clock::now() - clicked < settle) {
            reload.push_back(timed("wait PassingView", "shown: PassingView"));
            lost = reload.back() < 0;
            std::this_thread::sleep_for(probeEvery);
        }
    }
    const long reloadedKb = ResidentKb(console.GetPid());
    // Closing the console with the run loaded: until its process has ended.
    const std::string loadClose = LoadAverage();
    const Clock::time_point closing = Clock::now();
    ::kill(console.GetPid(), SIGTERM);
    const int closeStatus = console.Stop(kWait);
    const double closeMs = std::chrono::duration<double, std::milli>(Clock::now() - closing).count();

    std::printf("machine: nproc %ld, load average before %s, after %s\n", ::sysconf(_SC_NPROCESSORS_ONLN),
                loadBefore.c_str(), LoadAverage().c_str());
    std::printf("race: %d competitors, %zu crossings in %.0f s (%.0f/s, asked %ld/s)\n", competitors,
                sent.load(), fedSeconds, static_cast<double>(sent.load()) / std::max(fedSeconds, 1e-3), rate);
    std::printf(
        "console memory (resident): on the timing page %.1f MB; by crossings sent (console / server):",
        Mb(startKb));
    for (const auto& [count, kb] : memory)
        std::printf(" %zuk %.1f / %.1f MB;", count / 1000, Mb(kb.first), Mb(kb.second));
    std::printf("\nconsole memory at the end %.1f MB, %lld s later %.1f MB (server %.1f MB)\n", Mb(endKb),
                static_cast<long long>(settle.count()), Mb(settledKb), Mb(serverKb));
    const double perCrossing = 1e6 * fedSeconds / static_cast<double>(std::max<size_t>(sent.load(), 1));
    std::printf(
        "busiest thread while fed: server %.3f of a processor (its result manager, %.0f us a crossing), "
        "console %.3f (%.0f us a crossing)\n",
        serverShare, serverShare * perCrossing, consoleShare, consoleShare * perCrossing);
    auto over = [](const std::vector<double>& values, double limit) {
        return std::count_if(values.begin(), values.end(), [&](double v) { return v > limit || v < 0; });
    };
    auto maxOf = [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    std::printf(
        "answers while fed (%zu): median %.1f ms, 99th percentile %.1f ms, longest %.1f ms, over 50 ms %ld\n",
        answers.size(), Percentile(answers, 0.5), Percentile(answers, 0.99), maxOf(answers),
        static_cast<long>(over(answers, 50)));
    std::printf(
        "crossings not on the screen yet at each answer (%zu): the oldest sent %.1f ms before (median), 99th "
        "percentile %.1f ms, longest %.1f ms (at %zu crossings sent), over 1 s %ld\n",
        lags.size(), Percentile(lags, 0.5), Percentile(lags, 0.99), maxOf(lags), longestLagAt,
        static_cast<long>(over(lags, 1000)));
    std::printf("answers after a page click (%zu): median %.1f ms, longest %.1f ms, over 50 ms %ld\n",
                pageClicks.size(), Percentile(pageClicks, 0.5), maxOf(pageClicks),
                static_cast<long>(over(pageClicks, 50)));
    std::printf(
        "answers after the feed (%zu): median %.1f ms, longest %.1f ms; crossings not on the screen yet: "
        "longest %.1f ms, over 1 s %ld\n",
        after.size(), Percentile(after, 0.5), maxOf(after), maxOf(lagsAfter),
        static_cast<long>(over(lagsAfter, 1000)));
    std::printf("another event chosen at %zu crossings (load %s): answered after %.1f ms; console %.1f MB\n",
                sent.load(), loadSwitch.c_str(), switchMs, Mb(switchedKb));
    std::printf(
        "the race's event again %.1f ms, its run loaded again: longest answer %.1f ms over %zu; console %.1f "
        "MB\n",
        reloadMs, maxOf(reload), reload.size(), Mb(reloadedKb));
    std::printf("console closed (load %s): its process ended after %.1f ms (exit status %d)\n",
                loadClose.c_str(), closeMs, closeStatus);
    if (chart) {
        std::printf("competitor chart, boxes on track / grey (competitors overdue or without a lap):");
        for (const auto& [count, seen] : chartSteps)
            std::printf(" %zuk %d / %d (%d);", count / 1000, seen.first.onTrack, seen.first.grey,
                        seen.second);
        std::printf("\n");
        EXPECT_FALSE(chartSteps.empty()) << "no picture of the chart";
        for (const auto& [count, seen] : chartSteps)
            EXPECT_EQ(ChartVerdict(seen.first, seen.second), "")
                << "the chart does not follow the race at " << count << " crossings";
    }
    // The goals, whatever the platform (offscreen or xcb): a run that misses one fails, and says
    // which in one line.
    const double memoryGoal = static_cast<double>(Setting("TARVEX_LOAD_GOAL_MB", 250));
    const double leftGoal = static_cast<double>(Setting("TARVEX_LOAD_LEFT_GOAL_MB", 150));
    std::vector<std::string> missed;
    auto goal = [&](bool met, const std::string& what) {
        if (!met)
            missed.push_back(what);
        return met;
    };
    EXPECT_TRUE(goal(Mb(endKb) < memoryGoal, "the console's memory at the end of the feed under " +
                                                 std::to_string(static_cast<long>(memoryGoal)) + " MB"));
    EXPECT_TRUE(goal(Mb(switchedKb) < leftGoal, "the console's memory after another event was chosen under " +
                                                    std::to_string(static_cast<long>(leftGoal)) + " MB"));
    EXPECT_TRUE(goal(Percentile(answers, 0.99) < 16.0, "the answers' 99th percentile while fed under 16 ms"));
    EXPECT_TRUE(goal(over(answers, 50) == 0, "no answer while fed over 50 ms"));
    EXPECT_TRUE(goal(over(pageClicks, 50) == 0, "no answer after a page click over 50 ms"));
    EXPECT_TRUE(goal(rowsTold, "the console tells the rows of its passing list"));
    EXPECT_TRUE(goal(over(lags, 1000) == 0 && over(lagsAfter, 1000) == 0,
                     "every crossing on the screen within 1 s of its sending"));
    EXPECT_TRUE(goal(serverShare < 0.5, "the server's busiest thread while fed under half a processor"));
    EXPECT_TRUE(goal(!lost, "every command answered within " + std::to_string(kWait.count()) + " s"))
        << said();
    EXPECT_TRUE(
        goal(console.Count("missing: ") == console.Count(noRows), "every control the script names found"))
        << said();
    EXPECT_TRUE(goal(closeStatus == 0, "the console ended within " + std::to_string(kWait.count()) + " s"));
    std::string verdict;
    for (const std::string& what : missed)
        verdict += (verdict.empty() ? "" : "; ") + what;
    std::printf("goals (%s): %s\n",
                std::getenv("QT_QPA_PLATFORM") != nullptr ? std::getenv("QT_QPA_PLATFORM") : "",
                missed.empty() ? "every one met" : ("MISSED: " + verdict).c_str());
}

}  // namespace

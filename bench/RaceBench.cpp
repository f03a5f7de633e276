// The race timed end to end, measured: the real timing server on a temporary program folder, the
// simulated decoder playing the first 100,000 crossings of a long race (50 competitors), this
// process as the operator's console (it makes the event, the run and its competitors and shows
// the flags as the race reaches them) and five results clients, each a console process of its
// own (this program started again with --results-client) that opens a results view of the run
// ("lgView_Results") and writes every row it is shown, with the time it was shown, to its
// standard output.
//
//   latency     the first 10,000 crossings at 500 a second; for each crossing, the time from the
//               decoder sending it to a client showing its competitor's row with that lap
//               (median and 99th percentile over every client that showed it)
//   throughput  the remaining crossings as fast as the decoder sends them; crossings per second
//               from the first sent to every client showing the last
//   memory      the server's resident set size (/proc) each time the clients show another 10,000
//               crossings, up to 100,000
//   disk sync   one fdatasync of a record appended to a file beside the server's passing file,
//               timed 100 times before the latency phase and 100 times after it: the least a
//               passing waits before it is durable, and the yardstick of the latency (its ratio)
//   processor   the time the server's threads and the five clients' threads ran (the scheduler's
//               count) over the latency phase and over 2 s before it with no crossing, as a share
//               of one core
//   stages      for the same crossings, where the time goes: the server stamps each passing as it
//               passes the stages of its road (TARVEX_ROAD_STAMPS, see kernel/RoadStamps.h), from
//               the decoder port thread to the result table's views; the last stage ends at a
//               client showing the row (median and 99th percentile of each stage)
//   replay      the server stopped and started again on its folder; then the time from a results
//               view opening on the run to it showing every lap of the 100,000 stored crossings
//               (the server loads and replays the run for its first listener)
//
// A second test runs the same race beside 100,000 passings of 25,000 transponders of no
// competitor (UnknownTranspondersBench, below): the latency alone and beside them, the rate of
// the unknown passings end to end, a late client's connect, the memory.
//
// A third runs it while the operator's console edits 100 competitors a second of an event of
// 10,000 (CompetitorEditsBench, below): the latency alone and beside the edits.
//
// The figures go to standard output. Run with `make bench-race`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "bench/RaceBenchSupport.h"

extern char** environ;

namespace {

using namespace simrace;
using namespace racebench;
using Clock = std::chrono::steady_clock;

constexpr int kCompetitors = 50;
constexpr int kLaps = 3100;  // slower competitors complete fewer: over 100,000 crossings
constexpr size_t kCrossings = 100000;
// --paced-seconds=N lengthens the latency phase (20 s): long enough, it shows what the server
// does only now and then (see the stalls figure).
size_t g_pacedCrossings = 10000;
// --sync-beside: during the latency phase a thread of this program syncs a file of its own beside
// the passing file every 2 ms, so that a stall of the server's syncs can be told from one of the
// disk's (the same seconds) without tracing the server. Off by default: it is more load on the
// disk the figures are measured on.
bool g_syncBeside = false;
constexpr int kPacedRate = 500;
constexpr int kClients = 5;
constexpr size_t kMemoryStep = 10000;
constexpr const char* kClientFlag = "--results-client";

// The CPU time the process used so far, user and system, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        else if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The time the live threads of the process have run so far, in seconds, to the nanosecond (the
// scheduler's own count; /proc/<pid>/stat counts in ticks of 10 ms).
double RunSeconds(pid_t pid) {
    std::error_code error;
    unsigned long long ns = 0;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long run = 0;
        if (schedstat >> run)
            ns += run;
    }
    return static_cast<double>(ns) / 1e9;
}

// `count` times: a 47-byte record appended to a file of `folder` and made durable with
// fdatasync, a few milliseconds apart; the time of each sync in milliseconds, and in `writes`
// that of each write before it, in microseconds (the server's stage from its queue to the synced
// file holds its write as well).
std::vector<double> SyncTimes(const std::filesystem::path& folder, int count, std::vector<double>& writes) {
    std::vector<double> times;
    const std::string path = (folder / "sync-probe.data").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return times;
    const char record[47] = {};
    for (int i = 0; i < count; ++i) {
        const Clock::time_point written = Clock::now();
        if (::write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record))
            break;
        const Clock::time_point start = Clock::now();
        if (::fdatasync(fd) != 0)
            break;
        writes.push_back(std::chrono::duration<double, std::micro>(start - written).count());
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
    ::unlink(path.c_str());
    return times;
}

// Syncs of a 47-byte record appended to a file of `folder`, every 2 ms until `stop`: when each
// started (steady clock, ns) and how long it took (ms).
std::vector<std::pair<int64_t, double>> SyncsUntil(const std::filesystem::path& folder,
                                                   const std::atomic<bool>& stop) {
    std::vector<std::pair<int64_t, double>> syncs;
    const std::string path = (folder / "sync-beside.data").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return syncs;
    const char record[47] = {};
    while (!stop.load()) {
        if (::write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record))
            break;
        const Clock::time_point start = Clock::now();
        if (::fdatasync(fd) != 0)
            break;
        syncs.emplace_back(start.time_since_epoch().count(),
                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fd);
    ::unlink(path.c_str());
    return syncs;
}

// ---- a results client: the program started again as a console of its own -------------------------

// Writes each row a results view shows: "R <number> <laps> <steady clock in ns>".
class RowWriter : public CRMViewObserver {
public:
    void OnNotifyData(ENotifyKind kind, CRMView* view) override {
        const long long now = Clock::now().time_since_epoch().count();
        std::string out;
        for (const CRMViewRow* row : kind == ENotifyKind::All ? view->GetRows() : view->GetChangedRows()) {
            const CRMCell* number = view->CellFind(row, "lgHeader_No");
            const CRMCell* laps = view->CellFind(row, "lgHeader_Laps");
            if (number != nullptr && laps != nullptr)
                out += "R " + number->GetText() + " " + std::to_string(std::atoi(laps->GetText().c_str())) +
                       " " + std::to_string(now) + "\n";
        }
        if (!out.empty()) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            std::fflush(stdout);
        }
    }
};

// Connects to the server on `port`, follows the results of run `runId` and writes them until its
// standard input closes.
int RunResultsClient(DWORD port, DWORD runId) {
    TempFolder folder;
    // The end of standard input is the end: the console is not stopped, only its folder goes.
    std::thread([path = folder.Path()] {
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        std::error_code error;
        std::filesystem::remove_all(path, error);
        std::_Exit(0);
    }).detach();
    TestConsole console;
    console.Start(port, folder.Path(),
                  {servicetest::ServiceInformation<kWire>(),
                   MakeModuleInformation(0, kConsole, "Console", kerneltest::kKernelVersion,
                                         servicetest::kModuleVersion, 1, &ConsoleModule::Create)});
    if (!console.IsRunning() || !console.Callback().PumpUntil([] {
            return ConsoleModule::Slot() != nullptr &&
                   ConsoleModule::Slot()->Results().GetDefaultTrack() != nullptr;
        }))
        return 2;
    CRMView* view =
        ConsoleModule::Slot()->Results().CreateView("lgView_Results", 1, CParameters("UniqueID", runId), 0);
    if (view == nullptr)
        return 3;
    RowWriter writer;
    writer.Attach(view);
    if (!console.Callback().PumpUntil([&] { return view->IsWaitingForData() == 0; }))
        return 4;
    std::printf("READY\n");
    std::fflush(stdout);
    for (;;)
        console.Callback().PumpUntil([] { return false; });
}

// ---- the benchmark ----------------------------------------------------------------------------------

// What the reader threads of the clients tell the benchmark's threads.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
};

// A results client process as the benchmark sees it: a reader thread takes its rows; a row whose
// laps grew is the arrival of that competitor's crossings up to those laps, each of them late by
// the time since the decoder's side sent it: a row that skips a lap (two crossings told at once)
// counts the skipped crossing at its own lateness, so no crossing falls out of the count.
class ResultsClient {
public:
    // Latency of a crossing not shown (yet).
    static constexpr double kNotShown = -1;

    ResultsClient(Progress& progress, const std::map<std::string, std::vector<size_t>>& crossingsOf,
                  const std::vector<std::atomic<int64_t>>& sent)
        : m_progress(progress),
          m_crossingsOf(crossingsOf),
          m_sent(sent),
          m_latencyOf(sent.size(), kNotShown) {}
    ~ResultsClient() { Stop(); }

    bool Start(DWORD port, DWORD runId) {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        // The benchmark's own connections and pipes stay its own.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string flag = kClientFlag;
        std::string portText = std::to_string(port);
        std::string runText = std::to_string(runId);
        char* arguments[] = {program.data(), flag.data(), portText.data(), runText.data(), nullptr};
        const int spawned = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_toChild = toChild[1];
        if (spawned != 0) {
            m_pid = -1;
            ::close(fromChild[0]);
            return false;
        }
        m_reader = std::thread([this, from = fromChild[0]] { Read(from); });
        return true;
    }
    // Ends the client (its input closes) and waits for it.
    void Stop() {
        if (m_toChild >= 0) {
            ::close(m_toChild);
            m_toChild = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
        if (m_reader.joinable())
            m_reader.join();
    }

    bool IsReady() const { return m_ready.load(); }
    pid_t Pid() const { return m_pid; }
    bool HasEnded() const { return m_ended.load(); }
    long LapsShown() const { return m_lapsShown.load(); }
    void SetMeasuring(bool measuring) { m_measuring.store(measuring); }
    // The laps whose showing ReachedAt notes (the steady clock in ns of the row that made this
    // client show that many laps; 0 until then).
    void SetTarget(long laps) { m_target.store(laps); }
    int64_t ReachedAt() const { return m_reachedAt.load(); }
    std::vector<double> Latencies() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_latencies;
    }
    // The latency of each crossing in [from, to) in milliseconds; kNotShown where this client
    // never showed it while measuring.
    std::vector<double> LatenciesOf(size_t from, size_t to) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_latencyOf.begin() + static_cast<ptrdiff_t>(from),
                m_latencyOf.begin() + static_cast<ptrdiff_t>(to)};
    }
    // Crossing index and the steady clock (ns) at which this client showed it.
    std::vector<std::pair<size_t, int64_t>> Shown() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

private:
    void Read(int from) {
        FILE* input = ::fdopen(from, "r");
        char* line = nullptr;
        size_t capacity = 0;
        while (input != nullptr && ::getline(&line, &capacity, input) > 0) {
            if (std::strncmp(line, "READY", 5) == 0) {
                m_ready.store(true);
            } else if (line[0] == 'R' && line[1] == ' ') {
                char number[64] = {};
                long laps = 0;
                long long at = 0;
                if (std::sscanf(line + 2, "%63s %ld %lld", number, &laps, &at) == 3)
                    OnRow(number, laps, at);
            }
            m_progress.changed.notify_all();
        }
        std::free(line);
        if (input != nullptr)
            std::fclose(input);
        m_ended.store(true);
        m_progress.changed.notify_all();
    }
    void OnRow(const std::string& number, long laps, long long at) {
        long& shown = m_laps[number];
        const long total = m_lapsShown.fetch_add(laps - shown) + (laps - shown);
        shown = laps;
        if (m_reachedAt.load() == 0 && total >= m_target.load())
            m_reachedAt.store(at);
        if (!m_measuring.load())
            return;
        auto found = m_crossingsOf.find(number);
        if (found == m_crossingsOf.end() || laps < 0)
            return;
        // Every crossing up to this lap that was sent and not shown before arrives now.
        size_t& next = m_nextLap[number];
        const size_t end = std::min(static_cast<size_t>(laps) + 1, found->second.size());
        std::lock_guard<std::mutex> lock(m_mutex);
        for (; next < end; ++next) {
            const size_t crossing = found->second[next];
            const int64_t sentAt = m_sent[crossing].load();
            if (sentAt == 0)
                break;
            const double latency = static_cast<double>(at - sentAt) / 1e6;
            m_latencies.push_back(latency);
            m_latencyOf[crossing] = latency;
            m_shown.emplace_back(crossing, at);
        }
    }

    Progress& m_progress;
    const std::map<std::string, std::vector<size_t>>& m_crossingsOf;
    const std::vector<std::atomic<int64_t>>& m_sent;
    pid_t m_pid = -1;
    int m_toChild = -1;
    std::thread m_reader;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_measuring{true};
    std::atomic<long> m_lapsShown{0};
    std::atomic<long> m_target{std::numeric_limits<long>::max()};
    std::atomic<int64_t> m_reachedAt{0};
    std::map<std::string, long> m_laps;       // the reader thread only
    std::map<std::string, size_t> m_nextLap;  // the reader thread only: the first lap not shown
    std::mutex m_mutex;
    std::vector<double> m_latencies;                  // guarded by m_mutex; milliseconds, in showing order
    std::vector<std::pair<size_t, int64_t>> m_shown;  // guarded by m_mutex
    std::vector<double> m_latencyOf;                  // guarded by m_mutex; by crossing, milliseconds
};

// The results clients of a run and what their rows are measured against: crossing k of a
// competitor (its start first) is the row showing k laps, sent by the decoder at sent[crossing].
class ResultsClients {
public:
    explicit ResultsClients(const SimRaceScript& race) : sent(race.crossings.size()) {
        std::map<DWORD, std::string> numberOf;
        for (const SimCompetitor& competitor : race.competitors)
            numberOf[competitor.transponder] = competitor.number;
        for (size_t i = 0; i < race.crossings.size(); ++i)
            m_crossingsOf[numberOf[race.crossings[i].transponder]].push_back(i);
    }
    // One more client process following run `runId` of the server on `port`.
    bool Add(DWORD port, DWORD runId) {
        list.push_back(std::make_unique<ResultsClient>(progress, m_crossingsOf, sent));
        return list.back()->Start(port, runId);
    }
    // The fewest laps any client shows.
    long Least() const {
        long shown = std::numeric_limits<long>::max();
        for (const auto& client : list)
            shown = std::min(shown, client->LapsShown());
        return shown;
    }
    bool AnyEnded() const {
        return std::any_of(list.begin(), list.end(), [](const auto& client) { return client->HasEnded(); });
    }
    // The time the threads of all the client processes have run so far, in seconds.
    double RunSeconds() const {
        double seconds = 0;
        for (const auto& client : list)
            seconds += ::RunSeconds(client->Pid());
        return seconds;
    }
    // Every client's latency of every crossing in [from, to): a crossing a client never showed
    // counts as infinitely late (so it is in every percentile it reaches) and in `missing`.
    std::vector<double> LatenciesOf(size_t from, size_t to, size_t& missing) const {
        std::vector<double> all;
        missing = 0;
        for (const auto& client : list)
            for (double latency : client->LatenciesOf(from, to)) {
                if (latency == ResultsClient::kNotShown) {
                    ++missing;
                    latency = std::numeric_limits<double>::infinity();
                }
                all.push_back(latency);
            }
        return all;
    }
    // Waits until every client shows its view; false when one ended first or the wait ran out.
    bool WaitReady(std::chrono::seconds deadline) {
        std::unique_lock<std::mutex> lock(progress.mutex);
        auto ready = [&] {
            return std::all_of(list.begin(), list.end(),
                               [](const auto& client) { return client->IsReady(); });
        };
        return progress.changed.wait_for(lock, deadline, [&] { return AnyEnded() || ready(); }) &&
               !AnyEnded();
    }

    Progress progress;

private:
    std::map<std::string, std::vector<size_t>> m_crossingsOf;

public:
    std::vector<std::atomic<int64_t>> sent;
    // Last: the clients go first, with the reader threads that use the rest.
    std::vector<std::unique_ptr<ResultsClient>> list;
};

// The stamps file: "<stage> <decoder passing number> <ns>" lines; per stage, the time by number.
std::map<int, std::map<uint32_t, int64_t>> ReadStamps(const std::filesystem::path& path) {
    std::map<int, std::map<uint32_t, int64_t>> stamps;
    std::ifstream in(path);
    int stage = 0;
    uint32_t number = 0;
    long long at = 0;
    while (in >> stage >> number >> at)
        stamps[stage].emplace(number, at);  // the first stamp of a number at a stage counts
    return stamps;
}

// The benchmarks' race: 50 competitors on short laps, with the operator's console showing the
// flags as the race reaches them.
class RaceField : public ShortLapRaceBench {
protected:
    RaceSettings RaceToRun() const override {
        return ShortLapRace(kCompetitors, kLaps, 5, 3600 * kSecond, 20 * kSecond);
    }

    // Pumps the operator's console (showing the flags the race reached, up to the time of the
    // last crossing sent) while the clients move towards `laps` shown on every one of them;
    // fails when they stall or a client ends.
    void WaitForLaps(const ResultsClients& clients, long laps, const std::atomic<QRVTIME>& lastSentTime) {
        auto flagDue = [&] {
            return std::any_of(m_race.flags.begin(), m_race.flags.end(), [&](const RaceFlag& flag) {
                return flag.time >= m_flagsShownUntil && flag.time <= lastSentTime.load();
            });
        };
        while (clients.Least() < laps) {
            const long before = clients.Least();
            if (flagDue()) {
                const QRVTIME until = lastSentTime.load() + 1;
                ASSERT_NO_FATAL_FAILURE(ShowFlags(m_flagsShownUntil, until));
                m_flagsShownUntil = until;
            }
            m_console.Callback().PumpUntil(
                [&] { return clients.Least() != before || flagDue() || clients.AnyEnded(); });
            ASSERT_FALSE(clients.AnyEnded()) << "a results client ended" << Diagnosis();
            ASSERT_TRUE(clients.Least() != before || flagDue())
                << "the results stalled at " << before << " of " << laps << " laps" << Diagnosis();
        }
    }

    // The flags before the first crossing, then the flags are shown from here on.
    void ShowFirstFlags() {
        m_flagsShownUntil = m_race.crossings.front().time;
        ASSERT_NO_FATAL_FAILURE(ShowFlagsBeforeFirstCrossing());
    }

    QRVTIME m_flagsShownUntil = 0;
};

class RaceBench : public RaceField {
protected:
    void SetUp() override {
        // The server started by the fixture inherits it.
        m_stampFile = std::filesystem::temp_directory_path() / ("tarvex-road-" + std::to_string(::getpid()));
        std::filesystem::remove(m_stampFile);
        ::setenv("TARVEX_ROAD_STAMPS", m_stampFile.c_str(), 1);
        RaceField::SetUp();
    }
    void TearDown() override {
        RaceField::TearDown();
        std::error_code error;
        std::filesystem::remove(m_stampFile, error);
    }
    std::filesystem::path m_stampFile;
};

TEST_F(RaceBench, PassingsEndToEnd) {
    const std::string loadBefore = LoadAverage();
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    // The operator shows each flag as the race reaches it (a flag shown ahead of the crossings
    // before it would make each of them late, and each a replay of the run).
    ASSERT_NO_FATAL_FAILURE(ShowFirstFlags());

    ResultsClients field(m_race);
    auto& sent = field.sent;
    auto& clients = field.list;
    auto& progress = field.progress;
    std::atomic<QRVTIME> lastSentTime{0};
    for (int i = 0; i < kClients; ++i)
        ASSERT_TRUE(field.Add(m_console.Package().GetPort(), m_runId));
    auto least = [&] { return field.Least(); };
    ASSERT_TRUE(field.WaitReady(std::chrono::seconds(60)))
        << "the results clients did not start" << Diagnosis();

    auto play = [&](size_t from, size_t to, int rate) {
        const Clock::time_point start = Clock::now();
        for (size_t i = from; i < to; ++i) {
            if (rate > 0)  // pacing the decoder, not waiting for the server
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 * (i - from) / rate));
            sent[i] = Clock::now().time_since_epoch().count();
            m_decoder->Pass(m_race.crossings[i].transponder, m_race.crossings[i].time);
            lastSentTime = m_race.crossings[i].time;
        }
    };
    auto lapsAfter = [&](size_t crossings) { return LapsAfter(crossings); };
    auto waitForLaps = [&](long laps) { WaitForLaps(field, laps, lastSentTime); };

    // The server's memory each time the clients show another kMemoryStep crossings.
    std::vector<std::pair<size_t, long>> memory;
    std::atomic<bool> stopSampling{false};
    std::thread sampler([&] {
        for (size_t crossings = kMemoryStep; crossings <= kCrossings; crossings += kMemoryStep) {
            const long laps = lapsAfter(crossings);
            std::unique_lock<std::mutex> lock(progress.mutex);
            progress.changed.wait(lock, [&] { return stopSampling.load() || least() >= laps; });
            // A step the clients reached is sampled, however late this thread got to it: on a
            // busy computer the end of the race can come before the sample of its last step.
            if (least() < laps)
                return;
            memory.emplace_back(crossings, ResidentKb(m_server->GetPid()));
        }
    });
    auto stopSampler = [&] {
        {
            std::lock_guard<std::mutex> lock(progress.mutex);
            stopSampling = true;
        }
        progress.changed.notify_all();
        sampler.join();
    };

    // The disk's sync beside the passing file, before and after the latency phase.
    const std::filesystem::path dataFolder = Home() / "Data";
    std::vector<double> syncWrites;
    std::vector<double> syncs = SyncTimes(dataFolder, 100, syncWrites);

    // What the server and the clients cost while no crossing comes (only their timers tick): the
    // yardstick of anything that keeps a thread awake after its work.
    constexpr double kIdleSeconds = 2.0;
    const double serverIdleBefore = RunSeconds(m_server->GetPid());
    const double clientsIdleBefore = field.RunSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    const double serverIdle = RunSeconds(m_server->GetPid()) - serverIdleBefore;
    const double clientsIdle = field.RunSeconds() - clientsIdleBefore;

    // Latency at a steady 500 crossings a second.
    const double serverPacedBefore = RunSeconds(m_server->GetPid());
    const double clientsPacedBefore = field.RunSeconds();
    const Clock::time_point pacedStart = Clock::now();
    std::atomic<bool> besideStop{false};
    std::vector<std::pair<int64_t, double>> beside;
    std::thread besideSyncs;
    if (g_syncBeside)
        besideSyncs = std::thread([&] { beside = SyncsUntil(dataFolder, besideStop); });
    std::thread paced(play, 0, g_pacedCrossings, kPacedRate);
    waitForLaps(lapsAfter(g_pacedCrossings));
    paced.join();
    const double pacedWall = std::chrono::duration<double>(Clock::now() - pacedStart).count();
    const double serverPaced = RunSeconds(m_server->GetPid()) - serverPacedBefore;
    const double clientsPaced = field.RunSeconds() - clientsPacedBefore;
    besideStop = true;
    if (besideSyncs.joinable())
        besideSyncs.join();
    if (HasFatalFailure()) {
        stopSampler();
        return;
    }
    {
        const std::vector<double> after = SyncTimes(dataFolder, 100, syncWrites);
        syncs.insert(syncs.end(), after.begin(), after.end());
    }
    std::vector<std::pair<size_t, int64_t>> shown;
    for (auto& client : clients) {
        client->SetMeasuring(false);
        const auto rows = client->Shown();
        shown.insert(shown.end(), rows.begin(), rows.end());
    }
    size_t missing = 0;
    const std::vector<double> latencies = field.LatenciesOf(0, g_pacedCrossings, missing);
    // The road stage by stage: crossing i is the decoder's passing number i + 1. The server writes
    // its stamps every few milliseconds, in the order taken: the last paced crossing's last stamp
    // on file means all of the phase's are.
    constexpr int kStages = 6;
    auto stamps = ReadStamps(m_stampFile);
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !stamps[kStages].contains(static_cast<uint32_t>(g_pacedCrossings)) &&
         std::chrono::steady_clock::now() < deadline;
         stamps = ReadStamps(m_stampFile))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const char* const stageNames[kStages + 1] = {
        "decoder sends -> port thread parsed",     "port thread -> decoder manager timed",
        "decoder manager -> data manager took it", "data manager -> in the file and synced",
        "synced -> result table takes it",         "result table -> its views told",
        "views told -> a client shows the row"};
    std::vector<std::vector<double>> stageTimes(kStages + 1);
    size_t stamped = 0;
    auto stampOf = [&](int stage, size_t crossing) -> int64_t {
        auto byStage = stamps.find(stage);
        if (byStage == stamps.end())
            return 0;
        auto found = byStage->second.find(static_cast<uint32_t>(crossing + 1));
        return found == byStage->second.end() ? 0 : found->second;
    };
    for (size_t i = 0; i < g_pacedCrossings; ++i) {
        int64_t at = sent[i].load();
        std::vector<int64_t> road{at};
        for (int stage = 1; stage <= kStages; ++stage)
            road.push_back(stampOf(stage, i));
        if (std::find(road.begin(), road.end(), 0) != road.end())
            continue;
        ++stamped;
        for (int stage = 0; stage < kStages; ++stage)
            stageTimes[stage].push_back(static_cast<double>(road[stage + 1] - road[stage]) / 1e6);
    }
    for (const auto& [crossing, at] : shown)
        if (const int64_t told = crossing < g_pacedCrossings ? stampOf(kStages, crossing) : 0; told != 0)
            stageTimes[kStages].push_back(static_cast<double>(at - told) / 1e6);
    // Stalls: the slowest crossing of each second of the latency phase, from the decoder sending it
    // to its passing synced in the passing file (the data manager's road, which flags do not touch)
    // and to the first client showing it. A second whose slowest is over kStallMs is a stall.
    constexpr double kStallMs = 15.0;
    const size_t pacedSeconds = (g_pacedCrossings + kPacedRate - 1) / kPacedRate;
    std::vector<double> slowestSynced(pacedSeconds, 0.0);
    std::vector<double> slowestShown(pacedSeconds, 0.0);
    for (size_t i = 0; i < g_pacedCrossings; ++i)
        if (const int64_t synced = stampOf(4, i); synced != 0 && sent[i].load() != 0)
            slowestSynced[i / kPacedRate] =
                std::max(slowestSynced[i / kPacedRate], static_cast<double>(synced - sent[i].load()) / 1e6);
    for (const auto& [crossing, at] : shown)
        if (crossing < g_pacedCrossings)
            slowestShown[crossing / kPacedRate] = std::max(
                slowestShown[crossing / kPacedRate], static_cast<double>(at - sent[crossing].load()) / 1e6);
    ::unsetenv("TARVEX_ROAD_STAMPS");

    // Throughput: the rest as fast as the decoder sends.
    ASSERT_GE(m_race.crossings.size(), kCrossings);
    const double cpuBefore = CpuSeconds(m_server->GetPid());
    for (auto& client : clients)
        client->SetTarget(lapsAfter(kCrossings));
    const Clock::time_point start = Clock::now();
    std::thread flat(play, g_pacedCrossings, kCrossings, 0);
    waitForLaps(lapsAfter(kCrossings));
    flat.join();
    stopSampler();
    if (HasFatalFailure())
        return;
    // The moment the last client showed the last lap, by the clients' own clock readings: the
    // threads that see it here may be late on a busy computer.
    int64_t allShownAt = 0;
    for (const auto& client : clients)
        allShownAt = std::max(allShownAt, client->ReachedAt());
    const Clock::time_point allShown{Clock::duration(allShownAt)};
    const double seconds = std::chrono::duration<double>(allShown - start).count();
    const double serverCpu = CpuSeconds(m_server->GetPid()) - cpuBefore;
    const size_t unpaced = kCrossings - g_pacedCrossings;
    const StationState state = m_decoder->State();
    for (auto& client : clients)
        client->Stop();

    // The stored run replayed for its first listener: a server that starts again holds no run's
    // passings until somebody asks.
    const long lapsStored = lapsAfter(kCrossings);
    m_console.Stop();
    StopServer(m_server.get());
    ASSERT_NO_FATAL_FAILURE(StartServer());
    const Clock::time_point asked = Clock::now();
    CRMView* view = Results().CreateView("lgView_Results", 1, CParameters("UniqueID", m_runId), 0);
    ASSERT_NE(view, nullptr);
    ViewWatcher watcher;
    watcher.Attach(view);
    auto lapsInView = [&] {
        long laps = 0;
        for (const CRMViewRow* row : view->GetRows())
            if (const CRMCell* cell = view->CellFind(row, "lgHeader_Laps"))
                laps += std::atoi(cell->GetText().c_str());
        return laps;
    };
    if (!m_console.Callback().PumpUntil(
            [&] { return view->IsWaitingForData() == 0 && lapsInView() >= lapsStored; }))
        FAIL() << "the stored run was not shown again: " << lapsInView() << " of " << lapsStored << " laps, "
               << view->GetRows().size() << " rows, waiting " << view->IsWaitingForData();
    const double replayMs = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    watcher.Detach(view, 0);

    std::printf("machine: nproc %ld, load average before %s, after %s\n", ::sysconf(_SC_NPROCESSORS_ONLN),
                loadBefore.c_str(), LoadAverage().c_str());
    std::printf("race: %d competitors, %zu crossings sent by the decoder, %d results clients (processes)\n",
                kCompetitors, state.sent, kClients);
    std::printf(
        "latency at %d crossings/s, %d results clients: median %.2f ms, 99th percentile %.2f ms "
        "(every crossing of every client, %zu of %zu never shown)\n",
        kPacedRate, kClients, Percentile(latencies, 0.5), Percentile(latencies, 0.99), missing,
        latencies.size());
    std::printf(
        "processor time, share of one core: at %d crossings/s the server %.1f %%, the %d clients %.1f %% "
        "together; idle (%.0f s) the server %.2f %%, the clients %.2f %%\n",
        kPacedRate, 100 * serverPaced / pacedWall, kClients, 100 * clientsPaced / pacedWall, kIdleSeconds,
        100 * serverIdle / kIdleSeconds, 100 * clientsIdle / kIdleSeconds);
    std::printf("stages of the road (%zu crossings stamped at every stage): median / 99th percentile ms\n",
                stamped);
    for (int stage = 0; stage <= kStages; ++stage)
        std::printf("  %-42s %7.2f / %7.2f\n", stageNames[stage], Percentile(stageTimes[stage], 0.5),
                    Percentile(stageTimes[stage], 0.99));
    const double syncMedian = Percentile(syncs, 0.5);
    std::printf(
        "disk sync (fdatasync of a 47-byte record beside the passing file, %zu times): median %.2f ms, "
        "99th percentile %.2f ms (the write before it, not counted: median %.1f us)\n",
        syncs.size(), syncMedian, Percentile(syncs, 0.99), Percentile(syncWrites, 0.5));
    std::printf("latency / disk sync: median %.1f times, 99th percentile %.1f times the median sync\n",
                Percentile(latencies, 0.5) / syncMedian, Percentile(latencies, 0.99) / syncMedian);
    std::string stalls;
    size_t stalled = 0;
    for (size_t second = 0; second < pacedSeconds; ++second)
        if (slowestSynced[second] > kStallMs || slowestShown[second] > kStallMs) {
            ++stalled;
            char entry[64];
            std::snprintf(entry, sizeof entry, " %zus %.1f/%.1f;", second, slowestSynced[second],
                          slowestShown[second]);
            stalls += entry;
        }
    std::printf(
        "stalls over %.0f ms in %zu s of the latency phase: %zu seconds (second: slowest sent -> synced / "
        "sent -> shown ms)%s; slowest sent -> synced of all %.1f ms\n",
        kStallMs, pacedSeconds, stalled, stalls.c_str(),
        *std::max_element(slowestSynced.begin(), slowestSynced.end()));
    if (g_syncBeside) {
        // The seconds of the latency phase, counted from the first crossing sent.
        std::vector<double> slowestBeside(pacedSeconds, 0.0);
        const int64_t phaseStart = sent[0].load();
        for (const auto& [at, ms] : beside)
            if (at >= phaseStart && static_cast<size_t>((at - phaseStart) / 1000000000) < pacedSeconds) {
                double& slowest = slowestBeside[static_cast<size_t>((at - phaseStart) / 1000000000)];
                slowest = std::max(slowest, ms);
            }
        std::string besideStalls;
        size_t shared = 0;
        for (size_t second = 0; second < pacedSeconds; ++second) {
            if (slowestBeside[second] > kStallMs) {
                char entry[32];
                std::snprintf(entry, sizeof entry, " %zus %.1f;", second, slowestBeside[second]);
                besideStalls += entry;
            }
            if (slowestSynced[second] > kStallMs && slowestBeside[second] > kStallMs)
                ++shared;
        }
        std::printf(
            "syncs beside the server (this program's own file, every 2 ms, %zu syncs): seconds with one over "
            "%.0f ms:%s; of the %zu seconds of the server's stalls in \"sent -> synced\", %zu had one\n",
            beside.size(), kStallMs, besideStalls.c_str(),
            static_cast<size_t>(std::count_if(slowestSynced.begin(), slowestSynced.end(),
                                              [&](double ms) { return ms > kStallMs; })),
            shared);
    }
    std::printf(
        "replay: a results view on the run of %zu stored crossings (server started again) shows "
        "every lap after %.0f ms\n",
        kCrossings, replayMs);
    std::printf("throughput: %zu crossings in %.2f s = %.0f crossings/s end to end (server CPU %.1f s)\n",
                unpaced, seconds, static_cast<double>(unpaced) / seconds, serverCpu);
    std::printf("server memory (resident) by crossings shown:");
    for (const auto& [crossings, kb] : memory)
        std::printf(" %zuk %.1f MB;", crossings / 1000, static_cast<double>(kb) / 1024.0);
    std::printf("\n");
    if (memory.size() < kCrossings / kMemoryStep)
        std::printf("(%zu of %zu memory samples: the clients stopped short)\n", memory.size(),
                    kCrossings / kMemoryStep);
    EXPECT_EQ(state.sent, kCrossings);
}

// ---- the same race beside transponders of no competitor ------------------------------------------

// The decoder also reads 100,000 passings of 25,000 transponders that belong to no competitor of
// the run (each passes four times): the server makes a hidden competitor of each at its first
// passing. Measured beside the race of the 50 competitors, with the same five results clients:
//   latency   5,000 crossings at 500 a second alone, then 5,000 more with two unknown passings
//             after each (10,000 hidden competitors made meanwhile): median and 99th percentile of
//             each, the goal being the same latency beside them
//   rate      the other 90,000 unknown passings with 9,000 crossings among them, as fast as the
//             decoder sends: passings per second until every client shows the last crossing
//             (the goal: the order of the race's own end-to-end rate)
//   connect   a sixth results client connecting afterwards, until its view shows the run
//   memory    the server's resident set size before and after
class UnknownTranspondersBench : public RaceField {};

TEST_F(UnknownTranspondersBench, UnknownTranspondersBesideTheRace) {
    constexpr size_t kAlone = 5000;
    constexpr size_t kBeside = 5000;
    constexpr size_t kFlatCrossings = 9000;
    constexpr DWORD kUnknownTransponders = 25000;
    constexpr size_t kUnknownPassings = 100000;
    constexpr DWORD kFirstUnknown = 5000000;
    const std::string loadBefore = LoadAverage();
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(ShowFirstFlags());
    ASSERT_GE(m_race.crossings.size(), kAlone + kBeside + kFlatCrossings + 1);

    ResultsClients field(m_race);
    std::atomic<QRVTIME> lastSentTime{0};
    for (int i = 0; i < kClients; ++i)
        ASSERT_TRUE(field.Add(m_console.Package().GetPort(), m_runId));
    ASSERT_TRUE(field.WaitReady(std::chrono::seconds(60)))
        << "the results clients did not start" << Diagnosis();

    // Crossing i, then `unknowns` unknown passings between it and the next crossing, in time
    // order; the rate 0 sends as fast as the decoder takes them.
    size_t nextUnknown = 0;
    auto play = [&](size_t from, size_t to, int rate, size_t unknowns) {
        const Clock::time_point start = Clock::now();
        for (size_t i = from; i < to; ++i) {
            if (rate > 0)
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 * (i - from) / rate));
            field.sent[i] = Clock::now().time_since_epoch().count();
            const QRVTIME at = m_race.crossings[i].time;
            m_decoder->Pass(m_race.crossings[i].transponder, at);
            const QRVTIME gap = m_race.crossings[i + 1].time - at;
            for (size_t n = 0; n < unknowns && nextUnknown < kUnknownPassings; ++n, ++nextUnknown)
                m_decoder->Pass(kFirstUnknown + static_cast<DWORD>(nextUnknown % kUnknownTransponders),
                                at + gap * static_cast<QRVTIME>(n + 1) / static_cast<QRVTIME>(unknowns + 1));
            lastSentTime = at;
        }
    };
    // Each client's latencies from its `from`-th on.
    const long memoryBefore = ResidentKb(m_server->GetPid());

    std::thread alone(play, 0, kAlone, kPacedRate, 0);
    WaitForLaps(field, LapsAfter(kAlone), lastSentTime);
    alone.join();
    if (HasFatalFailure())
        return;

    std::thread beside(play, kAlone, kAlone + kBeside, kPacedRate, 2);
    WaitForLaps(field, LapsAfter(kAlone + kBeside), lastSentTime);
    beside.join();
    if (HasFatalFailure())
        return;
    size_t missingAlone = 0;
    size_t missingBeside = 0;
    const std::vector<double> latencyAlone = field.LatenciesOf(0, kAlone, missingAlone);
    const std::vector<double> latencyBeside = field.LatenciesOf(kAlone, kAlone + kBeside, missingBeside);
    for (auto& client : field.list)
        client->SetMeasuring(false);
    const size_t unknownPaced = nextUnknown;

    // The rest as fast as the decoder sends, timed by the clients' own clock readings.
    const size_t flatEnd = kAlone + kBeside + kFlatCrossings;
    const size_t unknownsPerCrossing =
        (kUnknownPassings - unknownPaced + kFlatCrossings - 1) / kFlatCrossings;
    for (auto& client : field.list)
        client->SetTarget(LapsAfter(flatEnd));
    const double cpuBefore = CpuSeconds(m_server->GetPid());
    const Clock::time_point start = Clock::now();
    std::thread flat(play, kAlone + kBeside, flatEnd, 0, unknownsPerCrossing);
    WaitForLaps(field, LapsAfter(flatEnd), lastSentTime);
    flat.join();
    if (HasFatalFailure())
        return;
    int64_t allShownAt = 0;
    for (const auto& client : field.list)
        allShownAt = std::max(allShownAt, client->ReachedAt());
    const double seconds =
        std::chrono::duration<double>(Clock::time_point{Clock::duration(allShownAt)} - start).count();
    const double serverCpu = CpuSeconds(m_server->GetPid()) - cpuBefore;
    const size_t flatPassings = (nextUnknown - unknownPaced) + kFlatCrossings;
    const long memoryAfter = ResidentKb(m_server->GetPid());

    // A console that connects now loads the run with its 25,000 hidden competitors.
    const Clock::time_point asked = Clock::now();
    ASSERT_TRUE(field.Add(m_console.Package().GetPort(), m_runId));
    ASSERT_TRUE(field.WaitReady(std::chrono::seconds(120)))
        << "the late results client did not start" << Diagnosis();
    const double connectMs = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    const StationState state = m_decoder->State();
    for (auto& client : field.list)
        client->Stop();

    std::printf("machine: nproc %ld, load average before %s, after %s\n", ::sysconf(_SC_NPROCESSORS_ONLN),
                loadBefore.c_str(), LoadAverage().c_str());
    std::printf(
        "race: %d competitors, %zu crossings and %zu passings of %u unknown transponders sent by the decoder "
        "(%zu in all), %d results clients (processes)\n",
        kCompetitors, flatEnd, nextUnknown, kUnknownTransponders, state.sent, kClients);
    std::printf(
        "latency at %d crossings/s alone: median %.2f ms, 99th percentile %.2f ms (%zu rows, %zu never "
        "shown)\n",
        kPacedRate, Percentile(latencyAlone, 0.5), Percentile(latencyAlone, 0.99), latencyAlone.size(),
        missingAlone);
    std::printf(
        "latency at %d crossings/s beside %d unknown passings/s (%zu hidden competitors made): median %.2f "
        "ms, "
        "99th percentile %.2f ms (%zu rows, %zu never shown)\n",
        kPacedRate, 2 * kPacedRate, unknownPaced, Percentile(latencyBeside, 0.5),
        Percentile(latencyBeside, 0.99), latencyBeside.size(), missingBeside);
    std::printf(
        "rate: %zu unknown passings and %zu crossings in %.2f s = %.0f passings/s end to end (server CPU "
        "%.1f s)\n",
        nextUnknown - unknownPaced, kFlatCrossings, seconds, static_cast<double>(flatPassings) / seconds,
        serverCpu);
    std::printf("a results client connecting afterwards shows the run after %.0f ms\n", connectMs);
    std::printf("server memory (resident): %.1f MB before the race, %.1f MB after\n",
                static_cast<double>(memoryBefore) / 1024.0, static_cast<double>(memoryAfter) / 1024.0);
    EXPECT_EQ(nextUnknown, kUnknownPassings);
    EXPECT_EQ(state.sent, flatEnd + kUnknownPassings);
}

// ---- the same race while the operator edits competitors ----------------------------------------

// The meeting's event also holds 10,000 competitors of no run, and the operator's console edits
// 100 of them a second (a first name each, sent one by one as a console sends an edit): every
// edit changes the event, which the data manager writes within a second. Measured beside the race
// of the 50 competitors, with the same five results clients, at 500 crossings a second:
//   latency   the crossings of --edit-seconds (10 by default; 60 for the full minute) alone, then
//             as many with the edits: median and 99th percentile of each over every crossing of
//             every client (one never shown counts as infinitely late), the goal being at most
//             1.5 times the latency alone. Both phases run under the same flags: the script's own
//             flags between them go, and each phase has a yellow 40 % into it and the green back
//             at 70 %, shown as the race reaches them (a moment behind the crossing after them)
//   flags     in each phase, the 99th percentile of the crossings of the 2 s after each flag
//             beside that of the others (the goal: within 2 times)
int g_editSeconds = 10;

class CompetitorEditsBench : public RaceField {};

TEST_F(CompetitorEditsBench, CompetitorEditsBesideTheRace) {
    constexpr int kEventCompetitors = 10000;
    constexpr int kEditsPerSecond = 100;
    const size_t phase = static_cast<size_t>(g_editSeconds) * kPacedRate;
    const std::string loadBefore = LoadAverage();
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_GE(m_race.crossings.size(), 2 * phase + 1);

    CRMComm& client = Results();
    for (int i = 0; i < kEventCompetitors; ++i) {
        CModifyCompetitor* competitor = client.CompetitorGetNew(m_eventId);
        competitor->SetNumber(std::to_string(1000 + i));
        competitor->SetCarRegistration(std::to_string(1000 + i));
        competitor->SetLastName("Entrant " + std::to_string(i));
        competitor->SetClass("B");
        competitor->SetTransponder(0, 7000000 + static_cast<DWORD>(i));
    }
    client.Synchronize();
    PumpUntil([&] { return client.CompetitorGetCount(m_eventId) >= kEventCompetitors; },
              "the event's competitors did not come back");
    std::vector<DWORD> ids;
    for (CBaseCompetitor* competitor = client.CompetitorGetHead(m_eventId); competitor != nullptr;
         competitor = client.CompetitorGetNext(m_eventId))
        ids.push_back(competitor->GetID());
    ASSERT_GE(ids.size(), static_cast<size_t>(kEventCompetitors));

    // The same flags in both phases.
    constexpr int kGreen = 1;
    constexpr int kYellow = 2;
    // The crossings the decoder sends in the 2 s after a flag's time.
    constexpr size_t kAfterFlag = 2 * kPacedRate;
    const QRVTIME firstTime = m_race.crossings.front().time;
    const QRVTIME endTime = m_race.crossings[2 * phase].time;
    std::erase_if(m_race.flags,
                  [&](const RaceFlag& flag) { return flag.time > firstTime && flag.time < endTime; });
    for (size_t k = 0; k < 2; ++k) {
        const QRVTIME from = m_race.crossings[k * phase].time;
        const QRVTIME span = m_race.crossings[(k + 1) * phase].time - from;
        m_race.flags.push_back({from + span * 4 / 10, kYellow, 0});
        m_race.flags.push_back({from + span * 7 / 10, kGreen, 0});
    }
    std::stable_sort(m_race.flags.begin(), m_race.flags.end(),
                     [](const RaceFlag& a, const RaceFlag& b) { return a.time < b.time; });
    std::vector<size_t> firstAfterFlags;
    for (const RaceFlag& flag : m_race.flags)
        if (flag.time > firstTime && flag.time < endTime)
            firstAfterFlags.push_back(static_cast<size_t>(
                std::lower_bound(
                    m_race.crossings.begin(), m_race.crossings.end(), flag.time,
                    [](const Crossing& crossing, QRVTIME time) { return crossing.time < time; }) -
                m_race.crossings.begin()));
    auto afterFlag = [&](size_t crossing) {
        return std::any_of(firstAfterFlags.begin(), firstAfterFlags.end(),
                           [&](size_t first) { return crossing >= first && crossing < first + kAfterFlag; });
    };
    ASSERT_NO_FATAL_FAILURE(ShowFirstFlags());

    ResultsClients field(m_race);
    std::atomic<QRVTIME> lastSentTime{0};
    for (int i = 0; i < kClients; ++i)
        ASSERT_TRUE(field.Add(m_console.Package().GetPort(), m_runId));
    ASSERT_TRUE(field.WaitReady(std::chrono::seconds(60)))
        << "the results clients did not start" << Diagnosis();

    auto play = [&](size_t from, size_t to) {
        const Clock::time_point start = Clock::now();
        for (size_t i = from; i < to; ++i) {
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds(1000000 * (i - from) / kPacedRate));
            field.sent[i] = Clock::now().time_since_epoch().count();
            m_decoder->Pass(m_race.crossings[i].transponder, m_race.crossings[i].time);
            lastSentTime = m_race.crossings[i].time;
        }
    };
    // A phase's crossings [from, to): every latency, and those of the crossings after a flag and
    // of the others apart.
    struct PhaseLatencies {
        std::vector<double> all;
        std::vector<double> afterFlags;
        std::vector<double> others;
        size_t missing = 0;
    };
    auto phaseLatencies = [&](size_t from, size_t to) {
        PhaseLatencies result;
        result.all = field.LatenciesOf(from, to, result.missing);
        for (size_t j = 0; j < result.all.size(); ++j)
            (afterFlag(from + j % (to - from)) ? result.afterFlags : result.others).push_back(result.all[j]);
        return result;
    };

    std::thread alone(play, 0, phase);
    WaitForLaps(field, LapsAfter(phase), lastSentTime);
    alone.join();
    if (HasFatalFailure())
        return;

    // The edits go from this thread, the console's, between its turns of the message pump; the
    // flags as in WaitForLaps.
    size_t edits = 0;
    std::string lastName;
    const Clock::time_point editStart = Clock::now();
    auto editsDue = [&] {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - editStart);
        return static_cast<size_t>(elapsed.count() * kEditsPerSecond / 1000000) >= edits;
    };
    auto flagDue = [&] {
        return std::any_of(m_race.flags.begin(), m_race.flags.end(), [&](const RaceFlag& flag) {
            return flag.time >= m_flagsShownUntil && flag.time <= lastSentTime.load();
        });
    };
    std::thread beside(play, phase, 2 * phase);
    const long target = LapsAfter(2 * phase);
    while (field.Least() < target) {
        while (editsDue()) {
            const DWORD id = ids[edits % ids.size()];
            CModifyCompetitor* competitor = client.CompetitorGetModify(m_eventId, id);
            ASSERT_NE(competitor, nullptr);
            lastName = "Edit " + std::to_string(edits);
            competitor->SetFirstName(lastName);
            client.Synchronize();
            ++edits;
        }
        if (flagDue()) {
            const QRVTIME until = lastSentTime.load() + 1;
            ASSERT_NO_FATAL_FAILURE(ShowFlags(m_flagsShownUntil, until));
            m_flagsShownUntil = until;
        }
        const long before = field.Least();
        const bool moved = m_console.Callback().PumpUntil(
            [&] { return field.Least() != before || editsDue() || flagDue() || field.AnyEnded(); });
        ASSERT_FALSE(field.AnyEnded()) << "a results client ended" << Diagnosis();
        ASSERT_TRUE(moved) << "the results stalled at " << before << " of " << target << " laps"
                           << Diagnosis();
    }
    beside.join();
    const double editSeconds = std::chrono::duration<double>(Clock::now() - editStart).count();
    for (auto& c : field.list)
        c->SetMeasuring(false);
    const PhaseLatencies latencyAlone = phaseLatencies(0, phase);
    const PhaseLatencies latencyBeside = phaseLatencies(phase, 2 * phase);
    // Every edit came back from the server.
    const DWORD lastEdited = ids[(edits - 1) % ids.size()];
    PumpUntil(
        [&] {
            const CBaseCompetitor* competitor = client.CompetitorFind(m_eventId, lastEdited);
            return competitor != nullptr && competitor->GetFirstName() == lastName;
        },
        "the last edit did not come back");
    for (auto& c : field.list)
        c->Stop();

    const double alone50 = Percentile(latencyAlone.all, 0.5);
    const double alone99 = Percentile(latencyAlone.all, 0.99);
    const double beside50 = Percentile(latencyBeside.all, 0.5);
    const double beside99 = Percentile(latencyBeside.all, 0.99);
    std::printf("machine: nproc %ld, load average before %s, after %s\n", ::sysconf(_SC_NPROCESSORS_ONLN),
                loadBefore.c_str(), LoadAverage().c_str());
    std::printf("race: %d competitors in the run, %d more in the event, %d results clients (processes)\n",
                kCompetitors, kEventCompetitors, kClients);
    std::printf(
        "latency at %d crossings/s for %d s alone: median %.2f ms, 99th percentile %.2f ms (%zu rows, %zu "
        "never shown)\n",
        kPacedRate, g_editSeconds, alone50, alone99, latencyAlone.all.size(), latencyAlone.missing);
    std::printf(
        "latency at %d crossings/s for %d s beside %zu competitor edits (%.0f a second): median %.2f ms, "
        "99th percentile %.2f ms (%zu rows, %zu never shown)\n",
        kPacedRate, g_editSeconds, edits, static_cast<double>(edits) / editSeconds, beside50, beside99,
        latencyBeside.all.size(), latencyBeside.missing);
    std::printf("with edits / alone: median %.2f times, 99th percentile %.2f times (goal: at most 1.5)\n",
                beside50 / alone50, beside99 / alone99);
    for (const auto& [name, phaseFigures] :
         {std::pair<const char*, const PhaseLatencies*>{"alone", &latencyAlone},
          {"beside the edits", &latencyBeside}}) {
        const double after99 = Percentile(phaseFigures->afterFlags, 0.99);
        const double others99 = Percentile(phaseFigures->others, 0.99);
        std::printf(
            "flags %s: 99th percentile of the %zu rows within 2 s after a flag %.2f ms, of the %zu others "
            "%.2f ms: %.2f times (goal: at most 2)\n",
            name, phaseFigures->afterFlags.size(), after99, phaseFigures->others.size(), others99,
            after99 / others99);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == kClientFlag)
        return RunResultsClient(static_cast<DWORD>(std::stoul(argv[2])),
                                static_cast<DWORD>(std::stoul(argv[3])));
    ::testing::InitGoogleTest(&argc, argv);
    // --edit-seconds=N: how long each phase of the competitor edits' benchmark lasts.
    for (int i = 1; i < argc; ++i)
        if (const std::string arg = argv[i]; arg.rfind("--edit-seconds=", 0) == 0)
            g_editSeconds = std::max(1, std::atoi(arg.c_str() + 15));
        else if (arg.rfind("--paced-seconds=", 0) == 0)
            g_pacedCrossings =
                static_cast<size_t>(std::clamp(std::atoi(arg.c_str() + 16), 1, 150)) * kPacedRate;
        else if (arg == "--sync-beside")
            g_syncBeside = true;
    return RUN_ALL_TESTS();
}

// A race at 500 passings a second while the timing server's data folder refuses every write for a
// while, as a full disk does, then works again: the real timing server (built with a fault layer
// on its data folder, server/shell/tests/RefusingDiskServer.cpp), the simulated P3 decoder of 50
// competitors paced at 500 crossings a second, this process as the operator's console.
//
//   stored      every passing the decoder gave before the disk worked again, counted by the
//               decoder's own numbers in the passing file: how long after the freeing the last
//               of them was stored, and whether each number is there exactly once
//   memory      the server's resident set size before the refusal and its largest during it
//   log         the bytes the server's logs grew by over the whole run
//
// The refusal lasts DISK_HOLD_SECONDS (120 by default; 600 is the ten minutes of the goal), with
// 10 s of race before it and 10 s after it. The figures go to standard output, with the load of
// the computer. Run with `make bench-disk-hold`.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include "bench/RaceBenchSupport.h"
#include "kernel/Format.h"
#include "platform/Coding.h"
#include "platform/Files.h"

namespace diskholdbench {

using decodersim::kSecond;
using simrace::kDecoderId;
using Clock = std::chrono::steady_clock;
constexpr int kRate = 500;
constexpr int kBeforeSeconds = 10;
constexpr int kAfterSeconds = 10;

int HoldSeconds() {
    const char* text = std::getenv("DISK_HOLD_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 120;
}

class DiskHoldBench : public racebench::ShortLapRaceBench {
protected:
    // The field of 50 (its transponders are the run's competitors); the crossings are made here,
    // one every 2 ms of the decoder's clock from now, each competitor in turn.
    simrace::RaceSettings RaceToRun() const override {
        return ShortLapRace(50, 2, 7, GetQRVTimeOfDay() / kSecond * kSecond, 10 * kSecond);
    }
    static size_t Crossings() {
        return static_cast<size_t>(kRate) * (kBeforeSeconds + HoldSeconds() + kAfterSeconds);
    }
    const char* ServerProgram() const override { return TARVEX_SERVER_REFUSING_DISK; }
    void SetUp() override {
        m_refusal = std::make_unique<simrace::DiskRefusal>(Home(), m_folder.Path() / "refuse");
        ASSERT_NO_FATAL_FAILURE(ShortLapRaceBench::SetUp());
    }
    void TearDown() override {
        ShortLapRaceBench::TearDown();
        m_refusal.reset();
    }
    // The decoder's numbers in the passing file, read as it is on the disk.
    std::multiset<DWORD> StoredNumbers() const {
        std::multiset<DWORD> numbers;
        const std::string bytes = platform::ReadWholeFile(Home() / "Data" / "Passings.data").value_or("");
        for (size_t at = 4; at + 47 <= bytes.size(); at += 47) {
            const auto* record = reinterpret_cast<const BYTE*>(bytes.data() + at);
            const BYTE kind = static_cast<BYTE>((record[4] >> 2) & 0x07);
            if (kind == kPassingKindTransponder &&
                (platform::LoadDword(record + 9) & 0x00FFFFFF) == kDecoderId)
                numbers.insert(platform::LoadDword(record + 5));
        }
        return numbers;
    }
    std::uintmax_t LogBytes() const {
        std::uintmax_t bytes = 0;
        std::error_code error;
        if (std::filesystem::exists(Home() / "Log"))
            for (const auto& entry : std::filesystem::directory_iterator(Home() / "Log"))
                bytes += std::filesystem::file_size(entry.path(), error);
        return bytes;
    }
    // Pumps the console's messages for `seconds`.
    void PumpFor(double seconds) {
        const Clock::time_point until =
            Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (Clock::now() < until)
            m_console.Callback().PumpUntil([&] { return Clock::now() >= until; });
    }

    std::unique_ptr<simrace::DiskRefusal> m_refusal;
};

TEST_F(DiskHoldBench, ARaceAt500PerSecondThroughAFullDataFolder) {
    ASSERT_NO_FATAL_FAILURE(BringUpDecoder());
    ASSERT_NO_FATAL_FAILURE(PrepareRace());
    ASSERT_NO_FATAL_FAILURE(ShowFlagsBeforeFirstCrossing());
    const size_t total = Crossings();
    const QRVTIME from = GetQRVTimeOfDay();
    const int hold = HoldSeconds();
    const std::uintmax_t logBefore = LogBytes();

    std::atomic<size_t> sent{0};
    std::thread play([&] {
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < total; ++i) {
            // Pacing the decoder, not waiting for the server.
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / kRate));
            m_decoder->Pass(m_race.competitors[i % m_race.competitors.size()].transponder,
                            from + static_cast<QRVTIME>(i) * kSecond / kRate);
            sent = i + 1;
        }
    });
    PumpFor(kBeforeSeconds);
    const long rssBefore = racebench::ResidentKb(m_server->GetPid());
    m_refusal->Refuse("all", ENOSPC);
    long rssMost = rssBefore;
    for (int second = 0; second < hold; ++second) {
        PumpFor(1);
        rssMost = std::max(rssMost, racebench::ResidentKb(m_server->GetPid()));
    }
    const size_t sentAtFreeing = sent;
    m_refusal->TakeWrites();
    const Clock::time_point freed = Clock::now();
    double storedAfter = -1;
    while (Clock::now() - freed < std::chrono::seconds(kAfterSeconds + 120)) {
        PumpFor(0.1);
        if (storedAfter < 0 && StoredNumbers().size() >= sentAtFreeing)
            storedAfter = std::chrono::duration<double>(Clock::now() - freed).count();
        if (storedAfter >= 0 && sent == total)
            break;
    }
    play.join();
    PumpFor(3);
    const std::multiset<DWORD> numbers = StoredNumbers();
    const std::set<DWORD> distinct(numbers.begin(), numbers.end());
    const std::uintmax_t logGrew = LogBytes() - logBefore;
    std::printf(
        "disk hold %d s at %d passings/s: %zu passings made, %zu before the freeing; all of those "
        "stored %.1f s after it; %zu stored, %zu distinct numbers (each once: %s)\n"
        "memory: %ld kB before the refusal, at most %ld kB during it (+%ld kB); logs grew %ju bytes\n"
        "load average: %s\n",
        hold, kRate, total, sentAtFreeing, storedAfter, numbers.size(), distinct.size(),
        numbers.size() == distinct.size() && numbers.size() == total ? "yes" : "NO", rssBefore, rssMost,
        rssMost - rssBefore, logGrew, racebench::LoadAverage().c_str());
    std::fflush(stdout);
    EXPECT_EQ(numbers.size(), total);
    EXPECT_EQ(distinct.size(), total);
}

}  // namespace diskholdbench

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

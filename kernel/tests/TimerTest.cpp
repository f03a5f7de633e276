#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/KernelMessageId.h"
#include "kernel/MessageThread.h"
#include "kernel/TimerThread.h"
#include "kernel/tests/KernelTestSupport.h"
#include "platform/Socket.h"

namespace timer_test {

constexpr auto kWait = std::chrono::seconds(20);
constexpr DWORD kOwnProcess = 4321;
constexpr DWORD kOwnAddress = platform::MakeIpv4(10, 1, 2, 3);

// A clock that moves only when the test ticks it.
class ManualClock : public CTimerClock {
public:
    bool Sleep(DWORD milliseconds) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_sleeps;
        m_sleeping = true;
        m_changed.notify_all();
        const INT64 until = m_now + milliseconds;
        m_changed.wait(lock, [&] { return m_interrupt || m_now >= until; });
        m_sleeping = false;
        return !m_interrupt;
    }
    void Interrupt() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_interrupt = true;
        }
        m_changed.notify_all();
    }
    void Resume() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_interrupt = false;
    }

    // Waits until the timer sleeps, moves the clock on by one tick (100 ms) and waits until the pass
    // that follows is over (the timer sleeps again).
    bool Tick() {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto deadline = std::chrono::steady_clock::now() + kWait;
        if (!m_changed.wait_until(lock, deadline, [&] { return m_sleeping; }))
            return false;
        const long long sleeps = m_sleeps;
        m_now += CTimeClient::kTickMilliseconds;
        m_changed.notify_all();
        return m_changed.wait_until(lock, deadline, [&] { return m_sleeping && m_sleeps > sleeps; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    INT64 m_now = 0;           // guarded by m_mutex
    long long m_sleeps = 0;    // guarded by m_mutex: Sleep calls begun
    bool m_sleeping = false;   // guarded by m_mutex
    bool m_interrupt = false;  // guarded by m_mutex
};

// Stands in for the kernel: keeps what the timer pushes.
class EventSink : public CQRVMessageThread {
public:
    void Start() override {}
    BOOL PushMessage(std::unique_ptr<CMessage> message) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(message));
        return 1;
    }
    std::vector<std::unique_ptr<CMessage>> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::move(m_events);
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<CMessage>> m_events;  // guarded by m_mutex
};

// A timer service on a manual clock; the sink outlives the timer.
struct TimerRig {
    TimerRig() {
        auto clock = std::make_unique<ManualClock>();
        this->clock = clock.get();
        timer = std::make_unique<CTimerThread>(sink, kOwnProcess, kOwnAddress, std::move(clock));
        timer->Start();
    }

    BOOL Request(WORD type, DWORD process, DWORD computer, int interval) {
        auto message = std::make_unique<CMessage>(KernelMessage::SetTimerInterval, kKernelModuleType, 0, 0);
        message->SetSpecial(type, process, computer, 0, 0, 0);
        *message << interval;
        return timer->PushMessage(std::move(message));
    }

    // Ticks `count` times; for each tick the module types whose events it produced.
    std::vector<std::vector<WORD>> Run(int count) {
        std::vector<std::vector<WORD>> fired;
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(clock->Tick());
            std::vector<WORD> types;
            for (const auto& event : sink.Take())
                types.push_back(event->GetDestinationType());
            fired.push_back(types);
        }
        return fired;
    }

    // The 1-based ticks of the last Run at which `type` fired.
    static std::vector<int> TicksOf(const std::vector<std::vector<WORD>>& fired, WORD type) {
        std::vector<int> ticks;
        for (size_t i = 0; i < fired.size(); ++i)
            for (WORD fired_type : fired[i])
                if (fired_type == type)
                    ticks.push_back(static_cast<int>(i + 1));
        return ticks;
    }

    EventSink sink;
    ManualClock* clock = nullptr;  // owned by the timer
    std::unique_ptr<CTimerThread> timer;
};

TEST(TimerTest, FiresAtTheFirstTickPastItsPeriod) {
    struct Row {
        const char* name;
        int interval;
        int ticks;
        std::vector<int> expected;
    } rows[] = {
        {"250 ms fires every 300 ms", 250, 9, {3, 6, 9}},
        {"300 ms fires every 400 ms", 300, 8, {4, 8}},
        {"the feed's 200 ms fires every 300 ms", 200, 6, {3, 6}},
        {"100 ms fires every 200 ms", 100, 6, {2, 4, 6}},
        {"1 ms counts as 100 ms", 1, 4, {2, 4}},
        {"99 ms counts as 100 ms", 99, 4, {2, 4}},
        {"the kernel's 60000 ms fires every 60.1 s", 60000, 1202, {601, 1202}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TimerRig rig;
        ASSERT_EQ(rig.Request(7, 11, 0x0200000A, row.interval), 1);
        EXPECT_EQ(TimerRig::TicksOf(rig.Run(row.ticks), 7), row.expected);
    }
}

TEST(TimerTest, EventGoesToTheRequesterFromTheOwnKernel) {
    TimerRig rig;
    rig.Request(0x26, 77, 0x0200000A, 100);
    rig.clock->Tick();
    ASSERT_TRUE(rig.clock->Tick());
    std::vector<std::unique_ptr<CMessage>> events = rig.sink.Take();
    ASSERT_EQ(events.size(), 1u);
    const CMessage& event = *events[0];
    EXPECT_EQ(event.GetCode(), KernelMessage::TimerEvent);
    EXPECT_EQ(event.GetDestinationType(), 0x26);
    EXPECT_EQ(event.GetDestinationProcess(), 77u);
    EXPECT_EQ(event.GetDestinationComputer(), 0x0200000Au);
    EXPECT_EQ(event.GetSourceType(), kKernelModuleType);
    EXPECT_EQ(event.GetSourceProcess(), kOwnProcess);
    EXPECT_EQ(event.GetSourceComputer(), kOwnAddress);
    EXPECT_EQ(event.GetSynchronous(), 0u);
    EXPECT_EQ(event.GetDataLength(), 0u);
}

// One timer per address: a new interval keeps the time since the last event; the same module type
// in another process is another timer; one request is taken per pass.
TEST(TimerTest, OneTimerPerRequesterAddress) {
    TimerRig rig;
    constexpr WORD kModule = 5;
    rig.Request(kModule, 1, 0, 1000);
    rig.Run(2);  // 200 ms elapsed
    // Counted from the last event, 250 ms are over at the next tick; counted afresh they would be
    // over two ticks later.
    rig.Request(kModule, 1, 0, 250);
    auto fired = rig.Run(1);
    EXPECT_EQ(TimerRig::TicksOf(fired, kModule), std::vector<int>{1});

    // Both requests wait together; the second is taken one pass after the first. Events of one
    // tick come in the order the timers were made: process 1's 250 ms timer first.
    rig.Request(kModule, 2, 0, 100);
    rig.Request(kModule + 1, 1, 0, 100);
    fired = rig.Run(3);
    const std::vector<std::vector<WORD>> expected = {{}, {kModule}, {kModule, kModule + 1}};
    EXPECT_EQ(fired, expected);
}

TEST(TimerTest, IntervalOfZeroOrLessRemovesTheTimer) {
    TimerRig rig;
    rig.Request(5, 1, 0, 100);
    rig.Request(6, 1, 0, 100);
    rig.Request(7, 1, 0, 0);  // no timer for it: none is left behind
    rig.Run(3);
    rig.Request(5, 1, 0, 0);
    rig.Request(6, 1, 0, -20);
    rig.Run(2);
    auto fired = rig.Run(6);
    EXPECT_EQ(fired, std::vector<std::vector<WORD>>(6));
}

TEST(TimerTest, ShortRequestIsDroppedAndTimersGoOn) {
    TimerRig rig;
    rig.Request(5, 1, 0, 100);
    auto damaged = std::make_unique<CMessage>(KernelMessage::SetTimerInterval, kKernelModuleType, 0, 0);
    damaged->SetSpecial(6, 1, 0, 0, 0, 0);
    *damaged << BYTE{1};
    rig.timer->PushMessage(std::move(damaged));
    auto fired = rig.Run(4);
    EXPECT_EQ(TimerRig::TicksOf(fired, 5), (std::vector<int>{2, 4}));
    EXPECT_TRUE(TimerRig::TicksOf(fired, 6).empty());

    rig.timer->Stop();
    EXPECT_EQ(rig.Request(5, 1, 0, 100), 0);  // deleted: the service no longer runs
}

// The kernel's own services: a module's SetTimerInterval reaches the timer thread, and its events
// come back to the module through the kernel.
struct TickCount {
    std::mutex mutex;
    std::condition_variable changed;
    int ticks = 0;  // guarded by mutex
};

TickCount& Ticks() {
    static TickCount count;
    return count;
}

class TickingModule : public CBaseModule {
public:
    void OnInitialize() override { SetTimerInterval(100); }
    void OnTimer() override {
        {
            std::lock_guard<std::mutex> lock(Ticks().mutex);
            ++Ticks().ticks;
        }
        Ticks().changed.notify_all();
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& /*message*/) override { return nullptr; }
};

CBaseModule* CreateTickingModule() {
    return new TickingModule;
}

class TimerKernelTest : public kerneltest::KernelEnvironment {};

TEST_F(TimerKernelTest, ModuleReceivesTimerEvents) {
    // Keep the kernel's other services off the machine's fixed ports and networks.
    std::filesystem::create_directories(m_folder.Path() / "Config");
    {
        std::ofstream settings(m_folder.Path() / "Config" / "Server.ini");
        settings << "[System]\r\nTimePort=0\r\nMulticastInterface=127.0.0.1\r\n";
    }
    CKernelThread& kernel = MakeKernel(kProgramTypeServer);
    kernel.StartServices(0);
    kernel.RegisterModule(MakeModuleInformation(0, 0x31, "Ticking", kerneltest::kKernelVersion, 0x03000233, 0,
                                                &CreateTickingModule));
    StartAll(1);

    std::unique_lock<std::mutex> lock(Ticks().mutex);
    EXPECT_TRUE(Ticks().changed.wait_for(lock, kWait, [] { return Ticks().ticks >= 2; }));
    lock.unlock();
    Shutdown();
}

}  // namespace timer_test

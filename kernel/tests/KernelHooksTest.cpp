#include "kernel/KernelHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kernel/Format.h"
#include "kernel/KernelMessageId.h"
#include "kernel/Message.h"
#include "kernel/MessageThread.h"
#include "kernel/tests/KernelTestSupport.h"

namespace kernel_hooks_test {

using namespace kerneltest;

constexpr DWORD kReleased = CKernelHooks::kKeyFlagReleased;

// What the hooks pushed into the kernel's queue, decoded.
struct Pushed {
    WORD code = 0;
    WORD destinationType = 0;
    DWORD destinationProcess = 0;
    DWORD destinationComputer = 0;
    WORD sourceType = 0xFFFF;
    QRVTIME time = 0;  // KeyboardEvent
    DWORD value = 0;   // the key of a KeyboardEvent, the index of a SwitchSetup
};

// Stands in for the kernel's queue: a running message thread that records every message.
class RecordingKernel : public CQRVMessageThread {
public:
    RecordingKernel() { Start(); }
    ~RecordingKernel() override { Stop(); }
    void Start() override { StartThread(); }

    void ProcessMessage(std::unique_ptr<CMessage> message) override {
        Pushed pushed;
        pushed.code = message->GetCode();
        pushed.destinationType = message->GetDestinationType();
        pushed.destinationProcess = message->GetDestinationProcess();
        pushed.destinationComputer = message->GetDestinationComputer();
        pushed.sourceType = message->GetSourceType();
        if (pushed.code == KernelMessage::KeyboardEvent)
            *message >> pushed.time;
        if (pushed.code != kMarker)
            *message >> pushed.value;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pushed.push_back(pushed);
        }
        m_changed.notify_all();
    }

    // Every message pushed so far. The hooks push from the calling thread, so a marker pushed
    // after them comes out after them: wait for the marker instead of waiting for nothing.
    std::vector<Pushed> Drain() {
        PushMessage(std::make_unique<CMessage>(kMarker, 0, 0, 0));
        std::unique_lock<std::mutex> lock(m_mutex);
        EXPECT_TRUE(
            WaitUntil(m_changed, lock, [&] { return !m_pushed.empty() && m_pushed.back().code == kMarker; }));
        std::vector<Pushed> result(m_pushed.begin(), m_pushed.end() - (m_pushed.empty() ? 0 : 1));
        m_pushed.clear();
        return result;
    }

private:
    static constexpr WORD kMarker = 0x7777;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Pushed> m_pushed;  // guarded by m_mutex
};

std::unique_ptr<CMessage> HookMessage(DWORD add, DWORD key, WORD moduleType, DWORD process = 77,
                                      DWORD computer = 0x0100007F) {
    auto message = std::make_unique<CMessage>(KernelMessage::KeyboardHook, kKernelModuleType, 0, 0);
    message->SetSpecial(moduleType, process, computer, 0, 0, 0);
    *message << add << key;
    message->Reset();
    return message;
}

class KernelHooksTest : public ::testing::Test {
protected:
    void Register(DWORD key, WORD moduleType) {
        m_hooks.ProcessKernelMessage(HookMessage(1, key, moduleType));
    }
    void Release(DWORD key, WORD moduleType) {
        m_hooks.ProcessKernelMessage(HookMessage(0, key, moduleType));
    }
    // A press at `time` on the hooked thread; returns what the hook procedure returned.
    int Press(WORD key, QRVTIME time, bool control = false) {
        m_now = time;
        return CKernelHooks::KeyboardHookProc(key, 0, control);
    }

    QRVTIME m_now = 0;
    RecordingKernel m_kernel;
    CKernelHooks m_hooks{m_kernel, [this] { return m_now; }};
};

TEST_F(KernelHooksTest, FirstModuleKeepsAKeyUntilItIsReleased) {
    m_hooks.StartKeyboardHooks(0);
    Register(VirtualKey::kF2, 40);
    Register(VirtualKey::kF2, 41);  // ignored: 40 holds it
    Press(VirtualKey::kF2, 1000000);
    Release(VirtualKey::kF2, 41);  // anyone may release
    Press(VirtualKey::kF2, 2000000);
    Release(VirtualKey::kSpace, 41);  // not registered: nothing changes
    Register(VirtualKey::kF2, 41);
    Press(VirtualKey::kF2, 3000000);

    std::vector<Pushed> pushed = m_kernel.Drain();
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[0].code, KernelMessage::KeyboardEvent);
    EXPECT_EQ(pushed[0].destinationType, 40);
    EXPECT_EQ(pushed[0].destinationProcess, 77u);
    EXPECT_EQ(pushed[0].destinationComputer, 0x0100007Fu);
    EXPECT_EQ(pushed[0].sourceType, 0);
    EXPECT_EQ(pushed[0].time, 1000000);
    EXPECT_EQ(pushed[0].value, VirtualKey::kF2);
    EXPECT_EQ(pushed[1].destinationType, 41);
    EXPECT_EQ(pushed[1].time, 3000000);
}

TEST_F(KernelHooksTest, RepeatsOfOneKeyAreThrottled) {
    m_hooks.StartKeyboardHooks(0);
    Register('A', 40);
    Register('B', 40);
    struct Case {
        const char* name;
        std::vector<std::pair<WORD, QRVTIME>> presses;
        std::vector<QRVTIME> sent;  // times of the events that go out
    };
    // Each case starts 10 s after the last so that the cases do not throttle each other.
    const Case cases[] = {
        {"held key: one event per 0.1 s",
         {{'A', 10000000},
          {'A', 10050000},
          {'A', 10099999},
          {'A', 10100000},
          {'A', 10150000},
          {'A', 10200000}},
         {10000000, 10100000, 10200000}},
        {"alternating keys: every press",
         {{'A', 20000000}, {'B', 20010000}, {'A', 20020000}, {'B', 20030000}},
         {20000000, 20010000, 20020000, 20030000}},
        {"clock set back: the press still counts",
         {{'A', 30000000}, {'A', 29000000}, {'A', 29050000}},
         {30000000, 29000000}},
        {"unregistered keys neither send nor reset the throttle",
         {{'A', 40000000}, {'C', 40010000}, {'A', 40020000}},
         {40000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [key, time] : c.presses)
            Press(key, time);
        std::vector<QRVTIME> sent;
        for (const Pushed& p : m_kernel.Drain())
            sent.push_back(p.time);
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(KernelHooksTest, HookProcedureSwitchesSetupsAndSwallowsCtrlF4) {
    m_hooks.StartKeyboardHooks(0);
    Register(VirtualKey::kF2, 40);
    Register('K', 40);
    struct Case {
        const char* name;
        WORD key;
        DWORD flags;
        bool control;
        int result;
        std::vector<std::pair<WORD, DWORD>> pushed;  // code, key or index
    };
    const WORD event = KernelMessage::KeyboardEvent;
    const WORD setup = KernelMessage::SwitchSetup;
    const Case cases[] = {
        {"Ctrl+F4 switches to setup 3 and never reaches the window",
         VirtualKey::kF4,
         0,
         true,
         1,
         {{setup, 3}}},
        {"Ctrl+F5 switches to setup 4 and reaches the window", 0x74, 0, true, 0, {{setup, 4}}},
        {"Ctrl+F1 is setup 0", VirtualKey::kF1, 0, true, 0, {{setup, 0}}},
        {"Ctrl+F10 is setup 9", VirtualKey::kF10, 0, true, 0, {{setup, 9}}},
        {"Ctrl+F11 is no setup key", 0x7A, 0, true, 0, {}},
        {"F4 alone reaches the window", VirtualKey::kF4, 0, false, 0, {}},
        {"a registered F-key with Ctrl sends its event and the setup switch",
         VirtualKey::kF2,
         0,
         true,
         0,
         {{event, VirtualKey::kF2}, {setup, 1}}},
        {"a registered key without Ctrl sends its event", 'K', 0, false, 0, {{event, 'K'}}},
        {"releases send nothing", 'K', kReleased, false, 0, {}},
        {"the release of Ctrl+F4 is not swallowed", VirtualKey::kF4, kReleased, true, 0, {}},
    };
    QRVTIME time = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_now = time += 1000000;
        EXPECT_EQ(CKernelHooks::KeyboardHookProc(c.key, c.flags, c.control), c.result);
        std::vector<std::pair<WORD, DWORD>> pushed;
        for (const Pushed& p : m_kernel.Drain()) {
            pushed.emplace_back(p.code, p.value);
            if (p.code == setup) {
                EXPECT_EQ(p.destinationType, 0);
                EXPECT_EQ(p.destinationProcess, 0u);
                EXPECT_EQ(p.destinationComputer, 0u);
            }
        }
        EXPECT_EQ(pushed, c.pushed);
        EXPECT_EQ(CKernelHooks::IsKeySwallowed(c.key, c.control), c.key == VirtualKey::kF4 && c.control);
    }
}

TEST_F(KernelHooksTest, NothingHappensWhileNotInstalled) {
    Register(VirtualKey::kF2, 40);
    EXPECT_FALSE(m_hooks.IsHookInstalled());
    EXPECT_EQ(Press(VirtualKey::kF4, 1000000, true), 0);
    EXPECT_FALSE(CKernelHooks::IsKeySwallowed(VirtualKey::kF4, true));

    m_hooks.StartKeyboardHooks(0);
    EXPECT_TRUE(m_hooks.IsHookInstalled());
    {
        // A second service takes the hook over; stopping the first leaves the second installed.
        CKernelHooks other(m_kernel, [this] { return m_now; });
        other.StartKeyboardHooks(0);
        m_hooks.StopKeyboardHooks();
        EXPECT_TRUE(other.IsHookInstalled());
        EXPECT_EQ(Press(VirtualKey::kF2, 2000000, false), 0);  // F2 is registered with m_hooks only
    }
    // The destroyed service uninstalled itself.
    EXPECT_EQ(Press(VirtualKey::kF4, 3000000, true), 0);
    Press(VirtualKey::kF2, 4000000);
    EXPECT_TRUE(m_kernel.Drain().empty());
}

TEST_F(KernelHooksTest, RegistrationsOnTheKernelThreadRaceNoPresses) {
    m_hooks.StartKeyboardHooks(0);
    std::atomic<bool> done{false};
    std::thread kernelThread([&] {
        for (int i = 0; i < 2000; ++i) {
            Register(static_cast<WORD>('A' + i % 26), static_cast<WORD>(40 + i % 3));
            Release(static_cast<WORD>('A' + (i + 13) % 26), 40);
        }
        done = true;
    });
    for (int i = 0; !done; ++i)
        CKernelHooks::KeyboardHookProc(static_cast<WORD>('A' + i % 26), 0, false);
    kernelThread.join();
    for (const Pushed& p : m_kernel.Drain())
        EXPECT_EQ(p.code, KernelMessage::KeyboardEvent);
}

// End to end through a console kernel: a module claims a key, a press reaches the module, and
// Ctrl+F4 comes back to the program as window code 4.
struct KeyRecord {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<DWORD, QRVTIME>> keys;  // guarded by mutex
};
KeyRecord g_keyRecord;

class KeyModule : public CBaseModule {
public:
    void OnInitialize() override { SetKeyboadHook('K', 1); }
    std::unique_ptr<CMessage> ProcessMessage(CMessage&) override { return nullptr; }
    void OnKeyboard(DWORD virtualKey, QRVTIME time) override {
        {
            std::lock_guard<std::mutex> lock(g_keyRecord.mutex);
            g_keyRecord.keys.emplace_back(virtualKey, time);
        }
        g_keyRecord.changed.notify_all();
    }
};
CBaseModule* CreateKeyModule() {
    return new KeyModule;
}

class KernelHooksKernelTest : public KernelEnvironment {};

TEST_F(KernelHooksKernelTest, ConsoleKernelDeliversKeysAndSetupSwitches) {
    // The hooks alone: the other services would open sockets this test has no use for.
    MakeKernel(kProgramTypeConsole, 0, [](CKernelThread& kernel, DWORD) {
        CKernelServices services;
        services.keyboardHooks = std::make_unique<CKernelHooks>(kernel);
        return services;
    });
    m_kernel->RegisterModule(
        MakeModuleInformation(0, 0x30, "Keys", kKernelVersion, 0x03000233, 0, &CreateKeyModule));
    m_kernel->StartServices(0);
    // The module registers its key before it reports itself initialised, through the same queue.
    StartAll(1);

    QRVTIME before = GetQRVTimeOfDay();
    EXPECT_EQ(CKernelHooks::KeyboardHookProc('K', 0, false), 0);
    {
        std::unique_lock<std::mutex> lock(g_keyRecord.mutex);
        ASSERT_TRUE(WaitUntil(g_keyRecord.changed, lock, [] { return !g_keyRecord.keys.empty(); }));
        EXPECT_EQ(g_keyRecord.keys[0].first, DWORD{'K'});
        EXPECT_GE(g_keyRecord.keys[0].second, before);
    }

    EXPECT_EQ(CKernelHooks::KeyboardHookProc(VirtualKey::kF4, 0, true), 1);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeSwitchSetup));
    for (const TestCallback::Post& post : m_callback.Posts()) {
        if (post.code == CKernelCallback::kWindowCodeSwitchSetup) {
            EXPECT_EQ(post.value, 3u);
        }
    }
    Shutdown();
    // The kernel stopped its hook: the keys go to the windows again.
    EXPECT_EQ(CKernelHooks::KeyboardHookProc(VirtualKey::kF4, 0, true), 0);
}

}  // namespace kernel_hooks_test

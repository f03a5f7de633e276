#include <gtest/gtest.h>

#include <thread>

#include "kernel/tests/KernelTestSupport.h"
#include "platform/ScopeGuard.h"

namespace module_container_test {

using namespace kerneltest;

class ModuleContainerTest : public KernelEnvironment {
protected:
    // A server kernel with probes of type 5 and 6 running.
    void StartTwo() {
        MakeKernel(kProgramTypeServer);
        m_kernel->RegisterModule(ProbeInformation<5>());
        m_kernel->RegisterModule(ProbeInformation<6>());
        StartAll(2);
    }

    // Lets module 5 make a synchronous request to (type, process, computer).
    void Ask(WORD type, DWORD process, DWORD computer, int value) {
        KernelEnvironment::Ask(5, type, process, computer, value);
    }

    std::vector<Received> ReceivedBy5() {
        auto probe = Probes::Get(5);
        std::lock_guard<std::mutex> lock(probe->mutex);
        return probe->received;
    }

    std::vector<AskResult> WaitForAnswers(size_t count) {
        auto probe = Probes::Get(5);
        EXPECT_TRUE(probe->Wait([&](Probe& p) { return p.asked.size() >= count; }));
        std::lock_guard<std::mutex> lock(probe->mutex);
        return probe->asked;
    }
};

TEST_F(ModuleContainerTest, StartedModuleIsInitialisedAndLearnsEveryModule) {
    StartTwo();
    auto probe = Probes::Get(5);
    // Its own start and module 6's reach it, from the list or as changes.
    ASSERT_TRUE(probe->Wait([](Probe& p) {
        int running6 = 0;
        for (const auto& event : p.modified)
            running6 += (event.moduleType == 6 && event.running == 1) ? 1 : 0;
        return running6 >= 1;
    }));
    {
        std::lock_guard<std::mutex> lock(probe->mutex);
        EXPECT_EQ(probe->initialized, 1);
        EXPECT_EQ(probe->name, "Probe 5");
        EXPECT_EQ(probe->flags, 3u);
    }
    Shutdown();
}

TEST_F(ModuleContainerTest, SynchronousRequestGetsTheRepliesOfItsPeer) {
    StartTwo();
    Ask(6, OwnProcess(), kLocalAddress, 41);
    auto answers = WaitForAnswers(1);
    ASSERT_TRUE(answers[0].hasReply);
    EXPECT_EQ(answers[0].value, 42);

    // A module that returns no reply: its container answers with an empty reply, and the request
    // ends with null long before its time-out (ten minutes here).
    Probes::Get(6)->Update([](Probe& p) { p.answerRequests = false; });
    Ask(6, OwnProcess(), kLocalAddress, 1);
    answers = WaitForAnswers(2);
    EXPECT_FALSE(answers[1].hasReply);

    // Neither the reply nor the empty reply reached the requesting module itself.
    for (const auto& received : ReceivedBy5())
        EXPECT_NE(received.code, kRequest);
    Shutdown();
}

TEST_F(ModuleContainerTest, RequestThatNobodyAnswersEndsAtItsTimeOut) {
    StartTwo();
    m_kernel->ModuleFind(5)->SetRequestTimeout(std::chrono::milliseconds(50));

    struct Case {
        const char* name;
        WORD type;
        DWORD process;
        DWORD computer;
    };
    const Case cases[] = {
        {"no such module", 9, OwnProcess(), kLocalAddress},
        {"no such computer", 6, OwnProcess(), 0x01020304},
        // The reply carries the real address, so it is not taken for the reply: the peer's answer
        // arrives at module 5 later as an ordinary message.
        {"addressed with process 0", 6, 0, 0},
    };
    size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ask(c.type, c.process, c.computer, 7);
        auto answers = WaitForAnswers(++asked);
        EXPECT_FALSE(answers.back().hasReply);
    }
    auto probe = Probes::Get(5);
    EXPECT_TRUE(probe->Wait([](Probe& p) {
        for (const auto& received : p.received)
            if (received.code == kRequest && received.synchronous == 1 && received.value == 8)
                return true;
        return false;
    }));
    Shutdown();
}

TEST_F(ModuleContainerTest, RequestToAStoppedContainerEndsAtItsTimeOut) {
    StartTwo();
    m_kernel->ModuleFind(5)->SetRequestTimeout(std::chrono::milliseconds(50));
    m_kernel->ModuleFind(6)->Stop();
    EXPECT_TRUE(Probes::Get(6)->Wait([](Probe& p) { return p.destroyed == 1; }));
    Ask(6, OwnProcess(), kLocalAddress, 1);
    auto answers = WaitForAnswers(1);
    EXPECT_FALSE(answers[0].hasReply);
    Shutdown();
}

TEST_F(ModuleContainerTest, StoppingTheRequestersContainerWakesItWithNull) {
    MakeKernel(kProgramTypeServer);
    // A peer that never answers: without the stop the request would wait ten minutes.
    auto log = std::make_shared<FakeConnection::Log>();
    m_kernel->ComputerFindOrCreate(0x0200000A)->ProcessAdd(1234, std::make_unique<FakeConnection>(log));
    m_kernel->RegisterModule(ProbeInformation<5>());
    StartAll(1);
    size_t before = 0;  // the start announcements
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        before = log->messages.size();
    }
    Ask(3, 1234, 0x0200000A, 1);
    auto isRequest = [&] {
        std::lock_guard<std::mutex> lock(log->mutex);
        return log->messages.size() > before && log->messages.back()->GetCode() == kRequest;
    };
    ASSERT_TRUE(log->WaitForCount(before + 1));
    ASSERT_TRUE(isRequest());
    auto probe5 = Probes::Get(5);
    m_kernel->ModuleFind(5)->Stop();
    std::lock_guard<std::mutex> lock(probe5->mutex);
    ASSERT_EQ(probe5->asked.size(), 1u);
    EXPECT_FALSE(probe5->asked[0].hasReply);
    EXPECT_EQ(probe5->destroyed, 1);
}

TEST_F(ModuleContainerTest, StartAndStopEdgeCases) {
    MakeKernel(kProgramTypeServer);
    CModuleContainer* container = m_kernel->RegisterModule(ProbeInformation<5>());
    // A message before the start is discarded: no module yet.
    Push(kNote, 5, 0, 0, 1);
    StartAll(1);
    m_kernel->StartStopModule(5, 1);  // already running: nothing
    Push(kNote, 5, 0, 0, 2);
    auto probe = Probes::Get(5);
    ASSERT_TRUE(probe->Wait([](Probe& p) { return !p.received.empty(); }));
    {
        std::lock_guard<std::mutex> lock(probe->mutex);
        ASSERT_EQ(probe->received.size(), 1u);
        EXPECT_EQ(probe->received[0].value, 2);
        EXPECT_EQ(probe->created, 1);
    }
    EXPECT_EQ(container->GetRunning(), 1);

    // A stop request for a container without a module still reports, and the kernel counts it.
    m_kernel->StartStopModule(5, 0);
    ASSERT_TRUE(probe->Wait([](Probe& p) { return p.destroyed == 1; }));
    m_kernel->StartStopModule(5, 0);
    m_kernel->StartStopModule(5, 1);  // a stopped module may start again
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized, 2));
    EXPECT_TRUE(probe->Wait([](Probe& p) { return p.created == 2; }));
    Shutdown();
    EXPECT_TRUE(probe->Wait([](Probe& p) { return p.destroyed == 2; }));
}

TEST_F(ModuleContainerTest, KernelMessagesCountOnlyFromTheOwnKernel) {
    StartTwo();
    // Stop and initialise in the name of another program's kernel, or of the own kernel on
    // another computer: both modules go on, initialised once.
    const struct {
        const char* name;
        WORD code;
        DWORD process;
        DWORD computer;
    } foreign[] = {
        {"stop from another process", KernelMessage::StopModule, OwnProcess() + 1, kLocalAddress},
        {"stop from another computer", KernelMessage::StopModule, 0, platform::MakeIpv4(10, 1, 2, 3)},
        {"initialise from another process", KernelMessage::ModuleRecord, OwnProcess() + 1, 0},
    };
    const std::vector<BYTE> zeros(88);
    for (WORD type : {5, 6}) {
        for (const auto& c : foreign) {
            auto message = std::make_unique<CMessage>(c.code, type, 0, 0);
            message->SetSpecial(kKernelModuleType, c.process, c.computer, 0, 0, 0);
            message->WriteBytes(zeros.data(), static_cast<DWORD>(zeros.size()));
            m_kernel->PushMessage(std::move(message));
        }
    }
    // The own kernel's second record changes nothing either: a module is initialised once.
    auto again = std::make_unique<CMessage>(KernelMessage::ModuleRecord, 5, 0, 0);
    again->SetSpecial(kKernelModuleType, 0, 0, 0, 0, 0);
    again->WriteBytes(zeros.data(), static_cast<DWORD>(zeros.size()));
    m_kernel->PushMessage(std::move(again));
    Push(kNote, 5, 0, 0, 8);
    Push(kNote, 6, 0, 0, 9);
    for (auto [type, value] : {std::pair<WORD, int>{5, 8}, {6, 9}}) {
        auto probe = Probes::Get(type);
        ASSERT_TRUE(probe->Wait([value](Probe& p) {
            for (const auto& received : p.received)
                if (received.value == value)
                    return true;
            return false;
        }));
        std::lock_guard<std::mutex> lock(probe->mutex);
        EXPECT_EQ(probe->destroyed, 0);
        EXPECT_EQ(probe->initialized, 1);
    }
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeModuleInitialized), 2u);
    // The own kernel still stops them.
    m_kernel->StartStopModule(6, 0);
    EXPECT_TRUE(Probes::Get(6)->Wait([](Probe& p) { return p.destroyed == 1; }));
    Shutdown();
}

TEST_F(ModuleContainerTest, AFailedMessageCostsOnlyThatMessage) {
    StartTwo();
    Push(kThrow, 5, 0, 0, 0);
    Push(kNote, 5, 0, 0, 7);
    auto probe = Probes::Get(5);
    ASSERT_TRUE(probe->Wait([](Probe& p) {
        for (const auto& received : p.received)
            if (received.code == kNote && received.value == 7)
                return true;
        return false;
    }));
    EXPECT_EQ(m_kernel->ModuleFind(5)->GetRunning(), 1);
    Shutdown();
}

// A module that gathers work over a burst of messages finishes it once nothing more waits, also
// when the last message of the burst failed; it is never told more often than it got messages.
TEST_F(ModuleContainerTest, TheModuleHearsWhenItsQueueRunsDry) {
    StartTwo();
    auto probe = Probes::Get(5);
    for (int value = 1; value <= 50; ++value)
        Push(kNote, 5, 0, 0, value);
    ASSERT_TRUE(probe->Wait([](Probe& p) { return !p.drainedAfter.empty() && p.drainedAfter.back() == 50; }));
    Push(kThrow, 5, 0, 0, 99);
    ASSERT_TRUE(probe->Wait([](Probe& p) { return p.drainedAfter.back() == 99; }));
    {
        std::lock_guard<std::mutex> lock(probe->mutex);
        EXPECT_LE(probe->drainedAfter.size(), probe->received.size() + 1);
    }
    Shutdown();
}

// A probe of type 7 whose creation waits until the test opens the gate, so that messages reach
// its container after the start and before the kernel's record; it counts what arrives before
// its initialisation.
struct CreationGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;  // guarded by mutex
    bool open = false;     // guarded by mutex
    int early = 0;         // guarded by mutex: messages the module got before OnInitialize

    static CreationGate& Get() {
        static CreationGate gate;
        return gate;
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

class GatedProbe : public ProbeModule {
public:
    GatedProbe() : ProbeModule(7) {}
    static CBaseModule* Create() {
        CreationGate& gate = CreationGate::Get();
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.entered = true;
        gate.changed.notify_all();
        WaitUntil(gate.changed, lock, [&] { return gate.open; });
        return new GatedProbe;
    }
    void OnInitialize() override {
        m_initialized = true;
        ProbeModule::OnInitialize();
    }
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        if (!m_initialized) {
            std::lock_guard<std::mutex> lock(CreationGate::Get().mutex);
            ++CreationGate::Get().early;
        }
        return ProbeModule::ProcessMessage(message);
    }

private:
    bool m_initialized = false;
};

// Other modules see a module running before its record has reached it; what they send in that
// moment waits for the record and then arrives in the order sent.
TEST_F(ModuleContainerTest, MessagesBeforeTheRecordWaitForItInOrder) {
    CreationGate& gate = CreationGate::Get();
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.entered = gate.open = false;
        gate.early = 0;
    }
    MakeKernel(kProgramTypeServer);
    CModuleContainer* container = m_kernel->RegisterModule(
        MakeModuleInformation(0, 7, "Gated", kKernelVersion, 0x03000233, 0, &GatedProbe::Create));
    platform::ScopeGuard opener([&] { gate.Open(); });
    m_kernel->StartStopModule(7, 1);
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        ASSERT_TRUE(WaitUntil(gate.changed, lock, [&] { return gate.entered; }));
    }
    // Straight into the container: queued before the record can be.
    for (int value = 1; value <= 3; ++value) {
        auto note = std::make_unique<CMessage>(kNote, 7, OwnProcess(), kLocalAddress);
        note->SetSpecial(6, OwnProcess(), kLocalAddress, 0, 0, 0);
        *note << value;
        container->PushMessage(std::move(note));
    }
    gate.Open();
    auto probe = Probes::Get(7);
    ASSERT_TRUE(probe->Wait([](Probe& p) { return p.received.size() >= 3; }));
    {
        std::lock_guard<std::mutex> lock(probe->mutex);
        EXPECT_EQ(probe->initialized, 1);
        ASSERT_GE(probe->received.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(probe->received[static_cast<size_t>(i)].value, i + 1);
    }
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        EXPECT_EQ(gate.early, 0);
    }
    Shutdown();
}

class UserInterfaceModuleTest : public KernelEnvironment {};

TEST_F(UserInterfaceModuleTest, MessagesRunOnTheUserInterfaceThreadInOrder) {
    MakeKernel(kProgramTypeConsole);
    m_kernel->RegisterModule(ProbeInformation<0x38>(1));
    m_kernel->StartStopModule(0x38, 1);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized, 1, true));

    for (int value = 1; value <= 3; ++value)
        Push(kNote, 0x38, 0, 0, value);
    Push(kThrow, 0x38, 0, 0, 0);  // shown through ShowError; the next message still runs
    Push(kNote, 0x38, 0, 0, 4);
    auto probe = Probes::Get(0x38);
    ASSERT_TRUE(m_callback.PumpUntil([&] {
        std::lock_guard<std::mutex> lock(probe->mutex);
        return probe->received.size() >= 4;
    }));
    {
        std::lock_guard<std::mutex> lock(probe->mutex);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(probe->received[i].value, i + 1);
            EXPECT_EQ(probe->received[i].thread, std::this_thread::get_id());
        }
    }
    auto errors = m_callback.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ProbeModule::ProcessMessage()\r\nCModuleContainer::ProcessMessage()"),
              std::string::npos);

    // The user-interface thread never blocks: the request returns null without being sent.
    Ask(0x38, 0x38, OwnProcess(), kLocalAddress, 0);
    ASSERT_TRUE(m_callback.PumpUntil([&] {
        std::lock_guard<std::mutex> lock(probe->mutex);
        return !probe->asked.empty();
    }));
    {
        std::lock_guard<std::mutex> lock(probe->mutex);
        EXPECT_FALSE(probe->asked[0].hasReply);
        EXPECT_EQ(probe->received.size(), 4u);
    }
    Shutdown();
    std::lock_guard<std::mutex> lock(probe->mutex);
    EXPECT_EQ(probe->destroyed, 1);
}

TEST_F(UserInterfaceModuleTest, ABurstIsPostedOnceAndATurnEndsWhenItsBudgetIsSpent) {
    MakeKernel(kProgramTypeConsole);
    m_kernel->RegisterModule(ProbeInformation<0x38>(1));
    m_kernel->StartStopModule(0x38, 1);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized, 1, true));
    auto probe = Probes::Get(0x38);
    const auto received = [&] {
        std::lock_guard<std::mutex> lock(probe->mutex);
        return probe->received.size();
    };
    ASSERT_TRUE(m_callback.PumpUntil([&] { return m_callback.GetWaitingCount() == 0; }));
    const size_t postsBefore = m_callback.Count(CKernelCallback::kWindowCodeModuleWaiting);

    constexpr int kBurst = 50;
    for (int value = 1; value <= kBurst; ++value)
        Push(kNote, 0x38, 0, 0, value);
    // The probe hears the module list too: it may come within the burst.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (m_callback.GetWaitingCount() < kBurst && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    const size_t waiting = m_callback.GetWaitingCount();
    ASSERT_GE(waiting, static_cast<size_t>(kBurst));
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeModuleWaiting), postsBefore + 1)
        << "one post for the whole burst";

    // A spent budget ends the turn after one message, and what is left is posted anew.
    m_callback.SetTurnBudget(std::chrono::nanoseconds(0));
    m_callback.ProcessConsoleMessage();
    EXPECT_LE(received(), 1u);
    // One message left the queue; the module list, when it came after the count was read, is
    // the one that took its place.
    const size_t left = m_callback.GetWaitingCount();
    EXPECT_TRUE(left == waiting - 1 || left == waiting) << left << " waiting of " << waiting;
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeModuleWaiting), postsBefore + 2);

    // A turn with room takes the rest in order, and nothing is left to post.
    m_callback.SetTurnBudget(CKernelCallback::kTurnBudget * 100);
    m_callback.ProcessConsoleMessage();
    EXPECT_EQ(m_callback.GetWaitingCount(), 0u);
    EXPECT_EQ(m_callback.Count(CKernelCallback::kWindowCodeModuleWaiting), postsBefore + 2);
    {
        std::lock_guard<std::mutex> lock(probe->mutex);
        ASSERT_EQ(probe->received.size(), static_cast<size_t>(kBurst));
        for (int i = 0; i < kBurst; ++i)
            EXPECT_EQ(probe->received[static_cast<size_t>(i)].value, i + 1);
    }
    Shutdown();
}

}  // namespace module_container_test

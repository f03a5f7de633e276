// Shared pieces of the kernel tests: a package, a recording callback that can act as the
// user-interface thread, probe modules whose every event the tests can wait for, and fake
// services and connections. Every wait has a deadline; nothing sleeps.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Package.h"
#include "kernel/BaseModule.h"
#include "kernel/Computer.h"
#include "kernel/KernelCallback.h"
#include "kernel/KernelMessageId.h"
#include "kernel/KernelServices.h"
#include "kernel/KernelThread.h"
#include "kernel/ModuleContainer.h"
#include "kernel/Process.h"
#include "kernel/QRVException.h"
#include "platform/Path.h"
#include "platform/tests/TempFolder.h"

namespace kerneltest {

inline constexpr auto kDeadline = std::chrono::seconds(20);
inline constexpr BYTE kPackageNumber = 4;
inline constexpr DWORD kKernelVersion = 0x03010233;  // 3.1 build 563
inline constexpr DWORD kLocalAddress = 0x0100007F;   // 127.0.0.1, the package's default

// Message codes the probe modules understand.
inline constexpr WORD kNote = 0x100;     // recorded; no answer
inline constexpr WORD kRequest = 0x200;  // answered with its int + 1 unless the probe says not
inline constexpr WORD kAsk = 0x300;      // body: WORD type, DWORD process, DWORD computer, int value:
                                         // make a synchronous kRequest there and record the result
inline constexpr WORD kThrow = 0x400;    // the module fails
inline constexpr WORD kSend = 0x500;     // body: WORD code, WORD type, DWORD process, DWORD computer:
                                         // the module sends that empty message

class TestPackage : public CPackage {
public:
    TestPackage() {
        m_packageNumber = kPackageNumber;
        m_kernelVersion = kKernelVersion;
        m_productVersion = 0x03010233;
        m_productName = "Tarvex";
        m_port = 51600 + kPackageNumber;
    }
};

// Waits on `cv` until `predicate` holds or the deadline passes.
template <class Predicate>
bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Predicate predicate) {
    return cv.wait_until(lock, std::chrono::steady_clock::now() + kDeadline, predicate);
}

struct Received {
    WORD code;
    WORD sourceType;
    DWORD synchronous;
    DWORD emptyReply;
    int value;  // the first int of the body, -1 when there is none
    std::thread::id thread;
};

struct AskResult {
    bool hasReply;
    int value;
    std::vector<std::string> texts;  // the strings of the reply after the int
};

struct ModifyEvent {
    WORD moduleType;
    DWORD processId;
    DWORD computerAddress;
    int running;
};

// What a probe module did; shared between the module (on its thread) and the test.
struct Probe {
    std::mutex mutex;
    std::condition_variable changed;
    bool answerRequests = true;                        // guarded by mutex
    std::chrono::milliseconds requestTimeout{600000};  // guarded by mutex
    int created = 0;                                   // guarded by mutex
    int destroyed = 0;                                 // guarded by mutex
    int initialized = 0;                               // guarded by mutex
    std::string name;                                  // guarded by mutex: from the module record
    DWORD flags = 0;                                   // guarded by mutex
    std::vector<Received> received;                    // guarded by mutex
    std::vector<AskResult> asked;                      // guarded by mutex
    std::vector<ModifyEvent> modified;                 // guarded by mutex
    std::vector<int> drainedAfter;                     // guarded by mutex: the value last handled

    template <class Predicate>
    bool Wait(Predicate predicate) {
        std::unique_lock<std::mutex> lock(mutex);
        return WaitUntil(changed, lock, [&] { return predicate(*this); });
    }
    template <class Action>
    void Update(Action action) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            action(*this);
        }
        changed.notify_all();
    }
};

// The probes of the running test, by module type.
class Probes {
public:
    static std::shared_ptr<Probe> Get(WORD moduleType) {
        std::lock_guard<std::mutex> lock(Mutex());
        auto& probe = Map()[moduleType];
        if (!probe)
            probe = std::make_shared<Probe>();
        return probe;
    }
    static void Reset() {
        std::lock_guard<std::mutex> lock(Mutex());
        Map().clear();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::map<WORD, std::shared_ptr<Probe>>& Map() {
        static std::map<WORD, std::shared_ptr<Probe>> map;
        return map;
    }
};

class ProbeModule : public CBaseModule {
public:
    explicit ProbeModule(WORD type) : m_probe(Probes::Get(type)) {
        m_probe->Update([](Probe& p) { ++p.created; });
    }
    ~ProbeModule() override {
        m_probe->Update([](Probe& p) { ++p.destroyed; });
    }

    void OnInitialize() override {
        m_probe->Update([this](Probe& p) {
            ++p.initialized;
            p.name = GetName();
            p.flags = GetFlags();
        });
    }
    void OnModifyModule(WORD moduleType, DWORD processId, DWORD computerAddress, int running) override {
        m_probe->Update([&](Probe& p) {
            p.modified.push_back({moduleType, processId, computerAddress, running});
        });
    }

    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        int value = -1;
        if (message.GetBytesLeft() >= 4 && message.GetCode() != kAsk && message.GetCode() != kSend)
            message >> value;
        m_lastValue = value;
        Received received{message.GetCode(),
                          message.GetSourceType(),
                          message.GetSynchronous(),
                          message.GetEmptyReply(),
                          value,
                          std::this_thread::get_id()};
        if (message.GetCode() == kThrow)
            ThrowQRVException("ProbeModule::ProcessMessage()");
        if (message.GetCode() == kAsk)
            return Ask(message);
        if (message.GetCode() == kSend) {
            WORD code = 0;
            WORD type = 0;
            DWORD process = 0;
            DWORD computer = 0;
            message >> code >> type >> process >> computer;
            Send(code, type, process, computer);
            return nullptr;
        }

        bool answer = false;
        m_probe->Update([&](Probe& p) {
            p.received.push_back(received);
            answer = p.answerRequests;
        });
        // A request carries one int, a reply two: a late reply is not answered again.
        if (message.GetCode() == kRequest && message.GetDataLength() == 4 && answer) {
            auto reply = std::make_unique<CMessage>(kRequest, message);
            *reply << value + 1 << 0;
            return reply;
        }
        return nullptr;
    }

    void OnQueueDrained() override {
        m_probe->Update([this](Probe& p) { p.drainedAfter.push_back(m_lastValue); });
    }

    using CBaseModule::KernelCreateDockableWindow;

private:
    std::unique_ptr<CMessage> Ask(CMessage& message) {
        WORD type = 0;
        DWORD process = 0;
        DWORD computer = 0;
        int value = 0;
        message >> type >> process >> computer >> value;
        auto request = std::make_unique<CMessage>(kRequest, type, process, computer);
        *request << value;
        std::unique_ptr<CMessage> reply = KernelRequestMessage(std::move(request));
        AskResult result{reply != nullptr, -1, {}};
        if (reply && reply->GetBytesLeft() >= 4)
            *reply >> result.value;
        while (reply && reply->GetBytesLeft() >= 4) {
            std::string text;
            *reply >> text;
            result.texts.push_back(std::move(text));
        }
        m_probe->Update([&](Probe& p) { p.asked.push_back(result); });
        return nullptr;
    }

    std::shared_ptr<Probe> m_probe;
    int m_lastValue = -1;  // the module's thread only
};

template <WORD Type>
CBaseModule* CreateProbe() {
    return new ProbeModule(Type);
}

template <WORD Type>
ModuleInformation ProbeInformation(DWORD userInterface = 0) {
    return MakeModuleInformation(0, Type, "Probe " + std::to_string(Type), kKernelVersion, 0x03000233,
                                 userInterface, &CreateProbe<Type>);
}

// Records every post. The test thread can act as the user-interface thread: Pump handles window
// code 1 by letting the callback process the waiting module messages.
class TestCallback : public CKernelCallback {
public:
    struct Post {
        DWORD code;
        DWORD value;
    };

    TestCallback() { SetWindow(this); }

    void ShowError(const CQRVException& exception) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_errors.push_back(exception.TraceText());
        }
        m_changed.notify_all();
    }
    void* CreateDockableWindow(const std::string&, DWORD, DWORD, DWORD, DWORD, DWORD) override {
        return this;
    }

    // Waits until `count` posts of `code` have arrived (handling code 1 on this thread when
    // `pump` is set).
    bool WaitForCode(DWORD code, size_t count = 1, bool pump = false) {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto deadline = std::chrono::steady_clock::now() + kDeadline;
        for (;;) {
            if (pump && m_waiting > 0) {
                m_waiting = 0;
                lock.unlock();
                ProcessConsoleMessage();
                lock.lock();
                continue;
            }
            if (CountLocked(code) >= count)
                return true;
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout)
                return CountLocked(code) >= count;
        }
    }
    // Acts as the user-interface thread until `done` holds: every window code 1 lets the
    // callback process the waiting module messages here.
    bool PumpUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + kDeadline;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_waiting > 0) {
                m_waiting = 0;
                lock.unlock();
                ProcessConsoleMessage();
                lock.lock();
                continue;
            }
            lock.unlock();
            bool finished = done();
            lock.lock();
            if (finished)
                return true;
            if (m_waiting == 0 && m_changed.wait_until(lock, deadline) == std::cv_status::timeout)
                return false;
        }
    }
    size_t Count(DWORD code) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return CountLocked(code);
    }
    std::vector<Post> Posts() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_posts;
    }
    std::vector<std::string> Errors() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }

protected:
    int PostWindowMessage(void* window, DWORD windowMessage, std::uintptr_t, DWORD value) override {
        EXPECT_EQ(window, this);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_posts.push_back({windowMessage - kWindowMessageBase, value});
            if (windowMessage == kWindowMessageBase + kWindowCodeModuleWaiting)
                ++m_waiting;
        }
        m_changed.notify_all();
        return 1;
    }

private:
    size_t CountLocked(DWORD code) const {
        size_t count = 0;
        for (const Post& post : m_posts)
            count += post.code == code ? 1 : 0;
        return count;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Post> m_posts;          // guarded by m_mutex
    std::vector<std::string> m_errors;  // guarded by m_mutex
    int m_waiting = 0;                  // guarded by m_mutex
};

// The connection of a fake peer process: keeps what the kernel sends it.
class FakeConnection : public CProcessConnection {
public:
    struct Log {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::unique_ptr<CMessage>> messages;  // guarded by mutex
        int closed = 0;                                   // guarded by mutex

        bool WaitForCount(size_t count) {
            std::unique_lock<std::mutex> lock(mutex);
            return WaitUntil(changed, lock, [&] { return messages.size() >= count; });
        }
    };

    explicit FakeConnection(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
    void PushMessage(std::unique_ptr<CMessage> message) override {
        {
            std::lock_guard<std::mutex> lock(m_log->mutex);
            m_log->messages.push_back(std::move(message));
        }
        m_log->changed.notify_all();
    }
    void CloseConnection() override {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        ++m_log->closed;
    }

private:
    std::shared_ptr<Log> m_log;
};

// Fake services: every Start and Stop is written to one journal, in order.
struct ServiceJournal {
    std::mutex mutex;
    std::vector<std::string> entries;  // guarded by mutex

    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
};

struct FakeTimer : CKernelTimerService {
    explicit FakeTimer(std::shared_ptr<ServiceJournal> j) : journal(std::move(j)) {}
    void Start() override { journal->Add("timer start"); }
    void Stop() override { journal->Add("timer stop"); }
    BOOL PushMessage(std::unique_ptr<CMessage> message) override {
        int interval = 0;
        *message >> interval;
        journal->Add("timer interval " + std::to_string(interval));
        return 1;
    }
    std::shared_ptr<ServiceJournal> journal;
};

struct FakeTimeServer : CKernelTimeService {
    explicit FakeTimeServer(std::shared_ptr<ServiceJournal> j) : journal(std::move(j)) {}
    void Start() override { journal->Add("time start"); }
    void Stop() override { journal->Add("time stop"); }
    int SynchronizeTime(DWORD) override { return 1; }
    std::shared_ptr<ServiceJournal> journal;
};

struct FakeDiscovery : CKernelDiscoveryService {
    explicit FakeDiscovery(std::shared_ptr<ServiceJournal> j) : journal(std::move(j)) {}
    void Start() override { journal->Add("discovery start"); }
    void Stop() override { journal->Add("discovery stop"); }
    void ScanNetwork() override { journal->Add("discovery scan"); }
    CAvailableServer* AvailableServerGetHead() override { return nullptr; }
    CAvailableServer* AvailableServerGetNext() override { return nullptr; }
    CAvailableServer* AvailableServerFind(DWORD) override { return nullptr; }
    std::shared_ptr<ServiceJournal> journal;
};

struct FakeListener : CKernelConnectionListener {
    explicit FakeListener(std::shared_ptr<ServiceJournal> j) : journal(std::move(j)) {}
    int Start() override {
        journal->Add("listener start");
        return 1;
    }
    void Stop() override { journal->Add("listener stop"); }
    std::shared_ptr<ServiceJournal> journal;
};

struct FakeHooks : CKernelKeyboardHooks {
    explicit FakeHooks(std::shared_ptr<ServiceJournal> j) : journal(std::move(j)) {}
    void StartKeyboardHooks(int argument) override {
        journal->Add("hooks start " + std::to_string(argument));
    }
    void StopKeyboardHooks() override { journal->Add("hooks stop"); }
    void ProcessKernelMessage(std::unique_ptr<CMessage>) override { journal->Add("hooks message"); }
    std::shared_ptr<ServiceJournal> journal;
};

inline KernelServicesFactory FakeServices(std::shared_ptr<ServiceJournal> journal) {
    return [journal](CKernelThread&, DWORD) {
        CKernelServices services;
        services.keyboardHooks = std::make_unique<FakeHooks>(journal);
        services.timeServer = std::make_unique<FakeTimeServer>(journal);
        services.discovery = std::make_unique<FakeDiscovery>(journal);
        services.timerThread = std::make_unique<FakeTimer>(journal);
        services.listener = std::make_unique<FakeListener>(journal);
        return services;
    };
}

// A program folder, its package and a callback; the kernel is made by each test.
class KernelEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        Probes::Reset();
        platform::ProgramFolder::Set(m_folder.Path());
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
    }
    void TearDown() override {
        m_kernel.reset();
        CPackage::SetProgramPackage(nullptr);
        Probes::Reset();
    }

    CKernelThread& MakeKernel(DWORD programType, int loadPlugIns = 0,
                              const KernelServicesFactory& services = CreateKernelServices) {
        m_kernel = std::make_unique<CKernelThread>(&m_callback, programType, loadPlugIns, services);
        return *m_kernel;
    }

    // Starts the registered modules and waits until `count` of them have initialised.
    void StartAll(size_t count) {
        m_kernel->StartAllModules();
        ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized, count));
    }

    // Pushes a message as a module of the own process would have it routed.
    void Push(WORD code, WORD type, DWORD process, DWORD computer, int value, DWORD synchronous = 0) {
        auto message = std::make_unique<CMessage>(code, type, process, computer);
        message->SetSpecial(0x7F, OwnProcess(), kLocalAddress, synchronous, 0, 0);
        *message << value;
        m_kernel->PushMessage(std::move(message));
    }

    // Lets module `asker` make a synchronous request to (type, process, computer).
    void Ask(WORD asker, WORD type, DWORD process, DWORD computer, int value) {
        auto message = std::make_unique<CMessage>(kAsk, asker, 0, 0);
        message->SetSpecial(0x7F, OwnProcess(), kLocalAddress, 0, 0, 0);
        *message << type << process << computer << value;
        m_kernel->PushMessage(std::move(message));
    }

    // Shuts the kernel down and waits for window code 7.
    void Shutdown() {
        size_t before = m_callback.Count(CKernelCallback::kWindowCodeAllModulesStopped);
        m_kernel->RequestShutdown();
        ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeAllModulesStopped, before + 1, true));
    }

    DWORD OwnProcess() const { return m_package.GetProcessId(); }

    TempFolder m_folder;
    TestPackage m_package;
    TestCallback m_callback;
    std::unique_ptr<CKernelThread> m_kernel;
};

}  // namespace kerneltest

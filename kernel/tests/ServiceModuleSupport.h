// Test modules for the module services (log, remote files, web pages): a module that runs the
// test's actions on its own thread, records every other message it gets, and answers them
// through a responder the test sets. Every wait has a deadline; nothing sleeps.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kernel/BaseModule.h"
#include "kernel/FileServerCallback.h"
#include "kernel/tests/KernelTestSupport.h"

namespace servicetest {

using kerneltest::kDeadline;

// The code of a message that makes a service module run a test action; the source type the
// test stamps on it.
inline constexpr WORD kRun = 0x5A00;
inline constexpr WORD kTestSource = 0x7F;
inline constexpr DWORD kModuleVersion = 0x03000233;  // 3.0 build 563

class ServiceModule;

struct Incoming {
    WORD code;
    WORD sourceType;
    DWORD sourceProcess;
    DWORD sourceComputer;
    DWORD synchronous;
    std::vector<BYTE> body;
};

// What one module type got; shared between its module (on the module's thread) and the test.
struct ServiceRecord {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Incoming> incoming;  // guarded by mutex
    // Answers a recorded message with the returned body (same code, to its source), or not.
    std::function<std::optional<std::vector<BYTE>>(const Incoming&)> responder;  // guarded by mutex
    std::function<void(ServiceModule&)> onDestroy;                               // guarded by mutex

    template <class Predicate>
    bool Wait(Predicate predicate) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_until(lock, std::chrono::steady_clock::now() + kDeadline,
                                  [&] { return predicate(); });
    }
    std::vector<Incoming> Incomings() {
        std::lock_guard<std::mutex> lock(mutex);
        return incoming;
    }
    bool WaitForCount(size_t count) {
        return Wait([&] { return incoming.size() >= count; });
    }
};

// The records and the pending actions of the running test.
class ServiceRegistry {
public:
    static ServiceRegistry& Get() {
        static ServiceRegistry registry;
        return registry;
    }
    std::shared_ptr<ServiceRecord> Record(WORD type) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& record = m_records[type];
        if (!record)
            record = std::make_shared<ServiceRecord>();
        return record;
    }
    int AddAction(std::function<void(ServiceModule&)> action) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_actions[++m_lastSlot] = {std::move(action), false, ""};
        return m_lastSlot;
    }
    std::function<void(ServiceModule&)> TakeAction(int slot) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_actions.find(slot);
        return it == m_actions.end() ? nullptr : std::move(it->second.action);
    }
    void FinishAction(int slot, std::string error) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_actions[slot].done = true;
            m_actions[slot].error = std::move(error);
        }
        m_changed.notify_all();
    }
    // Waits for the action's end; the error text of an exception it raised, or nullopt on time-out.
    std::optional<std::string> WaitForAction(int slot) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_until(lock, std::chrono::steady_clock::now() + kDeadline,
                                  [&] { return m_actions[slot].done; }))
            return std::nullopt;
        return m_actions[slot].error;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.clear();
        m_actions.clear();
    }

private:
    struct Action {
        std::function<void(ServiceModule&)> action;
        bool done;
        std::string error;
    };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<WORD, std::shared_ptr<ServiceRecord>> m_records;  // guarded by m_mutex
    std::map<int, Action> m_actions;                           // guarded by m_mutex
    int m_lastSlot = 0;                                        // guarded by m_mutex
};

class ServiceModule : public CBaseModule {
public:
    explicit ServiceModule(WORD type) : m_record(ServiceRegistry::Get().Record(type)) {}
    ~ServiceModule() override {
        std::function<void(ServiceModule&)> onDestroy;
        {
            std::lock_guard<std::mutex> lock(m_record->mutex);
            onDestroy = m_record->onDestroy;
        }
        if (onDestroy)
            onDestroy(*this);
    }

    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        if (message.GetCode() == kRun && message.GetSourceType() == kTestSource) {
            int slot = 0;
            message >> slot;
            auto action = ServiceRegistry::Get().TakeAction(slot);
            std::string error;
            try {
                if (action)
                    action(*this);
            } catch (CQRVException* e) {
                error = e->TraceText();
                delete e;
                if (error.empty())
                    error = "exception";
            }
            ServiceRegistry::Get().FinishAction(slot, error);
            return nullptr;
        }
        Incoming in{message.GetCode(),
                    message.GetSourceType(),
                    message.GetSourceProcess(),
                    message.GetSourceComputer(),
                    message.GetSynchronous(),
                    std::vector<BYTE>(message.GetData() + message.GetOffset(),
                                      message.GetData() + message.GetDataLength())};
        std::optional<std::vector<BYTE>> answer;
        {
            std::lock_guard<std::mutex> lock(m_record->mutex);
            m_record->incoming.push_back(in);
            if (m_record->responder)
                answer = m_record->responder(in);
        }
        m_record->changed.notify_all();
        if (!answer)
            return nullptr;
        auto reply = std::make_unique<CMessage>(message.GetCode(), message);
        reply->WriteBytes(answer->data(), static_cast<DWORD>(answer->size()));
        return reply;
    }

    using CBaseModule::SetWebServerModule;

private:
    std::shared_ptr<ServiceRecord> m_record;
};

template <WORD Type>
CBaseModule* CreateService() {
    return new ServiceModule(Type);
}

template <WORD Type>
ModuleInformation ServiceInformation(const std::string& name = "Service " + std::to_string(Type)) {
    return MakeModuleInformation(0, Type, name, kerneltest::kKernelVersion, kModuleVersion, 0,
                                 &CreateService<Type>);
}

// A receiver of file replies that keeps what it got. Called on a module's thread.
class RecordingReceiver : public CFileServerCallback {
public:
    struct Call {
        std::string kind;  // "directory", "read", "write"
        DWORD requestId = 0;
        int ok = 0;
        std::string text;
        std::vector<BYTE> data;
        std::vector<CDirectoryEntry> entries;
    };

    void OnFileGetDirectory(DWORD requestId, std::vector<CDirectoryEntry>* entries) override {
        Add({"directory", requestId, 1, "", {}, *entries});
    }
    void OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok, const std::string& text) override {
        Add({"read", requestId, ok, text, *data, {}});
    }
    void OnFileWrite(DWORD requestId, int ok, const std::string& text) override {
        Add({"write", requestId, ok, text, {}, {}});
    }

    bool WaitForCount(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_until(lock, std::chrono::steady_clock::now() + kDeadline,
                                    [&] { return m_calls.size() >= count; });
    }
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    void Add(Call call) {
        // Notified under the lock: a test that has seen the call may destroy the receiver at once.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(std::move(call));
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;  // guarded by m_mutex
};

// A kernel of the timing server whose service modules the test drives.
class ServiceEnvironment : public kerneltest::KernelEnvironment {
protected:
    void SetUp() override {
        ServiceRegistry::Get().Reset();
        KernelEnvironment::SetUp();
    }
    void TearDown() override {
        KernelEnvironment::TearDown();
        ServiceRegistry::Get().Reset();
    }

    // Runs `action` on the module of that type, on its thread, and waits for its end.
    void RunOn(WORD type, std::function<void(ServiceModule&)> action) {
        int slot = ServiceRegistry::Get().AddAction(std::move(action));
        auto message = std::make_unique<CMessage>(kRun, type, 0, 0);
        message->SetSpecial(kTestSource, OwnProcess(), kerneltest::kLocalAddress, 0, 0, 0);
        *message << slot;
        m_kernel->PushMessage(std::move(message));
        std::optional<std::string> error = ServiceRegistry::Get().WaitForAction(slot);
        ASSERT_TRUE(error.has_value()) << "the module did not run the action";
        ASSERT_EQ(*error, "");
    }

    // Starts one registered module and waits until `initialized` modules have initialised.
    void StartOne(WORD type, size_t initialized) {
        m_kernel->StartStopModule(type, 1);
        ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized, initialized));
    }

    std::shared_ptr<ServiceRecord> Record(WORD type) { return ServiceRegistry::Get().Record(type); }
};

// Little-endian body bytes, written by hand as the wire tables give them.
class Bytes {
public:
    Bytes& Dword(DWORD value) {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
        return *this;
    }
    Bytes& Int(int value) { return Dword(static_cast<DWORD>(value)); }
    Bytes& Text(const std::string& text) {
        Dword(static_cast<DWORD>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Data(const std::vector<BYTE>& data) {
        Dword(static_cast<DWORD>(data.size()));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    Bytes& Raw(const std::vector<BYTE>& data) {
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    const std::vector<BYTE>& Get() const { return m_bytes; }
    operator std::vector<BYTE>() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

}  // namespace servicetest

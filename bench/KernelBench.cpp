// Kernel messages between two modules of one program: throughput of 64-byte messages and the
// round trip of a synchronous request. Both modules run on their own container threads; every
// message goes module -> kernel thread -> container queue -> module.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/Package.h"
#include "kernel/BaseModule.h"
#include "kernel/KernelCallback.h"
#include "kernel/KernelMessageId.h"
#include "kernel/KernelThread.h"
#include "kernel/ModuleContainer.h"
#include "platform/Path.h"

namespace {

constexpr WORD kSenderType = 0x50;
constexpr WORD kReceiverType = 0x51;
constexpr WORD kSendBatch = 0x100;     // to the sender: int n; send n data messages
constexpr WORD kRequestBatch = 0x101;  // to the sender: int n; make n synchronous requests
constexpr WORD kData = 0x102;
constexpr WORD kBatchDone = 0x103;  // to the receiver, from the sender after its requests

// Where a batch stands; the benchmark thread waits on it.
struct Batch {
    std::mutex mutex;
    std::condition_variable done;
    // Reached by plain data messages only. A request batch begins with 0 here and is ended by
    // kBatchDone instead.
    long long target = 0;    // guarded by mutex
    long long received = 0;  // guarded by mutex
    bool finished = false;   // guarded by mutex

    // Call this before the batch is triggered: a `finished` left true by the previous batch would
    // let Wait return at once, and a reset after the trigger could wipe out counts already made.
    void Begin(long long count) {
        std::lock_guard<std::mutex> lock(mutex);
        target = count;
        received = 0;
        finished = false;
    }
    void Finish() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // held mutex.
        done.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a batch that finishes before the wait begins, as well as spurious
        // wake-ups.
        done.wait(lock, [this] { return finished; });
    }
};

// The modules are made by factories without arguments, so they reach the batch and the addresses
// below through globals. Program fills in the addresses before it starts the modules.
Batch g_batch;
DWORD g_processId = 0;
DWORD g_localAddress = 0;

class SenderModule : public CBaseModule {
public:
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        int count = 0;
        message >> count;
        const std::vector<BYTE> body(60, 0x5A);  // 4-byte count + 60 bytes = 64-byte body
        for (int i = 0; i < count; ++i) {
            // Made anew in each round because sending gives up ownership of the message.
            auto data = std::make_unique<CMessage>(kData, kReceiverType, g_processId, g_localAddress);
            *data << body;
            // Both batches share this loop: Send hands the message over and goes on, while
            // KernelRequestMessage returns with the receiver's reply, so only one request is under
            // way at a time.
            if (message.GetCode() == kSendBatch)
                Send(std::move(data));
            else
                benchmark::DoNotOptimize(KernelRequestMessage(std::move(data)));
        }
        // Sent after the last reply is in, so it ends the request batch. A data batch needs no
        // such message, as the receiver counts up to the target itself.
        if (message.GetCode() == kRequestBatch)
            Send(kBatchDone, kReceiverType, g_processId, g_localAddress);
        return nullptr;
    }
};

class ReceiverModule : public CBaseModule {
public:
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        if (message.GetCode() == kBatchDone) {
            g_batch.Finish();
            return nullptr;
        }
        // A request is answered with a copy of its own body, so 64 bytes travel each way. It
        // returns before the counter below and leaves `received` alone.
        if (message.GetSynchronous() != 0) {
            auto reply = std::make_unique<CMessage>(kData, message);
            reply->WriteBytes(message.GetData(), message.GetDataLength());
            return reply;
        }
        // The result is carried out of the locked scope because Finish takes the same mutex, which
        // is not recursive; calling it inside would deadlock.
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(g_batch.mutex);
            last = ++g_batch.received == g_batch.target;
        }
        if (last)
            g_batch.Finish();
        return nullptr;
    }
};

class BenchCallback : public CKernelCallback {
public:
    // There is no real window: the object passes its own address as one, and PostWindowMessage
    // reports 1 without posting anything.
    BenchCallback() { SetWindow(this); }
    void ShowError(const CQRVException&) override {}
    void* CreateDockableWindow(const std::string&, DWORD, DWORD, DWORD, DWORD, DWORD) override {
        return nullptr;
    }

protected:
    int PostWindowMessage(void*, DWORD, std::uintptr_t, DWORD) override { return 1; }
};

class BenchPackage : public CPackage {
public:
    // The same version number that both modules are registered with below.
    BenchPackage() { m_kernelVersion = 0x03010233; }
};

// One program with the two modules started.
struct Program {
    Program() {
        // mkdtemp replaces the X characters in place, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        platform::ProgramFolder::Set(folder);
        package.Initialize();
        CPackage::SetProgramPackage(&package);
        // Read only after Initialize, and before any module runs that could use them as a
        // destination.
        g_processId = package.GetProcessId();
        g_localAddress = package.GetLocalAddress();
        kernel = std::make_unique<CKernelThread>(&callback, kProgramTypeServer, 0);
        kernel->RegisterModule(MakeModuleInformation(0, kSenderType, "Sender", 0x03010233, 0, 0,
                                                     []() -> CBaseModule* { return new SenderModule; }));
        kernel->RegisterModule(MakeModuleInformation(0, kReceiverType, "Receiver", 0x03010233, 0, 0,
                                                     []() -> CBaseModule* { return new ReceiverModule; }));
        kernel->StartAllModules();
        // Started once each container reports its module running.
        while (!kernel->ModuleFind(kSenderType)->GetRunning() ||
               !kernel->ModuleFind(kReceiverType)->GetRunning())
            std::this_thread::yield();
    }
    ~Program() {
        // The kernel goes first, while the program package is still set and the folder still
        // exists.
        kernel.reset();
        CPackage::SetProgramPackage(nullptr);
        std::error_code ec;
        // The error_code form does not throw, which matters in a destructor.
        std::filesystem::remove_all(folder, ec);
    }

    // Starts one batch and blocks until it is finished. The caller must have called g_batch.Begin
    // first.
    void Run(WORD code, int count) {
        auto trigger = std::make_unique<CMessage>(code, kSenderType, 0, 0);
        trigger->SetSpecial(0x7F, g_processId, g_localAddress, 0, 0, 0);  // from a module, not the kernel
        *trigger << count;
        kernel->PushMessage(std::move(trigger));
        g_batch.Wait();
    }

    std::filesystem::path folder;
    BenchPackage package;
    BenchCallback callback;
    std::unique_ptr<CKernelThread> kernel;
};

void BM_KernelMessagesBetweenModules(benchmark::State& state) {
    Program program;
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        g_batch.Begin(batch);
        program.Run(kSendBatch, batch);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * 64);
}
// Wall time is used because the work happens on other threads while the benchmark thread sleeps in
// Wait; its own CPU time would leave most of it out.
BENCHMARK(BM_KernelMessagesBetweenModules)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_KernelSynchronousRequestRoundTrip(benchmark::State& state) {
    Program program;
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        g_batch.Begin(0);
        program.Run(kRequestBatch, batch);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    // A rate turned upside down gives seconds per request: 1000 requests in 5 ms show as 5
    // microseconds.
    state.counters["round_trip"] =
        benchmark::Counter(static_cast<double>(state.iterations() * batch),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KernelSynchronousRequestRoundTrip)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

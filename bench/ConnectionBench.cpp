// Kernel messages across a loopback connection between two programs: this one (a console kernel)
// and the kernel test host (a server kernel in its own process, with its echo module). Beside it,
// raw socket throughput of the same frame bytes, so the two figures come from one run.
//
//  - BM_ConnectionMessagesOneWay/<body>: 10000 messages pushed into this kernel for the host's
//    echo module, then one request that the echo module answers after all of them (its queue
//    keeps the order): kernel -> send thread -> loopback -> receive thread -> host kernel ->
//    module. The messages are made before the clock runs, as the raw frames are.
//  - BM_RawSocketOneWay/<body>: the same number of frames of the same size, one thread sending
//    them in 64 KB writes, another reading them.
//  - BM_ConnectionRequestRoundTrip: one request to the echo module and its answer at a time; the
//    counter median_us is the median round trip.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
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
#include "kernel/SocketPair.h"
#include "kernel/tests/KernelTestHost.h"
#include "kernel/tests/TestHostProcess.h"
#include "platform/Path.h"
#include "platform/Socket.h"

namespace {

namespace host = kerneltesthost;

constexpr WORD kBenchModuleType = 0x52;
constexpr int kBatch = 10000;

// The answers that reach the bench module; the benchmark thread waits on them.
struct Answers {
    std::mutex mutex;
    std::condition_variable arrived;
    int last = 0;  // guarded by mutex: the value of the latest answer

    void Set(int value) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            last = value;
        }
        arrived.notify_all();
    }
    bool Wait(int value) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(60), [&] { return last == value; });
    }
};

Answers g_answers;

class BenchModule : public CBaseModule {
public:
    std::unique_ptr<CMessage> ProcessMessage(CMessage& message) override {
        if (message.GetCode() == host::kRequest && message.GetDataLength() == 8) {
            int value = 0;
            message >> value;
            g_answers.Set(value);
        }
        return nullptr;
    }
};

class BenchCallback : public CKernelCallback {
public:
    BenchCallback() { SetWindow(this); }
    void ShowError(const CQRVException&) override {}
    void* CreateDockableWindow(const std::string&, DWORD, DWORD, DWORD, DWORD, DWORD) override {
        return nullptr;
    }

    void WaitForCode(DWORD code) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_seen[code] > 0; });
    }

protected:
    int PostWindowMessage(void*, DWORD windowMessage, std::uintptr_t, DWORD) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            DWORD code = windowMessage - kWindowMessageBase;
            if (code <= kWindowCodeLast)
                ++m_seen[code];
        }
        m_changed.notify_all();
        return 1;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_seen[kWindowCodeLast + 1] = {};  // guarded by m_mutex
};

class BenchPackage : public CPackage {
public:
    BenchPackage() {
        m_packageNumber = 4;
        m_kernelVersion = 0x03010233;
        m_productVersion = 0x03010233;
    }
    void SetPort(DWORD port) { m_port = port; }
};

// This program's console kernel connected to a host server process.
class Link {
public:
    bool Open() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-bench-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (made == nullptr)
            return false;
        m_folder = made;
        if (!m_host.Start(KERNEL_TEST_HOST, {"--role", "server", "--home", (m_folder / "host").string(),
                                             "--lock-folder", m_folder.string()}))
            return false;
        std::optional<std::string> pid = m_host.WaitForLine("PID ");
        std::optional<std::string> port = m_host.WaitForLine("PORT ");
        if (!pid || !port || !m_host.WaitForLine("READY"))
            return false;
        m_hostProcess = static_cast<DWORD>(std::stoul(*pid));

        platform::ProgramFolder::Set(m_folder);
        m_package.SetPort(static_cast<DWORD>(std::stoul(*port)));
        m_package.Initialize();
        CPackage::SetProgramPackage(&m_package);
        m_kernel = std::make_unique<CKernelThread>(&m_callback, kProgramTypeConsole, 0,
                                                   [](CKernelThread&, DWORD) { return CKernelServices{}; });
        m_kernel->RegisterModule(MakeModuleInformation(0, kBenchModuleType, "Bench", 0x03010233, 0, 0,
                                                       []() -> CBaseModule* { return new BenchModule; }));
        m_kernel->StartAllModules();
        m_callback.WaitForCode(CKernelCallback::kWindowCodeModuleInitialized);
        m_kernel->OpenConnection(m_package.GetLocalAddress());
        m_callback.WaitForCode(CKernelCallback::kWindowCodeServerConfiguration);
        // The connection carries requests once an answer comes back.
        return RoundTrip(1);
    }
    ~Link() {
        m_kernel.reset();
        CPackage::SetProgramPackage(nullptr);
        m_host.Stop(std::chrono::seconds(20));
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // A message for the echo module as the bench module would send it.
    std::unique_ptr<CMessage> ToEcho(WORD code) {
        auto message = std::make_unique<CMessage>(code, host::kEchoModuleType, m_hostProcess,
                                                  m_package.GetLocalAddress());
        message->SetSpecial(kBenchModuleType, m_package.GetProcessId(), m_package.GetLocalAddress(), 0, 0, 0);
        return message;
    }
    bool RoundTrip(int value) {
        auto request = ToEcho(host::kRequest);
        *request << value;
        m_kernel->PushMessage(std::move(request));
        return g_answers.Wait(value + 1);
    }
    CKernelThread& Kernel() { return *m_kernel; }

private:
    std::filesystem::path m_folder;
    TestHostProcess m_host;
    DWORD m_hostProcess = 0;
    BenchPackage m_package;
    BenchCallback m_callback;
    std::unique_ptr<CKernelThread> m_kernel;
};

void BM_ConnectionMessagesOneWay(benchmark::State& state) {
    Link link;
    if (!link.Open()) {
        state.SkipWithError("the kernel test host did not connect");
        return;
    }
    const auto bodySize = static_cast<size_t>(state.range(0));
    const std::vector<BYTE> body(bodySize, 0x5A);
    int value = 100;
    std::vector<std::unique_ptr<CMessage>> batch(kBatch);
    for (auto _ : state) {
        // The messages are made before the clock runs, as the raw frames are.
        state.PauseTiming();
        for (auto& message : batch) {
            message = link.ToEcho(host::kCount);
            message->SetSize(static_cast<DWORD>(body.size()));
            std::memcpy(message->GetData(), body.data(), body.size());
        }
        state.ResumeTiming();
        for (auto& message : batch)
            link.Kernel().PushMessage(std::move(message));
        value += 2;
        if (!link.RoundTrip(value)) {
            state.SkipWithError("no answer");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch *
                            static_cast<int64_t>(CSocketPair::kHeaderSize + bodySize));
}

void BM_RawSocketOneWay(benchmark::State& state) {
    const size_t frameSize = CSocketPair::kHeaderSize + static_cast<size_t>(state.range(0));
    std::vector<BYTE> frames(frameSize * kBatch, 0x5A);
    platform::TcpListener listener;
    platform::TcpConnection sender;
    platform::TcpConnection receiver;
    if (listener.Open(platform::kIpv4Loopback, 0) ||
        sender.Connect(platform::kIpv4Loopback, listener.GetLocalPort()) ||
        listener.Accept(receiver, 10000)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    sender.SetNoDelay(true);
    receiver.SetNoDelay(true);
    std::vector<BYTE> input(64 * 1024);
    for (auto _ : state) {
        std::thread reader([&] {
            size_t total = 0;
            while (total < frames.size()) {
                size_t got = 0;
                if (receiver.ReceiveSome(input.data(), std::min(input.size(), frames.size() - total), got,
                                         10000))
                    break;
                total += got;
            }
        });
        for (size_t sent = 0; sent < frames.size(); sent += 64 * 1024)
            sender.SendAll(frames.data() + sent, std::min<size_t>(64 * 1024, frames.size() - sent));
        reader.join();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frames.size()));
}

void BM_ConnectionRequestRoundTrip(benchmark::State& state) {
    Link link;
    if (!link.Open()) {
        state.SkipWithError("the kernel test host did not connect");
        return;
    }
    std::vector<double> micros;
    int value = 1000;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        value += 2;
        if (!link.RoundTrip(value)) {
            state.SkipWithError("no answer");
            return;
        }
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    if (!micros.empty()) {
        std::nth_element(micros.begin(), micros.begin() + micros.size() / 2, micros.end());
        state.counters["median_us"] = micros[micros.size() / 2];
    }
}

}  // namespace

BENCHMARK(BM_ConnectionMessagesOneWay)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSocketOneWay)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectionRequestRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

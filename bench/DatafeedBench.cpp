// Scoreboard records through the output stream to TCP readers on 127.0.0.1, beside a raw probe
// that writes each record to each reader itself.
//
//  - BM_ScoreboardRecords/<readers>: 10000 records of 40 bytes through COutputStream::KSSendRecord
//    (TCP server only, no serial port) per iteration; the iteration ends when every reader has
//    read all of them. The server batches each reader's records into sends of up to 4096 bytes.
//  - BM_ScoreboardRecordsStalledReader/<readers>: the same with one more client that never reads:
//    what it costs the others. It falls behind until the queue limit (1 MiB) drops it; a new one
//    takes its place between iterations, so one is always there.
//  - BM_RawRecordProbe/<readers>: the same records, one blocking send per record per reader from
//    one thread, as a program without queues would write them.
// Records per second are items_per_second; dropped counts the clients dropped for falling behind.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/IniFile.h"
#include "platform/Path.h"
#include "platform/Socket.h"
#include "platform/tests/TempFolder.h"
#include "server/datafeed/DatafeedLog.h"
#include "server/datafeed/OutputStream.h"
#include "server/datafeed/TCPIPServer.h"

namespace {

constexpr int kRecords = 10000;
const std::string kRecord = "$G,1,\"1234\",12,\"00:12:34.567\",\"Heat 1\"\r\n";  // 40 bytes

// Counts the clients dropped for falling behind, and keeps nothing else.
class QuietLog : public CDatafeedLog {
public:
    void WriteLog(const std::string& text) override {
        if (text.find("passed the limit") != std::string::npos)
            ++drops;
    }
    int drops = 0;
};

// Readers on threads of their own that count what arrives.
class Readers {
public:
    ~Readers() {
        for (auto& reader : m_readers)
            reader->connection.Wake();
        for (auto& reader : m_readers)
            reader->thread.join();
    }
    void Add(platform::TcpConnection connection) {
        auto reader = std::make_unique<Reader>();
        reader->connection = std::move(connection);
        Reader* raw = reader.get();
        reader->thread = std::thread([this, raw] { Run(*raw); });
        m_readers.push_back(std::move(reader));
    }
    // Waits until every reader has read `bytes` in all.
    void WaitFor(unsigned long long bytes) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_target = bytes;
        m_arrived.wait(lock, [&] {
            for (auto& reader : m_readers)
                if (reader->received.load() < bytes)
                    return false;
            return true;
        });
    }

private:
    struct Reader {
        platform::TcpConnection connection;
        std::atomic<unsigned long long> received{0};
        std::thread thread;
    };
    void Run(Reader& reader) {
        std::vector<char> block(1 << 16);
        for (;;) {
            std::size_t got = 0;
            if (reader.connection.ReceiveSome(block.data(), block.size(), got))
                return;
            unsigned long long total = reader.received.fetch_add(got) + got;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (total >= m_target)
                m_arrived.notify_all();
        }
    }

    std::vector<std::unique_ptr<Reader>> m_readers;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    unsigned long long m_target = 0;  // guarded by m_mutex
};

platform::TcpConnection ConnectTo(int port) {
    platform::TcpConnection connection;
    connection.Connect(platform::kIpv4Loopback, static_cast<WORD>(port), 10000);
    return connection;
}

// A program folder whose Scoreboard.ini puts the TCP server on any free port, without a line.
class ScoreboardHome {
public:
    ScoreboardHome() {
        platform::ProgramFolder::Set(m_folder.Path());
        std::filesystem::create_directories(m_folder.Path() / "Config");
        CIniFile settings((m_folder.Path() / "Config" / "Scoreboard.ini").string());
        settings.Write(COutputStream::kSection, "KSTCPIPPort", "0");
        settings.Write(COutputStream::kSection, "KSComPort", "0");
        settings.Save();
        // Every reader of the benchmark comes from this computer: more of them than one computer
        // may hold by default.
        CIniFile server((m_folder.Path() / "Config" / "Server.ini").string());
        server.Write(COutputStream::kServerSection, COutputStream::kMaxConnectionsPerComputerKey, "64");
        server.Save();
    }

private:
    TempFolder m_folder;
};

void RunScoreboard(benchmark::State& state, bool stalled) {
    ScoreboardHome home;
    QuietLog log;
    COutputStream stream(log);
    stream.LoadSettings();
    CTCPIPServer& server = stream.GetTCPServer();
    const int readers = static_cast<int>(state.range(0));
    const int clients = readers + (stalled ? 1 : 0);
    Readers reading;
    for (int i = 0; i < readers; ++i)
        reading.Add(ConnectTo(server.GetPort()));
    platform::TcpConnection idle;
    auto connectIdle = [&] {
        if (stalled && server.GetConnectionCount() < clients)
            idle = ConnectTo(server.GetPort());
        while (server.GetConnectionCount() < clients)
            std::this_thread::yield();
    };
    connectIdle();

    unsigned long long total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i)
            stream.KSSendRecord(2, kRecord);
        total += static_cast<unsigned long long>(kRecords) * kRecord.size();
        reading.WaitFor(total);
        state.PauseTiming();
        connectIdle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(kRecord.size()));
    state.counters["dropped"] = log.drops;
}

void BM_ScoreboardRecords(benchmark::State& state) {
    RunScoreboard(state, false);
}
BENCHMARK(BM_ScoreboardRecords)->Arg(1)->Arg(8)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ScoreboardRecordsStalledReader(benchmark::State& state) {
    RunScoreboard(state, true);
}
BENCHMARK(BM_ScoreboardRecordsStalledReader)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_RawRecordProbe(benchmark::State& state) {
    platform::TcpListener listener;
    listener.Open(platform::kIpv4Loopback, 0);
    const int readers = static_cast<int>(state.range(0));
    Readers reading;
    std::vector<platform::TcpConnection> senders(static_cast<size_t>(readers));
    for (platform::TcpConnection& sender : senders) {
        reading.Add(ConnectTo(listener.GetLocalPort()));
        listener.Accept(sender, 10000);
    }
    unsigned long long total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i)
            for (platform::TcpConnection& sender : senders)
                sender.SendAll(kRecord.data(), kRecord.size());
        total += static_cast<unsigned long long>(kRecords) * kRecord.size();
        reading.WaitFor(total);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(kRecord.size()));
}
BENCHMARK(BM_RawRecordProbe)->Arg(1)->Arg(8)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

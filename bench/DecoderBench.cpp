#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/Crc16.h"
#include "kernel/Message.h"
#include "kernel/P3Parser.h"
#include "server/decoder/DecoderMessageId.h"
#include "server/decoder/DecoderPortServices.h"
#include "server/decoder/P3Protocol.h"
#include "server/decoder/P98Protocol.h"
#include "server/decoder/PortBacklog.h"

namespace {

// Stands in for the decoder manager's queue: counts the passings and frees every message, as
// the queue's consumer would.
class CountingServices : public CProtocolServices {
public:
    void PostDecoderMessage(std::unique_ptr<CMessage> message) override {
        if (message->GetCode() == DM_DEC_PASSING)
            ++passings;
    }
    long passings = 0;
};

// A decoder manager that is behind: it keeps every record it was handed.
class HoldingServices : public CDecoderPortServices {
public:
    void PostDecoderMessage(std::unique_ptr<CMessage> message) override {
        held.push_back(std::move(message));
    }
    std::string GetSerialDevice(int) override { return {}; }
    std::string GetSwitchProtocolAccessCode() override { return {}; }
    std::vector<std::unique_ptr<CMessage>> held;
};

constexpr int kPassings = 2000;
// A status report after every this many passings, as a busy decoder line carries them.
constexpr int kStatusEvery = 50;

// What a P3 decoder line carries in a race: passing records of three decoders (number, loop,
// transponder, clock and UTC time, strength, hits, flags, GPS byte) with status reports between
// them. Values vary from record to record, so some need escapes.
std::vector<BYTE> CapturedP3Stream() {
    CP3Parser parser;
    std::vector<BYTE> stream;
    std::vector<BYTE> out;
    for (int i = 0; i < kPassings; ++i) {
        const DWORD decoder = 0x00012340 + static_cast<DWORD>(i % 3);
        CP3Record* record = parser.BeginCreateRecord(CP3Protocol::kRecordPassing, 0);
        const QRVTIME clock = 1700000000000000LL + 1234567LL * i;
        *record->AddField(1) << DWORD(100000 + i);
        *record->AddField(2) << BYTE(1 + i % 2);
        *record->AddField(3) << DWORD(0x00100000 + 37 * i);
        *record->AddField(4) << clock;
        *record->AddField(5) << WORD(100 + i % 150);
        *record->AddField(6) << WORD(20 + i % 40);
        *record->AddField(8) << WORD(0);
        *record->AddField(12) << BYTE(3);
        *record->AddField(16) << clock;
        *record->AddField(CP3Protocol::kTagDecoderID) << decoder;
        parser.EndCreateRecord(out);
        stream.insert(stream.end(), out.begin(), out.end());
        if (i % kStatusEvery == 0) {
            record = parser.BeginCreateRecord(CP3Protocol::kRecordStatus, 0);
            *record->AddField(1) << WORD(40 + i % 20);
            *record->AddField(6) << BYTE(3);
            *record->AddField(7) << BYTE(31);
            *record->AddField(9) << BYTE(138);
            *record->AddField(CP3Protocol::kTagDecoderID) << decoder;
            parser.EndCreateRecord(out);
            stream.insert(stream.end(), out.begin(), out.end());
        }
    }
    return stream;
}

std::string P98Line(const CCrc16& crc, const std::string& text) {
    char check[8];
    std::snprintf(check, sizeof check, "x%04X", crc.CalculateString(text.c_str()));
    return "\x01" + text + check + "\r\n";
}

// The same for a P98 line: the decoders' version records, then tab-separated passing lines
// with status lines between them.
std::string CapturedP98Stream() {
    const CCrc16 crc;
    std::string stream;
    for (int number = 1; number <= 3; ++number)
        stream +=
            P98Line(crc, "$\t" + std::to_string(number) + "\t0\t33\t\"Pulsor2\"\t\"3.1\"\t0\t0\t0\t0\t3\t" +
                             std::to_string(74560 + number) + "\t563\t");
    char text[128];
    for (int i = 0; i < kPassings; ++i) {
        const int number = 1 + i % 3;
        const long long micros = 36000000000LL + 1234567LL * i;
        std::snprintf(text, sizeof text, "@\t%d\t%d\t%d\t%lld.%03lld\t%d\t%d\t%d\t", number, i,
                      100000 + 37 * i, micros / 1000000, (micros / 1000) % 1000, 20 + i % 40, 100 + i % 150,
                      (i % 2) << 1);
        stream += P98Line(crc, text);
        if (i % kStatusEvery == 0) {
            std::snprintf(text, sizeof text, "#\t%d\t0\t%d\t0\t31\t13.8\t1\t1\t", number, 40 + i % 20);
            stream += P98Line(crc, text);
        }
    }
    return stream;
}

template <class Protocol>
void RunDecoding(benchmark::State& state, const BYTE* stream, size_t size) {
    const size_t block = static_cast<size_t>(state.range(0));
    CountingServices services;
    for (auto _ : state) {
        Protocol protocol(7, &services);
        services.passings = 0;
        for (size_t at = 0; at < size; at += block) {
            const size_t count = size - at < block ? size - at : block;
            protocol.AddData(stream + at, static_cast<DWORD>(count));
        }
        if (services.passings != kPassings)
            state.SkipWithError("passings lost");
    }
    state.SetItemsProcessed(state.iterations() * kPassings);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

}  // namespace

// Decoded passings per second (items/s): a captured P3 line through the protocol into
// decoded-record messages, the bytes arriving in reads of the given size (16: a serial line;
// 1024: a network read).
static void BM_DecodeP3Passings(benchmark::State& state) {
    static const std::vector<BYTE> stream = CapturedP3Stream();
    RunDecoding<CP3Protocol>(state, stream.data(), stream.size());
}
BENCHMARK(BM_DecodeP3Passings)->Arg(16)->Arg(1024);

// The same for a captured P98 line; 8192 is a decoder port's whole read, as a TCP backlog that
// drains or a decoder that sends its memory gives it.
static void BM_DecodeP98Passings(benchmark::State& state) {
    static const std::string stream = CapturedP98Stream();
    RunDecoding<CP98Protocol>(state, reinterpret_cast<const BYTE*>(stream.data()), stream.size());
}
BENCHMARK(BM_DecodeP98Passings)->Arg(16)->Arg(1024)->Arg(8192);

// What a decoded record costs while it waits for the decoder manager (counter
// bytes_per_record: the message and its block, as a port's backlog charges it), for a captured
// P3 line read in a port's reads of 8192 bytes; records_within_limit: how many of them may wait
// before a port stops reading (CDecoderPortServices::kDefaultPortBacklogLimit bytes), which is
// all of the server a flooding decoder can hold.
static void BM_WaitingRecordBytes(benchmark::State& state) {
    static const std::vector<BYTE> stream = CapturedP3Stream();
    HoldingServices services;
    double perRecord = 0;
    for (auto _ : state) {
        auto backlog = std::make_shared<CPortBacklog>(&services, SIZE_MAX);
        {
            CP3Protocol protocol(7, backlog.get());
            for (size_t at = 0; at < stream.size(); at += 8192)
                protocol.AddData(stream.data() + at,
                                 static_cast<DWORD>(std::min<size_t>(8192, stream.size() - at)));
        }
        perRecord = static_cast<double>(backlog->GetWaiting()) / static_cast<double>(services.held.size());
        services.held.clear();
    }
    state.counters["bytes_per_record"] = perRecord;
    state.counters["records_within_limit"] =
        static_cast<double>(CDecoderPortServices::kDefaultPortBacklogLimit) / perRecord;
}
BENCHMARK(BM_WaitingRecordBytes);

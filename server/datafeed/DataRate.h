// The byte counts and data rate of one scoreboard output, as the statistics show them. The data
// rate is in bits per second over the last ten samples. The statistics take a sample each time they are
// written (five times a second while the output is on), so the rate covers about the last two seconds; until
// ten samples have been taken it reads 0.
//
// Threads: no lock of their own; the owner guards them with the lock of its queue.
#pragma once

#include <array>
#include <cstdint>

class CKXBuffer;

class CDataRate {
public:
    // Counts bytes written since the last sample.
    void AddBytes(int bytes) { m_bytesSinceSample += bytes; }
    // Takes a sample at `nowMs` (a monotonic clock in milliseconds) and returns the rate.
    int Sample(std::int64_t nowMs);
    // Forgets all samples and counts.
    void Reset() { *this = CDataRate(); }

private:
    struct Entry {
        std::int64_t bytes = 0;
        std::int64_t timeMs = 0;
    };
    static constexpr int kSamples = 10;

    std::int64_t m_bytesSinceSample = 0;
    std::array<Entry, kSamples> m_samples{};
    int m_index = 0;  // the entry the next sample goes to
    int m_taken = 0;  // samples taken, up to kSamples
};

struct COutputCounters {
    int bytesQueued = 0;
    int bytesSent = 0;
    CDataRate rate;

    void AddSent(int bytes) {
        bytesSent += bytes;
        rate.AddBytes(bytes);
    }
    // Takes a data-rate sample now and returns the rate.
    int SampleRate();
    // Appends bytes queued, bytes sent and SampleRate(), int32 each.
    void StatisticsToMessage(CKXBuffer& message);
};

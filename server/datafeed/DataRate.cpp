/*
 * Computes the data rate from a ring of samples and writes it with the byte counts.
 */
#include "server/datafeed/DataRate.h"

#include "kernel/KXBuffer.h"
#include "platform/Clock.h"

int CDataRate::Sample(std::int64_t nowMs) {
    m_samples[m_index] = {m_bytesSinceSample, nowMs};
    m_index = (m_index + 1) % kSamples;
    m_bytesSinceSample = 0;
    if (m_taken < kSamples)
        ++m_taken;
    if (m_taken < kSamples)
        return 0;
    std::int64_t bytes = 0;
    for (const Entry& entry : m_samples)
        bytes += entry.bytes;
    // The oldest sample is the one the next sample replaces.
    std::int64_t spanMs = nowMs - m_samples[m_index].timeMs;
    // Samples taken within one millisecond would otherwise divide by zero.
    if (spanMs <= 0)
        return 0;
    // 1800 bytes over 1800 ms give 8000 bits per second. The product is formed in 64 bits and
    // limited to int afterwards.
    std::int64_t rate = bytes * 8 * 1000 / spanMs;
    return rate > INT32_MAX ? INT32_MAX : static_cast<int>(rate);
}

int COutputCounters::SampleRate() {
    return rate.Sample(platform::GetMonotonicMilliseconds());
}

void COutputCounters::StatisticsToMessage(CKXBuffer& message) {
    message << bytesQueued << bytesSent << SampleRate();
}

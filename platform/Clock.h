// Wall clock and local-time offset. Thread-safe; no state of its own.
#pragma once

#include <cstdint>

namespace platform {

// Microseconds since 1970-01-01 00:00:00 UTC.
std::int64_t GetUtcMicroseconds();

// Seconds to add to UTC to get the local wall-clock time now (east of Greenwich positive),
// daylight saving included.
int GetLocalOffsetSeconds();

// Milliseconds of a monotonic clock, for timeouts and intervals.
std::int64_t GetMonotonicMilliseconds();

}  // namespace platform

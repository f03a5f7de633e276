// Wall clock and local-time offset. Thread-safe; no state of its own.
#pragma once

#include <cstdint>
#include <system_error>

namespace platform {

// Microseconds since 1970-01-01 00:00:00 UTC.
std::int64_t GetUtcMicroseconds();

// Seconds to add to UTC to get the local wall-clock time now (east of Greenwich positive),
// daylight saving included.
int GetLocalOffsetSeconds();

// Moves the computer's clock by `microseconds` (the same step for UTC and local time). Needs the
// right to set the system time; without it the error (EPERM) comes back and nothing changes.
std::error_code AdjustSystemClock(std::int64_t microseconds);

// Milliseconds of a monotonic clock, for timeouts and intervals.
std::int64_t GetMonotonicMilliseconds();

// The processor time this process has used so far, kernel and user together, in 100-nanosecond
// units.
std::int64_t GetProcessCpuTime();

}  // namespace platform

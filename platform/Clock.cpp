/*
 * Answers each query with a fresh system call and scales seconds and nanoseconds into one integer,
 * dropping whatever is smaller than the unit. AdjustSystemClock alone changes anything: it reads
 * the wall clock, adds the step in nanoseconds and writes the sum back.
 */
#include "platform/Clock.h"

#include <time.h>

#include <cerrno>

namespace platform {

std::int64_t GetUtcMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int GetLocalOffsetSeconds() {
    time_t now = ::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local) == nullptr)
        return 0;
    return static_cast<int>(local.tm_gmtoff);
}

std::error_code AdjustSystemClock(std::int64_t microseconds) {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return {errno, std::generic_category()};
    const std::int64_t total =
        static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec + microseconds * 1000;
    timespec next{};
    next.tv_sec = static_cast<time_t>(total / 1000000000);
    next.tv_nsec = static_cast<long>(total % 1000000000);
    // Integer division rounds toward zero, so a total before 1970 can leave a negative remainder,
    // which clock_settime refuses. A total of -1 gives second 0 and -1 nanoseconds, corrected here
    // to second -1 and 999999999.
    if (next.tv_nsec < 0) {
        next.tv_nsec += 1000000000;
        --next.tv_sec;
    }
    if (::clock_settime(CLOCK_REALTIME, &next) != 0)
        return {errno, std::generic_category()};
    return {};
}

std::int64_t GetMonotonicMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t GetProcessCpuTime() {
    timespec now{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    return static_cast<std::int64_t>(now.tv_sec) * 10'000'000 + now.tv_nsec / 100;
}

}  // namespace platform

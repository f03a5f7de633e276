// Arithmetic on the times of the result computation (signed 64-bit microseconds, "none" being the
// largest value, QRVTIME_NONE). Passing times come from decoders and operators and can be
// anything, so every sum and difference is computed without signed overflow, and none is never
// taken as a number: a sum with none stays none.
#pragma once

#include "platform/Types.h"

namespace resulttime {

inline constexpr QRVTIME kNone = QRVTIME_NONE;
inline constexpr INT64 kMinimum = static_cast<INT64>(0x8000000000000000ULL);

inline constexpr bool IsSet(QRVTIME time) {
    return time != kNone;
}

// time + delta; none when `time` is none or the sum does not fit below none.
inline constexpr QRVTIME Add(QRVTIME time, INT64 delta) {
    if (time == kNone)
        return kNone;
    QRVTIME sum = 0;
    if (__builtin_add_overflow(time, delta, &sum))
        return delta > 0 ? kNone : kMinimum;
    return sum;
}

// a - b, both times of day (never none); a difference beyond the range saturates, a positive one
// at none.
inline constexpr INT64 Difference(QRVTIME a, QRVTIME b) {
    INT64 difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? kNone : kMinimum;
    return difference;
}

}  // namespace resulttime

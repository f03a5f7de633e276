// Fixed-width names that the race data, the wire and the data files are written in.
// Every format is little-endian byte by byte, whatever the host; see KXBuffer for the codecs.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using INT64 = std::int64_t;
using UINT64 = std::uint64_t;
using BOOL = std::int32_t;

// Microseconds since 1970-01-01 00:00:00 of the local wall clock (local time counted as if it
// were UTC). Durations, lap times and gaps use the same unit.
using QRVTIME = std::int64_t;

// The value that stands for "no time" in every record and view.
inline constexpr QRVTIME QRVTIME_NONE = 0x7FFFFFFFFFFFFFFFLL;

// The value that stands for "no id" and "no transponder".
inline constexpr DWORD QRV_NO_ID = 0xFFFFFFFFu;

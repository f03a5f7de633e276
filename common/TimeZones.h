// The time zones that a timebase can name: one table compiled into every program, so that the
// time-zone index the decoder manager stores, saves and echoes with its timebase means the same
// zone on the server and on every console.
//
// An entry's index is its identity and never changes meaning: entries are only ever appended,
// and an index that is given up stays unused. The offset is the zone's standard offset from UTC
// in seconds, east of Greenwich positive (local time = UTC + offset); daylight saving is the
// operator's business (the UTC offset of the timebase is what the server applies).
//
// Threads: constant data, any thread.
#pragma once

#include <span>

#include "platform/Types.h"

struct CTimeZoneEntry {
    DWORD index;
    const char* name;
    int utcOffset;
};

// Every entry, in ascending index order.
std::span<const CTimeZoneEntry> GetTimeZones();
// The entry of that index, or null (also for 0xFFFFFFFF, "no zone chosen").
const CTimeZoneEntry* FindTimeZone(DWORD index);

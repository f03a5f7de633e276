// Record seconds shown as dates and times. A record's seconds (a run's start, an event's date,
// GetTimeOfDay) are local wall-clock seconds since 1970: stored files and peers carry them so.
// The one rule for showing them: they are broken down as they are, with no further time-zone
// shift, so that a run that starts at 10:30 shows 10:30 in whatever zone a program runs; the
// zone the fields name (strftime's %Z) is the local one at that wall-clock time.
//
// Threads: any; nothing is kept between calls.
#pragma once

#include <locale.h>

#include <ctime>
#include <optional>
#include <string>

#include "platform/Types.h"

namespace recordtime {

// The calendar fields of the record seconds; none when the C library cannot give them.
std::optional<std::tm> BreakDown(DWORD seconds);

// The record seconds formatted with the strftime `format` in `locale`, at most 255 characters;
// empty when they cannot be broken down.
std::string Format(DWORD seconds, const char* format, locale_t locale);

}  // namespace recordtime

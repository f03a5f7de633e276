// Dates and times that the print and schedule views show, in the user's locale: the locale
// named by the environment (LC_ALL, LC_TIME, LANG), taken for each call only, so that no view
// changes the process locale another thread may be formatting with. A locale the environment
// names but the machine lacks gives the C locale.
//
// Record seconds (a run's start) are local wall-clock seconds since 1970, as the server stores
// them (GetTimeOfDay): they are shown by the one rule of kernel/RecordTime.h, as they are,
// without a further time-zone shift, so that a run that starts at 10:30 shows 10:30 whatever
// zone the process runs in.
//
// Threads: any; nothing is kept between calls.
#pragma once

#include <string>

#include "platform/Types.h"

namespace viewtimes {

// The local wall-clock `seconds` formatted with the strftime `format` in the user's locale, at
// most 127 characters; empty when the conversion fails.
std::string FormatLocalTime(DWORD seconds, const char* format);

// A run's day as prints show it: the short date of the program's language with the whole year
// ("30.12.2026"); empty when the conversion fails.
std::string FormatRunDate(DWORD seconds);
// A run's start as prints show it: the short date of the program's language with the whole year
// and the time of day on the 24-hour clock ("30.12.2026 20:51"); empty when the conversion fails.
std::string FormatRunStart(DWORD seconds);

// Whether the user's locale writes times of day with the 12-hour clock.
bool UsesTwelveHourClock();
// Whether a strftime time format uses the 12-hour clock (%I, %l or %r).
bool IsTwelveHourFormat(const std::string& timeFormat);

}  // namespace viewtimes

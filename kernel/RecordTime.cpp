#include "kernel/RecordTime.h"

namespace recordtime {

std::optional<std::tm> BreakDown(DWORD seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (gmtime_r(&time, &parts) == nullptr)
        return std::nullopt;
    // The fields read as local time give the zone of that moment, daylight saving included.
    std::tm local = parts;
    local.tm_isdst = -1;
    if (std::mktime(&local) != static_cast<std::time_t>(-1)) {
        parts.tm_isdst = local.tm_isdst;
        parts.tm_gmtoff = local.tm_gmtoff;
        parts.tm_zone = local.tm_zone;
    }
    return parts;
}

std::string Format(DWORD seconds, const char* format, locale_t locale) {
    const std::optional<std::tm> parts = BreakDown(seconds);
    if (!parts)
        return {};
    char text[256];
    const size_t length = strftime_l(text, sizeof text, format, &*parts, locale);
    return std::string(text, length);
}

}  // namespace recordtime

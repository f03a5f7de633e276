#include "server/views/ViewTimes.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>
#include <memory>
#include <type_traits>

namespace viewtimes {

namespace {

constexpr size_t kTextMaximum = 127;

using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)>;

// The user's locale for dates and times; the C locale when the one named is not installed.
LocaleHandle UserLocale() {
    locale_t made = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr))
        made = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    return LocaleHandle(made, &freelocale);
}

}  // namespace

std::string FormatLocalTime(DWORD seconds, const char* format) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (gmtime_r(&time, &parts) == nullptr)
        return {};
    LocaleHandle locale = UserLocale();
    if (locale == nullptr)
        return {};
    char text[kTextMaximum + 1];
    const size_t length = strftime_l(text, sizeof text, format, &parts, locale.get());
    return std::string(text, length);
}

bool IsTwelveHourFormat(const std::string& timeFormat) {
    for (size_t i = 0; i + 1 < timeFormat.size(); ++i) {
        if (timeFormat[i] != '%')
            continue;
        const char conversion = timeFormat[i + 1];
        if (conversion == 'I' || conversion == 'l' || conversion == 'r')
            return true;
        ++i;  // "%%" is a percent sign, not a conversion
    }
    return false;
}

bool UsesTwelveHourClock() {
    LocaleHandle locale = UserLocale();
    if (locale == nullptr)
        return false;
    const char* format = nl_langinfo_l(T_FMT, locale.get());
    return format != nullptr && IsTwelveHourFormat(format);
}

const char* TimeOfDayFormat() {
    return UsesTwelveHourClock() ? "%I:%M %p" : "%H:%M";
}

}  // namespace viewtimes

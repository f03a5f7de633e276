#include "server/views/ViewTimes.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>
#include <memory>
#include <optional>
#include <type_traits>

#include "common/LanguageLocale.h"
#include "kernel/RecordTime.h"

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
    LocaleHandle locale = UserLocale();
    if (locale == nullptr)
        return {};
    std::string text = recordtime::Format(seconds, format, locale.get());
    // Longer texts do not fit the views' cells: none rather than a cut one.
    if (text.size() > kTextMaximum)
        return {};
    return text;
}

std::string FormatRunDate(DWORD seconds) {
    const std::optional<std::tm> parts = recordtime::BreakDown(seconds);
    return parts ? languagelocale::FormatShortDate(*parts) : std::string();
}

std::string FormatRunStart(DWORD seconds) {
    const std::optional<std::tm> parts = recordtime::BreakDown(seconds);
    if (!parts)
        return {};
    char clock[8] = {};
    std::strftime(clock, sizeof clock, "%H:%M", &*parts);
    return FormatRunDate(seconds) + " " + clock;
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

}  // namespace viewtimes

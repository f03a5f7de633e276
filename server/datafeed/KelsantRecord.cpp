/*
 * Turns values into the text of scoreboard records. Free text passes through Blanked by way of
 * Quoted or BareField; times, speeds, numbers and dates have formatters of their own; KSRecord
 * joins the finished fields without looking into them. A caller therefore has to make each field
 * first, as a raw text handed to KSRecord could split the line. No function keeps state between
 * calls.
 */
#include "server/datafeed/KelsantRecord.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace {

constexpr INT64 kMicrosecondsPerDay = 86400000000LL;
constexpr INT64 kDurationDays = 50;

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Puts one blank for one byte, so the text keeps its length. The control test runs on the unsigned
// value: where char is signed, a byte such as 0xE9 would be negative and count as below 0x20.
std::string Blanked(std::string_view text, bool commas) {
    std::string out(text);
    for (char& c : out) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (IsControl(byte) || c == '"' || (commas && c == ','))
            c = ' ';
    }
    return out;
}

// Days since 1970-01-01 to year, month (1-12) and day (1-31) of the proleptic Gregorian
// calendar, so that the date does not depend on the C library's time zone or locale.
void CivilFromDays(INT64 days, INT64& year, int& month, int& day) {
    // Moves day 0 to 1 March of year 0, so that a leap day ends its year and one formula gives the
    // month lengths. For 1970-01-01, days 0 becomes 719468: era 4, dayOfEra 135080, yearOfEra 369,
    // dayOfYear 306, monthIndex 10, hence day 1, month 1 and year 369 + 1600 + 1 = 1970.
    days += 719468;
    const INT64 era = (days >= 0 ? days : days - 146096) / 146097;
    const INT64 dayOfEra = days - era * 146097;
    const INT64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const INT64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const INT64 monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Rounds down for a positive divisor, where plain division rounds toward zero: -1 by 86400 gives
// -1, not 0, so the second before 1970 falls on the day before.
INT64 FloorDiv(INT64 value, INT64 divisor) {
    INT64 quotient = value / divisor;
    if ((value % divisor) != 0 && value < 0)
        --quotient;
    return quotient;
}

}  // namespace

std::string Quoted(std::string_view text) {
    return "\"" + Blanked(text, false) + "\"";
}

std::string BareField(std::string_view text) {
    return Blanked(text, true);
}

std::string KSRecord(std::string_view letters, std::initializer_list<std::string_view> fields) {
    std::string record = "$";
    record += letters;
    for (std::string_view field : fields) {
        record += ',';
        record += field;
    }
    record += kKSRecordEnd;
    return record;
}

std::string GetTimeAsKSString(QRVTIME time, int decimals) {
    if (time == QRVTIME_NONE)
        return kKSNoTimeText;
    return FormatScoreboardTime(time, decimals);
}

std::string FormatScoreboardTime(QRVTIME time, int decimals) {
    const INT64 days = time / kMicrosecondsPerDay;
    // Compares whole days: 50 days and an hour is still a duration and prints 1201:00:00, while 51
    // days and an hour prints 01:00:00.
    if (days > kDurationDays)
        time -= days * kMicrosecondsPerDay;
    const INT64 fraction = time % 1000000;
    const INT64 seconds = (time / 1000000) % 60;
    const INT64 minutes = (time / 60000000) % 60;
    const INT64 hours = time / 3600000000LL;
    std::string text = fmt::format("{:02}:{:02}:{:02}", hours, minutes, seconds);
    if (decimals >= 1 && decimals <= 4) {
        static constexpr INT64 kDivisors[] = {100000, 10000, 1000, 100};
        // The division cuts digits off and the width brings leading zeros back: a fraction of 5999
        // with 3 decimals gives 5999 / 1000 = 5, written ".005".
        text += fmt::format(".{:0{}}", fraction / kDivisors[decimals - 1], decimals);
    }
    return text;
}

char GetFlagCharacter(DWORD flagColour, DWORD flagKind) {
    switch (flagKind) {
        case 0:
            switch (flagColour) {
                case 0:
                    return 'U';
                case 1:
                    return 'G';
                case 2:
                case 3:
                    return 'Y';
                case 4:
                    return 'R';
                default:
                    return ' ';
            }
        case 1:
            return 'W';
        case 2:
            return 'K';
        case 3:
            return 'C';
        default:
            return ' ';
    }
}

std::string GetFlagText(char letter) {
    switch (letter) {
        case 'G':
            return "Green ";
        case 'Y':
            return "Yellow";
        case 'R':
            return "Red   ";
        case 'K':
            return "Finish";
        default:
            return "      ";
    }
}

std::string FormatSpeedField(double speed) {
    // Comes first because NaN fails both comparisons below and would reach the cast to int, which
    // is undefined for it. Infinities are caught by those two limits.
    if (std::isnan(speed))
        return "0";
    const double thousandths = std::trunc(speed * 1000.0);
    if (thousandths >= kKSMaxSpeed)
        return FormatNumber(kKSMaxSpeed);
    if (thousandths <= static_cast<double>(std::numeric_limits<int>::min()))
        return FormatNumber(std::numeric_limits<int>::min());
    return FormatNumber(static_cast<int>(thousandths));
}

std::string FormatNumber(std::int64_t number) {
    return fmt::format("{}", number);
}

std::string FormatTrackLength(double length) {
    return fmt::format("{:.3f}", length);
}

std::string FormatUniqueNumber(DWORD runId) {
    return FormatNumber(runId % 100);
}

std::string FormatInitTime(std::int64_t localSeconds) {
    const INT64 secondOfDay = localSeconds - FloorDiv(localSeconds, 86400) * 86400;
    return fmt::format("{:02}:{:02}:{:02}", secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

std::string FormatInitDate(std::int64_t localSeconds) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    INT64 year = 0;
    int month = 1;
    int day = 1;
    CivilFromDays(FloorDiv(localSeconds, 86400), year, month, day);
    const INT64 yearOfCentury = ((year % 100) + 100) % 100;
    return fmt::format("{:02} {} {:02}", day, kMonths[month - 1], yearOfCentury);
}

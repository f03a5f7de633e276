/*
 * Holds the constant zone table and hands it out whole, as a span, or one entry at a time by
 * index. The lookup is a binary search, so it depends on the rows standing in ascending index
 * order. Nothing here changes at run time, and what callers get points into the table itself.
 */
#include "common/TimeZones.h"

#include <algorithm>

namespace {

// Offsets are built in seconds. West of Greenwich the minus stands before the whole sum: -(9 *
// kHour + 30 * kMinute) is -34200, while -9 * kHour + 30 * kMinute would be half past eight.
constexpr int kHour = 3600;
constexpr int kMinute = 60;

// Append only: an index is what travels between server and consoles.
constexpr CTimeZoneEntry kTimeZones[] = {
    {0, "UTC-12:00 Baker Island", -12 * kHour},
    {1, "UTC-11:00 Samoa, Midway", -11 * kHour},
    {2, "UTC-10:00 Hawaii", -10 * kHour},
    {3, "UTC-09:30 Marquesas Islands", -(9 * kHour + 30 * kMinute)},
    {4, "UTC-09:00 Alaska", -9 * kHour},
    {5, "UTC-08:00 Pacific Time (US, Canada)", -8 * kHour},
    {6, "UTC-07:00 Mountain Time (US, Canada)", -7 * kHour},
    {7, "UTC-06:00 Central Time (US, Canada), Mexico City", -6 * kHour},
    {8, "UTC-05:00 Eastern Time (US, Canada), Bogota, Lima", -5 * kHour},
    {9, "UTC-04:00 Atlantic Time (Canada), Caracas, Santiago", -4 * kHour},
    {10, "UTC-03:30 Newfoundland", -(3 * kHour + 30 * kMinute)},
    {11, "UTC-03:00 Buenos Aires, Sao Paulo, Montevideo", -3 * kHour},
    {12, "UTC-02:00 South Georgia", -2 * kHour},
    {13, "UTC-01:00 Azores, Cape Verde", -1 * kHour},
    {14, "UTC London, Dublin, Lisbon, Reykjavik", 0},
    {15, "UTC+01:00 Amsterdam, Berlin, Madrid, Paris, Rome", 1 * kHour},
    {16, "UTC+02:00 Athens, Helsinki, Cairo, Johannesburg", 2 * kHour},
    {17, "UTC+03:00 Istanbul, Moscow, Nairobi, Riyadh", 3 * kHour},
    {18, "UTC+03:30 Tehran", 3 * kHour + 30 * kMinute},
    {19, "UTC+04:00 Dubai, Baku, Tbilisi", 4 * kHour},
    {20, "UTC+04:30 Kabul", 4 * kHour + 30 * kMinute},
    {21, "UTC+05:00 Karachi, Tashkent", 5 * kHour},
    {22, "UTC+05:30 Delhi, Mumbai, Colombo", 5 * kHour + 30 * kMinute},
    {23, "UTC+05:45 Kathmandu", 5 * kHour + 45 * kMinute},
    {24, "UTC+06:00 Dhaka, Almaty", 6 * kHour},
    {25, "UTC+06:30 Yangon", 6 * kHour + 30 * kMinute},
    {26, "UTC+07:00 Bangkok, Hanoi, Jakarta", 7 * kHour},
    {27, "UTC+08:00 Beijing, Singapore, Perth, Taipei", 8 * kHour},
    {28, "UTC+08:45 Eucla", 8 * kHour + 45 * kMinute},
    {29, "UTC+09:00 Tokyo, Seoul", 9 * kHour},
    {30, "UTC+09:30 Adelaide, Darwin", 9 * kHour + 30 * kMinute},
    {31, "UTC+10:00 Sydney, Melbourne, Brisbane, Guam", 10 * kHour},
    {32, "UTC+10:30 Lord Howe Island", 10 * kHour + 30 * kMinute},
    {33, "UTC+11:00 Solomon Islands, New Caledonia", 11 * kHour},
    {34, "UTC+12:00 Auckland, Fiji", 12 * kHour},
    {35, "UTC+12:45 Chatham Islands", 12 * kHour + 45 * kMinute},
    {36, "UTC+13:00 Tonga", 13 * kHour},
    {37, "UTC+14:00 Line Islands", 14 * kHour},
};

}  // namespace

// The span views static data: it stays valid as long as the program runs and nobody has to free
// it.
std::span<const CTimeZoneEntry> GetTimeZones() {
    return kTimeZones;
}

const CTimeZoneEntry* FindTimeZone(DWORD index) {
    // Finds the first entry whose index is not below the wanted one.
    const auto found =
        std::lower_bound(std::begin(kTimeZones), std::end(kTimeZones), index,
                         [](const CTimeZoneEntry& entry, DWORD value) { return entry.index < value; });
    // The end test must come first, since the end must not be read (index 38 lands there). The
    // equality test turns an index missing between two rows into null instead of the next higher
    // zone.
    return found != std::end(kTimeZones) && found->index == index ? found : nullptr;
}

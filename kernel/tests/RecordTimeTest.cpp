// Record seconds are local wall-clock seconds: every zone shows them as they are, and only the
// zone the fields name follows the process's zone at that wall-clock time.
#include "kernel/RecordTime.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/tests/ScopedTimeZone.h"

namespace record_time_test {

// 2024-07-01 10:30:00 and 2024-01-15 10:30:00 as record seconds.
constexpr DWORD kSummer = 1719829800;
constexpr DWORD kWinter = 1705314600;

TEST(RecordTimeTest, EveryZoneShowsTheWallClockTimeAndNamesItsOwnZone) {
    struct Row {
        const char* zone;
        DWORD seconds;
        const char* name;
        long offset;
    };
    const Row rows[] = {
        {"UTC0", kSummer, "UTC", 0},
        {"XST10", kWinter, "XST", -10 * 3600},
        {"IST-5:30", kSummer, "IST", 5 * 3600 + 1800},
        {"EST5EDT,M3.2.0,M11.1.0", kSummer, "EDT", -4 * 3600},
        {"EST5EDT,M3.2.0,M11.1.0", kWinter, "EST", -5 * 3600},
    };
    locale_t c = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(c, static_cast<locale_t>(nullptr));
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + std::to_string(row.seconds));
        ScopedTimeZone zone(row.zone);
        const std::optional<std::tm> parts = recordtime::BreakDown(row.seconds);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->tm_hour, 10);
        EXPECT_EQ(parts->tm_min, 30);
        EXPECT_EQ(parts->tm_mday, row.seconds == kSummer ? 1 : 15);
        EXPECT_EQ(parts->tm_gmtoff, row.offset);
        EXPECT_EQ(recordtime::Format(row.seconds, "%Y-%m-%d %H:%M %Z", c),
                  std::string(row.seconds == kSummer ? "2024-07-01" : "2024-01-15") + " 10:30 " + row.name);
    }
    freelocale(c);
}

}  // namespace record_time_test

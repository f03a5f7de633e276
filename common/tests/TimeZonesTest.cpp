/*
 * Checks the time zone table: indexes strictly ascending, names unique, offsets in seconds within
 * -12 to +14 hours, and each entry found again by its index. A few fixed pairs of index and offset
 * guard against renumbering.
 */
#include "common/TimeZones.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace time_zones_test {

TEST(TimeZonesTest, IndexesAreUniqueAscendingAndFoundAgain) {
    DWORD previous = 0;
    bool first = true;
    std::set<std::string> names;
    for (const CTimeZoneEntry& zone : GetTimeZones()) {
        SCOPED_TRACE(zone.name);
        // The first entry has nothing to be compared with; its index may be 0, which is not
        // greater than the initial 0.
        if (!first) {
            EXPECT_GT(zone.index, previous);
        }
        first = false;
        previous = zone.index;
        EXPECT_TRUE(names.insert(zone.name).second);
        // Compares addresses: the lookup must return the table's own entry, not a copy.
        EXPECT_EQ(FindTimeZone(zone.index), &zone);
        EXPECT_GE(zone.utcOffset, -12 * 3600);
        EXPECT_LE(zone.utcOffset, 14 * 3600);
    }
    EXPECT_EQ(FindTimeZone(0xFFFFFFFF), nullptr);
    EXPECT_EQ(FindTimeZone(static_cast<DWORD>(GetTimeZones().size()) + 100), nullptr);
}

TEST(TimeZonesTest, EntriesKeepTheirMeaning) {
    // These indexes are stored in settings files and sent to consoles: they must never move.
    struct Row {
        DWORD index;
        int offset;
    };
    // For example 19800 seconds are 5.5 hours, so offsets are not all whole hours.
    for (const Row& row : {Row{0, -43200}, Row{14, 0}, Row{15, 3600}, Row{22, 19800}, Row{37, 50400}}) {
        SCOPED_TRACE(row.index);
        const CTimeZoneEntry* zone = FindTimeZone(row.index);
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->utcOffset, row.offset);
    }
}

}  // namespace time_zones_test

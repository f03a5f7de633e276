#include <gtest/gtest.h>

#include "server/datafeed/DataRate.h"

namespace data_rate_test {

// Ten samples make the window: before it is full the rate reads 0, afterwards it is the bytes of
// the ten samples over the time between the oldest and the newest, in bits per second.
TEST(DataRateTest, ReadsZeroUntilTenSamplesThenBitsPerSecondOverTheWindow) {
    CDataRate rate;
    std::int64_t now = 5000;
    for (int sample = 1; sample <= 9; ++sample) {
        rate.AddBytes(100);
        EXPECT_EQ(rate.Sample(now), 0) << sample;
        now += 200;
    }
    rate.AddBytes(100);
    // 1000 bytes over the 1800 ms between the first and the tenth sample.
    EXPECT_EQ(rate.Sample(now), 1000 * 8 * 1000 / 1800);

    // The window slides: an idle sample replaces the oldest.
    now += 200;
    EXPECT_EQ(rate.Sample(now), 900 * 8 * 1000 / 1800);

    // Samples at one instant give no span and no rate.
    CDataRate still;
    for (int sample = 0; sample < 10; ++sample) {
        still.AddBytes(1);
        EXPECT_EQ(still.Sample(42), 0);
    }

    rate.Reset();
    rate.AddBytes(100);
    EXPECT_EQ(rate.Sample(now + 200), 0);
}

}  // namespace data_rate_test

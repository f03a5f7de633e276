// The race and qualifying monitor: standings lines, passing bursts and the tie hold.
#include <gtest/gtest.h>

#include "server/datafeed/KelsantRaceQual.h"
#include "server/datafeed/tests/KelsantTestSupport.h"

namespace {

TEST(KelsantRaceQualTest, WithoutARunNothingIsSent) {
    kelsanttest::ClientFixture fixture;
    kelsanttest::RecordingHost host;
    CKelsantRaceQual race(&host, &fixture.client);
    race.OnConnect(0xFFFFFFFF);
    race.OnTimer();
    race.Refresh();
    race.PassingReceived(0xFFFFFFFF, "$J,\"\",\"00:00:00.000\",\"00:00:00.000\"\r\n");
    EXPECT_EQ(race.GetCarNumber(17), "");
    EXPECT_TRUE(host.records.empty());
    EXPECT_TRUE(host.events.empty());
}

}  // namespace

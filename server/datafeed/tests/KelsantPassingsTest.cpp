// The passings monitor: $J records of the run's lap rows.
#include <gtest/gtest.h>

#include "server/datafeed/KelsantPassings.h"
#include "server/datafeed/KelsantRaceQual.h"
#include "server/datafeed/tests/KelsantTestSupport.h"

namespace {

TEST(KelsantPassingsTest, WithoutARunNothingIsSent) {
    kelsanttest::ClientFixture fixture;
    kelsanttest::RecordingHost host;
    CKelsantRaceQual race(&host, &fixture.client);
    CKelsantPassings passings(&host, &fixture.client, &race);
    passings.OnConnect(0xFFFFFFFF);
    passings.OnDisconnect();
    EXPECT_TRUE(host.records.empty());
}

}  // namespace

// The decisions on the scoreboard output's hold: the Hold entry's toggle and when a tie is worth a
// question (the question itself runs in the console's tests, on the child window).
#include "console/timing/ScoreboardHold.h"

#include <gtest/gtest.h>

namespace scoreboard_hold_test {

TEST(ScoreboardHoldTest, HoldTogglesZeroToOneAndAnythingElseToZero) {
    EXPECT_EQ(ToggleHold(0), 1);
    EXPECT_EQ(ToggleHold(1), 0);
    EXPECT_EQ(ToggleHold(7), 0);
    EXPECT_EQ(ToggleHold(-1), 0);
}

TEST(ScoreboardHoldTest, OnlyAHeldOutputOfAnEnabledFeedIsWorthAQuestion) {
    EXPECT_TRUE(ShouldAskTie(true, true));
    EXPECT_FALSE(ShouldAskTie(true, false));
    EXPECT_FALSE(ShouldAskTie(false, true));
    EXPECT_FALSE(ShouldAskTie(false, false));
}

}  // namespace scoreboard_hold_test

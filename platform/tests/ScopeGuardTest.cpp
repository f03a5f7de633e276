/*
 * Counts a guard's callback runs across a normal scope end, an exception and a cancelled guard,
 * carrying one counter through all three.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ScopeGuard.h"

TEST(ScopeGuard, RunsOnEveryWayOutUnlessCancelled) {
    int runs = 0;
    {
        platform::ScopeGuard guard([&] { ++runs; });
        EXPECT_TRUE(guard.IsActive());
    }
    EXPECT_EQ(runs, 1);

    try {
        platform::ScopeGuard guard([&] { ++runs; });
        throw std::runtime_error("failed half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(runs, 2);

    {
        platform::ScopeGuard guard([&] { ++runs; });
        guard.Cancel();
        EXPECT_FALSE(guard.IsActive());
    }
    // Still 2, so the cancelled guard added no run.
    EXPECT_EQ(runs, 2);
}

/*
 * Checks a limit on restarts within a sliding window of time. The caller passes the time in, so
 * the tests step through a minute without waiting.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "framework/core/restart_budget.hpp"

namespace {

using namespace std::chrono_literals;
using framework::RestartBudget;

TEST(RestartBudget, AllowsTheLimitWithinTheWindowThenRefusesUntilTheOldestAges) {
    RestartBudget budget(3, 60s);
    // An hour past the clock's zero, so that a time one window earlier is still positive.
    const auto start = RestartBudget::Clock::time_point{} + 1h;
    EXPECT_TRUE(budget.try_spend(start));
    EXPECT_TRUE(budget.try_spend(start + 10s));
    EXPECT_TRUE(budget.try_spend(start + 20s));
    EXPECT_FALSE(budget.try_spend(start + 59s));
    // A refusal counts nothing: the first restart still ages out at 60 s.
    EXPECT_TRUE(budget.try_spend(start + 60s));
    // The restarts at 10, 20 and 60 s fill the budget. At 70 s the one at 10 s is exactly 60 s old
    // and no longer counts.
    EXPECT_FALSE(budget.try_spend(start + 69s));
    EXPECT_TRUE(budget.try_spend(start + 70s));
}

TEST(RestartBudget, ResetForgetsEarlierRestarts) {
    RestartBudget budget(1, 60s);
    const auto start = RestartBudget::Clock::time_point{} + 1h;
    EXPECT_TRUE(budget.try_spend(start));
    EXPECT_FALSE(budget.try_spend(start + 1s));
    budget.reset();
    EXPECT_TRUE(budget.try_spend(start + 2s));
}

}  // namespace

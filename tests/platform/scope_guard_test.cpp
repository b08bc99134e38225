/*
 * TScopeGuard runs its action exactly once when its scope closes, whether by falling through, by
 * an exception or by a return. The shared counter rises by one for each guarded scope and reaches
 * 4 after the four scopes here.
 */
#include "platform/scope_guard.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace tavzip {
namespace {

TEST(ScopeGuard, RunsItsActionOnceOnEveryWayOut) {
    int runs = 0;
    {
        TScopeGuard guard([&] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);

    EXPECT_THROW(
        {
            TScopeGuard guard([&] { ++runs; });
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 2);

    // Both ways out of the lambda pass through the guard's destructor, so each call adds one run.
    auto earlyReturn = [&](bool leaveEarly) {
        TScopeGuard guard([&] { ++runs; });
        if (leaveEarly) return 1;
        return 2;
    };
    EXPECT_EQ(earlyReturn(true), 1);
    EXPECT_EQ(earlyReturn(false), 2);
    EXPECT_EQ(runs, 4);
}

}  // namespace
}  // namespace tavzip

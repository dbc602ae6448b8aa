// The real random source: repeatable from a seed, and strictly below one.
#include "world/random.h"

#include <gtest/gtest.h>

namespace kodarashi {
namespace {

TEST(ClockRandom, SameSeedSameNumbersOtherSeedOthers) {
    ClockRandom a, b;
    a.Randomize(1234.5);
    b.Randomize(1234.5);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Rnd(), b.Rnd());
    // Clock readings a nanosecond apart must still start different sequences.
    a.Randomize(1234.500000001);
    b.Randomize(1234.5);
    EXPECT_NE(a.Rnd(), b.Rnd());
}

TEST(ClockRandom, DrawsStayInTheHalfOpenUnitRange) {
    ClockRandom random;
    double lowest = 1, highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const double u = random.Rnd();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // Times the largest multipliers the game uses, it must floor below them.
        ASSERT_LT(static_cast<int>(u * 46), 46);
        ASSERT_LT(static_cast<int>(u * 10), 10);
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
    }
    EXPECT_LT(lowest, 0.001);
    EXPECT_GT(highest, 0.999);
}

TEST(ClockRandom, TimerIsSecondsSinceMidnight) {
    ClockRandom random;
    const double t = random.Timer();
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 86400.0);
}

}  // namespace
}  // namespace kodarashi

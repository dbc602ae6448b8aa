// The web edition's random source: fresh streams at every reseed, so the scroll's cell is uniform
// however coarse the clock.
#include "web/web_random.h"

#include <gtest/gtest.h>

#include <set>

#include "world/uniformity.h"

namespace kodarashi {
namespace {

TEST(WebRandom, ReseedsAtOneClockReadingStartDifferentStreams) {
    WebRandom random(42, [] { return 43200.0; });
    std::set<double> firsts;
    for (int i = 0; i < 1000; ++i) {
        random.Randomize(random.Timer());
        firsts.insert(random.Rnd());
    }
    EXPECT_EQ(firsts.size(), 1000u);
}

TEST(WebRandom, TwoPagesAtTheSameMomentDrawApart) {
    WebRandom a(1, [] { return 100.0; }), b(2, [] { return 100.0; });
    a.Randomize(100.0);
    b.Randomize(100.0);
    EXPECT_NE(a.Rnd(), b.Rnd());
}

TEST(WebRandom, DrawsStayInTheHalfOpenUnitRange) {
    WebRandom random(PlatformEntropy());
    for (int i = 0; i < 100000; ++i) {
        const double u = random.Rnd();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        ASSERT_LT(static_cast<int>(u * 46), 46);
    }
}

TEST(WebRandom, TimerIsSecondsSinceMidnight) {
    WebRandom random(PlatformEntropy());
    const double t = random.Timer();
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 86400.0);
}

// The core's uniformity check, with the platform's clock and with one that never moves (a page
// whose clock a test has frozen, or a browser that coarsens it to whole seconds).
TEST(WebRandom, ScrollPlacementIsUniformWithTheRealClock) {
    WebRandom random(PlatformEntropy());
    fakes::ExpectUniformScrollPlacements(random);
}

TEST(WebRandom, ScrollPlacementIsUniformWithAFrozenClock) {
    WebRandom random(PlatformEntropy(), [] { return 43200.0; });
    fakes::ExpectUniformScrollPlacements(random);
}

}  // namespace
}  // namespace kodarashi

/*
 * Checks that random draws repeat for equal seeds, stay within their bounds and come from a
 * replaceable current source.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Random.h"

namespace tc::platform {
namespace {

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint32_t x = a.NextU32();
    EXPECT_EQ(x, b.NextU32());
    // A single equal draw could be chance, so one difference in a hundred is enough.
    differs |= x != c.NextU32();
  }
  EXPECT_TRUE(differs);
  a.Seed(7);
  b.Seed(7);
  EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
}

TEST(RandomTest, DrawsStayInTheirRanges) {
  Random r(5);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    // The upper bound is excluded: -3 to 3 can come up, and both ends must be seen.
    const int n = r.Range(-3, 4);
    EXPECT_GE(n, -3);
    EXPECT_LT(n, 4);
    sawLow |= n == -3;
    sawHigh |= n == 3;
    // Float bounds may be given in either order.
    const float f = r.Range(2.f, -1.f);
    EXPECT_GE(f, -1.f);
    EXPECT_LE(f, 2.f);
    const float v = r.Value();
    EXPECT_GE(v, 0.f);
    EXPECT_LE(v, 1.f);
    const Vector2 p = r.InsideUnitCircle();
    EXPECT_LE(std::hypot(p.x, p.y), 1.f + 1e-6f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(r.Range(5, 5), 5);
  // An empty or reversed int range gives its first argument.
  EXPECT_EQ(r.Range(5, 2), 5);
}

TEST(RandomTest, OneSourceServesEveryone) {
  Random mine(1);
  Random* previous = Random::SetCurrent(&mine);
  EXPECT_EQ(&Random::Current(), &mine);
  // mine dies with this test, so the previous source must be put back first.
  Random::SetCurrent(previous);
  EXPECT_NE(&Random::Current(), &mine);
}

}  // namespace
}  // namespace tc::platform

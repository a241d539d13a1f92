/*
 * Checks easing curves at their ends, at chosen interior points and outside the 0 to 1 range, then
 * compares the rate functions with slopes measured from the curves themselves. The tables reach
 * the curves through the enum selectors, so a wrong mapping shows up as a wrong number. Loops over
 * the enumeration bring a new curve into the end-point and slope checks without an edit, while the
 * fixed count of 32 has to be raised by hand.
 */
#include "runtime/EasingFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace tc {
namespace {

using F = EasingFunction;

float Eval(Ease ease, float start, float end, float v) {
  return F::GetEasingFunction(ease)(start, end, v);
}

TEST(EasingFunctionTest, EndPointsOfEveryCurve) {
  // From 2 to 5, so a curve that forgets its start shows.
  for (const Ease ease : EnumUtils::GetValues<Ease>()) {
    float atStart = 2.f;
    float atEnd = 5.f;
    switch (ease) {
      // The curve is 2^(10(v - 1)), which at v = 0 is 2^-10 = 1/1024 and not 0, so on a span of 3
      // it starts 3/1024 above 2.
      case Ease::EaseInExpo:  // no special case at the ends
        atStart = 2.f + 3.f / 1024.f;
        break;
      case Ease::EaseOutExpo:
        atEnd = 5.f - 3.f / 1024.f;
        break;
      // Either half covers 1.5 of the span of 3, so the leftover at both ends is half as large.
      case Ease::EaseInOutExpo:
        atStart = 2.f + 1.5f / 1024.f;
        atEnd = 5.f - 1.5f / 1024.f;
        break;
      default:
        break;
    }
    EXPECT_NEAR(Eval(ease, 2.f, 5.f, 0.f), atStart, 2e-6f) << ToString(ease);
    EXPECT_NEAR(Eval(ease, 2.f, 5.f, 1.f), atEnd, 2e-6f) << ToString(ease);
  }
  EXPECT_EQ(F::EaseInExpo(0.f, 1.f, 0.f), 0.0009765625f);
  EXPECT_EQ(F::EaseOutExpo(0.f, 1.f, 1.f), 0.9990234375f);
  // These four must hit their ends exactly, so the comparison has no tolerance.
  for (const auto f : {F::EaseInElastic, F::EaseOutElastic, F::EaseInOutElastic, F::Spring}) {
    EXPECT_EQ(f(2.f, 5.f, 0.f), 2.f);
    EXPECT_EQ(f(2.f, 5.f, 1.f), 5.f);
  }
}

TEST(EasingFunctionTest, InteriorValuesPerFamily) {
  struct Case {
    Ease ease;
    float v;
    double expected;  // from 0 to 1
  };
  // Expected values follow from the formulas: EaseInOutCubic at 0.75 has doubled progress 1.5,
  // which leaves 0.5 to go and gives 1 - 0.5^3 / 2 = 0.9375. Linear and Spring also get values
  // outside 0 to 1 and must clamp to the nearer end.
  const Case cases[] = {
      {Ease::EaseInQuad, 0.25f, 0.0625},        {Ease::EaseOutQuad, 0.25f, 0.4375},
      {Ease::EaseInOutQuad, 0.25f, 0.125},      {Ease::EaseInOutQuad, 0.75f, 0.875},
      {Ease::EaseInCubic, 0.5f, 0.125},         {Ease::EaseOutCubic, 0.5f, 0.875},
      {Ease::EaseInOutCubic, 0.75f, 0.9375},    {Ease::EaseInQuart, 0.5f, 0.0625},
      {Ease::EaseOutQuart, 0.5f, 0.9375},       {Ease::EaseInOutQuart, 0.25f, 0.03125},
      {Ease::EaseInQuint, 0.5f, 0.03125},       {Ease::EaseOutQuint, 0.5f, 0.96875},
      {Ease::EaseInOutQuint, 0.75f, 0.984375},  {Ease::EaseInSine, 0.5f, 1 - std::sqrt(0.5)},
      {Ease::EaseOutSine, 0.5f, std::sqrt(0.5)}, {Ease::EaseInOutSine, 0.25f, (1 - std::sqrt(0.5)) / 2},
      {Ease::EaseInExpo, 0.5f, 0.03125},        {Ease::EaseOutExpo, 0.5f, 0.96875},
      {Ease::EaseInOutExpo, 0.25f, 0.015625},   {Ease::EaseInCirc, 0.5f, 1 - std::sqrt(0.75)},
      {Ease::EaseOutCirc, 0.5f, std::sqrt(0.75)}, {Ease::EaseInOutCirc, 0.75f, 0.5 + std::sqrt(0.75) / 2},
      {Ease::Linear, 0.3f, 0.3},                {Ease::Linear, 1.5f, 1.0},
      {Ease::Linear, -1.f, 0.0},                {Ease::Spring, 2.f, 1.0},
      {Ease::Spring, -0.5f, 0.0},               {Ease::EaseOutBounce, 0.5f, 0.765625},
      {Ease::EaseInBounce, 0.5f, 0.234375},     {Ease::EaseInOutBounce, 0.5f, 0.5},
      {Ease::EaseOutBounce, 0.2f, 7.5625 * 0.04}, {Ease::EaseOutBounce, 0.95f, 0.984375 + 7.5625 * std::pow(0.95 - 2.625 / 2.75, 2)},
      {Ease::EaseInBack, 0.5f, -0.0876975},     {Ease::EaseOutBack, 0.5f, 1.0876975},
      {Ease::EaseInOutBack, 0.25f, -0.09968184}, {Ease::EaseOutElastic, 0.5f, 1.015625},
      {Ease::EaseInElastic, 0.5f, -0.015625},   {Ease::EaseInOutElastic, 0.5f, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Eval(c.ease, 0.f, 1.f, c.v), c.expected, 2e-6) << ToString(c.ease) << " at " << c.v;
  }
  // The spring overshoots the end before settling on it; the backs leave the range and do not
  // clamp; the circular curves have no value outside their domain.
  EXPECT_GT(F::Spring(0.f, 1.f, 0.5f), 1.05f);
  EXPECT_LT(F::EaseInBack(0.f, 1.f, 0.2f), 0.f);
  EXPECT_GT(F::EaseOutBack(0.f, 1.f, 0.8f), 1.f);
  EXPECT_LT(F::EaseInBack(0.f, 1.f, -0.5f), -0.5f);
  // 1 - 1.5^2 is negative, so its square root is NaN.
  EXPECT_TRUE(std::isnan(F::EaseInCirc(0.f, 1.f, 1.5f)));
}

TEST(EasingFunctionTest, RatesMatchTheSlopeOfTheirCurves) {
  // In-out rates are per doubled progress of the active half (half the slope), except the
  // sine, which is one piece.
  const std::set<Ease> perHalf = {Ease::EaseInOutQuad,   Ease::EaseInOutCubic, Ease::EaseInOutQuart,
                                  Ease::EaseInOutQuint,  Ease::EaseInOutExpo,  Ease::EaseInOutCirc,
                                  Ease::EaseInOutBounce, Ease::EaseInOutBack,  Ease::EaseInOutElastic};
  for (const Ease ease : EnumUtils::GetValues<Ease>()) {
    const auto f = F::GetEasingFunction(ease);
    const auto rate = F::GetEasingFunctionDerivative(ease);
    ASSERT_NE(rate, nullptr);
    // One sample in each half of the in-out curves, clear of the joint at 0.5.
    for (const float v : {0.3f, 0.6f}) {
      const float h = 1e-3f;
      // Central difference on a span of 3. For EaseInQuad at 0.3 it is (1.271803 - 1.268203) /
      // 0.002 = 1.8, which equals 3 * 2 * 0.3.
      double slope = (static_cast<double>(f(1.f, 4.f, v + h)) - f(1.f, 4.f, v - h)) / (2 * h);
      if (perHalf.count(ease)) slope /= 2;
      const double got = rate(1.f, 4.f, v);
      // The allowed error is 2% of the slope but not less than 0.02, because a purely relative
      // bound would shrink to nothing where a curve is nearly flat.
      EXPECT_NEAR(got, slope, 2e-2 * std::max(1.0, std::fabs(slope))) << ToString(ease) << " at " << v;
    }
  }
  // The linear rate is end minus start whatever v is, even where Linear itself has clamped.
  EXPECT_EQ(F::LinearD(0.f, 10.f, 7.f), 10.f);
  EXPECT_EQ(F::LinearD(0.f, 10.f, -3.f), 10.f);
}

TEST(EasingFunctionTest, SelectorsMapValuesToTheirNamesAndRefuseOthers) {
  EXPECT_EQ(F::GetEasingFunction(Ease::EaseInQuad), &F::EaseInQuad);
  EXPECT_EQ(F::GetEasingFunction(Ease::Linear), &F::Linear);
  EXPECT_EQ(F::GetEasingFunction(Ease::Spring), &F::Spring);
  EXPECT_EQ(F::GetEasingFunction(Ease::EaseInOutElastic), &F::EaseInOutElastic);
  EXPECT_EQ(F::GetEasingFunctionDerivative(Ease::EaseOutBounce), &F::EaseOutBounceD);
  EXPECT_EQ(F::GetEasingFunctionDerivative(Ease::Linear), &F::LinearD);

  // Two enum values wired to the same curve would make the set smaller than 32.
  std::set<F::Function> distinct;
  for (const Ease ease : EnumUtils::GetValues<Ease>()) distinct.insert(F::GetEasingFunction(ease));
  EXPECT_EQ(distinct.size(), 32u);
  EXPECT_EQ(EnumUtils::Count<Ease>(), 32);

  // A number that names no curve gives null and not a default curve, so a caller must check before
  // calling the result.
  for (const int bad : {32, -1}) {
    EXPECT_EQ(F::GetEasingFunction(static_cast<Ease>(bad)), nullptr);
    EXPECT_EQ(F::GetEasingFunctionDerivative(static_cast<Ease>(bad)), nullptr);
  }
}

}  // namespace
}  // namespace tc

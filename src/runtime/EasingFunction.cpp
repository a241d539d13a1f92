/*
 * Computes the easing curves and their rates of change as stateless functions of start, end and
 * progress. A curve typically takes c = end - start, shapes the progress and adds start back. Most
 * in-out forms double the progress to u and switch formula at u = 1, where both halves meet at the
 * midpoint. The functions ending in D differentiate the same formulas piece by piece, so a change
 * to a curve must be carried into its D twin by hand. One macro list at the end builds both lookup
 * tables, which keeps a curve and its rate at the same index.
 */
#include "runtime/EasingFunction.h"

#include <cmath>
#include <limits>

// Every step is a float32 operation in the order written; trigonometry, powers and roots are
// taken in double and rounded back to float. The build keeps multiply-add contraction off so
// the results are the same on every target.

namespace tc {

namespace {

constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kTwoPi = 6.28318548f;
constexpr float kLn2 = EasingFunction::NATURAL_LOG_OF_2;
constexpr float kBack = 1.70158f;
// Each half of EaseInOutBack covers only half the range, which would halve the overshoot too. The
// larger factor, about 2.595, brings it back to about a tenth of the whole range.
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElasticPeriod = 0.3f;
// A quarter period makes Theta(0) equal -pi/2, where the sine is -1. That is what lets
// EaseOutElastic leave from start without a jump: c * 1 * -1 + c is 0.
constexpr float kElasticShift = kElasticPeriod / 4.f;

float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
// A negative base with a fractional exponent gives NaN. The callers here pass either 2 or 1 - v
// with v already clamped.
float Pow(float b, float e) {
  return static_cast<float>(std::pow(static_cast<double>(b), static_cast<double>(e)));
}
// NaN fails both comparisons and comes back unchanged.
float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// The end tests of the elastic curves compare the distance with the smallest positive float,
// which amounts to exact equality.
bool Is(float v, float target) {
  return std::fabs(v - target) < std::numeric_limits<float>::denorm_min();
}

// The sine's angle: one full turn for every 0.3 of progress, counted from the shift.
float Theta(float x) { return (x - kElasticShift) * kTwoPi / kElasticPeriod; }

// Which piece of the bounce a progress falls in, and the offset of that piece. The third
// threshold is compared in double, as the curve has always done.
float BounceOffset(float v, float& height) {
  // The first piece is a parabola from 0 that just reaches 1 at its end: 7.5625 * (1 / 2.75)^2 =
  // 1.
  if (v < 1.f / 2.75f) {
    height = 0.f;
    return 0.f;
  }
  // From here on the offset is the middle of the piece, where the curve is lowest, and height is
  // its value there. At either edge x is 0.5 / 2.75 in size, so 0.25 + 0.75 gives 1 and the pieces
  // join. Offset, height and threshold must change together.
  if (v < 2.f / 2.75f) {
    height = 0.75f;
    return 1.5f / 2.75f;
  }
  if (static_cast<double>(v) < 2.5 / 2.75) {
    height = 0.9375f;
    return 2.25f / 2.75f;
  }
  // Takes the rest, progress 1 included: x is 0.125 / 2.75 there, and 0.015625 + 0.984375 = 1.
  height = 0.984375f;
  return 2.625f / 2.75f;
}

}  // namespace

using F = EasingFunction;

float F::Linear(float start, float end, float value) {
  return start + (end - start) * Clamp01(value);
}

// A sine wobble, faded out by a power of the remaining distance, is added to v and scaled by a
// factor that falls from 2.2 to 1. At v = 1 the wobble is gone and the factor is 1, so the curve
// lands on end.
float F::Spring(float start, float end, float value) {
  // The clamp has to come before the power below, whose base 1 - v would turn negative past the
  // end.
  const float v = Clamp01(value);
  const float s =
      (Sin(v * kPi * (0.2f + 2.5f * v * v * v)) * Pow(1.f - v, 2.2f) + v) * (1.f + 1.2f * (1.f - v));
  return start + (end - start) * s;
}

float F::EaseInQuad(float start, float end, float v) { return (end - start) * v * v + start; }
// The same as c * v * (2 - v): halfway through, 0.5 * 1.5 = 0.75 of the way.
float F::EaseOutQuad(float start, float end, float v) {
  return -(end - start) * v * (v - 2.f) + start;
}
float F::EaseInOutQuad(float start, float end, float value) {
  const float c = end - start;
  // Dividing by 0.5 doubles exactly in binary floating point, so u = 1 falls exactly at progress
  // 0.5.
  float u = value / 0.5f;
  if (u < 1.f) return c * 0.5f * u * u + start;
  // For progress 0.75, u goes from 1.5 to 0.5, and -0.5 * (0.5 * -1.5 - 1) = 0.875.
  u -= 1.f;
  return -c * 0.5f * (u * (u - 2.f) - 1.f) + start;
}

float F::EaseInCubic(float start, float end, float v) { return (end - start) * v * v * v + start; }
float F::EaseOutCubic(float start, float end, float value) {
  // w runs from -1 to 0, so the out curve is the in curve's power seen from the end: at progress
  // 0.5, (-0.5)^3 + 1 = 0.875.
  const float w = value - 1.f;
  return (end - start) * (w * w * w + 1.f) + start;
}
float F::EaseInOutCubic(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  if (u < 1.f) return c * 0.5f * u * u * u + start;
  // The second half measures back from the end, u running from -1 to 0. Progress 0.75 gives u =
  // -0.5 and 0.5 * (-0.125 + 2) = 0.9375.
  u -= 2.f;
  return c * 0.5f * (u * u * u + 2.f) + start;
}

float F::EaseInQuart(float start, float end, float v) {
  return (end - start) * v * v * v * v + start;
}
float F::EaseOutQuart(float start, float end, float value) {
  const float w = value - 1.f;
  // An even power loses the sign of w, so the bracket runs from 0 to -1 and the leading minus
  // turns it round. The cubic and quintic forms keep the sign and need no minus.
  return -(end - start) * (w * w * w * w - 1.f) + start;
}
float F::EaseInOutQuart(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  if (u < 1.f) return c * 0.5f * u * u * u * u + start;
  u -= 2.f;
  return -c * 0.5f * (u * u * u * u - 2.f) + start;
}

float F::EaseInQuint(float start, float end, float v) {
  return (end - start) * v * v * v * v * v + start;
}
float F::EaseOutQuint(float start, float end, float value) {
  const float w = value - 1.f;
  return (end - start) * (w * w * w * w * w + 1.f) + start;
}
float F::EaseInOutQuint(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  if (u < 1.f) return c * 0.5f * u * u * u * u * u + start;
  u -= 2.f;
  return c * 0.5f * (u * u * u * u * u + 2.f) + start;
}

float F::EaseInSine(float start, float end, float v) {
  const float c = end - start;
  return -c * Cos(v * kHalfPi) + c + start;
}
float F::EaseOutSine(float start, float end, float v) {
  return (end - start) * Sin(v * kHalfPi) + start;
}
// One cosine sweep covers both halves, so there is no doubled progress and no branch.
float F::EaseInOutSine(float start, float end, float v) {
  return -(end - start) * 0.5f * (Cos(kPi * v) - 1.f) + start;
}

// No special case at the ends: EaseInExpo(0, 1, 0) is 1/1024.
float F::EaseInExpo(float start, float end, float v) {
  return (end - start) * Pow(2.f, 10.f * (v - 1.f)) + start;
}
// Stops just short of end: at v = 1 the factor is 1 - 1/1024.
float F::EaseOutExpo(float start, float end, float v) {
  return (end - start) * (-Pow(2.f, -10.f * v) + 1.f) + start;
}
// Both halves give exactly half the range at u = 1, but the outer ends miss by 1/2048 of the
// range: progress 0 gives 0.5 * 2^-10.
float F::EaseInOutExpo(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  if (u < 1.f) return c * 0.5f * Pow(2.f, 10.f * (u - 1.f)) + start;
  u -= 1.f;
  return c * 0.5f * (-Pow(2.f, -10.f * u) + 2.f) + start;
}

// A quarter circle. v must stay within -1..1, or the root's argument is negative and the result is
// NaN.
float F::EaseInCirc(float start, float end, float v) {
  return -(end - start) * (Sqrt(1.f - v * v) - 1.f) + start;
}
float F::EaseOutCirc(float start, float end, float value) {
  const float w = value - 1.f;
  return (end - start) * Sqrt(1.f - w * w) + start;
}
float F::EaseInOutCirc(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  if (u < 1.f) return -c * 0.5f * (Sqrt(1.f - u * u) - 1.f) + start;
  u -= 2.f;
  return c * 0.5f * (Sqrt(1.f - u * u) + 1.f) + start;
}

// EaseOutBounce played backwards and upside down. For 0 to 1 at v = 0.5 that is 1 - 0.765625 =
// 0.234375.
float F::EaseInBounce(float start, float end, float v) {
  const float c = end - start;
  return c - EaseOutBounce(0.f, c, 1.f - v) + start;
}
// The factor 7.5625 is 2.75 squared, matching the piece widths in BounceOffset. At progress 0.5, x
// is about -0.045, giving 0.015625 + 0.75 = 0.765625.
float F::EaseOutBounce(float start, float end, float value) {
  const float c = end - start;
  float height = 0.f;
  const float x = value - BounceOffset(value, height);
  return c * (7.5625f * x * x + height) + start;
}
float F::EaseInOutBounce(float start, float end, float v) {
  const float c = end - start;
  // The halves are computed from 0 over the full c, then halved; start is added once afterwards so
  // that it is not halved as well.
  if (v < 0.5f) return EaseInBounce(0.f, c, v * 2.f) * 0.5f + start;
  return EaseOutBounce(0.f, c, v * 2.f - 1.f) * 0.5f + c * 0.5f + start;
}

// The bracket is negative until v = kBack / (kBack + 1), about 0.63, so the value first moves away
// from end.
float F::EaseInBack(float start, float end, float v) {
  return (end - start) * v * v * ((kBack + 1.f) * v - kBack) + start;
}
float F::EaseOutBack(float start, float end, float value) {
  const float w = value - 1.f;
  return (end - start) * (w * w * ((kBack + 1.f) * w + kBack) + 1.f) + start;
}
float F::EaseInOutBack(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  if (u < 1.f) return c * 0.5f * (u * u * ((kBackInOut + 1.f) * u - kBackInOut)) + start;
  u -= 2.f;
  return c * 0.5f * (u * u * ((kBackInOut + 1.f) * u + kBackInOut) + 2.f) + start;
}

// A sine whose swing grows as 2^(10w), from about a thousandth of the range up to all of it.
float F::EaseInElastic(float start, float end, float v) {
  const float c = end - start;
  // Without this test the formula would give about -0.0005 of the range at v = 0, because the
  // swing has not fully died out there.
  if (Is(v, 0.f)) return start;
  if (Is(v, 1.f)) return start + c;
  const float w = v - 1.f;
  return -(c * Pow(2.f, 10.f * w) * Sin(Theta(w))) + start;
}
float F::EaseOutElastic(float start, float end, float v) {
  const float c = end - start;
  if (Is(v, 0.f)) return start;
  // The formula alone would end about 0.0005 of the range above end.
  if (Is(v, 1.f)) return start + c;
  return c * Pow(2.f, -10.f * v) * Sin(Theta(v)) + c + start;
}
float F::EaseInOutElastic(float start, float end, float value) {
  const float c = end - start;
  if (Is(value, 0.f)) return start;
  const float u = value / 0.5f;
  if (Is(u, 2.f)) return start + c;
  const float w = u - 1.f;
  // At w = 0 the sine is -1, so both branches give half the range and the switch is seamless.
  if (u < 1.f) return -0.5f * (c * Pow(2.f, 10.f * w) * Sin(Theta(w))) + start;
  return c * Pow(2.f, -10.f * w) * Sin(Theta(w)) * 0.5f + c + start;
}

// Rates of change.

float F::LinearD(float start, float end, float) { return end - start; }

float F::SpringD(float start, float end, float value) {
  // The product rule over the spring's two factors, on the clamped progress.
  const float v = Clamp01(value);
  const float phase = kPi * v * (0.2f + 2.5f * v * v * v);
  const float phaseD = kPi * (0.2f + 10.f * v * v * v);
  const float decay = Pow(1.f - v, 2.2f);
  // The exponent 1.2 stays positive, so this is 0 rather than infinite at v = 1.
  const float decayD = -2.2f * Pow(1.f - v, 1.2f);
  const float inner = Sin(phase) * decay + v;
  const float innerD = Cos(phase) * phaseD * decay + Sin(phase) * decayD + 1.f;
  const float outer = 1.f + 1.2f * (1.f - v);
  // The -1.2 is the derivative of outer. At v = 1 this leaves 1 - 1.2 = -0.2 of the range: the
  // spring settles on end from beyond it.
  return (end - start) * (innerD * outer - 1.2f * inner);
}

float F::EaseInQuadD(float start, float end, float v) { return 2.f * (end - start) * v; }
float F::EaseOutQuadD(float start, float end, float v) {
  const float c = end - start;
  return -c * v - c * (v - 2.f);
}
float F::EaseInOutQuadD(float start, float end, float value) {
  const float c = end - start;
  const float u = value / 0.5f;
  // The derivative of c * 0.5 * u * u by u. Multiply by 2 for the rate per unit of value.
  if (u < 1.f) return c * u;
  return c * (2.f - u);
}

float F::EaseInCubicD(float start, float end, float v) { return 3.f * (end - start) * v * v; }
float F::EaseOutCubicD(float start, float end, float value) {
  const float w = value - 1.f;
  return 3.f * (end - start) * w * w;
}
float F::EaseInOutCubicD(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  // Squaring drops the sign, so both halves share one formula once u is measured from the nearer
  // end.
  if (u >= 1.f) u -= 2.f;
  return 1.5f * c * u * u;
}

float F::EaseInQuartD(float start, float end, float v) { return 4.f * (end - start) * v * v * v; }
float F::EaseOutQuartD(float start, float end, float value) {
  const float w = value - 1.f;
  return -4.f * (end - start) * w * w * w;
}
float F::EaseInOutQuartD(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  if (u < 1.f) return 2.f * c * u * u * u;
  u -= 2.f;
  // The odd power is negative here, and the minus makes the rate positive for a positive range.
  return -2.f * c * u * u * u;
}

float F::EaseInQuintD(float start, float end, float v) {
  return 5.f * (end - start) * v * v * v * v;
}
float F::EaseOutQuintD(float start, float end, float value) {
  const float w = value - 1.f;
  return 5.f * (end - start) * w * w * w * w;
}
float F::EaseInOutQuintD(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  if (u >= 1.f) u -= 2.f;
  return 2.5f * c * u * u * u * u;
}

float F::EaseInSineD(float start, float end, float v) {
  return (end - start) * kHalfPi * Sin(v * kHalfPi);
}
float F::EaseOutSineD(float start, float end, float v) {
  return (end - start) * kHalfPi * Cos(v * kHalfPi);
}
// Taken by v itself, as the curve has no doubled progress: the peak at v = 0.5 is pi/2 times the
// range.
float F::EaseInOutSineD(float start, float end, float v) {
  return (end - start) * kHalfPi * Sin(kPi * v);
}

float F::EaseInExpoD(float start, float end, float v) {
  return 10.f * kLn2 * (end - start) * Pow(2.f, 10.f * (v - 1.f));
}
float F::EaseOutExpoD(float start, float end, float v) {
  // The factor 10 is split into 5 here and one extra power of two: 5 * 2^(1 - 10v) equals 10 *
  // 2^(-10v).
  return 5.f * kLn2 * (end - start) * Pow(2.f, 1.f - 10.f * v);
}
float F::EaseInOutExpoD(float start, float end, float value) {
  const float c = end - start;
  const float u = value / 0.5f;
  if (u < 1.f) return 5.f * kLn2 * c * Pow(2.f, 10.f * (u - 1.f));
  return 5.f * kLn2 * c / Pow(2.f, 10.f * (u - 1.f));
}

// Grows without bound towards v = 1, where the arc is vertical and the divisor is 0.
float F::EaseInCircD(float start, float end, float v) {
  return (end - start) * v / Sqrt(1.f - v * v);
}
float F::EaseOutCircD(float start, float end, float value) {
  const float w = value - 1.f;
  return -(end - start) * w / Sqrt(1.f - w * w);
}
// The steep point lies in the middle: the divisor reaches 0 at u = 1.
float F::EaseInOutCircD(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  if (u < 1.f) return c * u / (2.f * Sqrt(1.f - u * u));
  u -= 2.f;
  return -c * u / (2.f * Sqrt(1.f - u * u));
}

float F::EaseInBounceD(float start, float end, float v) {
  // The reversed progress and the upside-down value each flip the sign, so none is left.
  return EaseOutBounceD(0.f, end - start, 1.f - v);
}
float F::EaseOutBounceD(float start, float end, float value) {
  float height = 0.f;
  // Only the offset matters; the height is constant within a piece and drops out. The rate jumps
  // from positive to negative where two pieces meet.
  const float x = value - BounceOffset(value, height);
  return 2.f * 7.5625f * (end - start) * x;
}
float F::EaseInOutBounceD(float start, float end, float v) {
  const float c = end - start;
  // The first half is the mirrored bounce, hence 1 - 2v. The 0.5 is the halved height, not a
  // chain-rule factor.
  if (v < 0.5f) return EaseOutBounceD(0.f, c, 1.f - v * 2.f) * 0.5f;
  return EaseOutBounceD(0.f, c, v * 2.f - 1.f) * 0.5f;
}

float F::EaseInBackD(float start, float end, float v) {
  const float c = end - start;
  return 3.f * (kBack + 1.f) * c * v * v - 2.f * kBack * c * v;
}
float F::EaseOutBackD(float start, float end, float value) {
  const float w = value - 1.f;
  return (end - start) * ((kBack + 1.f) * w * w + 2.f * w * ((kBack + 1.f) * w + kBack));
}
float F::EaseInOutBackD(float start, float end, float value) {
  const float c = end - start;
  float u = value / 0.5f;
  if (u < 1.f) {
    // The product rule on u^2 times the bracket, with the curve's 0.5 already cancelled against
    // the 2 in the first term.
    return c * u * ((kBackInOut + 1.f) * u - kBackInOut) + 0.5f * c * (kBackInOut + 1.f) * u * u;
  }
  u -= 2.f;
  return 0.5f * c * ((kBackInOut + 1.f) * u * u + 2.f * u * ((kBackInOut + 1.f) * u + kBackInOut));
}

// d/dv of -c 2^(10w) sin(theta(w)), w = v - 1.
float F::EaseInElasticD(float start, float end, float v) {
  const float c = end - start;
  const float w = v - 1.f;
  const float th = Theta(w);
  return -c * Pow(2.f, 10.f * w) * (10.f * kLn2 * Sin(th) + kTwoPi / kElasticPeriod * Cos(th));
}
float F::EaseOutElasticD(float start, float end, float v) {
  const float th = Theta(v);
  // The exponent's extra 1 supplies a factor 2, which is why the bracket holds pi and 5 instead of
  // 2 pi and 10.
  return (end - start) * Pow(2.f, 1.f - 10.f * v) *
         (kPi * Cos(th) / kElasticPeriod - 5.f * kLn2 * Sin(th));
}
// With respect to the doubled progress u of the active half, like the other in-out rates.
float F::EaseInOutElasticD(float start, float end, float value) {
  const float c = end - start;
  const float u = value / 0.5f;
  const float w = u - 1.f;
  const float th = Theta(w);
  const float turn = kTwoPi / kElasticPeriod * Cos(th);
  if (u < 1.f) return -0.5f * c * Pow(2.f, 10.f * w) * (10.f * kLn2 * Sin(th) + turn);
  return 0.5f * c * Pow(2.f, -10.f * w) * (turn - 10.f * kLn2 * Sin(th));
}

namespace {

// In the order of the Ease values.
#define TC_EASING_CURVES(X)                                                                    \
  X(EaseInQuad) X(EaseOutQuad) X(EaseInOutQuad) X(EaseInCubic) X(EaseOutCubic)                \
  X(EaseInOutCubic) X(EaseInQuart) X(EaseOutQuart) X(EaseInOutQuart) X(EaseInQuint)           \
  X(EaseOutQuint) X(EaseInOutQuint) X(EaseInSine) X(EaseOutSine) X(EaseInOutSine)             \
  X(EaseInExpo) X(EaseOutExpo) X(EaseInOutExpo) X(EaseInCirc) X(EaseOutCirc)                  \
  X(EaseInOutCirc) X(Linear) X(Spring) X(EaseInBounce) X(EaseOutBounce) X(EaseInOutBounce)    \
  X(EaseInBack) X(EaseOutBack) X(EaseInOutBack) X(EaseInElastic) X(EaseOutElastic)            \
  X(EaseInOutElastic)
#define TC_EQUATION(name) &F::name,
// Pastes D onto the name, so a curve added to the list without its D function does not compile.
#define TC_RATE(name) &F::name##D,
constexpr EasingFunction::Function kEquations[] = {TC_EASING_CURVES(TC_EQUATION)};
constexpr EasingFunction::Function kRates[] = {TC_EASING_CURVES(TC_RATE)};
#undef TC_RATE
#undef TC_EQUATION
#undef TC_EASING_CURVES

// Guards the count only. Two swapped names would still compile and give the wrong curve for both
// values.
static_assert(std::size(kEquations) == 32 && std::size(kRates) == 32);

// An Ease can hold any int32 through a cast, so both bounds are tested: 21 gives Linear or
// LinearD, while -1 and 32 give null.
EasingFunction::Function Pick(const EasingFunction::Function (&table)[32], Ease ease) {
  const auto index = static_cast<int32_t>(ease);
  return index >= 0 && index < 32 ? table[index] : nullptr;
}

}  // namespace

EasingFunction::Function F::GetEasingFunction(Ease ease) { return Pick(kEquations, ease); }
EasingFunction::Function F::GetEasingFunctionDerivative(Ease ease) { return Pick(kRates, ease); }

}  // namespace tc

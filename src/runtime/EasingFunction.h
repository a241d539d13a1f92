/*
 * Declares a family of easing curves, a matching rate of change for each, and the Ease values that
 * select them at run time. Callers either call a curve directly or pass an Ease to one of the two
 * getters and call the pointer they get back, after checking it for null. Everything is static and
 * keeps no state between calls. The name table at the end connects Ease to EnumUtils, so a curve
 * can also be chosen by its name in text.
 */
#pragma once

#include <cstdint>

#include "runtime/EnumUtils.h"

namespace tc {

// The easing equations: each maps a progress `value` (0 at the start, 1 at the end of the
// motion) to a number between `start` and `end`. All float32. Only Linear and Spring clamp the
// progress; the others extrapolate outside 0..1.
class EasingFunction {
 public:
  using Function = float (*)(float start, float end, float value);

  // The numbers are indexes into the two function tables in the .cpp, so they must run from 0
  // without gaps and in the same order as the list there. A new curve needs a value here, an
  // equation, a D function, a list entry, a name below and a higher table size.
  enum class Ease : int32_t {
    EaseInQuad = 0,
    EaseOutQuad = 1,
    EaseInOutQuad = 2,
    EaseInCubic = 3,
    EaseOutCubic = 4,
    EaseInOutCubic = 5,
    EaseInQuart = 6,
    EaseOutQuart = 7,
    EaseInOutQuart = 8,
    EaseInQuint = 9,
    EaseOutQuint = 10,
    EaseInOutQuint = 11,
    EaseInSine = 12,
    EaseOutSine = 13,
    EaseInOutSine = 14,
    EaseInExpo = 15,
    EaseOutExpo = 16,
    EaseInOutExpo = 17,
    EaseInCirc = 18,
    EaseOutCirc = 19,
    EaseInOutCirc = 20,
    Linear = 21,
    Spring = 22,
    EaseInBounce = 23,
    EaseOutBounce = 24,
    EaseInOutBounce = 25,
    EaseInBack = 26,
    EaseOutBack = 27,
    EaseInOutBack = 28,
    EaseInElastic = 29,
    EaseOutElastic = 30,
    EaseInOutElastic = 31,
  };

  // Comes from differentiating powers of two: the rate of 2^x is ln 2 * 2^x. The Expo and Elastic
  // rates use it.
  static constexpr float NATURAL_LOG_OF_2 = 0.693147182f;

  // The equation named like the value; null outside 0..31. A plain function pointer: nothing
  // is allocated.
  static Function GetEasingFunction(Ease ease);
  // Its rate of change (the equation's name followed by D); null outside 0..31. The in-out
  // rates are taken with respect to the doubled progress of the active half.
  static Function GetEasingFunctionDerivative(Ease ease);

  // Linear(10, 20, 0.25) is 12.5, and progress 1.5 still gives 20.
  static float Linear(float start, float end, float value);
  // Overshoots end on the way and then settles on it.
  static float Spring(float start, float end, float value);
  // In forms start slowly, Out forms end slowly, and InOut forms do both around the midpoint.
  // Halfway from 0 to 1, EaseInQuad gives 0.25, EaseOutQuad 0.75 and EaseInOutQuad 0.5.
  static float EaseInQuad(float start, float end, float value);
  static float EaseOutQuad(float start, float end, float value);
  static float EaseInOutQuad(float start, float end, float value);
  static float EaseInCubic(float start, float end, float value);
  static float EaseOutCubic(float start, float end, float value);
  static float EaseInOutCubic(float start, float end, float value);
  static float EaseInQuart(float start, float end, float value);
  static float EaseOutQuart(float start, float end, float value);
  static float EaseInOutQuart(float start, float end, float value);
  static float EaseInQuint(float start, float end, float value);
  static float EaseOutQuint(float start, float end, float value);
  static float EaseInOutQuint(float start, float end, float value);
  static float EaseInSine(float start, float end, float value);
  static float EaseOutSine(float start, float end, float value);
  static float EaseInOutSine(float start, float end, float value);
  static float EaseInExpo(float start, float end, float value);
  // Does not land exactly on end: from 0 to 1 it finishes at 1023/1024. Set the final value
  // separately where it must be exact.
  static float EaseOutExpo(float start, float end, float value);
  static float EaseInOutExpo(float start, float end, float value);
  // The Circ curves take a square root and give a number for progress within 0..1.
  static float EaseInCirc(float start, float end, float value);
  static float EaseOutCirc(float start, float end, float value);
  static float EaseInOutCirc(float start, float end, float value);
  // Touches start several times on the way up but does not cross it for progress within 0..1.
  static float EaseInBounce(float start, float end, float value);
  static float EaseOutBounce(float start, float end, float value);
  static float EaseInOutBounce(float start, float end, float value);
  // Leaves the range between start and end by about a tenth of it, so the result must not be used
  // where such values are invalid, such as an index.
  static float EaseInBack(float start, float end, float value);
  static float EaseOutBack(float start, float end, float value);
  static float EaseInOutBack(float start, float end, float value);
  // Also swings outside the range, but returns exactly start at progress 0.
  static float EaseInElastic(float start, float end, float value);
  static float EaseOutElastic(float start, float end, float value);
  static float EaseInOutElastic(float start, float end, float value);

  // The rates scale with end - start alone: shifting both by the same amount changes nothing
  // beyond rounding.
  static float LinearD(float start, float end, float value);
  static float SpringD(float start, float end, float value);
  static float EaseInQuadD(float start, float end, float value);
  static float EaseOutQuadD(float start, float end, float value);
  // Progress 0.25 over a range of 1 gives 0.5 here, which is 1 per unit of value.
  static float EaseInOutQuadD(float start, float end, float value);
  static float EaseInCubicD(float start, float end, float value);
  static float EaseOutCubicD(float start, float end, float value);
  static float EaseInOutCubicD(float start, float end, float value);
  static float EaseInQuartD(float start, float end, float value);
  static float EaseOutQuartD(float start, float end, float value);
  static float EaseInOutQuartD(float start, float end, float value);
  static float EaseInQuintD(float start, float end, float value);
  static float EaseOutQuintD(float start, float end, float value);
  static float EaseInOutQuintD(float start, float end, float value);
  static float EaseInSineD(float start, float end, float value);
  static float EaseOutSineD(float start, float end, float value);
  // Differs from the other InOut rates: it is already per unit of value and needs no doubling.
  static float EaseInOutSineD(float start, float end, float value);
  static float EaseInExpoD(float start, float end, float value);
  static float EaseOutExpoD(float start, float end, float value);
  static float EaseInOutExpoD(float start, float end, float value);
  // Infinite at progress 1 for a non-zero range; EaseOutCircD is so at 0 and EaseInOutCircD at
  // 0.5.
  static float EaseInCircD(float start, float end, float value);
  static float EaseOutCircD(float start, float end, float value);
  static float EaseInOutCircD(float start, float end, float value);
  static float EaseInBounceD(float start, float end, float value);
  static float EaseOutBounceD(float start, float end, float value);
  static float EaseInOutBounceD(float start, float end, float value);
  static float EaseInBackD(float start, float end, float value);
  static float EaseOutBackD(float start, float end, float value);
  static float EaseInOutBackD(float start, float end, float value);
  // The Elastic rates follow the formula at the ends too, without the exact end values the curves
  // return.
  static float EaseInElasticD(float start, float end, float value);
  static float EaseOutElasticD(float start, float end, float value);
  static float EaseInOutElasticD(float start, float end, float value);
};

using Ease = EasingFunction::Ease;

// Used in both directions, for printing and parsing. A value left out here would still select its
// curve but print as a number and not parse.
inline constexpr EnumName<Ease> kEaseNames[] = {
    {Ease::EaseInQuad, "EaseInQuad"},
    {Ease::EaseOutQuad, "EaseOutQuad"},
    {Ease::EaseInOutQuad, "EaseInOutQuad"},
    {Ease::EaseInCubic, "EaseInCubic"},
    {Ease::EaseOutCubic, "EaseOutCubic"},
    {Ease::EaseInOutCubic, "EaseInOutCubic"},
    {Ease::EaseInQuart, "EaseInQuart"},
    {Ease::EaseOutQuart, "EaseOutQuart"},
    {Ease::EaseInOutQuart, "EaseInOutQuart"},
    {Ease::EaseInQuint, "EaseInQuint"},
    {Ease::EaseOutQuint, "EaseOutQuint"},
    {Ease::EaseInOutQuint, "EaseInOutQuint"},
    {Ease::EaseInSine, "EaseInSine"},
    {Ease::EaseOutSine, "EaseOutSine"},
    {Ease::EaseInOutSine, "EaseInOutSine"},
    {Ease::EaseInExpo, "EaseInExpo"},
    {Ease::EaseOutExpo, "EaseOutExpo"},
    {Ease::EaseInOutExpo, "EaseInOutExpo"},
    {Ease::EaseInCirc, "EaseInCirc"},
    {Ease::EaseOutCirc, "EaseOutCirc"},
    {Ease::EaseInOutCirc, "EaseInOutCirc"},
    {Ease::Linear, "Linear"},
    {Ease::Spring, "Spring"},
    {Ease::EaseInBounce, "EaseInBounce"},
    {Ease::EaseOutBounce, "EaseOutBounce"},
    {Ease::EaseInOutBounce, "EaseInOutBounce"},
    {Ease::EaseInBack, "EaseInBack"},
    {Ease::EaseOutBack, "EaseOutBack"},
    {Ease::EaseInOutBack, "EaseInOutBack"},
    {Ease::EaseInElastic, "EaseInElastic"},
    {Ease::EaseOutElastic, "EaseOutElastic"},
    {Ease::EaseInOutElastic, "EaseInOutElastic"},
};
// Ease is nested in a class, yet its associated namespace is tc, so argument-dependent lookup
// finds this hook. EnumUtils::Parse returns value 0 for an unknown name, which here means
// EaseInQuad.
constexpr EnumTable<Ease> EnumTableOf(Ease) { return {"Ease", kEaseNames}; }

}  // namespace tc

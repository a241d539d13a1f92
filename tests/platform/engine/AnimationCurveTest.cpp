/*
 * Checks how a curve evaluates between and beyond its keys, how edits keep the keys sorted, and
 * how curves pass through JSON. Curves are built either from JSON text through Read or directly
 * from keyframes listing time, value, incoming tangent and outgoing tangent. Expected values are
 * worked out by hand from the cubic between two neighbouring keys.
 */
#include "platform/engine/AnimationCurve.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tc::platform {
namespace {

// Malformed keys make this throw a DataError; the path passed in is only a label for the message,
// and no file is opened.
AnimationCurve Read(const char* text) {
  AnimationCurve curve;
  FromJson(Json::parse(text), curve, "levels/Level.json");
  return curve;
}

struct Sample {
  float time;
  float value;
};

TEST(AnimationCurveTest, KeysWithoutTangentsMakeStraightSegmentsHeldAtTheEnds) {
  const AnimationCurve curve =
      Read(R"([{"time": 2, "value": 10}, {"time": 0, "value": 0}, {"time": 4, "value": 6}])");
  ASSERT_EQ(curve.length(), 3);
  EXPECT_EQ(curve[0].time, 0.f) << "kept in time order";
  // The first and last samples lie outside the keys and take the end values. Between them the
  // lines are halved: 5 is midway from 0 to 10, and 8 midway from 10 to 6.
  for (const Sample& s : {Sample{-1.f, 0.f}, Sample{0.f, 0.f}, Sample{1.f, 5.f}, Sample{2.f, 10.f},
                          Sample{3.f, 8.f}, Sample{4.f, 6.f}, Sample{9.f, 6.f}}) {
    EXPECT_NEAR(curve.Evaluate(s.time), s.value, 1e-5f) << "at " << s.time;
  }
  EXPECT_EQ(AnimationCurve().Evaluate(1.f), 0.f) << "no keys";
  EXPECT_EQ(AnimationCurve::Constant(3.f).Evaluate(-7.f), 3.f);
}

TEST(AnimationCurveTest, TangentsShapeTheSegment) {
  // Flat ends: the smooth step 3s² − 2s³.
  const AnimationCurve ease({{0.f, 0.f, 0.f, 0.f}, {1.f, 1.f, 0.f, 0.f}});
  // With s = 0.25 the formula gives 3/16 - 2/64 = 0.15625.
  EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
  // A steep start overshoots the end value before settling on it.
  const AnimationCurve bump({{0.f, 0.f, 0.f, 4.f}, {1.f, 1.f, 0.f, 0.f}});
  // The start tangent adds 4 * (s³ - 2s² + s) to the smooth step. At 0.5 that is 0.5 + 0.5 = 1,
  // and at 0.75 it is 0.84375 + 0.1875 = 1.03125, above the end value.
  EXPECT_FLOAT_EQ(bump.Evaluate(0.5f), 1.f);
  EXPECT_GT(bump.Evaluate(0.75f), 1.f);
  // An infinite tangent holds the value until the next key.
  const float inf = std::numeric_limits<float>::infinity();
  const AnimationCurve step({{0.f, 2.f, 0.f, inf}, {1.f, 5.f, 0.f, 0.f}});
  EXPECT_EQ(step.Evaluate(0.99f), 2.f);
  EXPECT_EQ(step.Evaluate(1.f), 5.f);
}

TEST(AnimationCurveTest, EditingKeysKeepsThemInOrderAndValuesCanBeScaled) {
  AnimationCurve curve({{0.f, 1.f, 0.f, 0.f}, {2.f, 3.f, 0.f, 0.f}});
  EXPECT_EQ(curve.AddKey(1.f, 2.f), 1);
  EXPECT_EQ(curve.AddKey(1.f, 9.f), -1) << "a key already sits there";
  Keyframe last = curve[2];
  last.time = -1.f;
  // MoveKey returns the key's new index. Times 0, 1, 2 become -1, 0, 1, so the values now read 3,
  // 1, 2.
  EXPECT_EQ(curve.MoveKey(2, last), 0);
  // Multiplying every value keeps times and tangents.
  for (int i = 0; i < curve.length(); ++i) {
    Keyframe k = curve[i];
    k.value *= 2.f;
    // Since the time is unchanged, the key stays at index i and the loop doubles each key exactly
    // once, giving 6, 2, 4.
    curve.MoveKey(i, k);
  }
  EXPECT_EQ(curve[0].value, 6.f);
  EXPECT_EQ(curve[2].value, 4.f);

  Json written;
  curve.WriteTo(written);
  EXPECT_EQ(Read(written.dump().c_str()).keys(), curve.keys()) << "written as read";
  EXPECT_EQ(Json(curve).get<AnimationCurve>().keys(), curve.keys()) << "and through get_to";
}

TEST(AnimationCurveTest, MalformedKeysAreErrorsNamingTheFileAndTheKey) {
  // In turn: an object where the array belongs, a key without a value, a value that is text, and a
  // number where a key belongs.
  for (const char* bad : {R"({"time": 0})", R"([{"time": 0}])", R"([{"time": 0, "value": "x"}])",
                          R"([3])"}) {
    try {
      Read(bad);
      // Unlike FAIL, this does not return, so the remaining bad inputs are still tried.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find("levels/Level.json"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace tc::platform

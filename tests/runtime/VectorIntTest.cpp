/*
 * Checks the integer vectors and sizes, and the float vector helpers that go with them: hashing,
 * cell ranges, rounding, overflow, directions, indexing, text and JSON. The rule behind many of
 * the cases is that odd input has a defined result: overflow wraps, division by zero gives zero,
 * and an unknown direction or index is logged and then answered with a fallback. JSON of the wrong
 * shape is the exception and throws. Expected errors are read back through a LogCapture that is
 * created before the calls that log.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

#include "platform/engine/Log.h"
#include "runtime/Format.h"
#include "runtime/Size3.h"
#include "runtime/SizeInt3.h"
#include "runtime/ValueJson.h"
#include "runtime/Vector3Extensions.h"
#include "runtime/VectorInt2.h"
#include "runtime/VectorInt3.h"

namespace tc {
namespace {

using platform::LogCapture;
using platform::LogLevel;
using platform::Vector2;
using platform::Vector3;

// Copies a range into a vector so that it can be compared as a whole. It takes the range by const
// reference, which lets a test walk the same range twice.
template <class R>
auto Collect(const R& range) {
  std::vector<std::decay_t<decltype(*range.begin())>> out;
  for (const auto& v : range) out.push_back(v);
  return out;
}

// The values agree with x ^ (y << 2) ^ (z >> 2) using a sign-keeping shift: for (5, -3, -1) that
// is 5 ^ -12 ^ -1 = 14. The two-component form leaves out z.
TEST(VectorIntTest, HashesMatchTheStoredFormula) {
  EXPECT_EQ(VectorInt3(1, 2, 3).GetHashCode(), 9);
  EXPECT_EQ(VectorInt3(-1, 0, -4).GetHashCode(), 0);
  EXPECT_EQ(VectorInt3(5, -3, -1).GetHashCode(), 14);
  EXPECT_EQ(VectorInt2(1, 2).GetHashCode(), 9);
  EXPECT_EQ(VectorInt2(3, -1).GetHashCode(), -1);

  // The duplicate must be dropped, which takes both an equal hash and equality; (3, 2, 1) stays a
  // cell of its own.
  const std::unordered_set<VectorInt3> cells{{1, 2, 3}, {1, 2, 3}, {3, 2, 1}};
  EXPECT_EQ(cells.size(), 2u);
}

// In three dimensions x changes fastest, then y, then z; in two dimensions y changes fastest.
// Start is included and end is not.
TEST(VectorIntTest, RangeVisitsCellsInLoopOrderAndStopsBeforeEnd) {
  using V = VectorInt3;
  struct Case {
    V start, end, step;
    std::vector<V> expected;
  };
  // A negative step counts down and stops before reaching the end: x from 5 towards 0 in steps of
  // -2 gives 5, 3, 1. Each axis has its own step, so signs can be mixed.
  const Case cases[] = {
      // A 2 x 2 x 1 tile anchored at (3, 3, 0), counted down from its anchor.
      {{3, 3, 0}, {1, 1, -1}, V::LeftDownBackward, {{3, 3, 0}, {2, 3, 0}, {3, 2, 0}, {2, 2, 0}}},
      {{0, 0, 0}, {2, 1, 2}, V::One, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}},
      {{0, 0, 0}, {2, 2, 2}, {1, 1, 0}, {}},  // a zero step gives nothing
      {{0, 0, 0}, {0, 3, 1}, V::One, {}},     // an empty inner loop gives nothing either
      {{5, 0, 0}, {0, 1, 1}, {-2, 1, 1}, {{5, 0, 0}, {3, 0, 0}, {1, 0, 0}}},
  };
  for (const auto& c : cases) {
    const auto range = V::Range(c.start, c.end, c.step);
    EXPECT_EQ(Collect(range), c.expected) << ToString(c.start) << " step " << ToString(c.step);
    EXPECT_EQ(Collect(range), c.expected) << "a second enumeration starts again";
  }
  static_assert(std::forward_iterator<VectorInt3Range::Iterator>);

  EXPECT_EQ(Collect(VectorInt2::Range({0, 0}, {2, 3})),
            (std::vector<VectorInt2>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
  EXPECT_EQ(Collect(VectorInt2::Range({0, 0}, {3, 3}, {2, 2})),
            (std::vector<VectorInt2>{{0, 0}, {0, 2}, {2, 0}, {2, 2}}));
}

// Halves go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and -0.5 becomes 0. Values outside
// the 32-bit range, such as 3e9, stop at the largest or smallest int.
TEST(VectorIntTest, FloatConversionsRoundHalfToEvenAndNeverConvertNonFiniteValues) {
  EXPECT_EQ(VectorInt3(Vector3{2.5f, -2.5f, 3.5f}), VectorInt3(2, -2, 4));
  EXPECT_EQ(VectorInt3(Vector3{0.5f, 1.5f, -0.5f}), VectorInt3(0, 2, 0));
  EXPECT_EQ(VectorInt3(Vector3{0.49f, 2.51f, -7.6f}), VectorInt3(0, 3, -8));
  EXPECT_EQ(VectorInt2(Vector2{-3.5f, 4.5f}), VectorInt2(-4, 4));
  EXPECT_EQ(VectorInt3(Vector3{3e9f, -3e9f, 0.f}), VectorInt3(VectorInt3::MaxValue.x,
                                                             VectorInt3::MinValue.x, 0));

  // 7 / 2 = 3.5 rounds to 4, while 5 / 2 = 2.5 rounds to 2, so the division is done in floating
  // point and not with integers.
  EXPECT_EQ(VectorInt3::InverseScale(VectorInt3(7, 5, -5), VectorInt3(2, 2, 2)),
            VectorInt3(4, 2, -2));
  // Division by zero gives infinity or NaN, which must not reach an int conversion.
  EXPECT_EQ(VectorInt3::InverseScale(VectorInt3(7, 0, -7), VectorInt3(0, 0, 0)),
            VectorInt3::Zero);
  EXPECT_EQ(VectorInt3::InverseScale(Vector3{1.f, 9.f, 4.f}, Vector3{0.f, 2.f, 8.f}),
            VectorInt3(0, 4, 0));
  EXPECT_EQ(VectorInt2::InverseScale(Vector2{5.f, 1.f}, Vector2{2.f, 0.f}), VectorInt2(2, 0));

  // The float version keeps fractions: 9 / 2 stays 4.5, where the integer version above gives 4.
  const Vector3 f = Vector3Extensions::InverseScale(Vector3{1.f, 9.f, 4.f}, Vector3{2.f, 2.f, 8.f});
  EXPECT_EQ(f, (Vector3{0.5f, 4.5f, 0.5f}));
}

TEST(VectorIntTest, ArithmeticWrapsAndDivisionByZeroGivesZero) {
  const VectorInt3 a(7, -7, 0);
  EXPECT_EQ(a / 2, VectorInt3(3, -3, 0));
  EXPECT_EQ(a / 0, VectorInt3::Zero);
  // The true quotient is one more than the largest int, and a plain int division would be
  // undefined behaviour, so the wrapped result is pinned here.
  EXPECT_EQ(VectorInt3::MinValue / -1, VectorInt3::MinValue);
  EXPECT_EQ(VectorInt3::MaxValue + VectorInt3::One, VectorInt3::MinValue);
  EXPECT_EQ(-VectorInt3::MinValue, VectorInt3::MinValue);
  EXPECT_EQ(VectorInt3::MaxValue * 2, VectorInt3(-2, -2, -2));
  // The smallest int has no positive counterpart, so Abs leaves it negative. It is written as a
  // subtraction because 2147483648 does not fit in an int literal.
  EXPECT_EQ(VectorInt3::Abs(VectorInt3(-2147483647 - 1, -3, 4)), VectorInt3(-2147483647 - 1, 3, 4));
  // 65536 squared is 2^32, which wraps to 0 in 32 bits; a long vector can therefore report no
  // length at all.
  EXPECT_EQ(VectorInt3(65536, 0, 0).sqrMagnitude(), 0);
  EXPECT_EQ(VectorInt3(1, -2, 3).sqrMagnitude(), 14);
  EXPECT_EQ(VectorInt3::Dot({1, 2, 3}, {4, -5, 6}), 12);
  EXPECT_EQ(VectorInt3::Min({1, 5, -3}, {2, 4, -3}), VectorInt3(1, 4, -3));
  EXPECT_EQ(VectorInt3::Max({1, 5, -3}, {2, 4, -3}), VectorInt3(2, 5, -3));
  VectorInt3 s(2, 3, 4);
  s.Scale({-1, 2, 0});
  EXPECT_EQ(s, VectorInt3(-2, 6, 0));
  EXPECT_EQ(VectorInt2(5, -5) / 0, VectorInt2::Zero);
  EXPECT_EQ(3 * VectorInt2(1, -2) - VectorInt2::One, VectorInt2(2, -7));
}

TEST(VectorIntTest, DirectionsConvertBothWaysAndUnknownOnesAreLogged) {
  struct ToDir {
    VectorInt3 v;
    Direction expected;
  };
  // The component with the larger magnitude decides, a tie goes to up or down, and z is ignored.
  // In the last case a wrapped absolute value would be negative, lose against 5 and give Up
  // instead of Left.
  const ToDir toDir[] = {
      {{2, -2, 0}, Direction::Down}, {{-3, 2, 0}, Direction::Left}, {{0, 0, 5}, Direction::None},
      {{3, 3, 0}, Direction::Up},    {{5, 1, 0}, Direction::Right}, {{0, -1, 0}, Direction::Down},
      {{-2147483647 - 1, 5, 0}, Direction::Left},
  };
  for (const auto& c : toDir) EXPECT_EQ(static_cast<Direction>(c.v), c.expected) << ToString(c.v);

  struct FromFloat {
    Vector3 v;
    Direction expected;
  };
  // The same rules hold for floats, with no tolerance around zero: even 1e-45, the smallest float
  // above zero, counts as a direction. Negative zero does not.
  const FromFloat fromFloat[] = {
      {{0.f, -0.f, 9.f}, Direction::None}, {{0.5f, 0.5f, 0.f}, Direction::Up},
      {{-0.5f, 0.2f, 0.f}, Direction::Left}, {{0.f, -1e-30f, 0.f}, Direction::Down},
      {{1e-45f, 0.f, 0.f}, Direction::Right},
  };
  for (const auto& c : fromFloat) EXPECT_EQ(Vector3Extensions::ToDirection(c.v), c.expected);

  EXPECT_EQ(VectorInt3(Direction::Left), VectorInt3::Left);
  EXPECT_EQ(VectorInt3(Direction::Up), VectorInt3::Up);
  EXPECT_EQ(VectorInt2(Direction::Down), VectorInt2::Down);
  EXPECT_EQ(VectorInt2(Direction::Right), VectorInt2::Right);

  // Created after the known directions have been converted, so the two lines counted below come
  // from None and from 9, a value without a name.
  LogCapture capture;
  EXPECT_EQ(VectorInt3(Direction::None), VectorInt3::Zero);
  EXPECT_EQ(VectorInt2(static_cast<Direction>(9)), VectorInt2::Zero);
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_EQ(capture.Lines()[0].level, LogLevel::Error);
  EXPECT_EQ(capture.Lines()[0].text, "Unknown direction None");
  EXPECT_EQ(capture.Lines()[1].text, "Unknown direction 9");
}

TEST(VectorIntTest, IndexOutsideTheComponentsIsLoggedAndChangesNothing) {
  LogCapture capture;
  VectorInt3 v(4, 5, 6);
  v[2] = 9;
  EXPECT_EQ(v, VectorInt3(4, 5, 9));
  EXPECT_EQ(v[1], 5);
  // An index out of range reads as x. Writing through it must not reach the vector, nor be
  // remembered: w[2] still reads 1 after 8 was assigned to it.
  EXPECT_EQ(v[3], 4);
  v[-1] = 7;
  EXPECT_EQ(v, VectorInt3(4, 5, 9));
  VectorInt2 w(1, 2);
  w[1] = 3;
  w[2] = 8;
  EXPECT_EQ(w, VectorInt2(1, 3));
  EXPECT_EQ(w[2], 1);
  EXPECT_TRUE(capture.Contains("Unknown index 3"));
  EXPECT_TRUE(capture.Contains("Unknown index -1"));
  EXPECT_EQ(capture.Count(LogLevel::Error), 4);
}

TEST(VectorIntTest, TextAndEquality) {
  EXPECT_EQ(ToString(VectorInt3(3, -1, 0)), "(3, -1, 0)");
  // The number after D counts digits without the sign, so -1 becomes -01.
  EXPECT_EQ(ToString(VectorInt3(3, -1, 0), "D2"), "(03, -01, 00)");
  EXPECT_EQ(ToString(VectorInt2(-12, 7), "D3"), "(-012, 007)");
  EXPECT_EQ(Format("cell {0}", VectorInt3(1, 2, 3)), "cell (1, 2, 3)");

  EXPECT_TRUE(VectorInt3(1, 2, 0).Equals(VectorInt3(1, 2, 0)));
  // Equals compares the type as well, so equal numbers in vectors of different dimensions are not
  // equal, although the explicit conversion fills z with 0.
  EXPECT_FALSE(VectorInt3(1, 2, 0).Equals(VectorInt2(1, 2)));
  EXPECT_FALSE(VectorInt2(1, 2).Equals(VectorInt3(1, 2, 0)));
  EXPECT_EQ(static_cast<VectorInt3>(VectorInt2(1, 2)), VectorInt3(1, 2, 0));

  const SizeInt3 size = VectorInt3(2, 2, 1);
  EXPECT_EQ(VectorInt3(size), VectorInt3(2, 2, 1));
  EXPECT_EQ(size.depth, 1);
}

// Cells are written as arrays but read from arrays or from objects, where a missing component
// becomes 0. The size keys come out in alphabetical order because nlohmann::json sorts object
// keys.
TEST(VectorIntTest, JsonCellsAreArraysAndSizesAreRecords) {
  const nlohmann::json cell = VectorInt3(3, -1, 2);
  EXPECT_EQ(cell.dump(), "[3,-1,2]");
  EXPECT_EQ(nlohmann::json::parse("[4,5,6]").get<VectorInt3>(), VectorInt3(4, 5, 6));
  EXPECT_EQ(nlohmann::json::parse(R"({"x":4,"z":6})").get<VectorInt3>(), VectorInt3(4, 0, 6));
  EXPECT_EQ(nlohmann::json::parse("[7,8]").get<VectorInt2>(), VectorInt2(7, 8));

  const SizeInt3 size = nlohmann::json::parse(R"({"width":2,"height":2})").get<SizeInt3>();
  EXPECT_EQ(VectorInt3(size), VectorInt3(2, 2, 0));
  EXPECT_EQ(nlohmann::json(SizeInt3(2, 2, 1)).dump(), R"({"depth":1,"height":2,"width":2})");
  const Size3 fsize = nlohmann::json::parse(R"({"depth":0.5})").get<Size3>();
  EXPECT_EQ(fsize.depth, 0.5f);

  // A short array, a bare number and a text component are all refused; a missing component is
  // accepted in the object form alone.
  EXPECT_THROW(nlohmann::json::parse("[1,2]").get<VectorInt3>(), nlohmann::json::type_error);
  EXPECT_THROW(nlohmann::json::parse("7").get<VectorInt3>(), nlohmann::json::type_error);
  EXPECT_THROW(nlohmann::json::parse(R"(["a",2,3])").get<VectorInt3>(), nlohmann::json::type_error);
}

}  // namespace
}  // namespace tc

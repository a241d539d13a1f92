/*
 * Implements the int32 cell vector's conversions to and from a direction, indexed access, rounded
 * division and text, plus the stepping rule behind Range. Step moves only x and may leave it past
 * its end. Settle then carries a finished x into y and a finished y into z, or reports that the
 * walk is over.
 */
#include "runtime/VectorInt3.h"

#include <cstdlib>

#include "runtime/Format.h"
#include "runtime/LogUtils.h"

namespace tc {

namespace {

// Multiplying both sides by step reverses the comparison for a negative step. Counting from 3 to 0
// by -1, cell 3 tests -3 < 0 and goes on, while cell 0 tests 0 < 0 and stops. A step of 0 compares
// 0 with 0, so it is never below.
bool Below(int32_t c, int32_t end, int32_t step) {
  return MathUtils::WrapMul(c, step) < MathUtils::WrapMul(end, step);
}

// Rounds where operator/ truncates: 7 / 2 is 3.5, which gives 4 here and 3 there.
int32_t Quotient(float a, float b) { return MathUtils::RoundToInt(a / b); }

void LogUnknownIndex(int index) { LogTemplate::Error("Unknown index " + std::to_string(index)); }

}  // namespace

VectorInt3::VectorInt3(Direction direction) {
  switch (direction) {
    case Direction::Left:
      *this = Left;
      return;
    case Direction::Right:
      *this = Right;
      return;
    case Direction::Up:
      *this = Up;
      return;
    case Direction::Down:
      *this = Down;
      return;
    // The member initializers have already made this Zero, so logging is enough.
    default:
      LogTemplate::Error("Unknown direction " + ToString(direction));
  }
}

VectorInt3::operator Direction() const {
  // Has to come first: a zero x and y would otherwise fall through to the last line and give Down.
  if (x == 0 && y == 0) return Direction::None;
  // In 64 bits so that |int32 min| does not overflow.
  if (std::llabs(x) > std::llabs(y)) return x >= 1 ? Direction::Right : Direction::Left;
  return y >= 1 ? Direction::Up : Direction::Down;
}

int32_t VectorInt3::operator[](int index) const {
  switch (index) {
    case 0:
      return x;
    case 1:
      return y;
    case 2:
      return z;
    default:
      LogUnknownIndex(index);
      return x;
  }
}

void VectorInt3::SetAt(int index, int32_t value) {
  switch (index) {
    case 0:
      x = value;
      break;
    case 1:
      y = value;
      break;
    case 2:
      z = value;
      break;
    default:
      LogUnknownIndex(index);
  }
}

VectorInt3 VectorInt3::InverseScale(const VectorInt3& a, const VectorInt3& b) {
  return {Quotient(static_cast<float>(a.x), static_cast<float>(b.x)),
          Quotient(static_cast<float>(a.y), static_cast<float>(b.y)),
          Quotient(static_cast<float>(a.z), static_cast<float>(b.z))};
}

VectorInt3 VectorInt3::InverseScale(const platform::Vector3& a, const platform::Vector3& b) {
  return {Quotient(a.x, b.x), Quotient(a.y, b.y), Quotient(a.z, b.z)};
}

void VectorInt3Walk::Step(const VectorInt3& step, VectorInt3& cell) {
  cell.x = MathUtils::WrapAdd(cell.x, step.x);
}

bool VectorInt3Walk::Settle(const VectorInt3& start, const VectorInt3& end,
                            const VectorInt3& step, VectorInt3& cell) {
  // Loops because one carry can cause another. With start (0, 0, 0), end (2, 2, 1) and step (1, 1,
  // 1), the cell (2, 0, 0) becomes (0, 1, 0) and is accepted. The cell (2, 1, 0) becomes (0, 2,
  // 0), then (0, 0, 1), where z has reached its end and the walk stops.
  for (;;) {
    if (!Below(cell.z, end.z, step.z)) return false;
    if (!Below(cell.y, end.y, step.y)) {
      cell.z = MathUtils::WrapAdd(cell.z, step.z);
      cell.y = start.y;
      cell.x = start.x;
      continue;
    }
    if (!Below(cell.x, end.x, step.x)) {
      cell.y = MathUtils::WrapAdd(cell.y, step.y);
      cell.x = start.x;
      continue;
    }
    return true;
  }
}

std::string ToString(const VectorInt3& v) { return Format("({0:D}, {1:D}, {2:D})", v.x, v.y, v.z); }

std::string ToString(const VectorInt3& v, std::string_view format) {
  return Format("({0}, {1}, {2})", FormatValue(v.x, format), FormatValue(v.y, format),
                FormatValue(v.z, format));
}

}  // namespace tc

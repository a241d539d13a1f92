/*
 * Holds the non-inline parts of the integer vector: indexed access, conversions through
 * VectorInt3, text forms and the stepping rules of its range walk.
 */
#include "runtime/VectorInt2.h"

#include "runtime/Format.h"
#include "runtime/LogUtils.h"

namespace tc {

VectorInt2::VectorInt2(Direction direction) : VectorInt2(VectorInt3(direction)) {}

int32_t VectorInt2::operator[](int index) const {
  if (index == 1) return y;
  if (index != 0) LogTemplate::Error("Unknown index " + std::to_string(index));
  // An unknown index also ends here after being logged.
  return x;
}

void VectorInt2::SetAt(int index, int32_t value) {
  if (index == 0) {
    x = value;
  } else if (index == 1) {
    y = value;
  } else {
    LogTemplate::Error("Unknown index " + std::to_string(index));
  }
}

VectorInt2 VectorInt2::InverseScale(const platform::Vector2& a, const platform::Vector2& b) {
  // The unused z divides 0 by 1, avoiding a zero divisor, and is then dropped.
  const VectorInt3 q = VectorInt3::InverseScale(platform::Vector3{a.x, a.y, 0.f},
                                                platform::Vector3{b.x, b.y, 1.f});
  return VectorInt2(q);
}

// Advances only y; Settle carries into x.
void VectorInt2Walk::Step(const VectorInt2& step, VectorInt2& cell) {
  cell.y = MathUtils::WrapAdd(cell.y, step.y);
}

// Moves a cell past the end of its column to the next x and returns false when x runs out. From
// (0, 0) to (2, 2) by (1, 1), cell (0, 2) becomes (1, 0), while (1, 2) ends the walk.
bool VectorInt2Walk::Settle(const VectorInt2& start, const VectorInt2& end,
                            const VectorInt2& step, VectorInt2& cell) {
  for (;;) {
    if (cell.x >= end.x) return false;
    if (cell.y < end.y) return true;
    cell.x = MathUtils::WrapAdd(cell.x, step.x);
    cell.y = start.y;
  }
}

std::string ToString(const VectorInt2& v) { return Format("({0:D}, {1:D})", v.x, v.y); }

std::string ToString(const VectorInt2& v, std::string_view format) {
  return Format("({0}, {1})", FormatValue(v.x, format), FormatValue(v.y, format));
}

}  // namespace tc

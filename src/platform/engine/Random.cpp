/*
 * Produces repeatable random numbers from a four-word state. Seed fills the state, NextU32 steps
 * it, and the other draws are computed from NextU32, so an extra draw anywhere shifts what later
 * callers of the same instance get. Presentation has its own generator, which SetCurrent does not
 * touch.
 */
#include "platform/engine/Random.h"

#include <cmath>

namespace tc::platform {

namespace {
Random gBuiltIn(0x7c1e5eedULL);
Random* gCurrent = nullptr;
Random gPresentation(0x5ee4ULL);

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(uint64_t seed) {
  uint64_t x = seed;
  const uint64_t a = SplitMix(x), b = SplitMix(x);
  s_[0] = static_cast<uint32_t>(a);
  s_[1] = static_cast<uint32_t>(a >> 32);
  s_[2] = static_cast<uint32_t>(b);
  s_[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would yield zero forever, since NextU32 only shifts and xors.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t Random::NextU32() {
  uint32_t t = s_[0];
  const uint32_t s = s_[3];
  s_[0] = s_[1];
  s_[1] = s_[2];
  s_[2] = s;
  t ^= t << 11;
  t ^= t >> 8;
  s_[3] = t ^ s ^ (s >> 19);
  return s_[3];
}

float Random::Value() {
  // 24 bits over 2^24 - 1 so both 0 and 1 can come out.
  return static_cast<float>(NextU32() >> 8) / 16777215.f;
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
  // Returns without a draw, so an empty range leaves the sequence where it was.
  if (max <= min) return min;
  // Widened first: from -2000000000 to 2000000000 the span is 4000000000, too large for int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(min + static_cast<int64_t>(NextU32() % span));
}

Vector2 Random::InsideUnitCircle() {
  const float angle = Range(0.f, 6.28318530718f);
  // The square root spreads points evenly by area: a quarter of them fall within radius 0.5.
  const float radius = std::sqrt(Value());
  return {radius * std::cos(angle), radius * std::sin(angle)};
}

Random& Random::Current() { return gCurrent ? *gCurrent : gBuiltIn; }

Random& Random::Presentation() { return gPresentation; }

Random* Random::SetCurrent(Random* random) {
  Random* previous = gCurrent;
  gCurrent = random;
  return previous;
}

}  // namespace tc::platform

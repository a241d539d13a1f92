#pragma once

#include <cstdint>

#include "platform/engine/Vector.h"

namespace tc::platform {

// The engine's random source: xorshift128 seeded through splitmix64, so a seed gives the same
// sequence on every machine. One instance serves the whole game; tests seed it.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }

  void Seed(uint64_t seed);

  uint32_t NextU32();
  // [0, 1], both ends included.
  float Value();
  // [min, max], both ends included (the order of the ends does not matter).
  float Range(float min, float max);
  // [min, max): max excluded; min when max <= min.
  int Range(int min, int max);
  Vector2 InsideUnitCircle();

  static Random& Current();
  // Installs a source (null restores the built-in one) and returns the previous.
  static Random* SetCurrent(Random* random);

  // The source of draws that change only what is seen or heard (flight curves, sound and
  // music variants, effect timing). Kept apart from the game's, so a game played at its real
  // pace makes the same moves as one with every animation skipped.
  static Random& Presentation();

 private:
  uint32_t s_[4];
};

}  // namespace tc::platform

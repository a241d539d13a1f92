#pragma once

namespace tc::platform {

// The physics engine's global query settings that the game reaches for.
struct Physics {
  // Whether queries (the world's tap tests) report trigger volumes.
  static inline bool queriesHitTriggers = true;
};

}  // namespace tc::platform

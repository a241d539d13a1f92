#pragma once

#include <cstdint>

#include "platform/engine/Component.h"

namespace tc {

// How the balancing bot and auto-play run; a scene component.
class BotSettings : public platform::Component {
 public:
  // Every tile of a set-up level is basic.
  bool ignoreSpecialTiles = false;
  // Auto-play takes a free pair with a special tile first.
  bool favoreSpecialTiles = false;
  // Fast runs: choreographies skipped and a 1 ms physics step.
  bool disableChoreography = false;
  int32_t numberOfAttempts = 0;
  // Milliseconds between two auto-play moves.
  int32_t matchInterval = 0;
  int32_t botSkill = 5;

  void Serialize(platform::Archive& a) override;
};

}  // namespace tc

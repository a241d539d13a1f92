#pragma once

#include <cstdint>

namespace tc {

// Application-wide switches, each locked while any lock request is outstanding.
enum class Mode : int32_t {
  None = 0,
  PlayerInputLocked = 1,
  ButtonBackLocked = 2,
  FieldChoreographyPlaying = 3,
  GavelActive = 4,
};

}  // namespace tc

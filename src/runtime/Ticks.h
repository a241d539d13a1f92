#pragma once

#include <cstdint>

namespace tc {

// Once per rendered frame; the graphic clocks advance on it.
struct EvUpdate {};

// Once per fixed step; the logic clocks advance on it.
struct EvFixedUpdate {};

// A key released; the application sends only 27, the back key.
struct EvButtonUp {
  int32_t code = 0;
};

inline constexpr int32_t kBackKeyCode = 27;

}  // namespace tc

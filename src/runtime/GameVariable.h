#pragma once

#include <cstdint>

namespace tc {

// Names of the small typed variables of the global cache.
enum class GameVariable : int32_t {
  None = 0,
  SkipChoreographies = 2,
  OpenSelectCaseWindowOnNextCase = 3,
  ApplicationLoadingTime = 1000,
};

}  // namespace tc

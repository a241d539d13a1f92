#pragma once

#include <optional>

namespace tc::platform {

// How this build was configured. A development build (the CMake option TC_DEBUG_BUILD, on for
// Debug and RelWithDebInfo) carries the debug cheats; a release build does not.
struct BuildFlags {
  static bool IsDebugBuild();
  // Tests pretend the other kind of build; nullopt goes back to the configured one.
  static void OverrideDebugBuild(std::optional<bool> debug);
};

}  // namespace tc::platform

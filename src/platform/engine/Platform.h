#pragma once

namespace tc::platform {

// The one platform this build plays: where behaviour depends on the device's platform, the
// game takes the Android branch everywhere.
struct RuntimePlatform {
  static constexpr bool IsAndroid() { return true; }
};

}  // namespace tc::platform

#pragma once

#include <optional>

namespace tc::platform {

// The device's network reachability as the engine reports it.
enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

// Local network while an interface other than loopback is up; a forced value (--offline,
// tests) wins.
class Reachability {
 public:
  static NetworkReachability Current();
  static void Force(std::optional<NetworkReachability> value);
};

}  // namespace tc::platform

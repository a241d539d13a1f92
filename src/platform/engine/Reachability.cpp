/*
 * Tells whether the device has a network by looking for a running interface other than loopback,
 * unless a forced value is set.
 */
#include "platform/engine/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace tc::platform {

namespace {
// A function-local static is built on first use, so Force also works during static initialisation.
std::optional<NetworkReachability>& Forced() {
  static std::optional<NetworkReachability> forced;
  return forced;
}
}  // namespace

void Reachability::Force(std::optional<NetworkReachability> value) { Forced() = value; }

NetworkReachability Reachability::Current() {
  if (Forced()) return *Forced();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
    const unsigned flags = a->ifa_flags;
    // ifa_addr may be null for an interface without an address; such an entry does not count.
    up = a->ifa_addr != nullptr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

}  // namespace tc::platform

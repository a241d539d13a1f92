/*
 * Keeps the one mediation in use as a raw pointer, never deleted here; installing another returns
 * the previous.
 */
#include "platform/ads/AdMediation.h"

#include <utility>

namespace tc::platform {

namespace {
IAdMediation* current = nullptr;
}

IAdMediation* IAdMediation::CurrentOrNull() { return current; }
IAdMediation* IAdMediation::SetCurrent(IAdMediation* mediation) {
  return std::exchange(current, mediation);
}

}  // namespace tc::platform

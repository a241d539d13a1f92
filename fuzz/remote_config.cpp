// The game configuration as the publishing service hands it over.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "gameplay/level/GameConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  fuzz::Quiet();
  GameConfigController controller;
  controller.ApplyRemoteText(fuzz::Text(data, size));
  return 0;
}

// Animator controllers.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/engine/Archive.h"
#include "platform/present/Animator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc::platform;
  tc::fuzz::Quiet();
  // Malformed input may be refused with DataError, by the JSON parser or the controller reader; an
  // exception of another type escapes and counts as a crash.
  try {
    AnimatorController::Parse(ParseJson(tc::fuzz::Text(data, size), "animator.json"),
                              "animator.json");
  } catch (const DataError&) {
  }
  return 0;
}

// Prepared objects and scenes: parsed and built without waking, as loading does. A text that
// lists "objects" is read as a scene.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "app/AppComponents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  fuzz::Quiet();
  static const bool registered = [] {
    RegisterAppComponents();
    return true;
  }();
  (void)registered;
  const std::string_view text = fuzz::Text(data, size);
  platform::Engine engine(TC_DATA_DIR);
  try {
    platform::Template::Parse(text, "fuzz.json", text.find("\"objects\"") != text.npos);
  } catch (const platform::DataError&) {
  }
  return 0;
}

// The field settings and the tiles' own settings.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/LevelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  fuzz::Quiet();
  nlohmann::json j;
  std::string error;
  // Text that doesn't parse ends here, leaving the two readers below only well-formed JSON.
  if (!LevelFile::ParseText(fuzz::Text(data, size), "field_settings.json", j, error)) return 0;
  try {
    FieldSettings field;
    field.Read(j, TC_DATA_DIR);
  } catch (const std::exception&) {
  }
  // A separate try, so that a refusal by the field settings doesn't keep the tile settings from
  // reading the same JSON.
  try {
    TileSettings tiles;
    from_json(j, tiles);
  } catch (const std::exception&) {
  }
  return 0;
}

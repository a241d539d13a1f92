// A level file as the game reads it, then dealt as the field deals it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "gameplay/field/FieldDeal.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "platform/engine/Random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  fuzz::Quiet();
  static FieldContent content = [] {
    FieldContent c;
    std::string error;
    if (!FieldContent::Load(TC_DATA_DIR, c, error)) __builtin_trap();
    return c;
  }();
  nlohmann::json j;
  std::string error;
  if (!LevelFile::ParseText(fuzz::Text(data, size), "level.json", j, error)) return 0;
  Level level;
  if (!LevelFile::Read(j, TC_DATA_DIR, level, error)) return 0;
  platform::Random random(size);
  platform::Random* previous = platform::Random::SetCurrent(&random);
  const auto deal = FieldDeal::Make(level, content, 0, error);
  if (deal) {
    for (const Deal::TileEntry& t : deal->tiles) {
      if (t.symbol < 0) __builtin_trap();  // a dealt tile always has its symbol
    }
  }
  platform::Random::SetCurrent(previous);
  return 0;
}

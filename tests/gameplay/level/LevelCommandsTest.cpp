#include "gameplay/level/LevelCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>

#include "events/EventManager.h"
#include "gameplay/profile/ProfileComponents.h"
#include "platform/engine/Time.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

// A level file played the way `tilecase --level` plays it; its standard output.
std::string PlayFile(const fs::path& file, uint64_t seed, const fs::path& picture) {
  EventManager::CleanUp();
  platform::Time::Reset();
  RegisterProfileComponents();  // the tool's scenes hold them; tilecase registers them at start
  LevelCommands::Args args;
  args.level = file;
  args.headless = true;
  args.autoplay = true;
  args.seed = seed;
  args.screenshot = picture;
  if (!picture.empty()) args.frames = 2400;
  std::ostringstream out, err;
  EXPECT_EQ(LevelCommands::Play(args, TC_DATA_DIR, out, err), 0) << err.str();
  EventManager::CleanUp();
  return out.str();
}

// The line without the frame count, which is all that differs between the paces.
nlohmann::json WithoutFrames(const std::string& line) {
  nlohmann::json j = nlohmann::json::parse(line);
  j.erase("frames");
  return j;
}

TEST(RevealItemFileTest, FastAndRealPaceGiveTheSameGame) {
  const fs::path dir = fs::temp_directory_path() / ("tc_reveal_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A shipped layout with an item under the middle of its lowest layer.
  std::ifstream in(fs::path(TC_DATA_DIR) / "levels" / "02_lantern.json");
  nlohmann::json level = nlohmann::json::parse(in);
  level["type"] = 7;
  level["features"] = nlohmann::json::parse(
      R"([{"type": "HiddenItem", "CellCoord": [5, 3, 0], "size": [4, 4, 1]}])");
  const fs::path file = dir / "reveal.json";
  std::ofstream(file) << level.dump(2);

  int revealedEarly = 0;
  for (uint64_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string fast = PlayFile(file, seed, {});
    const std::string real = PlayFile(file, seed, dir / "real.png");
    ASSERT_FALSE(fast.empty());
    ASSERT_FALSE(real.empty()) << "no result at real pace within the frames";
    EXPECT_EQ(WithoutFrames(fast), WithoutFrames(real)) << fast << real;
    const nlohmann::json result = nlohmann::json::parse(fast);
    if (result["result"] == "won" && result["moves"].get<int>() < 16) ++revealedEarly;
  }
  EXPECT_GT(revealedEarly, 0) << "the item, not the empty field, wins the level";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tc

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "app/AppComponents.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/Tile.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/LevelWorld.h"
#include "platform/engine/Time.h"
#include "runtime/GlobalTimer.h"

namespace tc {
namespace {

using testing::Recorder;

// A timed level played by auto-play with time between the moves, fast (every animation
// skipped, as the balancing bot plays) and at the real pace (every animation played, the
// out-of-time window opened and answered): both reach the same end.
// Each level and seed is a case of its own, so that they run side by side.
class FastPaceTest : public testing::GameDataWorld,
                     public ::testing::WithParamInterface<std::tuple<std::string, uint64_t>> {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    RegisterAppComponents();
  }

  struct Game {
    nlohmann::json line;  // the result line without its frame count
    int32_t scoreWithoutTimeBonus = 0;
    // The least game time between a move's taps and a moment the game changes by itself (the
    // clock running out, a special tile's countdown ending): where it is a matter of
    // milliseconds, the real pace's frames decide which comes first.
    int64_t margin = INT64_MAX;
  };
  // The countdown of a special tile of that kind, from when it is set free to its end.
  static int64_t CountdownMs(TileType type) {
    const GameConfig& c = GameConfigController::Current().GetConfig();
    switch (type) {
      case TileType::Flower: return c.flowerTileConfig.activationTimeInSec * 1000LL;
      case TileType::Freezing: return c.freezingTileConfig.activationTimeInSec * 1000LL;
      case TileType::Rabbit: return c.rabbitTileConfig.activationTimeInSec * 1000LL;
      case TileType::TimeBonus: return c.timeBonusTileConfig.activationTimeInSec * 1000LL;
      default: return 0;
    }
  }
  static int64_t GameTime() {
    SyncCurrentTime now;
    now.timerType = TimerType::GameLogic;
    return EventManager::SyncBroadcast(now).time;
  }

  // One game of the level: a fresh profile, the clocks from zero.
  Game Play(uint64_t seed, int32_t interval, bool fast) {
    random.Seed(seed);
    platform::ScopedMemoryPreferences profile;
    platform::Time::Reset();
    LevelSession::Options options;
    options.levelFile = std::filesystem::path(TC_DATA_DIR) / "levels" / std::get<0>(GetParam());
    options.skipChoreographies = fast;
    options.autoplay = true;
    options.matchInterval = interval;
    LevelSession session(std::move(options));
    std::vector<int64_t> taps;
    std::vector<int64_t> timeOuts;
    Recorder<EvTileClick> tapped;
    tapped.onEvent = [&](const EvTileClick&) { taps.push_back(GameTime()); };
    Recorder<EvOutOfTime> ranOut;
    ranOut.onEvent = [&](const EvOutOfTime&) { timeOuts.push_back(GameTime()); };
    // A special tile set free runs its countdown from then.
    std::vector<int64_t> countdownEnds;
    Recorder<EvTileBlockedStateChanged> freed;
    freed.onEvent = [&](const EvTileBlockedStateChanged& e) {
      if (e.tile && !e.tile->Blocked()) {
        if (const int64_t ms = CountdownMs(e.tile->tileType)) countdownEnds.push_back(GameTime() + ms);
      }
    };
    std::string error;
    EXPECT_TRUE(session.Load(error)) << error;
    session.Start();
    for (int i = 0; i < 200000 && !session.FirstResult(); ++i) engine->Frame(1.f / 60.f);
    Game game;
    if (const auto& result = session.FirstResult()) {
      game.line = nlohmann::json::parse(LevelSession::ResultJson(
          *result, 0, session.FirstObjective(), session.FirstResultCounts()));
      game.line.erase("frames");
      game.scoreWithoutTimeBonus = result->stats.score - result->stats.timeBonus;
    }
    // Each move's taps, and how long a move takes.
    taps.erase(std::unique(taps.begin(), taps.end()), taps.end());
    std::vector<int64_t> periods;
    for (size_t i = 1; i < taps.size(); ++i) periods.push_back(taps[i] - taps[i - 1]);
    std::sort(periods.begin(), periods.end());
    const int64_t period = periods.empty() ? 0 : periods[periods.size() / 2];
    for (const int64_t out : timeOuts) {
      // The last taps before it, and the ones that were coming.
      const auto after = std::upper_bound(taps.begin(), taps.end(), out);
      if (after == taps.begin()) continue;
      const int64_t before = *std::prev(after);
      game.margin = std::min({game.margin, out - before, std::abs(before + period - out)});
    }
    for (const int64_t end : countdownEnds) {
      for (const int64_t tap : taps) game.margin = std::min(game.margin, std::abs(end - tap));
    }
    return game;
  }
};

TEST_P(FastPaceTest, TimeOutsMovesAndScoreAreTheSameAtEitherPace) {
  std::ifstream in(std::filesystem::path(TC_DATA_DIR) / "levels" / std::get<0>(GetParam()));
  const nlohmann::json level = nlohmann::json::parse(in);
  const int64_t limitMs = level.value("timeToCompleteInSeconds", 0) * 1000LL;
  ASSERT_GT(limitMs, 0);
  const uint64_t seed = std::get<1>(GetParam());
  // Each move takes about the interval and the pair's flight (750 ms): the clock runs out
  // with a few pairs to go, then runs out again, a new half minute each time. Of a few such
  // intervals the one whose moves keep furthest from the moments the clock runs out is
  // played (a game lost out of moves earlier is tried again for its own length).
  int moves = static_cast<int>(level["layout"].size()) / 2;
  int32_t interval = 0;
  Game fast;
  for (int attempt = 0; attempt < 4 && fast.line.is_null(); ++attempt) {
    int shortest = moves;
    for (const double left : {5.5, 6.5, 7.5}) {
      if (moves - left < 2) continue;
      const auto tried = static_cast<int32_t>(static_cast<double>(limitMs) / (moves - left)) - 750;
      Game game = Play(seed, tried, true);
      ASSERT_FALSE(game.line.is_null()) << "the fast game did not end";
      shortest = std::min(shortest, game.line["moves"].get<int>());
      if (game.line["timeOuts"].get<int>() < 2) continue;
      if (fast.line.is_null() || game.margin > fast.margin) {
        fast = std::move(game);
        interval = tried;
      }
    }
    moves = shortest;
  }
  ASSERT_FALSE(fast.line.is_null()) << "no interval ran the clock out twice";
  const Game real = Play(seed, interval, false);
  ASSERT_FALSE(real.line.is_null()) << "the game at the real pace did not end";
  // The end-of-level time bonus counts the milliseconds left, and the real pace spends a few
  // more on its frames: the rest of the score is the same.
  EXPECT_EQ(fast.scoreWithoutTimeBonus, real.scoreWithoutTimeBonus) << fast.line << real.line;
  nlohmann::json a = fast.line;
  nlohmann::json b = real.line;
  a.erase("score");
  b.erase("score");
  EXPECT_EQ(a, b) << "interval " << interval;
}

std::vector<std::string> TimedLevels() {
  std::vector<std::string> names;
  for (const auto& file : LevelFile::LevelFiles(TC_DATA_DIR "/levels")) {
    std::ifstream in(file);
    if (nlohmann::json::parse(in).value("timeToCompleteInSeconds", 0) > 0) {
      names.push_back(file.filename().string());
    }
  }
  return names;
}

INSTANTIATE_TEST_SUITE_P(
    TimedLevels, FastPaceTest,
    ::testing::Combine(::testing::ValuesIn(TimedLevels()), ::testing::Range<uint64_t>(1, 6)),
    [](const ::testing::TestParamInfo<std::tuple<std::string, uint64_t>>& info) {
      const std::string& file = std::get<0>(info.param);
      std::string name = file.substr(0, file.find('.'));
      for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name + "_seed" + std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace tc

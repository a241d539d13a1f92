/*
 * Checks scoring, stars, time bonus, combo multiplier and level statistics by broadcasting level
 * events and reading the results from the components and from recorded events. One match event
 * drives both the score and the combo, and the expected prices show that a pair is charged at the
 * multiplier held before that match raises it. A level has to be activated before anything is
 * matched, since activation is what sets the thresholds and puts score and multiplier back to
 * their start. The statistics fixture builds on the score fixture, so its averages come from the
 * same combo.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/level/ComboController.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/level/LevelStatsController.h"
#include "gameplay/level/ScoreController.h"
#include "gameplay/profile/Cheats.h"
#include "platform/engine/BuildFlags.h"

namespace tc {
namespace {

using testing::Recorder;

class ScoreTest : public testing::LevelWorld {
 protected:
  // The combo is added before the score so that it already exists when the score component wakes.
  // The layout gets 144 positions because the zero-threshold test derives its first star from that
  // count.
  void SetUp() override {
    LevelWorld::SetUp();
    platform::GameObject* object = platform::GameObject::Create("Score");
    combo = object->AddComponent<ComboController>();
    score = object->AddComponent<ScoreController>();
    // Awake looked for the combo before it was there in some orders; this one has it.
    level.layout.resize(144);
  }

  // The event carries the level by address, so the thresholds must be in place before the first
  // broadcast. Tests call this again to start from a score of zero.
  void Activate(std::vector<int32_t> thresholds) {
    level.scoresForStars = std::move(thresholds);
    EventManager::Broadcast(EvActivateField{&level, 0, false});
    EventManager::Broadcast(EvFieldActivationStarted{nullptr});
  }
  // Each tile has its own heap allocation, so the addresses held in a TilePair stay valid when the
  // vector grows.
  Tile& NewTile(TileType type = TileType::Basic) {
    tiles.push_back(std::make_unique<Tile>());
    tiles.back()->tileType = type;
    return *tiles.back();
  }
  // Reports a finished match directly, with two fresh tiles, so no field or tile selection is
  // needed. The compiler may create b before a, which does no harm because each reference goes to
  // its own argument.
  void Match(MatchReason reason = MatchReason::None, TileType a = TileType::Basic,
             TileType b = TileType::Basic) {
    EventManager::Broadcast(EvTilesMatched{TilePair(&NewTile(a), &NewTile(b)), reason});
  }
  void TimeChunk(int64_t credited, int64_t limit, float coef = 1.f) {
    EventManager::Broadcast(EvAddScoreForTimeBonus{credited, limit, coef});
  }
  // Only the failed flag is set here; score, stars, progress and bonuses are filled in by whoever
  // answers the request.
  SyncScoreOnLevelCompleted Final(bool failed) {
    SyncScoreOnLevelCompleted request;
    request.levelFailed = failed;
    return EventManager::SyncBroadcast(request);
  }

  Level level;
  std::vector<std::unique_ptr<Tile>> tiles;
  ComboController* combo = nullptr;
  ScoreController* score = nullptr;
};

// The three pairs are priced at multipliers 1, 2 and 3: 50 + 50 = 100, then 100 * 2 = 200, then
// (flower + 50) * 3. The multiplier ends at 4 because the third match raises it after being
// priced.
TEST_F(ScoreTest, APairIsPricedAtTheMultiplierReadBeforeTheComboRises) {
  Recorder<EvTilesMatchStatistics> statistics;
  // Must exist before Activate, or a change reported during activation would go unnoticed.
  Recorder<EvScoreChanged> changes;
  Activate({1000, 2000, 3000});
  EXPECT_TRUE(changes.events.empty()) << "activation resets without reporting";
  Match();
  Match();
  Match(MatchReason::None, TileType::Flower, TileType::Basic);
  ASSERT_EQ(statistics.size(), 3u);
  EXPECT_EQ(statistics.events[0].combo, 1);
  EXPECT_EQ(statistics.events[0].score, 100);
  EXPECT_EQ(statistics.events[1].combo, 2);
  EXPECT_EQ(statistics.events[1].score, 200);
  const int32_t flower = GameConfigController::Current().GetConfig().GetTileScore(TileType::Flower, false);
  EXPECT_EQ(statistics.events[2].score, (flower + 50) * 3);
  EXPECT_EQ(score->Score(), 300 + (flower + 50) * 3);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes.back().score, score->Score());
  EXPECT_EQ(combo->Multiplier(), 4);
}

// Progress is the score over the last threshold and is not capped: 400 / 300 gives 4/3, while the
// stars stop at three.
TEST_F(ScoreTest, StarsAreTheThresholdsReached) {
  Activate({100, 200, 300});
  struct Step {
    int32_t score;
    int32_t stars;
    float progress;
  };
  // Each chunk of the whole limit adds the first threshold.
  const Step steps[] = {{100, 1, 1.f / 3.f}, {200, 2, 2.f / 3.f}, {300, 3, 1.f}, {400, 3, 4.f / 3.f}};
  for (const Step& s : steps) {
    TimeChunk(60000, 60000);
    SCOPED_TRACE(s.score);
    EXPECT_EQ(score->Score(), s.score);
    EXPECT_EQ(score->StarsCount(), s.stars) << "a score equal to a threshold counts its star";
    EXPECT_FLOAT_EQ(score->Progress(), s.progress);
  }
  // All of the score came from time chunks here, so the bonus equals the total.
  EXPECT_EQ(score->TimeBonus(), 400);
}

TEST_F(ScoreTest, TimeBonusChunks) {
  struct Case {
    int64_t credited;
    int64_t limit;
    float coef;
    int32_t first;
    int32_t bonus;
  };
  // The second row is half the limit: 0.5 * 1000 * 2 = 1000. The third is 100 / 3 = 33.3, kept as
  // 33.
  const Case cases[] = {
      {3000, 60000, 1.f, 1000, 50},   // the chunk's share of the limit times the first star
      {30000, 60000, 2.f, 1000, 1000},
      {1, 3, 1.f, 100, 33},          // truncated toward zero
      {3000, 0, 1.f, 1000, 0},       // no limit, no bonus
      {3000, -5, 1.f, 1000, 0},
  };
  // Activating inside the loop clears the previous case's bonus; without it the amounts would add
  // up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credited);
    Activate({c.first, c.first * 2});
    TimeChunk(c.credited, c.limit, c.coef);
    EXPECT_EQ(score->TimeBonus(), c.bonus);
    EXPECT_EQ(score->Score(), c.bonus);
  }
  Activate({});
  TimeChunk(3000, 60000);
  EXPECT_EQ(score->Score(), 0) << "no thresholds, no time bonus";
}

// Activation replaces a leading zero with 50 * 144 = 7200 and leaves the later thresholds alone.
// The component, the level and the progress request must all show the replaced value.
TEST_F(ScoreTest, AFirstThresholdOfZeroIsOneBasicPricePerPosition) {
  Activate({0, 9000, 12000});
  ASSERT_TRUE(score->Scores().has_value());
  EXPECT_EQ(score->Scores()->front(), 50 * 144);
  EXPECT_EQ(level.scoresForStars.front(), 50 * 144) << "written into the level's own list";
  // The request is filled in place, so params itself is read after the broadcast.
  SyncRequestProgressParams params;
  EventManager::SyncBroadcast(params);
  ASSERT_NE(params.scoreForEachStarsOrNull, nullptr);
  EXPECT_EQ(*params.scoreForEachStarsOrNull, (std::vector<int32_t>{7200, 9000, 12000}));
}

// A score of 100 is below the first threshold of 1000. The won result still gets one star, and its
// progress is that of the first threshold, 1000 / 3000, not 100 / 3000.
TEST_F(ScoreTest, AWonLevelHasAtLeastOneStar) {
  Activate({1000, 2000, 3000});
  Match();
  const auto failed = Final(true);
  EXPECT_EQ(failed.starsCount, 0);
  EXPECT_EQ(failed.score, 100);
  const auto won = Final(false);
  EXPECT_EQ(won.starsCount, 1);
  EXPECT_EQ(won.score, 100) << "the score itself is not raised";
  EXPECT_FLOAT_EQ(won.progress, 1000.f / 3000.f);
}

// The cheats window's two-star ending: the won result is raised to the second threshold and
// every star cheat is off again afterwards; a failed level is never raised.
TEST_F(ScoreTest, AStarCheatRaisesOneWonResultToItsThreshold) {
  // This is set through a static call rather than held by the fixture, so the test has to take it
  // off again at its end or later tests could run with it.
  platform::BuildFlags::OverrideDebugBuild(true);
  platform::GameObject::Create("Cheats")->AddComponent<Cheats>();
  auto cheat = [](CheatId id) {
    SyncCheatState r;
    r.id = id;
    return EventManager::SyncBroadcast(r).active;
  };
  Activate({1000, 2000, 3000});
  // Puts points into the tile bonus first, so the zero expected in the won result shows that the
  // raised result drops the bonuses.
  Match(MatchReason::TileBonus);
  CheatsActions::CompleteLevelWith2Star();
  EXPECT_TRUE(cheat(CheatId::Get2Star));
  const auto won = Final(false);
  EXPECT_EQ(won.score, 2000);
  EXPECT_EQ(won.starsCount, 2);
  EXPECT_FLOAT_EQ(won.progress, 2000.f / 3000.f);
  EXPECT_EQ(won.tileBonus, 0);
  EXPECT_EQ(won.timeBonus, 0);
  for (CheatId id : {CheatId::Get1Star, CheatId::Get2Star, CheatId::Get3Star}) EXPECT_FALSE(cheat(id));

  Activate({1000, 2000, 3000});
  Match();
  EventManager::Broadcast(EvUpdateCheat{CheatId::Get3Star, true});
  const auto failed = Final(true);
  EXPECT_EQ(failed.score, 100);
  EXPECT_EQ(failed.starsCount, 0);
  EXPECT_FALSE(cheat(CheatId::Get3Star)) << "a failed level uses the cheat up too";
  platform::BuildFlags::OverrideDebugBuild(std::nullopt);
}

// Two matches bring the multiplier to 3, so the bonus pair is worth 100 * 3 = 300. It counts both
// in the tile bonus and in the total.
TEST_F(ScoreTest, TileBonusPairsCountTowardTheTileBonus) {
  Activate({1000, 2000, 3000});
  Match();
  Match();
  ASSERT_EQ(combo->Multiplier(), 3);
  // Has to come before the bonus pair: during play a match leaves the decay timer running.
  EventManager::Broadcast(EvCompleteLevel{false});
  Match(MatchReason::TileBonus);
  EXPECT_EQ(score->TileBonus(), 300);
  EXPECT_EQ(score->Score(), 100 + 200 + 300);
  EXPECT_EQ(combo->Multiplier(), 4);
  EXPECT_FALSE(combo->TimerRunning()) << "a tile-bonus promotion starts no decay";
}

// Two tiles at 2,000,000,000 sum to 4,000,000,000, already above the int32_t maximum of
// 2,147,483,647, so the first pair alone reaches the limit. The second, at multiplier 2, checks
// adding to a score that is already there.
TEST_F(ScoreTest, HugePricesHoldTheScoreAtItsLimit) {
  GameConfig priced = GameConfigController::LoadBuiltIn();
  for (TileScoreSettings& s : priced.tileScoreSettings) s.scoreForMatch = 2'000'000'000;
  // Must be in place before the matches so that they are priced from it. The settings are moved
  // in, so priced is not used after this line.
  ScopedGameConfig scoped(std::move(priced));
  Activate({1000});
  Match();
  Match();
  EXPECT_EQ(score->Score(), std::numeric_limits<int32_t>::max());
  EXPECT_GT(score->Score(), 0) << "never wrapped into a negative score";
}

class ComboTest : public ScoreTest {};

// Activation itself reports one EvComboChanged, which is why the count starts at 1 before any
// match.
TEST_F(ComboTest, EveryMatchRaisesTheMultiplierUpToFive) {
  Recorder<EvComboChanged> changes;
  Recorder<EvComboIncreased> increases;
  Activate({1000});
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes.back().comboMultiplier, 1);
  EXPECT_FALSE(changes.back().changed) << "a reset never reports a change";
  EXPECT_FALSE(changes.back().timerReset);

  struct Step {
    int32_t multiplier;
    bool changed;
    bool timerReset;
  };
  // The fourth match reaches 5 and already reports a timer reset. The last two leave the
  // multiplier at 5, so nothing changed, yet the timer still restarts.
  const Step steps[] = {{2, true, false}, {3, true, false}, {4, true, false},
                        {5, true, true},  {5, false, true}, {5, false, true}};
  for (const Step& s : steps) {
    Match();
    SCOPED_TRACE(s.multiplier);
    EXPECT_EQ(combo->Multiplier(), s.multiplier);
    EXPECT_EQ(changes.back().changed, s.changed);
    EXPECT_EQ(changes.back().increased, s.changed);
    EXPECT_EQ(changes.back().timerReset, s.timerReset);
    EXPECT_TRUE(combo->TimerRunning());
  }
  // One event for each of the six matches, including the two made at the cap.
  EXPECT_EQ(increases.size(), 6u);
}

// Each hold is probed on both sides: 0.1 s before its end the multiplier still stands, and 0.2 s
// later it has dropped by exactly one.
TEST_F(ComboTest, ItDecaysAfterSixFiveFourThreeSecondsOfGameTime) {
  Activate({1000});
  for (int i = 0; i < 4; ++i) Match();
  ASSERT_EQ(combo->Multiplier(), 5);
  // While at 5 the decay takes 3 s, then 4 s at 4, 5 s at 3 and 6 s at 2.
  for (const auto& [hold, from] : std::vector<std::pair<float, int>>{{3.f, 5}, {4.f, 4}, {5.f, 3}, {6.f, 2}}) {
    SCOPED_TRACE(from);
    Seconds(hold - 0.1f);
    EXPECT_EQ(combo->Multiplier(), from);
    Seconds(0.2f);
    EXPECT_EQ(combo->Multiplier(), from - 1);
  }
  EXPECT_EQ(combo->Multiplier(), 1);
  EXPECT_FALSE(combo->TimerRunning()) << "no decay at the floor";
}

// Ten seconds is longer than the 6 s hold at multiplier 2, so only the stopped clock can keep it
// there. After resuming, 6.1 s covers a whole hold.
TEST_F(ComboTest, PausedGameClocksHoldTheDecay) {
  Activate({1000});
  Match();
  EventManager::Broadcast(EvToggleGameTimer{false, true});
  Seconds(10.f);
  EXPECT_EQ(combo->Multiplier(), 2);
  EventManager::Broadcast(EvToggleGameTimer{true, true});
  Seconds(6.1f);
  EXPECT_EQ(combo->Multiplier(), 1);
}

// Thirty seconds would cover both the 5 s at 3 and the 6 s at 2, so a running timer would have
// brought the multiplier to 1.
TEST_F(ComboTest, CompletingTheLevelFreezesTheMultiplier) {
  Activate({1000});
  Match();
  Match();
  EventManager::Broadcast(EvCompleteLevel{false});
  Seconds(30.f);
  EXPECT_EQ(combo->Multiplier(), 3);
}

TEST_F(ComboTest, TheFloorIsHeldToOneToFive) {
  struct Case {
    int32_t asked;
    int32_t floor;
  };
  const Case cases[] = {{-1, 1}, {0, 1}, {2, 2}, {5, 5}, {9, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    Activate({1000});
    EventManager::Broadcast(EvSetMinCombo{c.asked});
    EXPECT_EQ(combo->MinCombo(), c.floor);
    EXPECT_EQ(combo->Multiplier(), c.floor);
    EXPECT_FALSE(combo->TimerRunning()) << "sitting on the floor, nothing decays";
    Match();
    EXPECT_EQ(combo->Multiplier(), std::min(c.floor + 1, ComboController::MAX_COMBO));
    // All holds together take 3 + 4 + 5 + 6 = 18 s, so after 30 s the multiplier has fallen as far
    // as it can.
    Seconds(30.f);
    EXPECT_EQ(combo->Multiplier(), c.floor) << "never below the floor";
  }
}

// From 4 the decay takes 4 s and then 5 s to reach the floor of 2, where it stays.
TEST_F(ComboTest, ARaisedFloorBelowTheMultiplierLeavesItRunning) {
  Activate({1000});
  for (int i = 0; i < 3; ++i) Match();
  ASSERT_EQ(combo->Multiplier(), 4);
  EventManager::Broadcast(EvSetMinCombo{2});
  EXPECT_EQ(combo->Multiplier(), 4);
  EXPECT_TRUE(combo->TimerRunning());
  Seconds(4.1f + 5.1f);
  EXPECT_EQ(combo->Multiplier(), 2);
  Seconds(30.f);
  EXPECT_EQ(combo->Multiplier(), 2);
}

TEST_F(ComboTest, GameModeSwitchesTheComboOnAndOff) {
  Activate({1000});
  Match();
  Match();
  EventManager::Broadcast(EvGameModeStatusChanged{false});
  EXPECT_FALSE(combo->Enabled());
  EXPECT_EQ(combo->Multiplier(), 1) << "disabling resets to the floor";
  EventManager::Broadcast(EvGameModeStatusChanged{true});
  EXPECT_TRUE(combo->Enabled());
}

// Answers the tile count itself, so a test chooses how close to the end a match falls by setting
// onField alone.
class LevelStatsTest : public ScoreTest {
 protected:
  void SetUp() override {
    ScoreTest::SetUp();
    stats = AddComponent<LevelStatsController>("Stats");
    stats->ignoreLastPairsCountForCombo = 3;
    // The tiles still on the field when a pair is counted.
    EventManager::Subscribe<SyncTilesCount>(this, this,
                                            [this](SyncTilesCount& r) { r.tilesCount = onField; });
  }
  SyncAdvancedLevelStats Advanced() {
    SyncAdvancedLevelStats request;
    return EventManager::SyncBroadcast(request);
  }

  LevelStatsController* stats = nullptr;
  // Counts tiles, not pairs: with a cutoff of three pairs, 6 tiles still count and 4 do not.
  int32_t onField = 20;
};

// The uncounted first match still raises the multiplier, so the second is recorded at 2. Counting
// the third, at 3, would give 2.5.
TEST_F(LevelStatsTest, TheAverageLeavesOutTheLastPairsAndWhatIsNotPlay) {
  Activate({1000});
  Match();  // before the start: not counted
  EventManager::Broadcast(EvLevelStarted{});
  EXPECT_FLOAT_EQ(Advanced().avgCombo, 0.f) << "no counted match yet";
  onField = 6;
  Match();  // at 2, 3 pairs left: counted
  onField = 4;
  Match();  // 2 pairs left: not counted
  EXPECT_FLOAT_EQ(Advanced().avgCombo, 2.f);
  EventManager::Broadcast(EvStartLevelCompletion{true, LevelFailReason::None});
  // Back above the cutoff, so only the started completion can keep the bonus pair out.
  onField = 20;
  Match(MatchReason::TileBonus);
  EXPECT_FLOAT_EQ(Advanced().avgCombo, 2.f) << "the tile bonus comes after completion started";
}

// Basic tiles are not listed and the two Hidden tiles share one entry, so the pairs give 1 + 1 + 2
// = 4 entries, in match order.
TEST_F(LevelStatsTest, SpecialTilesAreListedOncePerKindAndPair) {
  Activate({1000});
  EventManager::Broadcast(EvLevelStarted{});
  Seconds(1.f);
  Match(MatchReason::None, TileType::Basic, TileType::Flower);
  Match(MatchReason::None, TileType::Hidden, TileType::Hidden);
  Match(MatchReason::None, TileType::Rabbit, TileType::Locked);
  const auto advanced = Advanced();
  ASSERT_EQ(advanced.matchedSpecialTiles.size(), 4u);
  EXPECT_EQ(advanced.matchedSpecialTiles[0].type, TileType::Flower);
  EXPECT_EQ(advanced.matchedSpecialTiles[1].type, TileType::Hidden);
  EXPECT_EQ(advanced.matchedSpecialTiles[2].type, TileType::Rabbit);
  EXPECT_EQ(advanced.matchedSpecialTiles[3].type, TileType::Locked);
  EXPECT_GE(advanced.matchedSpecialTiles[0].elapsedTime, 900);
  EventManager::Broadcast(EvLevelStarted{});
  EXPECT_TRUE(Advanced().matchedSpecialTiles.empty()) << "a new level starts a new list";
}

}  // namespace
}  // namespace tc

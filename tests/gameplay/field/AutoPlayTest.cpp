/*
 * Lets the auto-play handler play whole levels on a real field, with the matching and
 * move-checking rules in place, and checks how its games run and end. A test sets up the field,
 * activates a level, sends EvAutoPlay and then advances fixed steps while Heard objects collect
 * the events. The cases cover the shipped levels under several seeds, an empty field, the
 * preference for special tiles, the jumping clocks, and running out of time or moves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "PlayWorld.h"
#include "gameplay/field/AutoPlayHandler.h"
#include "gameplay/field/BotSettings.h"
#include "gameplay/field/FieldChecker.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/TileMatchingController.h"
#include "runtime/GlobalTimer.h"

namespace tc {
namespace {

using testing::Heard;

class AutoPlayTest : public testing::PlayWorld {
 protected:
  // The field with the rules auto-play plays by.
  void MakePlayingField() {
    Skip(true);
    MakeField();
    clicks = &AddHandler<testing::PairClicks>();
    AddHandler<TileMatchingController>();
    AddHandler<FieldChecker>();
    autoPlay = &AddHandler<AutoPlayHandler>();
  }
  // Fixed steps until the field is empty or `limit` steps have passed.
  void PlayOut(int limit) {
    // An empty field ends the loop early, but one more step always follows, so that what is due
    // after the last match can still happen. A limit of 3 therefore means at most 4 steps.
    for (int i = 0; i < limit && !field->tiles.empty(); ++i) NextFixedStep();
    NextFixedStep();
  }
  // Asks for the clock over the event bus, the same way game code does with a request, so a
  // handler has to be there to answer.
  static int64_t Now(TimerType type) {
    SyncCurrentTime request;
    request.timerType = type;
    return EventManager::SyncBroadcast(request).time;
  }

  // Both are null until MakePlayingField has run.
  testing::PairClicks* clicks = nullptr;
  AutoPlayHandler* autoPlay = nullptr;
};

// Auto-play knows nothing of the deal: its moves leave the recorded order, and a game ends
// either with an empty field or out of moves.
TEST_F(AutoPlayTest, EveryShippedLevelEndsClearedOrOutOfMoves) {
  MakePlayingField();
  const auto files = LevelFile::LevelFiles(std::filesystem::path(TC_DATA_DIR) / "levels");
  ASSERT_FALSE(files.empty());
  size_t cleared = 0;
  size_t offTheRecord = 0;
  for (const auto& file : files) {
    // Several deals per level, since a single one might happen to clear or get stuck. The seed is
    // in the trace, so a failing game can be repeated.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(file.filename().string() + " seed " + std::to_string(seed));
      random.Seed(seed);
      Heard<EvFieldIsEmpty> empty;
      Heard<EvOutOfMoves> outOfMoves;
      Level& level = LoadLevel(file.filename().string());
      Play(level, static_cast<int>(seed));
      ASSERT_EQ(field->level, &level);
      const size_t tiles = field->tiles.size();
      // The counter runs on from game to game, so each game counts from where it stood.
      const int pairsBefore = clicks->pairs;
      // Each pair's first tap on a tile whose pair is not the lowest of the recorded order left.
      Heard<EvTileClick> taps;
      // The count already includes the tap being heard: 1, 3 and 5 are the first taps of a pair,
      // while even counts are second taps and are skipped.
      taps.then = [&](const EvTileClick& ev) {
        if (taps.Count() % 2 == 0) return;
        // A tile without a pair number counts as INT32_MAX and so cannot lower the minimum.
        int32_t lowest = INT32_MAX;
        for (const Tile* t : field->tiles) {
          if (t->IsOnField) lowest = std::min(lowest, t->pairingInfo.PairNumber().value_or(INT32_MAX));
        }
        if (ev.tile->pairingInfo.PairNumber() != lowest) ++offTheRecord;
      };
      EventManager::Broadcast(EvAutoPlay{});
      // Three steps per tile are the upper bound: a level of 20 tiles gets at most 60 before the
      // closing step.
      PlayOut(static_cast<int>(tiles) * 3);
      EXPECT_EQ(empty.Count() + outOfMoves.Count(), 1u);
      // Two tiles per pair: 10 pairs more on the counter mean 20 tiles taken, to be compared with
      // the number dealt.
      const size_t taken = static_cast<size_t>(clicks->pairs - pairsBefore) * 2;
      if (empty.Count() == 1) {
        ++cleared;
        EXPECT_EQ(taken, tiles);
      } else {
        EXPECT_LT(taken, tiles);
      }
      EXPECT_FALSE(ModeOn(Mode::FieldChoreographyPlaying));
      // Both are needed before the next round: the first ends the level, the second releases the
      // field, which otherwise refuses to be activated again.
      EventManager::Broadcast(testing::EvTestLevelEnded{false});
      EventManager::Broadcast(EvDeactivateField{});
    }
  }
  EXPECT_GT(cleared, 0u);
  EXPECT_GT(offTheRecord, 0u) << "auto-play followed the dealt solution";
}

TEST_F(AutoPlayTest, AnEmptyFieldEndsAutoPlayWithoutAClick) {
  MakePlayingField();
  Play(MakeLevel({4, 2, 1}, testing::CellsFromDrawing({{"####", "####"}})));
  // Goes over a copy, so that unregistering a tile may take it out of field->tiles without
  // upsetting the loop.
  for (Tile* t : std::vector<Tile*>(field->tiles)) field->level->UnregisterTile(*t);
  Heard<EvTileClick> taps;
  EventManager::Broadcast(EvAutoPlay{});
  PlayOut(3);
  EXPECT_EQ(taps.Count(), 0u);
}

TEST_F(AutoPlayTest, WithFavouredSpecialTilesAFreeSpecialPairGoesFirst) {
  MakePlayingField();
  platform::GameObject::Create("Bot")->AddComponent<BotSettings>()->favoreSpecialTiles = true;
  // Four free tiles in two rows of two: two free pairs.
  Level& level = MakeLevel({4, 4, 1}, testing::CellsFromDrawing({{"####", "####", "####", "####"}}));
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    random.Seed(seed);
    Play(level);
    std::vector<Tile*> free = field->GetAvailableTiles();
    ASSERT_EQ(free.size(), 4u);
    // Over the seeds 1 to 8 the index runs 1, 2, 3, 0 twice, so each of the four free places holds
    // the special tile.
    Tile* special = free[seed % 4];
    special->tileType = TileType::Rabbit;
    Heard<EvTileClick> taps;
    EventManager::Broadcast(EvAutoPlay{});
    // No step has passed yet: the first pair is tapped within the broadcast itself. Either of its
    // two taps may be the special tile.
    ASSERT_GE(taps.Count(), 2u);
    EXPECT_TRUE(taps.events[0].tile == special || taps.events[1].tile == special);
    // Auto-play stops and the pair's match ends before the field is dealt again.
    EventManager::Broadcast(EvStartLevelCompletion{false, LevelFailReason::None});
    for (int step = 0; step < 5 && ModeOn(Mode::FieldChoreographyPlaying); ++step) NextFixedStep();
    EventManager::Broadcast(testing::EvTestLevelEnded{false});
    EventManager::Broadcast(EvDeactivateField{});
  }
}

TEST_F(AutoPlayTest, SkippedTheGameClocksJumpByTheIntervalInsteadOfWaiting) {
  MakePlayingField();
  autoPlay->defaultBotSettings.matchInterval = 500;
  Play(MakeLevel({8, 2, 1}, testing::CellsFromDrawing({{"########", "########"}})));
  const int64_t game = Now(TimerType::GameLogic);
  Heard<EvTilesMatched> matched;
  EventManager::Broadcast(EvAutoPlay{});
  PlayOut(10);
  EXPECT_EQ(matched.Count(), 2u);
  // The row holds four tiles, so two moves of 500 each must put the game clock at least 1000
  // ahead, although only a few fixed steps were run.
  EXPECT_GE(Now(TimerType::GameLogic) - game, 2 * 500) << "each move moved the clock";
  EXPECT_LT(Now(TimerType::EngineLogic), 500) << "while hardly any engine time passed";
}

TEST_F(AutoPlayTest, RunningOutOfTimeBuysTheConfiguredTimeAndPlaysOn) {
  MakePlayingField();
  LevelLink::SetConfigReader([] {
    FieldGameConfig config;
    // The refill event must carry exactly this number, which shows that the amount is read from
    // the configuration.
    config.refillTimerSecondsCount = 45;
    return config;
  });
  Play(MakeLevel({8, 2, 1}, testing::CellsFromDrawing({{"########", "########"}})));
  Heard<EvRefillTimer> refills;
  Heard<EvTilesMatched> matched;
  EventManager::Broadcast(EvAutoPlay{});
  EventManager::Broadcast(EvOutOfTime{});
  // The purchase is made before the broadcast returns, without waiting for a step.
  ASSERT_EQ(refills.Count(), 1u);
  EXPECT_EQ(refills.events[0].reason, RefillTimerReason::Purchase);
  EXPECT_EQ(refills.events[0].secondsCount, 45);
  PlayOut(10);
  EXPECT_EQ(matched.Count(), 2u) << "play went on to the end";
  EXPECT_TRUE(field->tiles.empty());
}

TEST_F(AutoPlayTest, OutOfMovesFailsTheLevelAndACompletingLevelStopsThePlay) {
  MakePlayingField();
  Play(MakeLevel({8, 2, 1}, testing::CellsFromDrawing({{"########", "########"}})));
  Heard<EvStartLevelCompletion> completions;
  Heard<EvTileClick> taps;
  EventManager::Broadcast(EvAutoPlay{});
  EventManager::Broadcast(EvOutOfMoves{});
  ASSERT_EQ(completions.Count(), 1u);
  EXPECT_FALSE(completions.events[0].goalReached);
  EXPECT_EQ(completions.events[0].levelFailReason, LevelFailReason::OutOfMoves);
  // Taps made before this point are legitimate, as play starts within the broadcast. Only the
  // count from here on must stand still, and tiles are left on the field, so the silence is not
  // for want of them.
  const size_t tapsAtEnd = taps.Count();
  PlayOut(5);
  EXPECT_EQ(taps.Count(), tapsAtEnd) << "no move after the level began to complete";
  EXPECT_FALSE(field->tiles.empty());
  // A second report of the same state must not complete the level twice.
  EventManager::Broadcast(EvOutOfMoves{});
  EXPECT_EQ(completions.Count(), 1u);
}

}  // namespace
}  // namespace tc

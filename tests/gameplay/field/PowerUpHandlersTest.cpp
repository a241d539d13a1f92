/*
 * Plays the field's power-ups on a small board of six tiles and checks what the player and the
 * other rules would notice: tiles leaving, modes, clock stops, cooldowns and hints. A test deals
 * symbols onto the row's cells, sends a request or event over the bus, moves the clock by hand and
 * then reads the recorded notifications and the tiles. Requests carry their answer back in the
 * request object, while plain events have none, so their effects are read from the field. Tests
 * that depend on timing switch choreographies on with Skip(false) after the deal and step the
 * clock with Advance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PowerUpWorld.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/LevelPlayEvents.h"

namespace tc {
namespace {

using testing::Heard;
using testing::Row;

// The field comes to rest after a choreography.
void ChoreographyEnds() {
  // The mode is switched on first so that the second broadcast is a real change from playing to
  // resting.
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, true});
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, false});
}

// A false answer still goes with the completion events: a run that finds nothing to strike ends at
// once instead of staying silent.
bool Lightning(MatchReason reason = MatchReason::Lightning) {
  SyncLightning request(reason);
  return EventManager::SyncBroadcast(request).executed;
}

// --- Lightning ---

class LightningTest : public testing::PowerUpWorld {};

// Covers the order of strikes and the split life of a covered partner: matched and counted against
// the budget now, removed from the field later.
TEST_F(LightningTest, FreePairsFirstThenACoveredPartnerThatStaysMarkedUntilUncovered) {
  MakeRowGame(true);
  // A free pair; B and C each a free top tile whose partner lies under the other top tile.
  Deal({{Row::left, 0}, {Row::right, 0}, {Row::topLeft, 1}, {Row::underRight, 1},
        {Row::topRight, 2}, {Row::underLeft, 2}});
  PowerUpLink::SetConfigReader([] { return WithLightningPairs(2); });
  Heard<EvTilesMatched> matched;
  Heard<EvLightningComplete> complete;
  Heard<EvPowerUpCooldownComplete> cooldownComplete;
  Heard<EvOutOfMoves> outOfMoves;

  // No Advance follows, so both strikes and the end of the run must happen inside the request
  // itself.
  ASSERT_TRUE(Lightning());
  ASSERT_EQ(matched.Count(), 2u);
  EXPECT_EQ(matched.events[0].tiles.Item1()->TypeId(), 0);
  EXPECT_EQ(matched.events[0].reason, MatchReason::Lightning);
  // The budget of two pairs is spent: the second pair's partner still lies under a tile.
  Tile* covered = matched.events[1].tiles.Item2();
  // A struck partner that is still covered is no longer alive, yet it keeps its place on the field
  // and shows the lightning option's symbol, so it can't be matched under its old one.
  EXPECT_TRUE(covered->IsOnField);
  EXPECT_FALSE(covered->Alive());
  EXPECT_EQ(covered->TypeId(), content.tileSettings->lightningTileOption->typeId);
  ASSERT_EQ(complete.Count(), 1u);
  EXPECT_EQ(complete.events[0].reason, MatchReason::Lightning);
  EXPECT_EQ(cooldownComplete.Count(), 1u);
  EXPECT_EQ(outOfMoves.Count(), 0u);
  EXPECT_FALSE(ModeOn(Mode::FieldChoreographyPlaying));
  // Six tiles less the free pair and one top tile leaves three: the marked partner, which still
  // counts, and the last pair.
  EXPECT_EQ(TilesCount(), 3);

  // The last pair is free now; striking its top tile uncovers the marked partner, which goes.
  ASSERT_TRUE(Lightning());
  EXPECT_EQ(matched.Count(), 3u);
  EXPECT_FALSE(covered->IsOnField);
  EXPECT_EQ(TilesCount(), 0);
  EXPECT_FALSE(ModeOn(Mode::FieldChoreographyPlaying));
}

// With the four uncovered tiles locked and the other two lying under the top tiles, no tile can
// start a pair.
TEST_F(LightningTest, NoAvailableTileStrikesNothingAndCompletesAtOnceAndTheFieldIsOutOfMoves) {
  MakeRowGame();
  Deal({{Row::left, 0}, {Row::right, 0}, {Row::topLeft, 1}, {Row::underRight, 1},
        {Row::topRight, 2}, {Row::underLeft, 2}});
  for (const VectorInt3& c : {Row::left, Row::right, Row::topLeft, Row::topRight})
    At(*field, c)->Locked = true;
  Heard<EvLightningComplete> complete;
  Heard<EvPowerUpCooldownComplete> cooldownComplete;
  Heard<EvOutOfMoves> outOfMoves;
  EXPECT_FALSE(Lightning());
  EXPECT_EQ(complete.Count(), 1u);
  EXPECT_EQ(cooldownComplete.Count(), 1u);
  EXPECT_FALSE(Paused(TimerType::GameLogic));

  // At rest, the checker's automatic lightning finds nothing either.
  ChoreographyEnds();
  EXPECT_EQ(outOfMoves.Count(), 1u);
}

// The level's end cuts short a run with reason Lightning but does not keep a later one with reason
// TileBonus from starting.
TEST_F(LightningTest, ThePowerUpRunStopsWhenTheLevelCompletesButTheTileBonusGoesOn) {
  MakeRowGame();
  Deal({{Row::left, 0}, {Row::right, 0}, {Row::topLeft, 1}, {Row::underLeft, 1},
        {Row::topRight, 2}, {Row::underRight, 2}});
  Skip(false);
  Heard<EvTilesMatched> matched;
  Heard<EvLightningComplete> complete;
  ASSERT_TRUE(Lightning());
  EXPECT_TRUE(Paused(TimerType::GameLogic));
  EventManager::Broadcast(EvStartLevelCompletion{true, LevelFailReason::None});
  // The level's completion ends the clock stop at once.
  EXPECT_FALSE(Paused(TimerType::GameLogic));
  Advance(3000);
  // Only the strike made before completion counts, so 6 - 2 = 4 tiles stay. The interrupted run
  // still reports its completion, exactly once.
  EXPECT_EQ(matched.Count(), 1u);
  ASSERT_EQ(complete.Count(), 1u);
  EXPECT_EQ(TilesCount(), 4);

  ASSERT_TRUE(Lightning(MatchReason::TileBonus));
  Advance(3000);
  // The bonus run takes the two remaining pairs: 1 + 2 = 3 matches in all, and the last one
  // carries the bonus reason.
  EXPECT_EQ(matched.Count(), 3u);
  ASSERT_EQ(complete.Count(), 2u);
  EXPECT_EQ(complete.events[1].reason, MatchReason::TileBonus);
  EXPECT_EQ(matched.events[2].reason, MatchReason::TileBonus);
  EXPECT_EQ(TilesCount(), 0);
}

TEST_F(LightningTest, TheCooldownFollowsTheBudget) {
  MakeRowGame();
  // Two free pairs, and a third under them.
  Deal({{Row::left, 0}, {Row::right, 0}, {Row::topLeft, 1}, {Row::topRight, 1},
        {Row::underLeft, 2}, {Row::underRight, 2}});
  Skip(false);
  PowerUpLink::SetConfigReader([] { return WithLightningPairs(2); });
  Heard<EvPowerUpCooldownProgress> progress;
  Heard<EvPowerUpCooldownComplete> complete;
  ASSERT_TRUE(Lightning());
  SyncPowerUpCooldown during(Consumables::Lightning);
  EXPECT_TRUE(EventManager::SyncBroadcast(during).cooldown);
  // The answer is written into the request that was passed in, so its progress can be read after
  // the broadcast.
  EXPECT_FLOAT_EQ(during.progress, 0.75f);
  Advance(3000);
  ASSERT_FALSE(progress.events.empty());
  // Progress counts down, so no sample may exceed the one before it; the small margin only absorbs
  // float rounding.
  for (size_t i = 1; i < progress.events.size(); ++i)
    EXPECT_LE(progress.events[i].progress, progress.events[i - 1].progress + 1e-6f);
  EXPECT_FLOAT_EQ(progress.events.back().progress, 0.f);
  EXPECT_EQ(complete.Count(), 1u);
  EXPECT_EQ(TilesCount(), 2);
  SyncPowerUpCooldown after(Consumables::Lightning);
  EXPECT_FALSE(EventManager::SyncBroadcast(after).cooldown);

  // A run that runs out of pairs before its budget is over as well.
  ASSERT_TRUE(Lightning());
  // One pair is left for a budget of two. The cooldown has to end with the last pair, or it would
  // wait for a strike that can't come.
  Advance(3000);
  EXPECT_EQ(TilesCount(), 0);
  EXPECT_EQ(complete.Count(), 2u);
  SyncPowerUpCooldown ended(Consumables::Lightning);
  EXPECT_FALSE(EventManager::SyncBroadcast(ended).cooldown);
}

// --- Gavel ---

class GavelTest : public testing::PowerUpWorld {
 protected:
  // Each tile at an end of the row has its partner under a top tile, so a tap on either one
  // exercises the covered-partner path. Choreographies run in real steps here because the tests
  // look at the states between tap and match.
  void SetUp() override {
    PowerUpWorld::SetUp();
    MakeRowGame(true);
    // A: a free tile with a partner under the right-hand top tile.
    Deal({{Row::left, 0}, {Row::underRight, 0}, {Row::right, 1}, {Row::underLeft, 1},
          {Row::topLeft, 2}, {Row::topRight, 2}});
    Skip(false);
  }
  static bool Raise() {
    SyncGavel request;
    return EventManager::SyncBroadcast(request).executed;
  }
  static void Tap(Tile* tile) { EventManager::Broadcast(EvTileClick{tile}); }
};

// The gavel's mode and its clock stop are separate: a refused tap leaves the gavel raised, and so
// does the end of the stop.
TEST_F(GavelTest, ASecondRequestFailsAndACoveredTileOnlyShakes) {
  ASSERT_TRUE(Raise());
  EXPECT_TRUE(ModeOn(Mode::GavelActive));
  EXPECT_TRUE(Paused(TimerType::GameLogic));
  EXPECT_FALSE(Raise());

  Tile* under = At(*field, Row::underLeft);
  Tap(under);
  EXPECT_TRUE(under->view.animator.ConsumeTrigger("Shake"));
  EXPECT_TRUE(gavel->gavelActive);
  EXPECT_TRUE(under->IsOnField);

  // The clock stop may end before the tap: the gavel stays raised.
  Advance(3100);
  EXPECT_FALSE(Paused(TimerType::GameLogic));
  EXPECT_TRUE(gavel->gavelActive);
  EXPECT_TRUE(ModeOn(Mode::GavelActive));
}

TEST_F(GavelTest, AFreeTileGoesWithItsCoveredPartnerWhichLeavesOnceUncovered) {
  Heard<EvTilesMatched> matched;
  ASSERT_TRUE(Raise());
  Tile* tapped = At(*field, Row::left);
  Tile* partner = At(*field, Row::underRight);
  Tap(tapped);
  EXPECT_TRUE(tapped->view.animator.ConsumeTrigger("Bubbling"));
  // The tapped tile leaves the field at the tap, and its partner takes the gavel's symbol at the
  // same moment; the match itself is only announced during the following 600 ms.
  EXPECT_FALSE(tapped->IsOnField);
  EXPECT_EQ(partner->TypeId(), content.tileSettings->gavelTileOption->typeId);
  EXPECT_TRUE(ModeOn(Mode::FieldChoreographyPlaying));
  // Taps are no longer taken while it smashes.
  Tap(At(*field, Row::right));
  EXPECT_TRUE(At(*field, Row::right)->IsOnField);

  Advance(600);
  ASSERT_EQ(matched.Count(), 1u);
  EXPECT_EQ(matched.events[0].reason, MatchReason::Gavel);
  EXPECT_EQ(matched.events[0].tiles.Item2(), partner);
  // The gavel is lowered by the time the match is out, while the choreography may run on, hence
  // the further wait before the field is checked for rest.
  EXPECT_FALSE(gavel->gavelActive);
  EXPECT_FALSE(ModeOn(Mode::GavelActive));

  Advance(1100);
  // Still covered: it waits, marked, for the tile on top of it to go.
  EXPECT_TRUE(partner->IsOnField);
  EXPECT_FALSE(ModeOn(Mode::FieldChoreographyPlaying));
  Tile* top = At(*field, Row::topRight);
  // Taking the covering tile out through the level is enough to release the marked partner; no new
  // request or tap is needed.
  field->level->UnregisterTile(*top);
  EXPECT_FALSE(partner->IsOnField);
}

TEST_F(GavelTest, ATileWithoutPartnerKeepsTheGavelWaitingAndCompletionLowersIt) {
  ASSERT_TRUE(Raise());
  Tile* lonely = At(*field, Row::topLeft);
  // Type 99 is on no other tile, and the pairing index is cleared as well, so neither the symbol
  // nor the pairing leads to a partner.
  lonely->Init(std::make_shared<const TileOption>(99, std::vector<Sprite>{"x"}, 0, 1.f,
                                                  TileSuitType::Bamboo),
               nullptr);
  lonely->pairingInfo.pairingIndex = -1;
  Tap(lonely);
  EXPECT_TRUE(lonely->IsOnField);
  EXPECT_TRUE(gavel->gavelActive);
  Tap(At(*field, Row::right));
  // Accepts both outcomes for the tapped tile: At gives null once it has left the field's tiles,
  // otherwise the tile must be dead.
  EXPECT_FALSE(At(*field, Row::right) && At(*field, Row::right)->Alive());

  EXPECT_FALSE(Raise());
  // Completion arrives while the smash is still under way, and must end both the mode and the
  // clock stop without any time passing.
  EventManager::Broadcast(EvStartLevelCompletion{true, LevelFailReason::None});
  EXPECT_FALSE(ModeOn(Mode::GavelActive));
  EXPECT_FALSE(Paused(TimerType::GameLogic));
}

// --- Time stop ---

class TimeStopTest : public testing::PowerUpWorld {
 protected:
  void SetUp() override {
    PowerUpWorld::SetUp();
    MakeRowGame();
    Deal({{Row::left, 0}, {Row::right, 0}, {Row::topLeft, 1}, {Row::underLeft, 1},
          {Row::topRight, 2}, {Row::underRight, 2}});
    Skip(false);
  }
  static bool Stop() {
    SyncTimeStop request;
    return EventManager::SyncBroadcast(request).executed;
  }
};

// A second stop restarts the ten seconds rather than adding to them. The first would end at 10 s;
// the second, made at 5 s, ends at 15 s, so the clock is still held at 14.9 s and free at 15.1 s,
// with a single cooldown end.
TEST_F(TimeStopTest, TwiceIsOnePauseThatEndsTenSecondsAfterTheSecond) {
  Heard<EvPowerUpCooldownComplete> complete;
  Heard<EvPowerUpCooldownProgress> progress;
  ASSERT_TRUE(Stop());
  Advance(5000);
  ASSERT_TRUE(Stop());
  Advance(9900);
  EXPECT_TRUE(Paused(TimerType::GameLogic));
  EXPECT_FALSE(Paused(TimerType::GameChoreographyGraphic));
  Advance(200);
  EXPECT_FALSE(Paused(TimerType::GameLogic));
  EXPECT_EQ(complete.Count(), 1u);
  // The progress of the second stop falls from 1 to 0.
  ASSERT_FALSE(progress.events.empty());
  // With evenly spaced samples the middle one falls about 7.5 s in, some 2.5 s into the second
  // stop, where progress is well above zero.
  EXPECT_GT(progress.events[progress.events.size() / 2].progress, 0.f);
  EXPECT_FLOAT_EQ(progress.events.back().progress, 0.f);
}

// Overlapping stops each hold the clock on their own. The time stop begins at 0 s and the
// lightning at 1 s; at 5 s only the time stop is left, and at 10.1 s it has ended too.
TEST_F(TimeStopTest, WithALightningInsideTheClockRunsAgainWhenBothHaveEnded) {
  ASSERT_TRUE(Stop());
  Advance(1000);
  ASSERT_TRUE(Lightning());
  Advance(4000);
  // The lightning's own stop is over; the time stop still holds the clock.
  EXPECT_FALSE(lightning->timeStopHelper.Started());
  EXPECT_TRUE(Paused(TimerType::GameLogic));
  Advance(5100);
  EXPECT_FALSE(Paused(TimerType::GameLogic));
}

TEST_F(TimeStopTest, CompletingTheLevelResumesAtOnceWithoutTheCooldownEnd) {
  Heard<EvPowerUpCooldownComplete> complete;
  ASSERT_TRUE(Stop());
  SyncPowerUpCooldown during(Consumables::TimeStop);
  EXPECT_TRUE(EventManager::SyncBroadcast(during).cooldown);
  EventManager::Broadcast(EvStartLevelCompletion{false, LevelFailReason::OutOfTime});
  EXPECT_FALSE(Paused(TimerType::GameLogic));
  // Eleven seconds goes past the stop's full length, so a timer that had survived the completion
  // would have reported its end by now.
  Advance(11000);
  EXPECT_EQ(complete.Count(), 0u);
}

// --- Hint and highlight ---

class HintTest : public testing::PowerUpWorld {
 protected:
  void SetUp() override {
    PowerUpWorld::SetUp();
    MakeRowGame();
    // Two free pairs: A at the ends, B on top.
    Deal({{Row::left, 0}, {Row::right, 0}, {Row::topLeft, 1}, {Row::topRight, 1},
          {Row::underLeft, 2}, {Row::underRight, 2}});
  }
  // Collects in the order of the field's tiles, so two results can be compared directly as long as
  // that order is unchanged.
  std::vector<Tile*> Hinted() const {
    std::vector<Tile*> out;
    for (Tile* t : field->tiles) {
      if (t->Hint()) out.push_back(t);
    }
    return out;
  }
};

TEST_F(HintTest, AMissingSettingMeansOnAndTheToggleStoresIt) {
  SyncHintState state;
  EXPECT_TRUE(EventManager::SyncBroadcast(state).enabled);
  Heard<EvHintStateChanged> changed;
  EventManager::Broadcast(EvToggleHint{});
  // The toggle turns hints off and stores 1, so under this key 1 stands for off, and a missing
  // entry for on.
  EXPECT_EQ(platform::IPreferences::Current().GetInt(HintHandler::HINT_ENABLED_KEY), 1);
  ASSERT_EQ(changed.Count(), 1u);
  EXPECT_FALSE(changed.events[0].enabled);
  SyncHintState off;
  EXPECT_FALSE(EventManager::SyncBroadcast(off).enabled);
}

// The idle period is about eight seconds: nothing at 7.9 s, a hint by 8.1 s. The dealt pairs 0 and
// 1 are both free, so the second hint has another pair to choose.
TEST_F(HintTest, TheNextHintAvoidsTheLastPairWhenItCanAndTurningOffClearsIt) {
  Heard<EvShowHint> shown;
  Advance(7900);
  EXPECT_EQ(shown.Count(), 0u);
  Advance(200);
  ASSERT_EQ(shown.Count(), 1u);
  const std::vector<Tile*> first = Hinted();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]->TypeId(), first[1]->TypeId());

  // A shuffle's cooldown clears the hint and starts a new idle period.
  EventManager::Broadcast(EvPowerUpCooldownStart{Consumables::Shuffle});
  EXPECT_TRUE(Hinted().empty());
  Advance(8100);
  ASSERT_EQ(shown.Count(), 2u);
  const std::vector<Tile*> second = Hinted();
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(second[0]->TypeId(), first[0]->TypeId());

  EventManager::Broadcast(EvToggleHint{});
  EXPECT_TRUE(Hinted().empty());
  // Longer than two idle periods, so a timer left running after the switch would show up as a
  // third hint.
  Advance(20000);
  EXPECT_EQ(shown.Count(), 2u);
}

TEST_F(HintTest, WithOnlyThatPairFreeTheSameHintComesBack) {
  At(*field, Row::topLeft)->Locked = true;
  Heard<EvShowHint> shown;
  Advance(8100);
  const std::vector<Tile*> first = Hinted();
  ASSERT_EQ(first.size(), 2u);
  // An event without tiles is enough to begin a new idle period; the field itself is unchanged, so
  // the end pair is still the only candidate.
  EventManager::Broadcast(EvTilesMatched{});
  Advance(8100);
  EXPECT_EQ(shown.Count(), 2u);
  EXPECT_EQ(Hinted(), first);
}

// Locking one tile of each free pair leaves no candidates, since both tiles of the third pair lie
// under the top ones. The handler then holds no timer at all instead of retrying every idle
// period.
TEST_F(HintTest, NoFreePairMeansNoHintAndNoTimerUntilAMatch) {
  At(*field, Row::topLeft)->Locked = true;
  At(*field, Row::left)->Locked = true;
  Heard<EvShowHint> shown;
  Advance(8100);
  EXPECT_EQ(shown.Count(), 0u);
  EXPECT_FALSE(hint->timerOrNull.has_value());
  At(*field, Row::left)->Locked = false;
  // The match makes the handler look again: with the left end unlocked the end pair is available,
  // so a timer starts and the hint follows one period later.
  EventManager::Broadcast(EvTilesMatched{});
  EXPECT_TRUE(hint->timerOrNull.has_value());
  Advance(8100);
  EXPECT_EQ(shown.Count(), 1u);
}

// While highlighting is on, the mark tracks each tile's blocked state in both directions, not just
// its state when the event came.
TEST_F(HintTest, HighlightMarksFollowBlocking) {
  Heard<EvPowerUpCooldownStart> cooldown;
  EventManager::Broadcast(EvHighlightBlocked{true});
  ASSERT_EQ(cooldown.Count(), 1u);
  EXPECT_EQ(cooldown.events[0].powerUpType, Consumables::Highlight);
  Tile* under = At(*field, Row::underLeft);
  EXPECT_TRUE(under->HighlightBlocked());
  EXPECT_FALSE(At(*field, Row::left)->HighlightBlocked());
  Tile* top = At(*field, Row::topLeft);
  field->level->UnregisterTile(*top);
  // Removing the top tile alone would not do: the tile below is still shut in by neighbours on
  // both sides, so the left end goes too.
  field->level->UnregisterTile(*At(*field, Row::left));
  EXPECT_FALSE(under->Blocked());
  EXPECT_FALSE(under->HighlightBlocked());
  // Putting the top tile back blocks the tile below again, and the mark returns without a second
  // highlight event.
  field->level->RegisterTile(*top, false);
  EXPECT_TRUE(under->Blocked());
  EXPECT_TRUE(under->HighlightBlocked());
}

}  // namespace
}  // namespace tc

/*
 * Plays single special tiles and small fields on a simulated clock and checks when each behaviour
 * changes state and which events it sends. Run moves the game clocks and the engine together, so
 * the totals of its calls are the time line of a test. TimedTilesTest makes lone tiles under a
 * holder object, and the fixtures derived from it cover locked and hidden tiles, added pairs and
 * changed pairs on whole fields. Results are read from listeners, which must exist before the
 * action they are meant to hear. The last tests check that effect templates fit the tiles that
 * play them and that one-shot effects go away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PlayWorld.h"
#include "gameplay/field/AddTilesHandler.h"
#include "gameplay/field/ChangePairsOptionsHandler.h"
#include "gameplay/field/FieldTemplatesCheck.h"
#include "gameplay/field/HiddenTile.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/LockedTile.h"
#include "gameplay/field/ShuffleHandler.h"
#include "gameplay/field/SpecialTileEvents.h"
#include "gameplay/field/SpecialTileWithTimer.h"
#include "gameplay/field/TileMatchingController.h"
#include "platform/engine/Template.h"
#include "runtime/AudioEvents.h"
#include "runtime/GlobalTimer.h"

namespace tc {
namespace {

using State = SpecialTileWithTimer::State;
using testing::Heard;

// Every countdown 20 s with a 5 s warning; the shipped effects, whose "warning_last" plays
// for one second.
FieldGameConfig CountdownConfig() {
  FieldGameConfig config;
  // The third numbers come back in the events below: 2 pairs for the flower, 3 pairs for the
  // rabbit and 12 seconds for the time bonus.
  config.flowerTileConfig = {20, 5, 2};
  config.freezingTileConfig = {20, 5};
  config.rabbitTileConfig = {20, 5, 3};
  config.timeBonusTileConfig = {20, 5, 12};
  config.lockedTileConfig = {3, 3};
  return config;
}

// Stands in for the HUD's level timer.
class TimerViewStub : public platform::Component {
 protected:
  // Answers each request for the level timer with its own transform, which gives the flying bonus
  // a target. While no such component is enabled, the request keeps whatever view it came with.
  void OnEnable() override {
    EventManager::Subscribe<SyncLevelTimer>(
        this, &key_, [this](SyncLevelTimer& r) { r.view = &GetTransform(); }, Life());
  }
  void OnDisable() override { EventManager::Unsubscribe<SyncLevelTimer>(this, &key_); }

 private:
  // Only the address is used, together with the owner, to find the same subscription again in
  // OnDisable. The value does not matter.
  static inline const char key_ = 0;
};

class TimedTilesTest : public testing::PlayWorld {
 protected:
  // The fixtures derived from this one inherit the short countdowns as well, as long as their own
  // SetUp calls this one.
  void SetUp() override {
    PlayWorld::SetUp();
    LevelLink::SetConfigReader(CountdownConfig);
  }

  // Frames of the engine and of the clocks, 10 ms apart.
  void Run(int64_t ms) {
    // The clock moves before the engine in each step. A length that is not a multiple of 10 is
    // rounded up: Run(15) makes two steps and so 20 ms.
    for (int64_t t = 0; t < ms; t += 10) {
      Advance(10);
      engine->Frame(0.01f);
    }
  }

  // A free tile of the shipped template, on its own under a holder object, given a kind.
  Tile& MakeTile(TileType type, bool blocked = false) {
    // Each call overwrites the pointer without destroying the holder before it, so earlier tiles
    // live on unless the test destroys their holder first.
    holder = platform::GameObject::Create("Holder");
    platform::GameObject* object =
        platform::Instantiate(platform::Template::Load("tile"), &holder->GetTransform());
    // A function that returns a value cannot use ASSERT, so a failed load is reported here without
    // leaving the function.
    EXPECT_NE(object, nullptr);
    Tile& tile = *object->GetComponent<Tile>();
    tile.tileSettings = content.tileSettings.get();
    tile.Init(VectorInt3(1, 1, 0));
    tile.InitBackground(&content.fieldSettings->tileSets.front());
    tile.Init(content.fieldSettings->tileSets.front().tileSuits.front().tileOptions.empty()
                  ? nullptr
                  : std::make_shared<const TileOption>(),
              &content.fieldSettings->tileSets.front());
    // Blocked and appeared are set before the behaviour is added, so it finds the tile's final
    // state when it starts: a free tile begins its countdown at once and a covered one waits.
    tile.SetBlocked(blocked);
    tile.SetAppeared(true);
    tile.AddSpecialBehaviourComponent(type, true, 0);
    tile.InitSpecialBehaviour(&content.fieldSettings->tileSets.front());
    engine->Frame(0.01f);  // the behaviour starts
    return tile;
  }

  // The field activated, its tiles landed and its rule handlers listening.
  void PlayAndLand(Level& level) {
    Play(level);
    Run(1500);
  }
  // A fresh field object in place of the last one.
  void FreshField(bool engineTiles) {
    // The first call in a test finds no field and skips the removal. Otherwise a frame runs after
    // the destruction and before the new field is made.
    if (fieldObject) {
      platform::Destroy(fieldObject);
      engine->Frame(0.01f);
    }
    MakeField(engineTiles);
  }

  static SpecialTileWithTimer* Timed(Tile& tile) { return tile.GetComponent<SpecialTileWithTimer>(); }
  // A tile without the component counts as Complete, so the checks hold whether a finished
  // behaviour is still attached or already gone.
  static State StateOf(Tile& tile) {
    const auto* timed = Timed(tile);
    return timed ? timed->state : State::Complete;
  }
  // Sets the same marks as a match but involves no partner and no matching controller, so only the
  // tile's own behaviour responds.
  static void Take(Tile& tile) {
    tile.StartMatching();
    tile.SetMatched(true);
  }

  // Owner of the tile made last. Destroying it takes that tile along.
  platform::GameObject* holder = nullptr;
};

// Skipping the animations skips the last warning's clip, not its second: a fast game's
// tile gives out when it would at the real pace.
TEST_F(TimedTilesTest, ACountdownRunsOnTheGameClockToItsUnmatchedEnd) {
  // Both passes expect the same times. The listener is made anew in each pass, so the count starts
  // from zero again.
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipped" : "played");
    Skip(skip);
    Heard<EvAddPairs> added;
    Tile& tile = MakeTile(TileType::Flower);
    EXPECT_EQ(StateOf(tile), State::Active) << "free at once: active at once";
    EXPECT_NE(Timed(tile)->ActivationEffect(), nullptr);
    Run(14990);
    EXPECT_EQ(StateOf(tile), State::Active);
    Run(20);
    EXPECT_EQ(StateOf(tile), State::Warning) << "15 s: activation less warning";
    // The calls add up to 14990 + 20 + 3990 = 19000 ms here, then to 19900 and to 20100. The last
    // state is still running at 19.9 s and over by 20.1 s, so the end lies at the full 20 seconds.
    Run(3990);
    EXPECT_EQ(StateOf(tile), State::WarningLast) << "19 s: one second of warning left";
    Run(900);
    EXPECT_EQ(StateOf(tile), State::WarningLast);
    EXPECT_EQ(added.Count(), 0u);
    Run(200);
    EXPECT_EQ(StateOf(tile), State::Complete) << "\"warning_last\" has played";
    ASSERT_EQ(added.Count(), 1u);
    EXPECT_EQ(added.events[0].optionType, TileType::Basic);
    EXPECT_EQ(added.events[0].pairsCount, 2);
    EXPECT_EQ(tile.tileType, TileType::None) << "an ordinary tile from now on";
    EXPECT_EQ(tile.view.symbolSprite.sprite, content.tileSettings->flowerBigSprite);
    // The first pass's tile has to go with its effects before the second pass makes its own.
    platform::Destroy(holder);
    engine->Frame(0.01f);
  }
  Skip(false);
}

TEST_F(TimedTilesTest, BlockingRestartsTheCountdownExceptInItsLastWarning) {
  Tile& tile = MakeTile(TileType::Freezing);
  // One second past the start of the warning at 15 s, so the tile is blocked in the middle of it.
  Run(16000);
  ASSERT_EQ(StateOf(tile), State::Warning);
  tile.SetBlocked(true);
  EXPECT_EQ(StateOf(tile), State::Inactive);
  EXPECT_EQ(Timed(tile)->ActivationEffect(), nullptr);
  Run(1000);
  tile.SetBlocked(false);
  EXPECT_EQ(StateOf(tile), State::Active) << "free again: the full length again";
  // If the countdown had only been resumed, the warning would be due at once. Instead the tile is
  // still active after 14.9 s and reaches its last warning at 14900 + 4100 = 19000 ms, counted
  // from the unblocking.
  Run(14900);
  EXPECT_EQ(StateOf(tile), State::Active);
  Run(4100);
  ASSERT_EQ(StateOf(tile), State::WarningLast);
  Heard<EvTileFreezed> frozen;
  tile.SetBlocked(true);
  EXPECT_EQ(StateOf(tile), State::WarningLast) << "the last warning ignores blocking";
  // The last warning lasts one second, so 1100 ms takes it past the end although the tile is
  // covered.
  Run(1100);
  EXPECT_EQ(frozen.Count(), 1u);
  EXPECT_TRUE(tile.Frozen());
  EXPECT_TRUE(tile.view.frozenSpot.enabled);
  tile.SetBlocked(false);
  EXPECT_TRUE(tile.AvailableForMatch()) << "frozen is a look only";
}

TEST_F(TimedTilesTest, APausedGameFreezesTheTimersAndTheAnimation) {
  Heard<EvAddPairs> added;
  Tile& tile = MakeTile(TileType::Flower);
  // Half a second into the last warning. The pause that follows is far longer than what is left of
  // it.
  Run(19500);
  ASSERT_EQ(StateOf(tile), State::WarningLast);
  Toggle(false, false);
  Run(10000);
  EXPECT_EQ(StateOf(tile), State::WarningLast) << "the last warning's animation stands still";
  EXPECT_EQ(added.Count(), 0u);
  Toggle(true, false);
  // The remaining half second passes now that the clock runs again, and the result comes exactly
  // once.
  Run(1100);
  EXPECT_EQ(StateOf(tile), State::Complete);
  EXPECT_EQ(added.Count(), 1u);

  // The first part paused during an animation. This one pauses in the first phase, where a timer
  // on the game clock decides.
  Tile& other = MakeTile(TileType::Rabbit);
  const int64_t before = Now(TimerType::GameLogic);
  Toggle(false, false);
  Run(30000);
  EXPECT_EQ(Now(TimerType::GameLogic), before);
  EXPECT_EQ(StateOf(other), State::Active) << "the phase timers stop too";
  Toggle(true, false);
  // No time had passed before the pause, so the warning is due 15 s after the clock resumes. Had
  // the 30 s counted, the whole countdown would be over.
  Run(15100);
  EXPECT_EQ(StateOf(other), State::Warning);
}

TEST_F(TimedTilesTest, MatchedInItsLastWarningATileGivesTheMatchedResultOnly) {
  Heard<EvAddPairs> added;
  Heard<EvTileFreezed> frozen;
  for (TileType type : {TileType::Flower, TileType::Freezing}) {
    Tile& tile = MakeTile(type);
    Run(19500);
    ASSERT_EQ(StateOf(tile), State::WarningLast);
    // Taken half a second before the countdown would end by itself.
    Take(tile);
    EXPECT_EQ(StateOf(tile), State::Complete);
    // Runs well past the 20 s mark, where the unmatched result would have come if the match had
    // not ended the countdown.
    Run(2000);
  }
  EXPECT_EQ(added.Count(), 0u);
  EXPECT_EQ(frozen.Count(), 0u);
}

// A power-up strike takes a tile while it is still covered: only its matched flag counts.
TEST_F(TimedTilesTest, StruckWhileBlockedOnlyRabbitAndTimeBonusGiveTheirResult) {
  Heard<EvAddPairs> added;
  Heard<EvTileFreezed> frozen;
  Heard<EvChangePairsOptions> changed;
  Heard<EvRefillTimer> refills;
  // The time bonus needs a timer to fly to. Without one no refill would be sent, and the last
  // checks would fail for the wrong reason.
  platform::GameObject::Create("Timer")->AddComponent<TimerViewStub>();
  for (TileType type : {TileType::Flower, TileType::Freezing, TileType::Rabbit, TileType::TimeBonus}) {
    Tile& tile = MakeTile(type, true);
    ASSERT_EQ(StateOf(tile), State::Inactive);
    Take(tile);
    // Longer than the bonus needs: a delay of 500 ms and a flight of 750 ms make 1250 ms.
    Run(1500);
  }
  EXPECT_EQ(added.Count(), 0u);
  EXPECT_EQ(frozen.Count(), 0u);
  // One event out of four tiles, so the rabbit sent it and the other three kinds did not.
  ASSERT_EQ(changed.Count(), 1u);
  EXPECT_EQ(changed.events[0].tileOption, content.tileSettings->rabbitTileOption);
  EXPECT_EQ(changed.events[0].pairsCount, 3);
  ASSERT_EQ(refills.Count(), 1u);
  EXPECT_EQ(refills.events[0].reason, RefillTimerReason::TimeBonusTile);
  EXPECT_EQ(refills.events[0].secondsCount, 12);
}

TEST_F(TimedTilesTest, TheTimeBonusFliesToTheTimerUnderTheChoreographyLock) {
  Heard<EvRefillTimer> refills;
  {
    // No timer shown: no time and no lock.
    Tile& tile = MakeTile(TileType::TimeBonus);
    Take(tile);
    EXPECT_FALSE(ModeOn(Mode::FieldChoreographyPlaying));
    Run(2000);
    EXPECT_EQ(refills.Count(), 0u);
  }
  // Made only now, because the part above depends on there being no timer. It stands away from the
  // tile so that there is a way to fly.
  platform::GameObject* timer = platform::GameObject::Create("Timer");
  timer->AddComponent<TimerViewStub>();
  timer->GetTransform().SetPosition({3.f, 7.f, 0.f});
  Tile& tile = MakeTile(TileType::TimeBonus);
  Take(tile);
  EXPECT_TRUE(ModeOn(Mode::FieldChoreographyPlaying)) << "held while the bonus flies";
  Run(1000);
  EXPECT_EQ(refills.Count(), 0u) << "500 ms delay and 750 ms of flight";
  EXPECT_TRUE(ModeOn(Mode::FieldChoreographyPlaying));
  // The total is now 1400 ms, beyond the 1250 ms of delay and flight. At 1000 ms the bonus was
  // still under way.
  Run(400);
  ASSERT_EQ(refills.Count(), 1u);
  EXPECT_EQ(refills.events[0].secondsCount, 12);
  EXPECT_FALSE(ModeOn(Mode::FieldChoreographyPlaying));

  // The level goes while the bonus flies: the count comes back, no time is added.
  Tile& quit = MakeTile(TileType::TimeBonus);
  Take(quit);
  EXPECT_TRUE(ModeOn(Mode::FieldChoreographyPlaying));
  Run(300);
  // At 300 ms the bonus is still inside its delay. Destroying the holder removes the tile that
  // started it, and the lock it took must come back all the same.
  platform::Destroy(holder);
  Run(2000);
  EXPECT_FALSE(ModeOn(Mode::FieldChoreographyPlaying));
  EXPECT_EQ(refills.Count(), 1u);
  // The log would show a lock given back more often than it was taken, which the mode alone cannot
  // tell.
  EXPECT_FALSE(log.Contains("shouldn't be less than zero"));
}

// Locked tiles on a field: a ring of tiles round a middle one.
class LockedTilesTest : public TimedTilesTest {
 protected:
  // Twelve tiles in a 4 x 3 block; (3, 3, 0) has eight around it, a corner three.
  Level& Block() {
    // Each tile covers two by two cells, so 8 by 6 characters give 4 by 3 tiles, centred on odd
    // coordinates from (1, 1) to (7, 5).
    return MakeLevel({8, 6, 1}, testing::CellsFromDrawing({{"########", "########", "########",
                                                           "########", "########", "########"}}));
  }
  // Only attaches the behaviour and lets it start. The tests call InitState themselves, so they
  // can first look at or change what surrounds the tile.
  LockedTile& Lock(Tile& tile, int preset) {
    tile.AddSpecialBehaviourComponent(TileType::Locked, true, preset);
    engine->Frame(0.01f);
    auto* locked = tile.GetComponent<LockedTile>();
    EXPECT_NE(locked, nullptr);
    return *locked;
  }
  // Recognises the unlocking by its clip, so other sounds of the field do not disturb the count.
  int UnlockSounds() const {
    int n = 0;
    for (const auto& e : sounds->events) n += e.clip.Name() == "audio/sfx/select.wav";
    return n;
  }
  void SetUp() override {
    TimedTilesTest::SetUp();
    sounds.emplace();
  }
  void TearDown() override {
    // The listener goes before the base class takes the world down, in the reverse of the order in
    // SetUp.
    sounds.reset();
    TimedTilesTest::TearDown();
  }
  // Optional because the listener can only be made once the base SetUp has run, which is after the
  // fixture's members are constructed.
  std::optional<Heard<EvPlaySound>> sounds;
};

TEST_F(LockedTilesTest, TheBudgetIsThePresetOrTheTilesAroundWhicheverIsLess) {
  MakeField(true);
  Level& level = Block();
  PlayAndLand(level);
  Tile& corner = *At(*field, {1, 1, 0});
  // The preset of 5 is more than the three neighbours at (3, 1), (1, 3) and (3, 3), so the smaller
  // number wins.
  LockedTile& locked = Lock(corner, 5);
  locked.InitState(true);
  EXPECT_EQ(locked.effectDurationInTurns, 3) << "a corner has three around it";
  EXPECT_EQ(locked.turnsLeft, 3);
  EXPECT_TRUE(corner.Locked);
  EXPECT_FALSE(corner.AvailableForMatch());
  EXPECT_EQ(corner.view.textCounter.text, "3") << "the counter follows";
  EXPECT_TRUE(corner.view.textCounter.enabled);
}

TEST_F(LockedTilesTest, NeighboursLeavingUnlockItOnceAndOneArrivingLocksItAgain) {
  MakeField(true);
  Level& level = Block();
  PlayAndLand(level);
  Tile& middle = *At(*field, {3, 3, 0});
  // Here the preset of 3 is the smaller number, as the middle tile has eight around it.
  LockedTile& locked = Lock(middle, 3);
  locked.InitState(true);
  ASSERT_EQ(locked.turnsLeft, 3);
  // Each departure takes one turn: 3, 2, 1, 0. Five neighbours are left, so the budget and not an
  // empty surrounding opens the lock.
  for (const VectorInt3 cell : {VectorInt3(1, 1, 0), VectorInt3(3, 1, 0), VectorInt3(5, 1, 0)})
    level.UnregisterTile(*At(*field, cell));
  EXPECT_EQ(locked.turnsLeft, 0);
  EXPECT_FALSE(middle.Locked);
  EXPECT_EQ(UnlockSounds(), 1) << "one unlock sound";
  EXPECT_EQ(middle.view.textCounter.text, "0");

  level.InstantiateTile(field->MakeTileTemplate(), VectorInt3(3, 1, 0), 40);
  EXPECT_EQ(locked.turnsLeft, 1) << "an arriving neighbour locks it again";
  EXPECT_TRUE(middle.Locked);
  EXPECT_EQ(UnlockSounds(), 1) << "locking makes no sound";

  // Six tiles are around it now, so a fresh start would give min(3, 6) = 3. The call must keep the
  // lower count already reached.
  locked.InitState(false);
  EXPECT_EQ(locked.turnsLeft, 1) << "a re-initialisation never raises the count";
  EXPECT_EQ(middle.tileType, TileType::Locked);
}

TEST_F(LockedTilesTest, WithNothingAroundItUnlocksAtActivationSilentlyAndForGood) {
  MakeField(true);
  // The cells around x = 3 stay empty, which leaves the tile at 1 without a neighbour, while those
  // at 5, 7 and 9 touch one another.
  Level& level = MakeLevel({10, 2, 1}, {{1, 1, 0}, {5, 1, 0}, {9, 1, 0}, {7, 1, 0}});
  PlayAndLand(level);
  Tile& alone = *At(*field, {1, 1, 0});
  LockedTile& locked = Lock(alone, 4);
  locked.InitState(true);
  // The behaviour removes itself, and the frame lets that removal take effect before the component
  // is looked up.
  engine->Frame(0.01f);
  EXPECT_FALSE(alone.Locked);
  EXPECT_EQ(alone.tileType, TileType::None);
  EXPECT_EQ(alone.GetComponent<LockedTile>(), nullptr);
  EXPECT_EQ(UnlockSounds(), 0);
  // Fills the gap right beside the tile. With its behaviour gone, nothing reacts to the newcomer.
  level.InstantiateTile(field->MakeTileTemplate(), VectorInt3(3, 1, 0), 40);
  EXPECT_FALSE(alone.Locked) << "never again";
}

TEST_F(LockedTilesTest, AShuffleOntoAnOrdinaryPlaceRunsItsTurnsOutAndRemovesIt) {
  MakeField(true);
  // Added before the level is played, so that it is listening when the field is activated.
  AddHandler<ShuffleHandler>();
  Level& level = Block();
  PlayAndLand(level);
  Tile& middle = *At(*field, {3, 3, 0});
  LockedTile& locked = Lock(middle, 3);
  locked.InitState(true);
  ASSERT_TRUE(middle.Locked);
  // No place of the block is a locked one, so the tile lands on an ordinary place.
  ASSERT_NE(middle.pairingInfo.tileType, TileType::Locked);
  SyncShuffle request(PowerUpReason::None);
  ASSERT_TRUE(EventManager::SyncBroadcast(request).executed);
  // Leaves time for the shuffle to play and for the lock's removal after it.
  Run(3000);
  EXPECT_FALSE(middle.Locked);
  EXPECT_EQ(middle.GetComponent<LockedTile>(), nullptr);
  EXPECT_EQ(middle.tileType, TileType::None);
  // Three turns run out, but the lock opens only once.
  EXPECT_EQ(UnlockSounds(), 1);
}

class HiddenTilesTest : public TimedTilesTest {};

TEST_F(HiddenTilesTest, SelectingTurnsItUpAndDeselectingDownWithAFlipOnlyWhenFree) {
  Heard<EvPlaySound> sounds;
  const auto played = [&](const std::string& clip) {
    int n = 0;
    for (const auto& e : sounds.events) n += e.clip.Name() == clip;
    return n;
  };
  Tile& tile = MakeTile(TileType::Hidden);
  Run(500);
  EXPECT_EQ(played("audio/sfx/tile_hide.wav"), 1) << "a free tile turns face down with a flip";
  EXPECT_TRUE(tile.Hidden()) << "face down from the start";
  EXPECT_FALSE(tile.IsEffectScheduled());
  // Hidden() changes at once, while the flip goes on for some time. IsEffectScheduled tells
  // whether it is still running.
  tile.SetSelected(true);
  EXPECT_FALSE(tile.Hidden());
  EXPECT_TRUE(tile.IsEffectScheduled());
  Run(50);
  EXPECT_FALSE(tile.view.visible) << "the flip plays in place of the tile";
  // 450 ms after the selection the flip is over and the tile itself is drawn again.
  Run(400);
  EXPECT_TRUE(tile.view.visible);
  EXPECT_FALSE(tile.IsEffectScheduled());
  tile.SetSelected(false);
  EXPECT_TRUE(tile.Hidden());
  Run(450);
  EXPECT_FALSE(tile.IsEffectScheduled());
  EXPECT_EQ(played("audio/sfx/tile_reveal.wav"), 1) << "each flip sounds once";
  EXPECT_EQ(played("audio/sfx/tile_hide.wav"), 2);

  tile.SetBlocked(true);
  Run(100);
  tile.SetSelected(true);  // a blocked tile may still be shown: no flip then
  Run(20);
  EXPECT_TRUE(tile.view.visible) << "blocked: the face changes without an animation";
  EXPECT_FALSE(tile.IsEffectScheduled());
  EXPECT_EQ(played("audio/sfx/tile_reveal.wav"), 1) << "no flip, no sound";
}

TEST_F(HiddenTilesTest, TakingAFaceDownTileWaitsForItsFlipUnlessChoreographiesAreSkipped) {
  Tile& tile = MakeTile(TileType::Hidden);
  Run(500);
  ASSERT_TRUE(tile.Hidden());
  Heard<EvTileReadyToRemove> ready;
  SyncPrepareTileToRemove request(&tile);
  // The answer tells the caller to wait, and the permission to remove the tile follows later as an
  // event.
  EXPECT_TRUE(EventManager::SyncBroadcast(request).needWaitEffect);
  EXPECT_EQ(ready.Count(), 0u) << "never inside the request";
  Run(450);
  ASSERT_EQ(ready.Count(), 1u);
  EXPECT_EQ(ready.events[0].tile, &tile);
  EXPECT_FALSE(tile.Hidden());
  // Deselecting normally turns a free hidden tile down again, as the test before this one shows.
  // The removal request takes precedence.
  tile.SetSelected(false);
  EXPECT_FALSE(tile.Hidden()) << "chosen for removal, it stays face up";

  // Set before the tile is made, because the behaviour starts inside MakeTile.
  Skip(true);
  Tile& skipped = MakeTile(TileType::Hidden);
  Run(100);
  EXPECT_FALSE(skipped.Hidden()) << "skipping, it never turns";
  SyncPrepareTileToRemove fast(&skipped);
  EXPECT_FALSE(EventManager::SyncBroadcast(fast).needWaitEffect);
  // The count stays at the one event of the first tile: a caller that need not wait gets no later
  // notice.
  Run(500);
  EXPECT_EQ(ready.Count(), 1u);
}

// Added pairs on an activated field whose tiles are plain (no engine objects).
class AddedPairsTest : public TimedTilesTest {
 protected:
  // The handler has to exist before the level is played. A field left from an earlier pass is
  // replaced first, so loops may call this repeatedly.
  AddTilesHandler& Start(Level& level) {
    FreshField(false);
    AddTilesHandler& handler = AddHandler<AddTilesHandler>();
    PlayAndLand(level);
    return handler;
  }
  // Keeps the order of the pairs and of the two tiles in each, so the tests can compare the exact
  // numbering.
  static std::vector<int32_t> Indices(const EvPairsAdded& ev) {
    std::vector<int32_t> out;
    for (const TilePair& p : ev.pairs) {
      out.push_back(p.Item1()->pairingInfo.pairingIndex);
      out.push_back(p.Item2()->pairingInfo.pairingIndex);
    }
    return out;
  }
  // Takes the field's pairs in recorded order (lowest pair number first), each only when
  // both tiles are free then.
  static bool ClearsInRecordedOrder(Field& f) {
    // Tiles without a pair number are left out here. They stay on the field and make the final
    // check for an empty field fail.
    std::map<int32_t, std::vector<Tile*>> byPair;
    for (Tile* t : f.tiles) {
      if (const auto n = t->pairingInfo.PairNumber()) byPair[*n].push_back(t);
    }
    for (auto& [n, pair] : byPair) {
      if (pair.size() != 2) return false;
      // Both must be free before either leaves. This takes tiles off the live field, which is
      // therefore used up afterwards.
      if (!f.Grid()->CanGetTile(*pair[0]) || !f.Grid()->CanGetTile(*pair[1])) return false;
      f.level->UnregisterTile(*pair[0]);
      f.level->UnregisterTile(*pair[1]);
    }
    return f.tiles.empty();
  }
};

TEST_F(AddedPairsTest, AddedPairsNumberDownwardFromTheLowestPairOnTheField) {
  struct Case {
    int32_t shift;
    std::vector<int32_t> expected;
  };
  // With 10 as the lowest index, the field's lowest pair is 5, so the new pairs are 4 (8, 9) and 3
  // (6, 7). With -3, the next two pairs are (-4, -5) and (-6, -7), whose members run downward as
  // well.
  for (const Case& c : {Case{10, {8, 9, 6, 7}}, Case{-3, {-4, -5, -6, -7}}}) {
    SCOPED_TRACE(c.shift);
    // Room above the upper tiles and beside the row's ends.
    AddTilesHandler& handler = Start(MakeLevel({12, 2, 3}, testing::RowWithTwoOnTop()));
    for (Tile* t : field->tiles) {
      const int32_t i = t->pairingInfo.pairingIndex;
      // Lowest index 10 (pair 5), or -3 (pair -1): every other pair moves along.
      t->pairingInfo.pairingIndex = c.shift >= 0 ? i + c.shift : (i == 0 ? -3 : i + 4);
    }
    (void)handler;
    Heard<EvPairsAdded> added;
    EventManager::Broadcast(EvAddPairs{TileType::Basic, 2});
    // Both pairs arrive in a single event, since the order between them is part of what is
    // checked.
    ASSERT_EQ(added.Count(), 1u);
    EXPECT_EQ(Indices(added.events[0]), c.expected);
    for (const TilePair& p : added.events[0].pairs) {
      EXPECT_FALSE(FieldGrid::TilesCellsIntersectsOrConnects(p.Item1()->CellCoord,
                                                              p.Item2()->CellCoord, Tile::tileSize))
          << "added tiles never touch each other";
      EXPECT_TRUE(p.Item1()->tileOption && p.Item1()->TypeId() == p.Item2()->TypeId());
      EXPECT_TRUE(p.Item1()->Appeared());
    }
    // Deactivated before it is cleaned up, so the next pass starts with a field that is not in
    // play.
    EventManager::Broadcast(EvDeactivateField{});
    field->Cleanup();
  }
}

TEST_F(AddedPairsTest, WithoutTwoFreePlacesApartNothingIsAddedAndStillTellsSo) {
  struct Case {
    const char* what;
    SizeInt3 grid;
    std::vector<VectorInt3> cells;
  };
  // The second grid is three layers deep with the lower two filled, so only the top layer has
  // room, at x = 1 and x = 3, and tiles there would touch.
  const std::vector<Case> cases = {
      {"no free place: the row fills its grid", {4, 2, 1}, {{1, 1, 0}, {3, 1, 0}}},
      {"two places, touching", {4, 2, 3}, {{1, 1, 0}, {3, 1, 0}, {1, 1, 1}, {3, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(MakeLevel(c.grid, c.cells));
    ASSERT_EQ(field->tiles.size(), c.cells.size());
    Heard<EvPairsAdded> added;
    EventManager::Broadcast(EvAddPairs{TileType::Basic, 2});
    // The event comes even when nothing was added, with an empty list, so a listener waiting for
    // the answer still gets one.
    ASSERT_EQ(added.Count(), 1u);
    EXPECT_TRUE(added.events[0].pairs.empty());
    EXPECT_EQ(field->tiles.size(), c.cells.size());
  }
}

TEST_F(AddedPairsTest, AfterEachAdditionTheRecordedOrderStillClearsTheField) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    // Seeded before the level starts, so both the deal and the added places follow from the seed
    // and a failure can be repeated.
    random.Seed(seed);
    Start(LoadLevel("13_specials.json"));
    for (int round = 0; round < 3; ++round) EventManager::Broadcast(EvAddPairs{TileType::Basic, 2});
    // Three requests of two pairs each could bring up to 12 tiles. The check asks only for more
    // than 72 in all, since a request may find too few places.
    EXPECT_GT(field->tiles.size(), 72u);
    EXPECT_TRUE(ClearsInRecordedOrder(*field));
    EventManager::Broadcast(EvDeactivateField{});
    field->Cleanup();
  }
}

// Changed pairs on isolated tiles (all free), numbered and given symbols by hand.
class ChangedPairsTest : public TimedTilesTest {
 protected:
  // Each call makes a new object, so two tiles of one symbol share a type id but not a pointer.
  // Code that compared pointers would find no pairs here.
  static std::shared_ptr<const TileOption> Symbol(int32_t typeId) {
    auto option = std::make_shared<TileOption>();
    option->typeId = typeId;
    option->sprites = {"🀀"};
    return option;
  }
  // Tile i: pairing index and symbol.
  void Deal(const std::vector<std::pair<int32_t, int32_t>>& tiles) {
    std::vector<VectorInt3> cells;
    // Tiles two cells wide stand four cells apart, at x = 1, 5, 9 and so on. Nothing touches or
    // covers them, so all are free.
    for (size_t i = 0; i < tiles.size(); ++i) cells.emplace_back(static_cast<int>(4 * i + 1), 1, 0);
    MakeField(false);
    handler = &AddHandler<ChangePairsOptionsHandler>();
    PlayAndLand(MakeLevel({static_cast<int>(4 * tiles.size()), 2, 1}, cells));
    ASSERT_EQ(field->tiles.size(), tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
      Tile& t = *At(*field, cells[i]);
      // Written over what the level's own start dealt, which is why it comes after the landing.
      t.pairingInfo.pairingIndex = tiles[i].first;
      t.Init(Symbol(tiles[i].second), nullptr);
      // The key is the pairing index and not the position in the list, so byIndex[6] may be the
      // sixth tile.
      byIndex[tiles[i].first] = &t;
    }
  }
  ChangePairsOptionsHandler* handler = nullptr;
  std::map<int32_t, Tile*> byIndex;
};

TEST_F(ChangedPairsTest, TwoGeneratorPairsFreeTheThirdIsTakenBySymbol) {
  // Pairs 0 and 1 whole; indices 4 and 6 belong to different pairs but share a symbol.
  Deal({{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 7}, {6, 7}, {8, 9}, {10, 11}});
  const auto rabbit = content.tileSettings->rabbitTileOption;
  EventManager::Broadcast(EvChangePairsOptions{rabbit, 3});
  // The first two come from the whole pairs 0 and 1. The third joins the tiles with indices 4 and
  // 6, which share symbol 7.
  EXPECT_EQ(handler->ChangedPairsCount(), 3);
  std::map<int32_t, int> perPair;
  int rabbits = 0;
  for (Tile* t : field->tiles) {
    // The rabbit option is one shared object, so comparing pointers is enough to recognise the
    // changed tiles.
    if (t->tileOption != rabbit) continue;
    ++rabbits;
    ++perPair[*t->pairingInfo.PairNumber()];
  }
  EXPECT_EQ(rabbits, 6);
  EXPECT_EQ(perPair.size(), 3u) << "each changed pair has a number of its own";
  for (const auto& [n, count] : perPair) {
    // The lowest pair dealt was 0, so a new number has to be negative.
    EXPECT_LT(n, 0) << "below every pair on the field";
    EXPECT_EQ(count, 2);
  }
  EXPECT_NE(byIndex[8]->tileOption, rabbit) << "a lone tile is never changed";
}

TEST_F(ChangedPairsTest, SpecialSymbolsAndSpecialKindsAreNeverChangedNorAPairTwice) {
  const int32_t special = TileOption::specialTileOptionStartIndex;
  // Pair 0 is ruled out by its symbol. Pairs 2, 3 and 4 each get one tile of a special kind below,
  // in pair 4 the second one, so one such tile is enough to exclude both.
  Deal({{0, special}, {1, special}, {2, 3}, {3, 3}, {4, 5}, {5, 5}, {6, 8}, {7, 8}, {8, 9}, {9, 9}});
  byIndex[4]->tileType = TileType::Flower;
  byIndex[6]->tileType = TileType::Rabbit;
  byIndex[9]->tileType = TileType::TimeBonus;
  const auto rabbit = content.tileSettings->rabbitTileOption;
  // Asks for five pairs although only one qualifies. The handler must stop there and not fill up
  // with unsuitable tiles.
  EventManager::Broadcast(EvChangePairsOptions{rabbit, 5});
  EXPECT_EQ(handler->ChangedPairsCount(), 1) << "only pair 1 may change, and only once";
  EXPECT_EQ(byIndex[2]->tileOption, rabbit);
  EXPECT_EQ(byIndex[3]->tileOption, rabbit);
  for (int32_t i : {0, 1, 4, 5, 6, 7, 8, 9}) EXPECT_NE(byIndex[i]->tileOption, rabbit) << i;
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

// Needs no field or clock, so it loads the content itself. The check returns its complaints as
// text.
TEST(FieldTemplatesCheckTest, EveryNamedEffectIsShippedWithTheAnimationsItsTilePlays) {
  platform::LogCapture log;
  FieldContent content;
  std::string error;
  ASSERT_TRUE(FieldContent::Load(TC_DATA_DIR, content, error)) << error;
  EXPECT_EQ(CheckFieldTemplates(*content.fieldSettings, *content.tileSettings, TC_DATA_DIR), "");

  // This effect is shipped, but it lacks the animations a countdown plays. The report must name
  // both the setting and the missing animation.
  content.tileSettings->rabbitTileActivationEffectTemplate = platform::TemplateRef("effects/highlight");
  const std::string noCountdown =
      CheckFieldTemplates(*content.fieldSettings, *content.tileSettings, TC_DATA_DIR);
  EXPECT_NE(noCountdown.find("rabbitTileActivationEffectTemplate"), std::string::npos) << noCountdown;
  EXPECT_NE(noCountdown.find("\"appear\""), std::string::npos) << noCountdown;

  // Puts the first change back, so the last report is about the missing shuffle effect.
  content.tileSettings->rabbitTileActivationEffectTemplate = platform::TemplateRef("effects/rabbit_activation");
  content.fieldSettings->shuffleEffectTemplate = platform::TemplateRef("effects/no_such_effect");
  const std::string missing =
      CheckFieldTemplates(*content.fieldSettings, *content.tileSettings, TC_DATA_DIR);
  EXPECT_NE(missing.find("shuffleEffectTemplate names \"effects/no_such_effect\", which is not shipped"),
            std::string::npos)
      << missing;
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

TEST_F(TimedTilesTest, OneShotEffectsOnATileGoOnceTheyHavePlayed) {
  Tile& tile = MakeTile(TileType::Basic);
  for (const platform::TemplateRef* effect :
       {&content.tileSettings->highlightTileEffectTemplate,
        &content.tileSettings->flowerTileInfectionEffectTemplate}) {
    SCOPED_TRACE(effect->Path());
    // The effect destroys itself after playing. A weak reference turns null then, where a plain
    // pointer would dangle.
    platform::WeakRef<platform::GameObject> shown(tile.PlaySkeletonEffect(*effect, true, true));
    ASSERT_NE(shown.Get(), nullptr);
    Run(1000);
    EXPECT_EQ(shown.Get(), nullptr);
  }
}

}  // namespace
}  // namespace tc

/*
 * Plays whole level sessions in a test world and checks the events, stats, locks and pictures that
 * come out. A test opens a session through Play or Open, drives the engine by frames or fixed
 * steps, taps pairs, and reads what the recorders caught. With choreographies skipped a level
 * takes few steps; at the real pace a test must first wait for the start and for the input lock to
 * go. LevelOnScreenTest adds a presenter and pointer input, and ShippedLevelTest repeats games
 * over the level files with fixed seeds. The session must close before the world under it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/level/GameController.h"
#include "gameplay/level/LevelController.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/ScoreController.h"
#include "platform/engine/Camera.h"
#include "platform/present/Canvas.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/SdlRenderer.h"
#include "platform/services/AnalyticsSinks.h"
#include "services/TrackingEvents.h"
#include "ui/ErrorCode.h"
#include "ui/UIGroup.h"

namespace tc {
namespace {

using testing::Recorder;

// Zero seconds makes an untimed level.
nlohmann::json Row(int count, int seconds = 0) { return testing::RowLevel(count, seconds); }

// The game scene with one level, driven frame by frame.
class LevelFlowTest : public testing::GameDataWorld {
 protected:
  // The session goes first, while the base fixture's world still stands; left to the member's
  // destructor, it would outlive the base TearDown.
  void TearDown() override {
    session.reset();
    GameDataWorld::TearDown();
  }

  // Takes the level as JSON instead of a file. The assertions sit in Open, and a failed ASSERT
  // there returns only from Open, so the test body would still go on.
  void Play(nlohmann::json level, bool skip, bool autoplay = false) {
    LevelSession::Options options;
    options.levelData = std::move(level);
    options.skipChoreographies = skip;
    options.autoplay = autoplay;
    Open(std::move(options));
  }
  void Open(LevelSession::Options options) {
    // Read before the move below, after which options no longer holds a dependable value.
    const bool skip = options.skipChoreographies;
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    ASSERT_TRUE(session->Load(error)) << error;
    session->Start();
    // Skipping, the story before the level takes one fixed step.
    if (skip && !stayAtStart) engine->StepFixed();
  }
  // The condition is tested before the first frame and again for the return value, so one that
  // already holds costs no frame, and it must bear being called twice in a row. The default limit
  // of 20000 frames is about 333 seconds of game time.
  bool FramesUntil(const std::function<bool()>& done, int limit = 20000, float dt = 1.f / 60.f) {
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(dt);
    return done();
  }
  static int32_t TilesOnField() {
    SyncTilesCount count;
    return EventManager::SyncBroadcast(count).tilesCount;
  }
  // Dereferenced without a check, like Controller below: call these only while an open session has
  // put the object into the scene.
  static Field& TheField() { return *platform::FindObjectOfType<Field>(); }
  static LevelController& Controller() { return *platform::FindObjectOfType<LevelController>(); }

  // Two free tiles of one face; none when the field has no such pair.
  static std::optional<TilePair> FreePair() {
    // Holds the first free tile met for each type id. emplace leaves an existing entry alone, so
    // with types 3, 5, 3 the third tile finds the first one, and those two are returned.
    std::map<int32_t, Tile*> seen;
    for (Tile* t : TheField().GetAvailableTiles()) {
      auto [it, added] = seen.emplace(t->TypeId(), t);
      if (!added) return TilePair(it->second, t);
    }
    return std::nullopt;
  }
  // Sends the click events straight to the game, past the camera and the pointer; TapOnScreen is
  // the way through both.
  static void Tap(const TilePair& pair) {
    EventManager::Broadcast(EvTileClick{pair.Item1()});
    EventManager::Broadcast(EvTileClick{pair.Item2()});
  }
  // Taps a free pair and lets the match end.
  void MatchOnePair() {
    // The count has to drop by two during the broadcast itself, before a frame runs; only then
    // does the wait for the disappearance begin, at most 600 frames or ten seconds. A failed
    // ASSERT leaves this helper only, so a caller that loops must look at HasFatalFailure.
    const auto pair = FreePair();
    ASSERT_TRUE(pair.has_value());
    const int32_t before = TilesOnField();
    Tap(*pair);
    ASSERT_EQ(TilesOnField(), before - 2);
    ASSERT_TRUE(FramesUntil([] { return !ModeOn(Mode::FieldChoreographyPlaying); }, 600));
  }
  bool Started() const { return levelStarted.size() > 0; }

  // Set before Play to leave out the fixed step in Open, so that a test can look at a skipping
  // session before its start-up has run.
  bool stayAtStart = false;

  std::unique_ptr<LevelSession> session;
  // Fixture members, so they already listen when a test opens its level: when skipping, the level
  // start is broadcast before Open returns.
  Recorder<EvLevelStarted> levelStarted;
  Recorder<EvLevelCompleted> completed;
};

TEST_F(LevelFlowTest, SkippedChoreographiesEndEveryStepByTheNextFixedStep) {
  Recorder<EvFieldActivated> activated;
  stayAtStart = true;
  Play(Row(6), true);
  EXPECT_TRUE(activated.events.empty()) << "the story's place: one fixed step";
  engine->StepFixed();
  EXPECT_EQ(activated.size(), 1u);
  EXPECT_EQ(levelStarted.size(), 1u);
  EXPECT_FALSE(ModeOn(Mode::PlayerInputLocked));
  EXPECT_EQ(TilesOnField(), 6);

  // left is the count expected after the tap: six tiles go to 4, 2 and 0 in three passes, which
  // are the three moves in the stats below.
  for (int left = 4; left >= 0; left -= 2) {
    SCOPED_TRACE(left);
    const auto pair = FreePair();
    ASSERT_TRUE(pair.has_value());
    // Weak references turn false once the tile is destroyed; the raw pointers in the pair could
    // not be asked that after the step.
    const platform::WeakRef<Tile> first(pair->Item1());
    const platform::WeakRef<Tile> second(pair->Item2());
    Tap(*pair);
    EXPECT_TRUE(ModeOn(Mode::FieldChoreographyPlaying)) << "the pair holds the lock";
    EXPECT_EQ(TilesOnField(), left) << "off the grid at once";
    engine->StepFixed();
    EXPECT_FALSE(ModeOn(Mode::FieldChoreographyPlaying)) << "back to where it was";
    EXPECT_FALSE(first) << "destroyed";
    EXPECT_FALSE(second);
  }
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_FALSE(completed.back().stats.levelFailed);
  EXPECT_EQ(completed.back().stats.moves, 3);
  EXPECT_EQ(completed.back().stats.movesLeft, 0);
}

// Needs the real pace: with choreographies skipped the first match would be over before the second
// could overlap it.
TEST_F(LevelFlowTest, OverlappingMatchesReleaseTheLockAfterTheirLastTile) {
  Play(Row(8), false);
  ASSERT_TRUE(FramesUntil([&] { return Started(); }));
  // The start event alone does not say that taps are accepted, so the lock is waited for as well.
  ASSERT_TRUE(FramesUntil([] { return !ModeOn(Mode::PlayerInputLocked); }));
  std::vector<platform::WeakRef<Tile>> leaving;
  Recorder<EvModeChanged> modes;
  bool allGoneAtRelease = false;
  // Gone: destroyed, or off the grid with its disappearance over (it is destroyed next).
  modes.onEvent = [&](const EvModeChanged& ev) {
    if (ev.mode != Mode::FieldChoreographyPlaying || ev.enabled) return;
    allGoneAtRelease = std::all_of(leaving.begin(), leaving.end(), [](const auto& t) {
      return !t || (!t.Get()->IsOnField && t.Get()->disappeared);
    });
  };
  auto first = FreePair();
  ASSERT_TRUE(first);
  Tap(*first);
  // The callback captured this vector by reference, so tiles added here and after the second tap
  // are part of its check.
  leaving = {first->Item1(), first->Item2()};
  Frames(6);  // 100 ms later
  auto second = FreePair();
  ASSERT_TRUE(second);
  Tap(*second);
  leaving.emplace_back(second->Item1());
  leaving.emplace_back(second->Item2());
  ASSERT_TRUE(ModeOn(Mode::FieldChoreographyPlaying));
  ASSERT_TRUE(FramesUntil([] { return !ModeOn(Mode::FieldChoreographyPlaying); }, 600));
  int releases = 0;
  for (const auto& ev : modes.events) {
    // The comparison adds 1 for a release and 0 for other mode changes. Two would mean that the
    // first match let go of the lock while the second was still running.
    releases += ev.mode == Mode::FieldChoreographyPlaying && !ev.enabled;
  }
  EXPECT_EQ(releases, 1) << "one release for both matches";
  EXPECT_TRUE(allGoneAtRelease);
}

// A loss and then a win are requested in the same frame. The level is timed, so the missing time
// bonus comes from the loss and not from the lack of a timer.
TEST_F(LevelFlowTest, TheFirstCompletionRequestWins) {
  Recorder<EvLevelFailed> failed;
  Recorder<EvCompleteLevel> stopped;
  Recorder<EvAddScoreForTimeBonus> timeBonus;
  std::vector<std::string> order;
  failed.onEvent = [&](const EvLevelFailed&) { order.push_back("failed"); };
  stopped.onEvent = [&](const EvCompleteLevel&) { order.push_back("complete"); };
  Play(Row(6, 30), true);
  MatchOnePair();
  EventManager::Broadcast(EvStartLevelCompletion{false, LevelFailReason::Quit});
  EventManager::Broadcast(EvStartLevelCompletion{true, LevelFailReason::None});
  ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; }));
  // Ten frames more, in which a second completion would show up if the later request had been
  // taken too.
  Frames(10);
  ASSERT_EQ(completed.size(), 1u);
  const EvLevelCompleted& result = completed.back();
  EXPECT_EQ(result.failReason, LevelFailReason::Quit);
  EXPECT_TRUE(result.stats.levelFailed);
  // The failure is announced before the level is told to complete.
  EXPECT_EQ(order, (std::vector<std::string>{"failed", "complete"}));
  EXPECT_TRUE(timeBonus.events.empty()) << "no bonus for a lost level";
  EXPECT_EQ(result.stats.stars, 0);
  EXPECT_EQ(result.stats.winsCount, 0);
  EXPECT_EQ(result.stats.attemptsCount, 1);
}

TEST_F(LevelFlowTest, AWinWithTilesLeftCountsTheMovesAsTheyWere) {
  Recorder<EvUpdateLevelStats> updates;
  std::vector<std::string> order;
  updates.onEvent = [&](const EvUpdateLevelStats&) { order.push_back("update"); };
  completed.onEvent = [&](const EvLevelCompleted&) { order.push_back("completed"); };
  LevelSession::Options options;
  options.levelFile = TC_DATA_DIR "/levels/01_footbridge.json";
  options.skipChoreographies = true;
  Open(std::move(options));
  const int32_t start = TilesOnField();
  // Each pass takes two tiles away. The loop stops with six on the field, hence movesLeft 6 / 2 =
  // 3, and the matches made so far are (start - 6) / 2.
  while (TilesOnField() > 6) {
    MatchOnePair();
    // An ASSERT in MatchOnePair ends only that call; without this line a field with no free pair
    // would keep the loop running forever.
    if (HasFatalFailure()) return;
  }
  EventManager::Broadcast(EvStartLevelCompletion{true, LevelFailReason::None});
  ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; }));
  const LevelStats& stats = completed.back().stats;
  EXPECT_EQ(stats.movesLeft, 3);
  EXPECT_EQ(stats.moves, (start - 6) / 2);
  EXPECT_FALSE(stats.levelFailed);
  EXPECT_EQ(stats.winsCount, 1);
  EXPECT_EQ(stats.attemptsCount, 1);
  EXPECT_EQ(stats.userSkill, 5) << "no skill record";
  EXPECT_FALSE(stats.hasTimer);
  EXPECT_EQ(stats.timeSpendInSec, 0);
  // The stats are updated before the completion is announced, and both events carry equal stats.
  EXPECT_EQ(order, (std::vector<std::string>{"update", "completed"}));
  EXPECT_EQ(updates.back().stats, stats);
}

// The first level's story shows the level's own top bar before the deal; the map's bars (and
// the trail panel that shares the map's top group) stay away the whole level.
TEST_F(LevelFlowTest, TheStoryBeforeALevelShowsTheLevelsBarsNotTheMaps) {
  LevelSession::Options options;
  options.levelFile = TC_DATA_DIR "/levels/01_footbridge.json";
  Open(std::move(options));
  // Asks by a synchronous event whether the whole group is hidden; the answer is in the request
  // when the broadcast returns.
  const auto hidden = [](UIGroup group) {
    SyncUIVisibilityState state;
    state.visibilityGroup = group;
    return EventManager::SyncBroadcast(state).allHidden;
  };
  ASSERT_TRUE(FramesUntil([&] { return TilesOnField() > 0 && !hidden(UIGroup::GameHUDTop); }, 600));
  // Two seconds, checked after each frame, so that a map bar that shows for a single frame is
  // caught as well.
  for (int i = 0; i < 120; ++i) {
    engine->Frame(1.f / 60.f);
    for (UIGroup map : {UIGroup::LocationHUDTop, UIGroup::LocationHUDScroll,
                        UIGroup::LocationHUDSpecialOffers, UIGroup::LocationHUDLeft}) {
      ASSERT_TRUE(hidden(map)) << "map group " << static_cast<int>(map) << " shows at frame " << i;
    }
  }
}

// Entering the level tells the publishing service which level starts, and at the real pace
// plays the level's in-level story point before the level starts; a fast run has no story.
TEST_F(LevelFlowTest, EnteringALevelTracksItsStartAndPlaysItsStoryPointBeforeIt) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipped" : "played");
    platform::RecordingSink tracked;
    std::vector<std::string> order;
    Recorder<EvMilestoneAchieved> milestones;
    // Keeps only the story point milestones; the others would break the exact comparison with the
    // expected order.
    milestones.onEvent = [&](const EvMilestoneAchieved& e) {
      if (e.name.find("story_point") != std::string::npos) order.push_back(e.name);
    };
    levelStarted.onEvent = [&](const EvLevelStarted&) { order.push_back("level started"); };
    nlohmann::json level = Row(6);
    level["storyPoints"] = nlohmann::json::parse(
        R"([{"type": 15, "storyObjects": ["story/TUT/ShowLevelHUD"]}])");
    Play(level, skip);
    // The played run needs the frames for its story. In the skipped run the condition may hold
    // already, and then no frame is spent.
    ASSERT_TRUE(FramesUntil([&] { return Started(); }, 1200));
    const std::string id = ToString(LevelId(LevelSession::kCase, 0));
    const std::vector<std::string> story = {id + "_InLevelBeforeLevel_story_point_started",
                                            id + "_InLevelBeforeLevel_story_point_completed",
                                            "level started"};
    EXPECT_EQ(order, skip ? std::vector<std::string>{"level started"} : story);
    const auto starts = tracked.Of("publishing");
    const bool sent = std::any_of(starts.begin(), starts.end(), [&](const platform::TrackedEvent& e) {
      // The default makes an event without a level parameter compare unequal instead of throwing.
      return e.name == "levelStart" && e.parameters.value("level", "") == id;
    });
    EXPECT_TRUE(sent) << "the service's level-start tracking";
    // The callback refers to order, which ends with this pass while the recorder lives on in the
    // fixture, so it is taken off here.
    levelStarted.onEvent = nullptr;
    // Started only asks whether a start was recorded; with the old one left in, the second pass
    // would not wait for its own.
    levelStarted.events.clear();
    session.reset();
  }
}

TEST_F(LevelFlowTest, AWonTimedLevelTurnsItsTimeLeftIntoScore) {
  Recorder<EvAddScoreForTimeBonus> chunks;
  Play(Row(4, 60), true);
  Frames(60 * 5);  // five seconds of play before the first match
  MatchOnePair();
  MatchOnePair();
  ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; }));
  const LevelStats& stats = completed.back().stats;
  EXPECT_TRUE(stats.hasTimer);
  EXPECT_GE(stats.timeSpendInSec, 5);
  // With 5.4 s spent and 54.6 s left the whole seconds are 5 and 54, which add up to 59, so the
  // sum may be one short.
  EXPECT_NEAR(stats.timeSpendInSec + stats.timeLeftInSec, 60, 1) << "each truncated";
  ASSERT_EQ(chunks.size(), 1u) << "skipping, the time left comes in one chunk";
  EXPECT_EQ(chunks.back().levelTimeLimit, 60000);
  EXPECT_EQ(chunks.back().creditedTime / 1000, stats.timeLeftInSec) << "the whole time left";
  EXPECT_FLOAT_EQ(chunks.back().levelTimeBonusCoef, 1.5f);
  EXPECT_GT(stats.timeBonus, 0);
  // The share of the limit that was left, times the coefficient, times 1000, cut to a whole
  // number: 45000 ms of 60000 would give 1.5 * 0.75 * 1000 = 1125.
  EXPECT_EQ(stats.timeBonus,
            static_cast<int32_t>(1.5f * (static_cast<float>(chunks.back().creditedTime) / 60000.f) * 1000.f));
}

TEST_F(LevelFlowTest, WithoutChoreographySkippingTheTimeBonusStillEnds) {
  Recorder<EvTimeBonusComplete> bonusDone;
  Play(Row(4, 60), false);
  ASSERT_TRUE(FramesUntil([&] { return Started(); }));
  ASSERT_TRUE(FramesUntil([] { return !ModeOn(Mode::PlayerInputLocked); }));
  // Four tiles make two pairs; the second is tapped only after the first has let go of the field
  // lock.
  for (int i = 0; i < 2; ++i) {
    const auto pair = FreePair();
    ASSERT_TRUE(pair);
    Tap(*pair);
    ASSERT_TRUE(FramesUntil([] { return !ModeOn(Mode::FieldChoreographyPlaying); }, 600));
  }
  ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; }, 3000))
      << "no timer view: the time is credited anyway";
  EXPECT_EQ(bonusDone.size(), 1u);
  EXPECT_GT(completed.back().stats.timeBonus, 0);
}

TEST_F(LevelFlowTest, TheTimeRunsOutWithNobodyToAsk) {
  Play(Row(4, 2), true);
  // The limit is up after about 120 frames; the remaining 280 leave time for the completion to
  // run.
  ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; }, 400));
  EXPECT_EQ(completed.back().failReason, LevelFailReason::OutOfTime);
  EXPECT_TRUE(completed.back().stats.levelFailed);
}

TEST_F(LevelFlowTest, AutoPlayBuysTimeWhenItRunsOut) {
  Recorder<EvRefillTimer> refills;
  Play(Row(12, 1), true, true);
  ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; }, 2000));
  EXPECT_FALSE(completed.back().stats.levelFailed);
}

TEST_F(LevelFlowTest, OutOfMovesWithoutTheWindowLosesTheLevel) {
  Play(Row(6), false);
  ASSERT_TRUE(FramesUntil([&] { return Started(); }));
  // Sent by hand while the row still has tiles to match: what is tested is the answer to the
  // event, not how a dead end is found.
  EventManager::Broadcast(EvOutOfMoves{});
  ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; }, 600));
  EXPECT_EQ(completed.back().failReason, LevelFailReason::OutOfMoves);
}

// Open asserts that Load succeeds, so this level is readable and the failure only comes with the
// deal.
TEST_F(LevelFlowTest, ALevelThatCannotBeDealtIsAnErrorNotALostLevel) {
  Recorder<EvShowTiles> shown;
  Recorder<EvFatalErrorHappened> fatal;
  // Two tiles, one on the other: no order clears them.
  Play({{"fieldCellSize", {2, 2, 2}},
        {"layout",
         {{{"cell", {1, 1, 0}}, {"blocked", true}, {"topBlocked", true}, {"topOverlapped", true}},
          {{"cell", {1, 1, 1}}}}},
        {"scoresForStars", {1000}},
        {"tileSetSettings", "field/symbols/starter"}},
       true);
  // Several frames, so that a repeated attempt would show as a second fatal event.
  Frames(5);
  EXPECT_EQ(completed.size(), 0u) << "no result is counted";
  ASSERT_EQ(fatal.events.size(), 1u) << "the error window is asked for, once";
  EXPECT_EQ(fatal.events[0].code, ErrorCode::LevelCannotBeDealt);
  EXPECT_EQ(session->DealError(), "no clearable pairing");
  EXPECT_TRUE(levelStarted.events.empty());
  EXPECT_TRUE(shown.events.empty()) << "nothing of the set-up runs on";
  EXPECT_FALSE(ModeOn(Mode::PlayerInputLocked)) << "every lock taken was given back";
  EXPECT_TRUE(log.Contains("cannot be played")) << "and it is not tried again and again";
}

// About 10 s of the 20 s limit are gone when 30 s are bought. The first 10 s bring the elapsed
// time back to zero and the other 20 s go onto the limit: 20000 + 20000 = 40000 ms. The 50 ms of
// tolerance are for an elapsed time that is not exactly 10 s.
TEST_F(LevelFlowTest, RefillsGrowTheLimitByWhatDoesNotFit) {
  Recorder<EvLevelTimeChanged> times;
  Play(Row(6, 20), true);
  Frames(60 * 10);
  EventManager::Broadcast(EvRefillTimer{RefillTimerReason::Purchase, 30});
  LevelController& c = Controller();
  EXPECT_EQ(c.ElapsedTimeInMS(), 0);
  EXPECT_NEAR(static_cast<double>(c.TimeToCompleteInMS()), 40000.0, 50.0);
  EXPECT_TRUE(times.back().timeIncreased);
  EventManager::Broadcast(EvRefillTimer{RefillTimerReason::Purchase, -30});
  EXPECT_NEAR(static_cast<double>(c.TimeToCompleteInMS()), 40000.0, 50.0)
      << "negative seconds buy nothing";
}

// 3,000,000 seconds are 3,000,000,000 ms, above the 2,147,483,647 that a signed 32-bit number
// holds. The limit and the time left are both checked, as either could wrap.
TEST_F(LevelFlowTest, ALongLimitIsKeptInSixtyFourBits) {
  Play(Row(4, 3'000'000), true);
  ASSERT_EQ(levelStarted.size(), 1u);
  EXPECT_EQ(levelStarted.back().timeToCompleteInSeconds, 3'000'000);
  SyncLevelTime time;
  EventManager::SyncBroadcast(time);
  EXPECT_EQ(time.timeToCompleteInMS, 3'000'000'000) << "no wrap past 2^31 milliseconds";
  EXPECT_GT(time.timeLeftInMS, 2'999'000'000);
}

TEST_F(LevelFlowTest, AnUntimedLevelAnnouncesNoTime) {
  Recorder<EvLevelTimeChanged> times;
  Play(Row(6), true);
  EXPECT_TRUE(times.events.empty());
  ASSERT_EQ(levelStarted.size(), 1u);
  EXPECT_EQ(levelStarted.back().timeToCompleteInSeconds, 0);
  EXPECT_EQ(levelStarted.back().tilesCount, 6);
  EXPECT_FALSE(Controller().TimerRunning());
  // Buying time for a level without a timer ends in a log line that names the level.
  EventManager::Broadcast(EvRefillTimer{RefillTimerReason::Purchase, 30});
  EXPECT_TRUE(log.Contains("Timer not supported LevelEditor-001"));
}

TEST_F(LevelFlowTest, TheBackKeyAsksForThePauseOnlyWhileTheLevelIsActive) {
  Play(Row(4), true);
  SyncNeedOpenWindowOnBackButton during;
  EXPECT_EQ(EventManager::SyncBroadcast(during).windowId, WindowID::Pause);
  MatchOnePair();
  MatchOnePair();
  ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; }));
  // A fresh request, since the first one still holds the answer it was given.
  SyncNeedOpenWindowOnBackButton after;
  EXPECT_EQ(EventManager::SyncBroadcast(after).windowId, WindowID::None);
}

// Won and played on: the game controller goes straight into the next level of the chapter.
TEST_F(LevelFlowTest, AfterAWinTheNextLevelStarts) {
  Recorder<EvSetupLevel> setups;
  Recorder<EvMilestoneAchieved> milestones;
  Play(Row(4), true, true);
  // The second set-up is the proof that play went on after the win.
  ASSERT_TRUE(FramesUntil([&] { return setups.size() >= 2; }, 200));
  EXPECT_EQ(setups.events[0].id, LevelId(LevelSession::kCase, 0));
  // The session's chapter has one level: it is played again.
  EXPECT_EQ(setups.events[1].id, LevelId(LevelSession::kCase, 0));
  // The default is -1, so reading 0 shows that the key was written and not merely missing.
  EXPECT_EQ(platform::IPreferences::Current().GetInt("LevelEditor 0", -1), 0);
  std::vector<std::string> names;
  for (const auto& m : milestones.events) names.push_back(m.name);
  for (const char* expected :
       {"LevelEditor-001_level_activation_started", "LevelEditor-001_level_activation_completed",
        "LevelEditor-001_level_completion_started", "LevelEditor-001_level_completion_completed"}) {
    // Looks for presence only; other milestones may stand between these and their order is not
    // tested here.
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
}

// In the window: tiles are tapped on the screen, the HUD shows the level, and its picture has
// the HUD above and below the field.
class LevelOnScreenTest : public LevelFlowTest {
 protected:
  void SetUp() override {
    LevelFlowTest::SetUp();
    presenter = std::make_unique<platform::Presenter>(*engine, nullptr);
  }
  // The presenter was built on the engine, so it goes before the base fixture is torn down, and
  // the session goes before both. The base then resets an already empty session, which does
  // nothing.
  void TearDown() override {
    session.reset();
    presenter.reset();
    LevelFlowTest::TearDown();
  }
  // Goes the way of a real tap: the centre of the tile's bounds is projected through the main
  // camera, pressed and released at that point, and the frame afterwards lets the game handle the
  // input.
  void TapOnScreen(const Tile& tile) {
    const platform::Vector3 centre = tile.Bounds(true).center;
    const platform::Vector2 p = platform::WorldToScreenPoint(*platform::Camera::Main(), centre);
    engine->Input().PointerDown(0, p);
    engine->Input().PointerUp(0, p);
    engine->Frame(1.f / 60.f);
  }
  static std::string TextAt(const std::string& path) {
    platform::GameObject* o = platform::GameObject::Find(path);
    const auto* text = o ? o->GetComponent<platform::Text>() : nullptr;
    return text ? text->GetText() : "<none>";
  }
  std::unique_ptr<platform::Presenter> presenter;
};

TEST_F(LevelOnScreenTest, TilesAreTappedOnTheScreenAndTheHudFollows) {
  Recorder<EvTilesMatched> matched;
  Play(Row(4, 90), false);
  ASSERT_TRUE(FramesUntil([&] { return Started(); }));
  ASSERT_TRUE(FramesUntil([] { return !ModeOn(Mode::PlayerInputLocked); }));
  Frames(60);  // the HUD fades in
  EXPECT_EQ(TextAt("GameHUD/Top/Content/Score"), "0");
  const std::string time = TextAt("GameHUD/Top/Content/Timer/Shown/Time");
  EXPECT_TRUE(time == "1:30" || time == "1:29") << time << ": a second of the limit gone";
  const auto pair = FreePair();
  ASSERT_TRUE(pair);
  TapOnScreen(*pair->Item1());
  EXPECT_TRUE(pair->Item1()->Selected()) << "the tap reached the tile";
  TapOnScreen(*pair->Item2());
  ASSERT_TRUE(FramesUntil([&] { return matched.size() > 0; }, 120)) << "the pair flies to its slots";
  // The shown score runs up to its new value over time; read at once it could still be a number in
  // between.
  Frames(90);
  EXPECT_EQ(TextAt("GameHUD/Top/Content/Score"), "100") << "eased to the new score";
  EXPECT_EQ(TextAt("GameHUD/Bottom/Content/Combo/Value"), "2");
}

TEST_F(LevelOnScreenTest, ThePictureShowsTheHudAroundTheField) {
  LevelSession::Options options;
  options.levelFile = TC_DATA_DIR "/levels/12_citadel.json";
  options.autoplay = true;
  Open(std::move(options));
  // Seven seconds of auto-play at the real pace, so that there is a score, some star progress and
  // a combo to look for.
  Frames(420);
  auto sdl = platform::SdlRenderer::Offscreen(540, 960);
  ASSERT_NE(sdl, nullptr);
  presenter->SetRenderer(sdl.get());
  presenter->DrawNow();
  // The renderer is local to this test while the presenter lives until TearDown, so the pointer is
  // taken back.
  presenter->SetRenderer(nullptr);
  std::vector<uint8_t> rgba;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(sdl->ReadPixels(rgba, width, height));
  // Counts the matching pixels in rows y0 up to but not including y1, over the full width. A pixel
  // has four bytes, so x = 10, y = 2 starts at (2 * 540 + 10) * 4 = 4360.
  const auto count = [&](int y0, int y1, auto&& match) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < 540; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * 540 + static_cast<size_t>(x)) * 4];
        n += match(p[0], p[1], p[2]) ? 1 : 0;
      }
    }
    return n;
  };
  // Ivory needs blue above 175 and gold needs it below 110, so no pixel is counted as both.
  const auto ivory = [](int r, int g, int b) { return r > 215 && g > 205 && b > 175; };
  const auto gold = [](int r, int g, int b) { return r > 220 && g > 160 && g < 220 && b < 110; };
  EXPECT_GT(count(0, 110, ivory), 400) << "the score and the time";
  EXPECT_GT(count(0, 110, gold), 100) << "the star bar has begun to fill";
  EXPECT_GT(count(880, 960, gold), 200) << "the combo below the field";
  // A tenth of the band of 540 by 640 pixels, which is 34560.
  EXPECT_GT(count(230, 870, ivory), 540 * 640 / 10) << "the field's tiles";
}

// A phone taller than the design sees more above and below the field, never less at its
// sides; a tablet keeps the design's view.
TEST_F(LevelOnScreenTest, TheFieldStaysInsideNarrowAndWideScreens) {
  struct Case {
    int width;
    int height;
    float size;
  };
  // The tall phone has an aspect of about 0.462 against the design's 0.5625, so the size grows
  // from 9 to about 10.96. Size times aspect then stays at 5.06, the design's half width. The
  // tablet's aspect of 0.75 is wider, so it keeps 9 and sees 6.75 to either side.
  for (const Case c : {Case{1125, 2436, 9.f * (540.f / 960.f) / (1125.f / 2436.f)},
                       Case{1536, 2048, 9.f}, Case{540, 960, 9.f}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The level of the previous case is closed before the screen changes, so the next one opens at
    // the new size.
    session.reset();
    platform::Screen::outputWidth = platform::Screen::width = c.width;
    platform::Screen::outputHeight = platform::Screen::height = c.height;
    platform::Screen::fillOutput = true;
    LevelSession::Options options;
    options.levelFile = TC_DATA_DIR "/levels/01_footbridge.json";
    options.skipChoreographies = true;
    Open(std::move(options));
    ASSERT_TRUE(FramesUntil([&] { return Started(); }));
    Frames(10);
    const platform::Camera& camera = *platform::Camera::Main();
    EXPECT_NEAR(camera.orthographicSize, c.size, 0.01f);
    const float half = platform::HalfWidth(camera);
    for (Tile* tile : TheField().GetAliveTiles()) {
      // The distance of the tile's outer edge from x = 0, so one comparison serves the left and
      // the right side.
      const AxisBox box = tile->Bounds(true);
      ASSERT_LE(std::abs(box.center.x) + box.extents.x, half) << "a tile is cut at the side";
    }
  }
  // The screen settings are static and would carry over into the next test.
  platform::Screen::Reset();
}

// Every shipped level, twenty deals each.
class ShippedLevelTest : public LevelFlowTest, public ::testing::WithParamInterface<std::string> {
 protected:
  static constexpr uint64_t kSeeds = 20;
  // The level's game with every animation skipped: the first result.
  const EvLevelCompleted* PlayToResult(uint64_t seed, bool autoplay,
                                       const std::function<void()>& eachFrame = {},
                                       int32_t matchInterval = -1) {
    // Seeded before Open, because the tiles are dealt while the level opens.
    random.Seed(seed);
    completed.events.clear();
    LevelSession::Options options;
    options.levelFile = std::filesystem::path(TC_DATA_DIR) / "levels" / GetParam();
    options.skipChoreographies = true;
    options.autoplay = autoplay;
    options.matchInterval = matchInterval;
    Open(std::move(options));
    // eachFrame runs from inside the condition, so before a frame and no longer once a result is
    // there. The count is read again after it, so a result caused by its own tap ends the run at
    // once.
    const bool ended = FramesUntil([&] {
      if (completed.size() == 0 && eachFrame) eachFrame();
      return completed.size() > 0;
    }, 5000);
    // Points into the recorder: use it before the next call, which clears the events. Null means
    // that 5000 frames passed without a result.
    return ended ? &completed.events.front() : nullptr;
  }
};

// Auto-play chooses among the free pairs as a player might: every game ends, won or out of
// moves, and the hardest level is not always won.
TEST_P(ShippedLevelTest, AutoPlayEndsEveryGame) {
  int won = 0;
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const EvLevelCompleted* result = PlayToResult(seed, true);
    ASSERT_NE(result, nullptr) << "the game did not end";
    if (result->stats.levelFailed) {
      EXPECT_EQ(result->failReason, LevelFailReason::OutOfMoves);
    } else {
      ++won;
    }
    session.reset();
  }
  // Only this level must lose at least one of its twenty games; for the others a full row of wins
  // is fine.
  if (GetParam() == "12_citadel.json") {
    EXPECT_LT(won, static_cast<int>(kSeeds)) << "the hardest level is not always won";
  }
  // That message in the log would mean a lock was released more often than it was taken.
  EXPECT_FALSE(log.Contains("shouldn't be less than zero")) << "every lock was taken before release";
}

// With two seconds of game time between moves the countdowns of the special tiles run out
// too (flowers grow pairs, tiles freeze): every game still ends, and a lost one for a reason.
TEST_P(ShippedLevelTest, WithTimeBetweenMovesEveryGameEndsForAReason) {
  for (uint64_t seed : {1u, 2u, 3u, 17u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The 2000 is the match interval, the two seconds between moves. Unlike in the test above, a
    // loss may have another reason than running out of moves.
    const EvLevelCompleted* result = PlayToResult(seed, true, {}, 2000);
    ASSERT_NE(result, nullptr) << "the game did not end";
    if (result->stats.levelFailed) {
      EXPECT_NE(result->failReason, LevelFailReason::None);
    } else {
      EXPECT_GE(result->stats.stars, 1);
    }
    session.reset();
  }
  EXPECT_FALSE(log.Contains("shouldn't be less than zero")) << "every lock was taken before release";
}

// The deal's recorded order, tapped pair by pair as a player taps, clears every deal.
TEST_P(ShippedLevelTest, TheRecordedOrderWinsEveryDeal) {
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const EvLevelCompleted* result = PlayToResult(seed, false, [&] {
      // Taps wait until the last match is over and input is open, so the order is played one pair
      // at a time.
      if (ModeOn(Mode::FieldChoreographyPlaying) || ModeOn(Mode::PlayerInputLocked)) return;
      Tile* first = nullptr;
      Tile* second = nullptr;
      // Finds the two tiles with the lowest pair number in one pass. With numbers 4, 2, 4, 2 the
      // first 2 replaces the 4 and clears second, the next 4 is passed over, and the last 2
      // completes the pair.
      for (Tile* t : TheField().tiles) {
        const auto order = t->pairingInfo.PairNumber();
        if (!order) continue;
        if (!first || *order < *first->pairingInfo.PairNumber()) {
          first = t;
          second = nullptr;
        } else if (*order == *first->pairingInfo.PairNumber()) {
          second = t;
        }
      }
      if (!first || !second) return;
      // A failure here leaves only this callback, not the test; the game then runs on until it
      // ends or reaches the frame limit.
      ASSERT_TRUE(first->AvailableForMatch() && second->AvailableForMatch())
          << "pair " << *first->pairingInfo.PairNumber() << " is not free when its turn comes";
      Tap(TilePair(first, second));
    });
    ASSERT_NE(result, nullptr) << "the game did not end";
    EXPECT_FALSE(result->stats.levelFailed) << "reason " << static_cast<int>(result->failReason);
    session.reset();
  }
}

// Called when gtest registers the tests, before a fixture exists. The names come from the
// directory, so a new level file gets its tests without a change here.
std::vector<std::string> ShippedLevelNames() {
  std::vector<std::string> names;
  for (const auto& file : LevelFile::LevelFiles(TC_DATA_DIR "/levels")) {
    names.push_back(file.filename().string());
  }
  return names;
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelTest, ::testing::ValuesIn(ShippedLevelNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // gtest allows only letters, digits and underscores in these names, so
                           // the extension goes with its dot: "12_citadel.json" becomes
                           // "L12_citadel".
                           return "L" + info.param.substr(0, info.param.find('.'));
                         });

}  // namespace
}  // namespace tc

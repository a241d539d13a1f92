/*
 * Drives the popup windows around a level by calling their button handlers directly and checking
 * what they broadcast, spend and show. Fakes on the shared EventManager stand in for the balance,
 * the ad player and the level state, so a handler's effect comes back as a recorded event or a
 * changed counter. A test sets up the fakes and listeners, makes the window, runs frames so it can
 * start, then acts. The bus and the current config are global, so the fixture clears one and
 * restores the other around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "app/ShellEvents.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "runtime/Format.h"
#include "runtime/GlobalTimer.h"
#include "runtime/TimeManager.h"
#include "services/AdPayloads.h"
#include "ui/windows/LevelWindows.h"

namespace tc {
namespace {

using platform::GameObject;

// The balance side as the windows see it: a coin and life count, spends that succeed when
// the balance allows them, and a record of what was added and which not-enough windows opened.
struct FakeBalances {
  int32_t coins = 0;
  int32_t lives = 0;
  bool unlimited = false;
  std::vector<EvAddConsumable> added;
  // Counts refused spends and failed life checks alike, so a test can tell them apart only by what
  // it called.
  int notEnough = 0;
  // The balance's change is told later (the service has not answered yet).
  bool holdChange = false;
  // Accepted spends whose EvConsumableChanged is still owed. Without holdChange the debt is paid
  // within the same spend.
  int heldChanges = 0;

  // Sends one change event per accepted spend, so two held spends give two events. With nothing
  // held it sends none.
  void ReleaseChanges() {
    for (; heldChanges > 0; --heldChanges) EventManager::Broadcast(EvConsumableChanged{});
  }

  void Attach() {
    EventManager::Subscribe<EvSpendConsumable>(this, this, [this](const EvSpendConsumable& e) {
      // A zero or negative count is refused like a short balance. Otherwise a price that wrapped
      // below zero would pass the comparison and add coins.
      if (e.type == ConsumableType::Coins && coins >= e.count && e.count > 0) {
        // The callback runs before the coins are taken and before the change is announced. A
        // window that acts in the callback therefore still sees the old balance, which lets tests
        // tell "accepted" from "changed".
        if (e.onSpendConsumable) e.onSpendConsumable();
        coins -= e.count;
        ++heldChanges;
        if (!holdChange) ReleaseChanges();
      } else {
        ++notEnough;
      }
    });
    EventManager::Subscribe<EvCheckConsumable>(this, this, [this](const EvCheckConsumable& e) {
      // The callback is called without a null check, so a life check has to carry one.
      if (lives >= e.count) e.onConsumableChecked(); else ++notEnough;
    });
    // Additions are recorded but not credited: coins and lives stay as the test set them.
    EventManager::Subscribe<EvAddConsumable>(this, this,
                                             [this](const EvAddConsumable& e) { added.push_back(e); });
    // Any type other than Life, keys included, is answered with the coin number.
    EventManager::Subscribe<SyncConsumable>(this, this, [this](SyncConsumable& r) {
      r.count = r.type == ConsumableType::Life ? lives : coins;
    });
    EventManager::Subscribe<SyncUnlimitedLivesSavedState>(
        this, this, [this](SyncUnlimitedLivesSavedState& r) { r.enabled = unlimited; });
  }
};

class LevelWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    balances.Attach();
    // Stopping the timer adds one and starting it takes one away, so a balanced pair ends at 0 and
    // a forgotten resume shows as 1.
    EventManager::Subscribe<EvToggleGameTimer>(this, this, [this](const EvToggleGameTimer& e) {
      pauses += e.enabled ? -1 : 1;
    });
    EventManager::Subscribe<EvRestartLevel>(this, this, [this](const EvRestartLevel&) { ++restarts; });
    EventManager::Subscribe<EvSwitchToGameMode>(this, this,
                                                [this](const EvSwitchToGameMode&) { ++gameMode; });
    EventManager::Subscribe<EvRefillTimer>(this, this,
                                           [this](const EvRefillTimer& e) { refilled += e.secondsCount; });
    EventManager::Subscribe<EvAdRewardStart>(this, this,
                                             [this](const EvAdRewardStart& e) { videos.push_back(e); });
    time = GameObject::Create("Time")->AddComponent<TimeManager>();
  }
  void TearDown() override {
    // The current config points at a member of this fixture, so it has to be replaced before the
    // members are destroyed.
    GameConfigController::SetCurrent(previousConfig);
    EventManager::CleanUp();
  }

  template <class W>
  W* Make() {
    return GameObject::Create("Window")->AddComponent<W>();
  }
  void Frames(int n = 1) {
    // Each step is 0.02 s of game time, so Frames(6) advances 0.12 s.
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);
  }

  // Declared first, so it is built before the other members and destroyed after them.
  platform::Engine engine;
  platform::ScopedMemoryPreferences prefs;
  FakeBalances balances;
  GameConfigController config;
  // Has to stay below config: members are initialised in declaration order, and this initialiser
  // hands out config's address while keeping the controller that was current before.
  GameConfigController* previousConfig = GameConfigController::SetCurrent(&config);
  TimeManager* time = nullptr;
  int pauses = 0;
  int restarts = 0;
  int gameMode = 0;
  int refilled = 0;
  std::vector<EvAdRewardStart> videos;
};

TEST_F(LevelWindowsTest, ClockPausingWindowsLeaveThePauseCountAsItWas) {
  for (int kind = 0; kind < 3; ++kind) {
    // The casts give the three branches one type; pointers to different derived classes have no
    // common type in a conditional expression.
    Window* w = kind == 0 ? static_cast<Window*>(Make<PauseWindow>())
                : kind == 1 ? static_cast<Window*>(Make<OutOfTimeWindow>())
                            : static_cast<Window*>(Make<OutOfMovesWindow>());
    Frames();
    EXPECT_EQ(pauses, 1) << kind;
    // The window is destroyed without being closed, so the matching resume has to come from its
    // teardown. The count is then back at 0 for the next kind.
    platform::Destroy(&w->GetGameObject());
    Frames(2);
    EXPECT_EQ(pauses, 0) << kind;
  }
}

TEST_F(LevelWindowsTest, OutOfTimeRefillSpendsThirtyCoinsForThirtySecondsOrOpensNoCoins) {
  auto* w = Make<OutOfTimeWindow>();
  Frames();
  // 20 coins are below the price of 30, so the spend is refused and the window has to stay open
  // for another try.
  balances.coins = 20;
  w->RefillTimer();
  EXPECT_EQ(balances.notEnough, 1);
  EXPECT_FALSE(w->Closed());
  EXPECT_EQ(refilled, 0);
  // 45 - 30 leaves 15 coins. The 30 in refilled is seconds, not coins.
  balances.coins = 45;
  w->RefillTimer();
  EXPECT_EQ(balances.coins, 15);
  EXPECT_EQ(refilled, 30);
  EXPECT_TRUE(w->Closed());
}

TEST_F(LevelWindowsTest, NoKeysPricesAndAddsTheMissingKeysOnce) {
  auto* w = Make<NotEnoughKeysWindow>();
  std::string price;
  // Attached before Init, which is the call that publishes the price.
  w->updatePrice.AddListener([&](const std::string& p) { price = p; });
  int bought = 0;
  w->actionOnComplete.AddListener([&] { ++bought; });
  GameConfig config;
  config.keyPriceInCoins = 10;
  GameConfigController controller(config);
  auto* previous = GameConfigController::SetCurrent(&controller);
  // Three keys at 10 coins each give the text "30".
  w->Init(3);
  EXPECT_EQ(price, "30");
  // Short of coins: nothing is bought and the button works again.
  balances.coins = 20;
  w->Buy();
  EXPECT_EQ(balances.notEnough, 1);
  // The keys come when the coin balance has changed, not when the spend is accepted.
  balances.coins = 100;
  balances.holdChange = true;
  w->Buy();
  EXPECT_EQ(balances.coins, 70);
  EXPECT_TRUE(balances.added.empty());
  EXPECT_EQ(bought, 0);
  // A second click while the first purchase waits for its change event. The 70 coins left would
  // cover another 30, so it is the window that has to ignore the click.
  w->Buy();
  balances.ReleaseChanges();
  // A click after the keys were added has to be ignored as well: the second release must find no
  // further spend to announce.
  w->Buy();
  balances.ReleaseChanges();
  ASSERT_EQ(balances.added.size(), 1u);
  EXPECT_EQ(balances.added[0].count, 3);
  EXPECT_EQ(balances.added[0].type, ConsumableType::Keys);
  EXPECT_EQ(balances.added[0].info.reason, PlayerDataUpdateReason::ItemBought);
  EXPECT_EQ(balances.added[0].info.location, PlayerDataUpdateLocation::UnlockChapter);
  EXPECT_EQ(balances.coins, 70) << "bought once";
  EXPECT_EQ(bought, 1);
  // Puts the fixture's controller back before the local one goes out of scope.
  GameConfigController::SetCurrent(previous);
}

TEST_F(LevelWindowsTest, NoKeysPriceOfAHugeCountIsShownAsItIsAndCannotBePaid) {
  GameConfig config;
  config.keyPriceInCoins = 20;
  GameConfigController controller(config);
  auto* previous = GameConfigController::SetCurrent(&controller);
  ConsumableDesc coinsDesc;
  coinsDesc.type = ConsumableType::Coins;
  coinsDesc.notEnoughWindowID = WindowID::NoCoins;
  // The description names the window to open when coins run short, which is where the expected
  // NoCoins comes from. Requests for other types are left unanswered.
  EventManager::Subscribe<SyncConsumableDesc>(this, &coinsDesc, [&](SyncConsumableDesc& r) {
    if (r.type == ConsumableType::Coins) r.desc = &coinsDesc;
  });
  std::vector<WindowID> opened;
  // Records the request and leaves r.window as it was, so no real window is made.
  EventManager::Subscribe<SyncOpenWindow>(this, &opened, [&](SyncOpenWindow& r) { opened.push_back(r.id); });
  auto* w = Make<NotEnoughKeysWindow>();
  std::string price;
  w->updatePrice.AddListener([&](const std::string& p) { price = p; });
  // 2147483647 x 20 = 42949672940, which does not fit 32 bits; cut to 32 bits it would be -20. The
  // shown text proves that the product is computed wider.
  w->Init(2147483647);
  EXPECT_EQ(price, "42949672940");
  // Even the largest 32-bit balance is below the price, so the purchase has to end in the
  // not-enough window with the coins untouched.
  balances.coins = 2147483647;
  w->Buy();
  EXPECT_EQ(balances.coins, 2147483647) << "no spend of a wrapped price";
  EXPECT_TRUE(balances.added.empty());
  EXPECT_EQ(opened, std::vector<WindowID>{WindowID::NoCoins});
  GameConfigController::SetCurrent(previous);
}

TEST_F(LevelWindowsTest, StarsWidgetRowsFollowTheThresholds) {
  struct Case {
    int thresholds, earned;
    bool x3, x5;
    int lit;
  } cases[] = {{5, 2, false, true, 2}, {3, 3, true, false, 3}, {4, 2, false, false, 2}};
  for (const Case& c : cases) {
    const StarsWidget::View v = StarsWidget::Compute(c.thresholds, c.earned);
    EXPECT_EQ(v.x3Shown, c.x3) << c.thresholds;
    EXPECT_EQ(v.x5Shown, c.x5) << c.thresholds;
    EXPECT_EQ(v.lit, c.lit) << c.thresholds;
  }
}

TEST_F(LevelWindowsTest, PreLevelShowsTheLevelNumberAndSkipsTheLifeCheckUnderUnlimitedLives) {
  auto* w = Make<PreLevelWindow>();
  std::vector<FormatArg> title;
  // Starts true, so the false expected below has to arrive through the event.
  bool key = true;
  w->titleArgs.AddListener([&](const std::vector<FormatArg>& a) { title = a; });
  w->showKey.AddListener([&](bool k) { key = k; });
  // The level index counts from zero, so index 0 is shown as level 1.
  w->Init(LevelWindowContext{LevelId(static_cast<CaseId>(1), 0)});
  Frames();
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].AsInt(), 1);
  EXPECT_FALSE(key);  // no level object: no key
  w->StartLevel();  // no life, not unlimited
  EXPECT_EQ(balances.notEnough, 1);
  EXPECT_FALSE(w->Closed());
  // lives is still 0, so the start can succeed only by not asking for a life.
  balances.unlimited = true;
  w->StartLevel();
  EXPECT_EQ(gameMode, 1);
  EXPECT_TRUE(w->Closed());
}

// The timed trail as the failed window asks it: the loaded chapter's case, the current event
// and the record of its run (none, not yet read by the trail, read).
struct TrailSide {
  CaseId loaded = CaseId::TUT;
  bool event = false;
  // None leaves the query for the run's record unanswered unless the caller asks for it to be
  // created.
  enum Run { None, Unread, Read } run = None;
};

struct FailedCase {
  // The trail, the lives and the lock are inputs, and the last three flags are the buttons
  // expected. In each row exactly one of those three is true.
  const char* name;
  TrailSide trail;
  int lives;
  bool locked;
  bool video, restart, finish;
};

TEST_F(LevelWindowsTest, LevelFailedButtonTable) {
  // An event and an unread run exist here, but the loaded case is not the trail's. Rows using it
  // check that such a run does not bring up the finish button.
  const TrailSide story{CaseId::TUT, true, TrailSide::Unread};
  const FailedCase cases[] = {
      {"trail run pending", {CaseId::TCT_CT001, true, TrailSide::Unread}, 2, false, false, false, true},
      {"trail over", {CaseId::TCT_CT001, false, TrailSide::None}, 2, false, false, false, true},
      {"trail run read", {CaseId::TCT_CT001, true, TrailSide::Read}, 2, false, false, true, false},
      {"trail never run", {CaseId::TCT_CT001, true, TrailSide::None}, 2, false, false, true, false},
      {"lives held", story, 2, false, false, true, false},
      {"video locked", story, 0, true, false, true, false},
      {"no life, video free", story, 0, false, true, false, false},
  };
  // The handlers below read this variable by reference, so they are subscribed once and each row
  // just overwrites it.
  TrailSide trail;
  ChallengeTrailsEventDesc event;
  event.id = CaseId::TCT_CT001;
  event.startTimeInSeconds = 1700000000;
  ChallengeTrailsEventStats record;
  EventManager::Subscribe<SyncLoadedChapter>(this, &trail, [&](SyncLoadedChapter& r) { r.caseId = trail.loaded; });
  EventManager::Subscribe<SyncGetCurrentChallengeTrailsEventDesc>(
      this, &trail, [&](SyncGetCurrentChallengeTrailsEventDesc& r) { r.desc = trail.event ? &event : nullptr; });
  EventManager::Subscribe<SyncChallengeTrailsStats>(this, &trail, [&](SyncChallengeTrailsStats& r) {
    if (trail.run == TrailSide::None && !r.createIfMissing) return;
    // The record is given out only when both the id and the start time match, so asking for
    // another run of the same case gets no stats.
    if (r.id != event.id || r.startTime != event.startTimeInSeconds) return;
    record.wasRead = trail.run == TrailSide::Read;
    r.stats = &record;
  });
  for (const FailedCase& c : cases) {
    time->SetRealTime(1000);
    // Clears the watch count and lock time a previous row stored; otherwise its lock would carry
    // over.
    platform::IPreferences::Current().DeleteAll();
    // One video watched and a lock until 2000, while the clock stands at 1000, puts this row
    // inside the locked period.
    if (c.locked) {
      platform::IPreferences::Current().SetInt(LevelFailedWindow::kVideosWatchCount, 1);
      platform::IPreferences::Current().SetInt(LevelFailedWindow::kWatchVideoIntervalTime, 2000);
    }
    balances.lives = c.lives;
    trail = c.trail;
    auto* w = Make<LevelFailedWindow>();
    bool closeShown = true;
    w->showCloseButton.AddListener([&](bool on) { closeShown = on; });
    Frames();
    EXPECT_EQ(w->trailRunPending, c.finish) << c.name;
    EXPECT_EQ(w->showRewardAdButton, c.video) << c.name;
    EXPECT_EQ(w->RestartShown(), c.restart) << c.name;
    EXPECT_EQ(w->FinishTrialShown(), c.finish) << c.name;
    EXPECT_EQ(closeShown, !c.finish) << c.name;
    // The window goes before the next row starts, so it cannot react to that row's state.
    platform::Destroy(&w->GetGameObject());
    Frames();
  }
}

TEST_F(LevelWindowsTest, FinishingATimedTrailGoesToItsMapOrBackToTheStory) {
  ChallengeTrailsEventDesc event;
  event.id = CaseId::TCT_CT001;
  // Captured by reference, so setting it to null later makes the same handler answer that no trail
  // is running.
  const ChallengeTrailsEventDesc* current = &event;
  EventManager::Subscribe<SyncChallengeTrailState>(this, &event,
                                                   [&](SyncChallengeTrailState& r) { r.desc = current; });
  std::vector<EvSwitchChapter> switched;
  int story = 0;
  EventManager::Subscribe<EvSwitchChapter>(this, &switched,
                                           [&](const EvSwitchChapter& e) { switched.push_back(e); });
  EventManager::Subscribe<EvLoadLastPlayedStoryScene>(this, &story,
                                                      [&](const EvLoadLastPlayedStoryScene&) { ++story; });
  auto* w = Make<LevelFailedWindow>();
  Frames();
  w->OnFinishTimeTrial();
  ASSERT_EQ(switched.size(), 1u);
  EXPECT_EQ(switched[0].caseId, CaseId::TCT_CT001);
  EXPECT_EQ(switched[0].chapterId, 0);
  EXPECT_EQ(story, 0);
  current = nullptr;
  // With no current trail the same call loads the story scene, and the count of chapter switches
  // stays at 1.
  w->OnFinishTimeTrial();
  EXPECT_EQ(switched.size(), 1u);
  EXPECT_EQ(story, 1);
}

TEST_F(LevelWindowsTest, OnlyThisWindowsFinishedVideoGrantsOneLifeAndLocksForADay) {
  const int64_t t = 5000;
  time->SetRealTime(t);
  auto* w = Make<LevelFailedWindow>();
  Frames();
  EventManager::Broadcast(EvAdAvailabilityChanged{true});
  EXPECT_TRUE(w->VideoInteractable());
  // Someone else's video ends: nothing.
  EventManager::Broadcast(EvAdRewardFinished{});
  EXPECT_TRUE(balances.added.empty());
  w->WatchAd();
  ASSERT_EQ(videos.size(), 1u);
  // A failed video gives nothing and leaves the window usable: the next WatchAd starts a second
  // request.
  videos[0].onRewardedFailed();  // closed early
  EXPECT_TRUE(balances.added.empty());
  EXPECT_EQ(restarts, 0);
  w->WatchAd();
  ASSERT_EQ(videos.size(), 2u);
  videos[1].onRewardedSuccess();
  ASSERT_EQ(balances.added.size(), 1u);
  EXPECT_EQ(balances.added[0].count, 1);
  EXPECT_EQ(balances.added[0].localDelta, 0);
  EXPECT_EQ(balances.added[0].type, ConsumableType::Life);
  EXPECT_EQ(restarts, 1);
  EXPECT_TRUE(w->Closed());
  // The callback may be called again after it has paid out, and the life must not be given twice.
  videos[1].onRewardedSuccess();  // a late second call
  EXPECT_EQ(balances.added.size(), 1u);

  // A new window sees the lock left by the first, so the lock outlives the window that set it.
  auto* again = Make<LevelFailedWindow>();
  // The lock ends exactly at the period's end: one second earlier still counts as locked, the end
  // itself does not.
  EXPECT_TRUE(again->IsLocked(t + LevelFailedWindow::kVideoPeriodSeconds - 1));
  EXPECT_FALSE(again->IsLocked(t + LevelFailedWindow::kVideoPeriodSeconds));
  time->SetRealTime(t + LevelFailedWindow::kVideoPeriodSeconds);
  Frames();
  EXPECT_TRUE(again->showRewardAdButton);
  // One failed and one finished video leave the stored count at 1, so the failed one is not
  // counted.
  EXPECT_EQ(platform::IPreferences::Current().GetInt(LevelFailedWindow::kVideosWatchCount), 1);
}

TEST_F(LevelWindowsTest, FailedWindowDropsItsAdHandlersWhenDestroyedWithoutClosing) {
  auto* w = Make<LevelFailedWindow>();
  Frames();
  w->WatchAd();
  ASSERT_EQ(videos.size(), 1u);
  platform::Destroy(&w->GetGameObject());
  Frames();
  // The copied request still holds the callback after the window is gone. Calling it must neither
  // grant a life nor restart the level.
  videos[0].onRewardedSuccess();
  EventManager::Broadcast(EvAdAvailabilityChanged{true});
  EXPECT_TRUE(balances.added.empty());
  EXPECT_EQ(restarts, 0);
}

TEST_F(LevelWindowsTest, GoalNotificationClosesAfterAFewSecondsOrOnATap) {
  std::vector<Window*> closed;
  EventManager::Subscribe<EvWindowClosed>(this, &closed,
                                          [&](const EvWindowClosed& e) { closed.push_back(e.window); });
  auto* w = Make<GoalNotification>();
  w->closeAfterSeconds = 0.1f;
  // One frame is 0.02 s, short of the 0.1 s delay. The six that follow bring the total to 0.14 s
  // and past it.
  Frames();
  EXPECT_TRUE(closed.empty());
  Frames(6);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0], w);
  auto* tapped = Make<GoalNotification>();
  Frames();
  // No frame runs between the tap and the check, so the close has to be announced within OnClick.
  tapped->OnClick();
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[1], tapped);
}

TEST_F(LevelWindowsTest, StarsInfoShowsEarnedOverTheCaseTotal) {
  const CaseId caseId = static_cast<CaseId>(3);
  GameConfig withCase;
  CaseDesc desc;
  desc.id = caseId;
  desc.totalStarsCount = 45;
  withCase.cases.push_back(desc);
  GameConfigController controller(withCase);
  auto* previous = GameConfigController::SetCurrent(&controller);
  EventManager::Subscribe<SyncCurrentChapter>(this, this,
                                              [&](SyncCurrentChapter& r) { r.caseId = caseId; });
  EventManager::Subscribe<SyncCaseStarsStats>(this, this, [&](SyncCaseStarsStats& r) {
    // Any other case answers 0, so asking with the wrong id would show in the text.
    r.starsCount = r.caseId == caseId ? 12 : 0;
  });
  auto* w = Make<StarsInfoWindow>();
  std::string text;
  // The format has a single placeholder, so the whole "12/45" has to arrive as the first argument.
  w->updateStarsCount.AddListener([&](const std::vector<FormatArg>& a) { text = FormatSpan("{0}", a); });
  Frames();
  GameConfigController::SetCurrent(previous);
  EXPECT_EQ(text, "12/45");
}

TEST_F(LevelWindowsTest, PauseShowsTheCurrentLevelAndItsGoal) {
  EventManager::Subscribe<SyncCurrentLevel>(
      this, this, [](SyncCurrentLevel& r) { r.levelId = LevelId(static_cast<CaseId>(1), 4); });
  EventManager::Subscribe<SyncLevelGoal>(this, this, [](SyncLevelGoal& r) {
    r.levelGoal = "Clear the board";
    r.scoreForFirstStar = 900;
  });
  auto* w = Make<PauseWindow>();
  std::string goal;
  int64_t title = 0, score = 0;
  w->levelGoal.AddListener([&](const std::string& g) { goal = g; });
  w->levelTitle.AddListener([&](const std::vector<FormatArg>& a) { title = a.at(0).AsInt(); });
  // The score for the first star travels as an argument beside the goal text. at(0) throws on an
  // empty list, so a missing argument cannot pass as 0.
  w->levelGoalArgs.AddListener([&](const std::vector<FormatArg>& a) { score = a.at(0).AsInt(); });
  Frames();
  EXPECT_EQ(goal, "Clear the board");
  EXPECT_EQ(title, 5);
  EXPECT_EQ(score, 900);
}

}  // namespace
}  // namespace tc

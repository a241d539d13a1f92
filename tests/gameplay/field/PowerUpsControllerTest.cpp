/*
 * Sends power-up uses to the controller as broadcast events and checks what comes back: which
 * requests it makes, what it spends, which window it opens and when the clocks stop. Doubles
 * answer for the power-up handlers, the stock, the two windows and the ad service, and record what
 * they were asked. The fixture plays the small row level with the controller but not the real
 * power-up handlers, so the answer to a request is the one the test chose. A test first sets
 * stock, answers and windows, then calls Use, then reads the records. The last test works on the
 * video counters alone and moves the device clock by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PowerUpWorld.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/PowerUpVideoCounters.h"

namespace tc {
namespace {

using testing::Heard;
using testing::StockDouble;

// Answers the power-up requests as told, counting them.
class PowerUpRequestsDouble {
 public:
  PowerUpRequestsDouble() {
    EventManager::Subscribe<&PowerUpRequestsDouble::OnLightning>(this);
    EventManager::Subscribe<&PowerUpRequestsDouble::OnShuffle>(this);
    EventManager::Subscribe<&PowerUpRequestsDouble::OnGavel>(this);
    EventManager::Subscribe<&PowerUpRequestsDouble::OnTimeStop>(this);
  }
  ~PowerUpRequestsDouble() {
    EventManager::Unsubscribe<&PowerUpRequestsDouble::OnLightning>(this);
    EventManager::Unsubscribe<&PowerUpRequestsDouble::OnShuffle>(this);
    EventManager::Unsubscribe<&PowerUpRequestsDouble::OnGavel>(this);
    EventManager::Unsubscribe<&PowerUpRequestsDouble::OnTimeStop>(this);
  }
  // A copy would be made without subscribing, yet its destructor would still unsubscribe, so
  // copying is barred.
  PowerUpRequestsDouble(const PowerUpRequestsDouble&) = delete;
  PowerUpRequestsDouble& operator=(const PowerUpRequestsDouble&) = delete;

  // The one reply given to all four kinds of request; asked counts them together and is not reset
  // between uses.
  bool executed = true;
  int asked = 0;

 private:
  void OnLightning(SyncLightning& r) { Answer(r.executed); }
  void OnShuffle(SyncShuffle& r) { Answer(r.executed); }
  void OnGavel(SyncGavel& r) { Answer(r.executed); }
  void OnTimeStop(SyncTimeStop& r) { Answer(r.executed); }
  // The argument is the request's own executed field, so the sender reads the reply from its
  // request once the broadcast returns.
  void Answer(bool& out) {
    ++asked;
    out = executed;
  }
};

// A video offer window the test closes forward or backward.
class AdWindowDouble : public IPowerUpAdWindow {
 public:
  void Init(ConsumableType type) override { initialisedWith = type; }
  void AddForwardCloseListener(std::function<void()> l) override { forward.push_back(l); }
  void AddBackwardCloseListener(std::function<void()> l) override { backward.push_back(l); }
  void RemoveCloseListeners() override {
    forward.clear();
    backward.clear();
  }
  void CloseForward() {
    // Runs over a copy, because a listener may call RemoveCloseListeners, which would clear the
    // vector being looped over and destroy the function still running.
    for (const auto& l : std::vector(forward)) l();
  }
  void CloseBackward() {
    for (const auto& l : std::vector(backward)) l();
  }

  ConsumableType initialisedWith{};
  std::vector<std::function<void()>> forward;
  std::vector<std::function<void()>> backward;
};

// A purchase window that keeps what it was set up with and completes the purchase when the test
// says so.
class BuyWindowDouble : public IBuyPowerUpWindow {
 public:
  void SetPowerUp(ConsumableType type, ShopType shop) override {
    powerUp = type;
    shopType = shop;
  }
  void AddTransactionCompleteListener(std::function<void()> l) override { completed.push_back(l); }
  void Complete() {
    // Copied for the same reason as in the ad window: a listener is free to change the list while
    // it runs.
    for (const auto& l : std::vector(completed)) l();
  }

  ConsumableType powerUp{};
  ShopType shopType = ShopType::None;
  std::vector<std::function<void()>> completed;
};

// The ad service: answers a video request as the test says.
class AdServiceDouble {
 public:
  // Finished and Dismissed are broadcast from inside the start request, NoVideo calls the
  // request's own failure callback, and Later leaves the result for the test to send.
  enum class Outcome { Finished, Dismissed, NoVideo, Later };

  AdServiceDouble() { EventManager::Subscribe<&AdServiceDouble::OnStart>(this); }
  ~AdServiceDouble() { EventManager::Unsubscribe<&AdServiceDouble::OnStart>(this); }
  AdServiceDouble(const AdServiceDouble&) = delete;
  AdServiceDouble& operator=(const AdServiceDouble&) = delete;

  Outcome outcome = Outcome::Finished;
  std::vector<EvAdRewardStart> started;

 private:
  // Except for Later, the result arrives before the start broadcast has returned, so whoever asks
  // for a video must be ready for the answer by then.
  void OnStart(const EvAdRewardStart& ev) {
    started.push_back(ev);
    switch (outcome) {
      case Outcome::Finished:
        EventManager::Broadcast(EvAdRewardFinished{});
        break;
      case Outcome::Dismissed:
        EventManager::Broadcast(EvAdRewardDismissed{});
        break;
      case Outcome::NoVideo:
        if (ev.onRewardedFailed) ev.onRewardedFailed();
        break;
      case Outcome::Later:
        break;
    }
  }
};

class PowerUpsControllerTest : public testing::PowerUpWorld {
 protected:
  void SetUp() override {
    PowerUpWorld::SetUp();
    MakeField();
    controller = &AddHandler<PowerUpsController>();
    Skip(true);
    Play(MakeLevel(testing::kRowWithTwoOnTopSize, testing::RowWithTwoOnTop()));
    // The doubles come last, so nothing sent while the level starts gets into their records.
    stock.emplace();
    requests.emplace();
  }
  void TearDown() override {
    // The doubles unsubscribe before the world under them is taken down; as optionals they can end
    // here instead of with the fixture.
    requests.reset();
    stock.reset();
    PowerUpWorld::TearDown();
  }

  // The link gets plain pointers to windows owned by the test, so both must live as long as a use
  // may still open one. The base TearDown resets the link afterwards.
  void InstallWindows(AdWindowDouble* ad, BuyWindowDouble* buy) {
    PowerUpLink::Windows windows;
    windows.openAdPowerUp = [ad]() -> IPowerUpAdWindow* { return ad; };
    windows.openBuyPowerUp = [buy]() -> IBuyPowerUpWindow* { return buy; };
    PowerUpLink::SetWindows(std::move(windows));
  }

  std::optional<StockDouble> stock;
  std::optional<PowerUpRequestsDouble> requests;
};

TEST_F(PowerUpsControllerTest, OneUnitIsSpentOnlyWhenThePowerUpTookEffect) {
  struct Case {
    ConsumableType type;
    int balance;
    bool infinite;
    bool showShop;
    bool executed;
    int spent;
  };
  using namespace Consumables;
  const std::vector<Case> cases = {
      // Power-ups that ask a handler: spent only when it answers executed.
      {Lightning, 1, false, true, true, 1},
      {Lightning, 1, false, true, false, 0},
      {Shuffle, 1, false, false, true, 1},
      {Shuffle, 1, false, true, false, 0},
      {Gavel, 1, false, true, true, 1},
      {Gavel, 1, false, true, false, 0},
      {TimeStop, 1, false, true, true, 1},
      {TimeStop, 1, false, true, false, 0},
      // Unlimited: carried out with no stock and never spent.
      {Lightning, 0, true, false, true, 0},
      {TimeStop, 1, true, true, true, 0},
      {Highlight, 0, true, false, true, 0},
      // Those that cannot fail are always spent.
      {Highlight, 1, false, true, false, 1},
      {TimeBoost, 1, false, false, false, 1},
      {ComboBoost, 1, false, true, false, 1},
      // An empty stock without a shop offer does nothing at all.
      {Lightning, 0, false, false, true, 0},
      {ComboBoost, 0, false, false, true, 0},
      // The hint is no power-up here.
      {Hint, 1, false, true, true, 0},
  };
  // The rows share one controller and one pair of doubles, so balance, flag, answer and spend list
  // are all set again before the use; a spend left from one row would count in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(Consumables::PowerUpName(c.type) + " balance " + std::to_string(c.balance) +
                 (c.infinite ? " infinite" : "") + (c.executed ? " executed" : ""));
    stock->balances[c.type] = c.balance;
    // The double holds the flag as locked, the opposite of the row's column: infinite true becomes
    // infiniteLocked false.
    stock->infiniteLocked = !c.infinite;
    stock->spends.clear();
    requests->executed = c.executed;
    Use(c.type, c.showShop);
    // Has to stop the test on a mismatch, since front() below must not be called on an empty list.
    ASSERT_EQ(static_cast<int>(stock->spends.size()), c.spent);
    if (c.spent) {
      const EvSpendConsumable& spend = stock->spends.front();
      EXPECT_EQ(spend.type, c.type);
      EXPECT_EQ(spend.count, 1);
      EXPECT_EQ(spend.info.reason, PlayerDataUpdateReason::ItemUsed);
      EXPECT_EQ(spend.info.location, PlayerDataUpdateLocation::InLevel);
      EXPECT_TRUE(spend.showNotEnoughWindow);
    }
  }
}

TEST_F(PowerUpsControllerTest, WhatTheSimplePowerUpsSendAndTheUnknownHint) {
  Heard<EvHighlightBlocked> highlight;
  Heard<EvRefillTimer> refill;
  Heard<EvSetMinCombo> combo;
  PowerUpsGameConfig config;
  config.timeBoostAmount = 45;
  config.comboBoostMultiplierAmount = 3;
  // The reader holds its own copy of config, so the amounts must be filled in before this line.
  PowerUpLink::SetConfigReader([config] { return config; });
  // No balance is set in this test and a missing type reads as 0; the unlimited flag is what lets
  // the three uses through.
  stock->infiniteLocked = false;
  Use(Consumables::Highlight);
  Use(Consumables::TimeBoost);
  Use(Consumables::ComboBoost);
  ASSERT_EQ(highlight.Count(), 1u);
  EXPECT_TRUE(highlight.events[0].highlightBlocked);
  ASSERT_EQ(refill.Count(), 1u);
  EXPECT_EQ(refill.events[0].reason, RefillTimerReason::PreLevelPowerUp);
  EXPECT_EQ(refill.events[0].secondsCount, 45);
  ASSERT_EQ(combo.Count(), 1u);
  EXPECT_EQ(combo.events[0].minCombo, 3);

  // Unlimited use is still on, so the hint is turned away for its type and not for lack of stock.
  Use(Consumables::Hint);
  EXPECT_TRUE(log.Contains("Unknown power up type: Hint"));
}

// The spend location follows the shop type of the use: InLevel gave InLevel in the table above,
// OutOfMoves gives OutOfMovesScreen here.
TEST_F(PowerUpsControllerTest, TheOutOfMovesWindowSpendsThere) {
  stock->balances[Consumables::Shuffle] = 1;
  Use(Consumables::Shuffle, true, false, ShopType::OutOfMoves);
  ASSERT_EQ(stock->spends.size(), 1u);
  EXPECT_EQ(stock->spends[0].info.location, PlayerDataUpdateLocation::OutOfMovesScreen);
}

TEST_F(PowerUpsControllerTest, WithoutTheWindowsTheControllerOnlyLogs) {
  // With no stock and a shop allowed, the last flag picks the way: true goes to the video offer,
  // false straight to the buy window. Neither is installed here.
  Use(Consumables::Gavel, true, true);
  EXPECT_TRUE(log.Contains("Ad power up window not found"));
  Use(Consumables::Gavel, true, false);
  EXPECT_TRUE(log.Contains("Buy power up window not found"));
  EXPECT_EQ(requests->asked, 0);
}

TEST_F(PowerUpsControllerTest, AWatchedVideoPaysForTheUseAndTheClocksRunAgain) {
  AdWindowDouble ad;
  BuyWindowDouble buy;
  InstallWindows(&ad, &buy);
  AdServiceDouble service;
  // Holding the result back leaves time to look at the clocks while the video is running.
  service.outcome = AdServiceDouble::Outcome::Later;
  Heard<EvPowerUpAdWatched> watched;

  Use(Consumables::TimeStop, true, true);
  EXPECT_EQ(ad.initialisedWith, Consumables::TimeStop);
  // Closing forward accepts the offer: the controller asks for the video, names the place and the
  // reward, and stops both clocks.
  ad.CloseForward();
  ASSERT_EQ(service.started.size(), 1u);
  EXPECT_EQ(service.started[0].location, "In Level");
  EXPECT_EQ(service.started[0].rewardType, "Time Stop");
  EXPECT_TRUE(Paused(TimerType::GameLogic));
  EXPECT_TRUE(Paused(TimerType::GameChoreographyGraphic));
  // The listeners are gone after the first close, so closing the window again could not ask for a
  // second video.
  EXPECT_TRUE(ad.forward.empty() && ad.backward.empty());

  EventManager::Broadcast(EvAdRewardFinished{});
  EXPECT_FALSE(Paused(TimerType::GameLogic));
  EXPECT_FALSE(Paused(TimerType::GameChoreographyGraphic));
  ASSERT_EQ(watched.Count(), 1u);
  EXPECT_EQ(watched.events[0].powerUpType, Consumables::TimeStop);
  EXPECT_EQ(requests->asked, 1);
  // The video paid: a spend from a balance of 0 would be refused and open the not-enough
  // window.
  EXPECT_TRUE(stock->spends.empty());
  // A late second result changes nothing.
  EventManager::Broadcast(EvAdRewardFinished{});
  EXPECT_EQ(requests->asked, 1);
  EXPECT_FALSE(Paused(TimerType::GameLogic));
}

TEST_F(PowerUpsControllerTest, ADismissedOrMissingVideoResumesTheClocksOnceAndDropsTheUse) {
  // Both rounds share the controller, while windows and ad service are new in each. The service
  // unsubscribes at the end of its round, so only one answers at a time.
  for (const auto outcome : {AdServiceDouble::Outcome::Dismissed, AdServiceDouble::Outcome::NoVideo}) {
    SCOPED_TRACE(outcome == AdServiceDouble::Outcome::NoVideo ? "no video" : "dismissed");
    AdWindowDouble ad;
    BuyWindowDouble buy;
    InstallWindows(&ad, &buy);
    AdServiceDouble service;
    service.outcome = outcome;
    Use(Consumables::Lightning, true, true);
    ad.CloseForward();
    // The result came during CloseForward, so the clocks must already be running again here.
    EXPECT_FALSE(Paused(TimerType::GameLogic));
    EXPECT_FALSE(Paused(TimerType::GameChoreographyGraphic));
    EXPECT_FALSE(controller->VideoPending());
    // Nothing is left waiting: a stray result neither uses the power-up nor resumes twice.
    Toggle(false, true);
    // The clocks were just stopped by hand, so a controller still waiting for a result would start
    // them here and fail the check below.
    EventManager::Broadcast(EvAdRewardFinished{});
    EventManager::Broadcast(EvAdRewardDismissed{});
    EXPECT_TRUE(Paused(TimerType::GameLogic));
    // Starts the clocks again for the next round, which uses the same world.
    Toggle(true, true);
    EXPECT_EQ(requests->asked, 0);
    EXPECT_TRUE(stock->spends.empty());
  }
}

TEST_F(PowerUpsControllerTest, DecliningTheVideoLeadsToTheBuyWindowWhosePurchaseUsesAndSpends) {
  AdWindowDouble ad;
  BuyWindowDouble buy;
  InstallWindows(&ad, &buy);
  Use(Consumables::Shuffle, true, true, ShopType::OutOfMoves);
  // Closing backward declines the video, and the buy window is opened with the type and shop of
  // the first use.
  ad.CloseBackward();
  EXPECT_EQ(buy.powerUp, Consumables::Shuffle);
  EXPECT_EQ(buy.shopType, ShopType::OutOfMoves);
  ASSERT_EQ(buy.completed.size(), 1u);
  // The purchase put one in stock; using it spends it.
  stock->balances[Consumables::Shuffle] = 1;
  // Completing the purchase repeats the use, which reads the balance straight away, so the stock
  // has to be 1 before this call. The repeated use still carries the OutOfMoves shop, as the spend
  // location shows.
  buy.Complete();
  EXPECT_EQ(requests->asked, 1);
  ASSERT_EQ(stock->spends.size(), 1u);
  EXPECT_EQ(stock->spends[0].info.location, PlayerDataUpdateLocation::OutOfMovesScreen);
}

TEST_F(PowerUpsControllerTest, TheFieldAnswersThePowerUpParameters) {
  PowerUpsGameConfig config;
  config.lightningPairsCount = 4;
  config.timeBoostAmount = 30;
  config.comboBoostMultiplierAmount = 5;
  config.timeStopDuration = 12;
  PowerUpLink::SetConfigReader([config] { return config; });
  // Four types answer with their own config value; Shuffle and Gavel have no parameter and give 0.
  const std::vector<std::pair<ConsumableType, int>> cases = {
      {Consumables::Lightning, 4}, {Consumables::TimeBoost, 30}, {Consumables::ComboBoost, 5},
      {Consumables::TimeStop, 12}, {Consumables::Shuffle, 0},    {Consumables::Gavel, 0}};
  for (const auto& [type, expected] : cases) {
    SyncPowerUpParameter request(type);
    EXPECT_EQ(EventManager::SyncBroadcast(request).parameter, expected) << Consumables::PowerUpName(type);
  }
}

TEST_F(PowerUpsControllerTest, VideoCountersOpenAWindowWithTheFirstVideoAndStartAgainAfterIt) {
  PowerUpsGameConfig config;
  config.powerupGravelVideoMaxCount = 2;
  config.powerupGravelVideoDelayInSeconds = 100;
  PowerUpLink::SetConfigReader([config] { return config; });
  const PowerUpVideoCounters counters = PowerUpVideoCounters::For(Consumables::Gavel);
  // The keys are checked letter for letter: they say Gravel where the type says Gavel.
  EXPECT_EQ(counters.countKey, "VideosWatchCountGravel");
  EXPECT_EQ(counters.intervalEndKey, "WatchVideoIntervalTimeGravel");
  // The counters work in whole seconds, the clock constant in milliseconds.
  const int64_t start = kUtcMs / 1000;

  // Without the second argument the request only asks: the limits are filled in and the count
  // stays 0.
  EvPowerUpAd ask(Consumables::Gavel);
  counters.Answer(ask);
  EXPECT_EQ(ask.videoCount, 0);
  EXPECT_EQ(ask.videoMaxCount, 2);
  EXPECT_EQ(ask.videoDelayInSeconds, 100);

  // With true the request also counts a video. The first one opens the window, which ends 100
  // seconds later.
  EvPowerUpAd first(Consumables::Gavel, true);
  counters.Answer(first);
  EXPECT_EQ(first.videoCount, 1);
  EXPECT_EQ(first.videoIntervalTime, start + 100);

  // At 50 seconds the window is still open, so the count goes to 2 and the end stays where the
  // first video put it.
  device->AdvanceMs(50'000);
  EvPowerUpAd second(Consumables::Gavel, true);
  counters.Answer(second);
  EXPECT_EQ(second.videoCount, 2);
  EXPECT_EQ(second.videoIntervalTime, start + 100);

  // Now 50 + 51 = 101 seconds have passed, one more than the window's 100. The count starts again
  // at 1 and the new window ends at start + 101 + 100, which is start + 201.
  device->AdvanceMs(51'000);
  EvPowerUpAd after(Consumables::Gavel, true);
  counters.Answer(after);
  EXPECT_EQ(after.videoCount, 1);
  EXPECT_EQ(after.videoIntervalTime, start + 101 + 100);

  // Another type is left unanswered.
  EvPowerUpAd other(Consumables::Shuffle, true);
  counters.Answer(other);
  EXPECT_EQ(other.videoMaxCount, 0);
}

}  // namespace
}  // namespace tc

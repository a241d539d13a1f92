/*
 * Drives the map entry's splash screen and daily bonus from start to finish against a local
 * service whose answers each test scripts. Entering the map collects commands into an executor;
 * frames stepped by hand then move them on, while event subscriptions record milestones, outcomes,
 * purchases and window requests for the checks. The device clock is manual and advances in step
 * with the frames, so timeouts and day changes take no real waiting. The fixture swaps
 * process-wide singletons, so setup must run before any command is added and teardown must put the
 * previous ones back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/MapEntryEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Reachability.h"
#include "platform/engine/Time.h"
#include "platform/present/EventSystem.h"
#include "platform/present/PresentComponents.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "platform/sdk/LocalServiceScreen.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "runtime/Executor.h"
#include "runtime/GlobalTimer.h"
#include "runtime/Ticks.h"
#include "services/NimbrelSdkServices.h"
#include "services/SplashScreens.h"
#include "services/TrackingEvents.h"
#include "ui/Window.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::Nimbrel;
using platform::NetworkReachability;
using platform::ScreenAnswer;

class Ticker : public platform::Component {
 protected:
  void Update() override { EventManager::Broadcast(EvUpdate{}); }
  void FixedUpdate() override { EventManager::Broadcast(EvFixedUpdate{}); }
};

// The map entry's screens over the publishing service's stand-in, scripted per case.
class MapEntryScreensTest : public ::testing::Test {
 protected:
  // Event subscriptions and service state are cleared before anything here is created or
  // subscribed, so nothing from an earlier test is counted. The timer is an optional for the same
  // reason: it is built after the cleanup, not together with the fixture.
  void SetUp() override {
    EventManager::CleanUp();
    Nimbrel::Instance().Reset();
    platform::Time::Reset();
    previousClock_ = platform::IDeviceClock::SetCurrent(&clock);
    ASSERT_TRUE(service.Open(platform::NimbrelStore::kMemory, TC_DATA_DIR, nullptr));
    previous_ = Nimbrel::SetNative(&service);
    platform::Reachability::Force(NetworkReachability::ReachableViaLocalAreaNetwork);
    timer.emplace();
    GameObject* app = GameObject::Create("app");
    app->AddComponent<Ticker>();
    app->AddComponent<NimbrelSplashScreenController>();
    app->AddComponent<NimbrelDailyBonusController>();
    EventManager::Subscribe<EvMilestoneAchieved>(
        this, &milestones, [this](const EvMilestoneAchieved& e) { milestones.push_back(e.name); });
    EventManager::Subscribe<EvIapPurchase>(
        this, &purchases, [this](const EvIapPurchase& e) { purchases.push_back(e.skuId); });
    // One handler serves both screens: the event's dailyBonus flag picks which string gets the
    // outcome's name. The string keeps that name until the next completion or a manual reset.
    EventManager::Subscribe<EvServiceScreenCompleted>(
        this, &outcomes, [this](const EvServiceScreenCompleted& e) {
          (e.dailyBonus ? bonus : splash) = ScreenOutcomeName(e.outcome);
        });
    EventManager::Subscribe<SyncOpenWindow>(
        this, &opened, [this](SyncOpenWindow& r) { opened.push_back(r.id); });
    EventManager::Subscribe<SyncGetOrOpenWindow>(
        this, &gotOrOpened, [this](SyncGetOrOpenWindow& r) { gotOrOpened.push_back(r.id); });
    engine.Frame(0.02f);
  }
  // The commands and the timer go first, while the service and clock they ran with are still
  // installed. The service and clock are members of the fixture, so the singletons must stop
  // pointing at them before the fixture is destroyed.
  void TearDown() override {
    executor.Dispose();
    timer.reset();
    platform::Reachability::Force(std::nullopt);
    Nimbrel::SetNative(previous_);
    Nimbrel::Instance().Reset();
    platform::IDeviceClock::SetCurrent(previousClock_);
    EventManager::CleanUp();
  }
  // Subscribers fill entry.commands during the synchronous broadcast, then the commands move to
  // the executor in that order. The first one starts inside this call: the tests see its milestone
  // before any frame has run.
  void Enter() {
    SyncMapEntryCommands entry;
    EventManager::SyncBroadcast(entry);
    for (auto& c : entry.commands) executor.AddCommand(std::move(c));
  }
  // The clock moves before each frame by the same quarter second, so the frame sees the new time.
  // Run(1) makes four frames, at t = 0, 0.25, 0.5 and 0.75; the small margin keeps rounding from
  // adding a fifth. Other lengths round up to a whole frame.
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 0.25f) {
      clock.AdvanceMs(250);
      engine.Frame(0.25f);
    }
  }
  // Counts the milestones only; their order is checked against kOrder.
  bool Done() const { return milestones.size() == 4; }

  // Declared before the event system, which is constructed from it.
  platform::Engine engine{TC_DATA_DIR};
  platform::EventSystem events{engine};  // a finger's presses reach the screens
  // The start is 20454 times 86400000 ms, a day boundary, so the seconds spent in Run do not cross
  // into another day by accident.
  platform::ManualDeviceClock clock{1767225600000};
  platform::NimbrelLocalService service;
  std::optional<GlobalTimer> timer;
  Executor executor{"map entry"};
  std::vector<std::string> milestones;
  std::vector<std::string> purchases;
  std::vector<WindowID> opened;
  std::vector<WindowID> gotOrOpened;
  // "pending" means that no completion event has arrived for the screen.
  std::string splash = "pending";
  std::string bonus = "pending";
  // Only its address is used, as the key of the completion subscription.
  int outcomes = 0;
  platform::LogCapture log;

 private:
  platform::INimbrelNative* previous_ = nullptr;
  platform::IDeviceClock* previousClock_ = nullptr;
};

// The bonus starts only after the splash has completed, and both report completion whatever the
// outcome was.
const std::vector<std::string> kOrder = {"splash_screen_started", "splash_screen_completed",
                                         "daily_bonus_started", "daily_bonus_completed"};

// No frame is run here, so seeing all four milestones proves that both commands finish within
// Enter.
TEST_F(MapEntryScreensTest, OfflineCompletesInsideExecuteWithoutAskingTheService) {
  platform::Reachability::Force(NetworkReachability::NotReachable);
  Enter();
  EXPECT_EQ(milestones, kOrder);
  EXPECT_EQ(splash, "offline");
  EXPECT_EQ(bonus, "offline");
  EXPECT_EQ(Nimbrel::Instance().PendingReplies(), 0u);
}

TEST_F(MapEntryScreensTest, EveryAnswerOfTheService) {
  ScreenAnswer notAvailable;
  ScreenAnswer error;
  error.answer = "Error";
  ScreenAnswer silent;
  silent.answer = "NoAnswer";
  ScreenAnswer closing;
  closing.answer = "Screen";
  closing.rewardAmount = 25;
  ScreenAnswer shop = closing;
  shop.action = "openShop";
  ScreenAnswer buy = closing;
  buy.action = "buy";
  buy.productId = "com.example.coins";
  struct Case {
    const char* name;
    ScreenAnswer splash;
    ScreenAnswer bonus;
    // Time for both screens together. Two unanswered requests wait 15 s each, one after the other,
    // so 31 leaves one second to spare.
    float seconds;
    const char* splashOutcome;
    const char* bonusOutcome;
    std::vector<std::string> purchases;
    std::vector<WindowID> opened;
  };
  const Case cases[] = {
      {"not available", notAvailable, notAvailable, 1, "notAvailable", "notAvailable", {}, {}},
      {"error", error, error, 1, "error", "error", {}, {}},
      {"available then closed", notAvailable, closing, 2, "notAvailable", "closed", {}, {}},
      {"no answer", silent, silent, 31, "timeout", "timeout", {}, {}},
      {"open shop", shop, notAvailable, 2, "closed", "notAvailable", {}, {WindowID::SimpleShopBundles}},
      {"purchase request", buy, notAvailable, 2, "closed", "notAvailable", {"com.example.coins"}, {}},
  };
  // The cases share one fixture, so the recorded lists are emptied by hand. gotOrOpened is not,
  // because it must stay empty throughout.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.Script().splashScreen = {c.splash};
    service.Script().dailyBonus = {c.bonus};
    milestones.clear();
    purchases.clear();
    opened.clear();
    Enter();
    // Even an immediate refusal is handled in a later frame, so only the start is seen here.
    EXPECT_EQ(milestones, std::vector<std::string>{"splash_screen_started"});
    Run(c.seconds);
    EXPECT_EQ(milestones, kOrder);
    EXPECT_EQ(splash, c.splashOutcome);
    EXPECT_EQ(bonus, c.bonusOutcome);
    EXPECT_EQ(purchases, c.purchases);
    EXPECT_EQ(opened, c.opened);
    EXPECT_TRUE(gotOrOpened.empty());
    Run(1);
  }
  // The capture spans the whole loop, so these lines may come from any case above.
  EXPECT_TRUE(log.Contains("CmdShowSplashScreen.OnSplashScreenError"));
  EXPECT_TRUE(log.Contains("CmdShowDailyBonus.OnDailyBonusError"));
  EXPECT_TRUE(log.Contains("NimbrelDailyBonusController. Error received:"));
  EXPECT_TRUE(log.Contains("did not answer within 15 s"));
}

// A splash screen that is the service's own ad reports the ad's start when it opens and its
// finish when it ends, closed or taken; a plain one reports no ad.
TEST_F(MapEntryScreensTest, ASplashScreenThatIsAnAdReportsItsStartAndFinish) {
  struct Case {
    const char* name;
    bool ad;
    const char* action;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"ad closed", true, "close", {"started", "finished"}},
      {"ad taken", true, "openShop", {"started", "finished"}},
      {"no ad", false, "close", {}},
  };
  std::vector<std::string> heard;
  auto& ads = Nimbrel::Instance().AdvertisementCallbacks;
  ads.OnAdStarted.Add(this, [&](platform::EnumAdType) { heard.push_back("started"); });
  ads.OnAdFinished.Add(this, [&](const platform::NimbrelAdFinishedResponse&) { heard.push_back("finished"); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenAnswer screen;
    screen.answer = "Screen";
    screen.ad = c.ad;
    screen.action = c.action;
    service.Script().splashScreen = {screen};
    service.Script().dailyBonus = {ScreenAnswer{}};
    heard.clear();
    milestones.clear();
    Enter();
    Run(2);
    EXPECT_EQ(milestones, kOrder);
    // Taking the offer also counts as "closed"; the outcome does not tell the two endings apart.
    EXPECT_EQ(splash, "closed");
    EXPECT_EQ(heard, c.heard);
  }
  // The callbacks hold a reference to the local list and sit on a singleton, so they must go
  // before the test returns. The checks above are all EXPECT, which never leaves early, so this
  // point is reached.
  ads.OnAdStarted.Remove(this);
  ads.OnAdFinished.Remove(this);
}

TEST_F(MapEntryScreensTest, AnOpenScreenIsWaitedForAndTheBonusComesOncePerServerDay) {
  ScreenAnswer stays;
  stays.answer = "Screen";
  stays.action = "stay";
  service.Script().splashScreen = {stays};
  Enter();
  // 40 s is well past the 15 s limit, which covers the wait for an answer and not a screen already
  // open.
  Run(40);
  EXPECT_EQ(milestones, std::vector<std::string>{"splash_screen_started"});
  // The close message takes effect within the call; no frame is needed before the check.
  Nimbrel::Instance().ReceiveMessage("SplashScreenClosed", "");
  EXPECT_EQ(splash, "closed");

  service.Script().splashScreen = {ScreenAnswer{}};
  ScreenAnswer bonusScreen;
  bonusScreen.answer = "Screen";
  bonusScreen.rewardAmount = 25;
  service.Script().dailyBonus = {bonusScreen};
  // Finds the balance by the currency's catalogue name, and gives 0 when there is none. The typed
  // zero keeps both returns the same type, which the lambda's deduction requires.
  const auto coins = [&] {
    for (const auto& [id, amount] : service.Store().Balances(platform::EntityKind::Currency)) {
      if (const auto* c = service.Store().Catalogue().FindCurrency(id); c && c->name == "Coins") {
        return amount;
      }
    }
    return int64_t{0};
  };
  Run(3);
  EXPECT_EQ(bonus, "closed");
  const int64_t afterFirst = coins();
  for (const char* expected : {"notAvailable", "closed"}) {
    // The same day gives no second bonus; the next day does.
    milestones.clear();
    Enter();
    Run(3);
    EXPECT_EQ(bonus, expected);
    // Moves exactly one day on without running frames, so the second pass enters on the next day.
    clock.AdvanceMs(86400000);
  }
  // Two more entries add one reward of 25, so the refused one paid nothing.
  EXPECT_EQ(coins(), afterFirst + 25);
}

// The stand-in draws its screens over the game: hidden until the service opens them, ended by
// their timer with the scripted offer taken, or by a tap.
TEST_F(MapEntryScreensTest, TheServicesScreensAreDrawnAndEndByTheirTimerOrATap) {
  using platform::LocalServiceScreen;
  platform::RegisterPresentComponents();
  // Searched afresh on each use, since the screen object comes and goes. It can exist before it is
  // shown, so presence and Shown are checked separately.
  const auto page = [] { return platform::FindObjectOfType<LocalServiceScreen>(true); };
  const auto text = [&](const char* path) {
    platform::Transform* t = page() ? page()->GetTransform().Find(path) : nullptr;
    auto* label = t ? t->GetGameObject().GetComponent<platform::Text>() : nullptr;
    return label ? label->GetText() : std::string("<none>");
  };
  // The page must exist, so callers assert that first. A failed ASSERT in here leaves only the
  // lambda, not the test.
  const auto tap = [&](const char* path) {
    platform::Transform* t = page()->GetTransform().Find(path);
    ASSERT_NE(t, nullptr) << path;
    const platform::TapPoint tapped = platform::TapDriver(engine, 0.02f).Tap(&t->GetGameObject());
    ASSERT_TRUE(tapped) << path << ": " << tapped.Reason();
  };
  ScreenAnswer buy;
  buy.answer = "Screen";
  // Opening at 600 ms and lasting 1000 ms, the screen is hidden at 250 ms, shown at 1000 ms and
  // gone by 2500 ms, the three moments checked below.
  buy.delayMs = 600;
  buy.screenMs = 1000;
  buy.action = "buy";
  buy.productId = "com.example.coins";
  service.Script().splashScreen = {buy};
  service.Script().dailyBonus = {ScreenAnswer{}};
  Enter();
  Run(0.25f);
  ASSERT_NE(page(), nullptr);
  EXPECT_FALSE(page()->Shown()) << "drawn before the service opens it";
  Run(0.75f);
  ASSERT_NE(page(), nullptr);
  EXPECT_TRUE(page()->Shown());
  EXPECT_EQ(text("Page/Panel/Title"), "Special offer");
  EXPECT_EQ(text("Page/Panel/Action/Label"), "Buy now");
  EXPECT_TRUE(purchases.empty());
  Run(1.5f);
  EXPECT_EQ(page(), nullptr) << "the timer ends the screen";
  EXPECT_EQ(purchases, std::vector<std::string>{"com.example.coins"});
  EXPECT_EQ(splash, "closed");
  // Lets the bonus finish too, so the second entry does not queue behind unfinished commands.
  Run(1);
  ASSERT_TRUE(Done());

  // Nobody's timer runs out here: a tap on close ends the splash without its offer, a tap on
  // the bonus collects it.
  ScreenAnswer shop = buy;
  shop.action = "openShop";
  // Ten minutes, far longer than the frames run below, so only a tap can end the screen.
  shop.screenMs = 600000;
  ScreenAnswer bonusScreen;
  bonusScreen.answer = "Screen";
  bonusScreen.screenMs = 600000;
  bonusScreen.rewardAmount = 25;
  service.Script().splashScreen = {shop};
  service.Script().dailyBonus = {bonusScreen};
  milestones.clear();
  purchases.clear();
  // Both rounds end in "closed", so without this reset the first round's values could satisfy the
  // later checks.
  splash = bonus = "pending";
  Enter();
  Run(1.5f);
  ASSERT_NE(page(), nullptr);
  EXPECT_EQ(text("Page/Panel/Action/Label"), "See the shop");
  tap("Page/Panel/Close");
  Run(1);
  EXPECT_EQ(splash, "closed");
  EXPECT_TRUE(opened.empty()) << "closing is not the offer";
  ASSERT_NE(page(), nullptr) << "the daily bonus";
  EXPECT_EQ(text("Page/Panel/Title"), "Daily bonus");
  EXPECT_EQ(text("Page/Panel/Message"), "Today's reward: 25 coins");
  Run(5);
  EXPECT_EQ(bonus, "pending") << "an open bonus screen is waited for";
  tap("Page/Panel/Close");
  Run(0.5f);
  EXPECT_EQ(bonus, "closed");
  EXPECT_EQ(page(), nullptr);
  EXPECT_EQ(milestones, kOrder);
}

// Both messages have the same type; only the error name inside the JSON differs, and it alone
// decides whether the window is requested.
TEST_F(MapEntryScreensTest, OnlyNotEnoughCurrencyOpensTheNoCoinsWindow) {
  Nimbrel::Instance().ReceiveMessage(
      "UserDataError", R"({"error": {"name": "UserDataError", "message": "m"}})");
  EXPECT_TRUE(gotOrOpened.empty());
  Nimbrel::Instance().ReceiveMessage(
      "UserDataError", R"({"error": {"name": "NotEnoughCurrency", "message": "m"}})");
  EXPECT_EQ(gotOrOpened, std::vector<WindowID>{WindowID::NoCoins});
}

}  // namespace
}  // namespace tc

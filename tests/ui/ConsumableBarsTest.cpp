/*
 * Checks that the consumable and life bars turn balances, offsets, window state and timer events
 * into the values they raise to listeners. The fixture answers the bars' requests from plain
 * fields, and Make wires each bar to the shared shown and empty fields before activating it. Tests
 * then change a field and broadcast the matching event, since a bar has to be told before it asks
 * again. Listeners run inside the broadcast, so results are checked at once without running
 * frames.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/UnlimitedLivesHandler.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Widgets.h"
#include "ui/windows/ConsumableBarView.h"
#include "ui/windows/LifeBarView.h"

namespace tc {
namespace {

using platform::GameObject;

// Balances with display offsets, the window queue and the life timer, as the bars ask them.
class BarsTest : public ::testing::Test {
 protected:
  // One key is enough for these four subscriptions because each is for a different event type. A
  // consumable that a test never set reads as zero, as the map lookup inserts a default.
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    EventManager::Subscribe<SyncConsumable>(this, this, [this](SyncConsumable& r) {
      r.count = counts[r.type];
      r.localDetla = deltas[r.type];
    });
    EventManager::Subscribe<SyncWindowsQueueState>(this, this,
                                                   [this](SyncWindowsQueueState& r) { r.isEmpty = queueEmpty; });
    EventManager::Subscribe<SyncUnlimitedLives>(this, this,
                                                [this](SyncUnlimitedLives& r) { r.enabled = unlimited; });
    EventManager::Subscribe<SyncLifeTimer>(this, this, [this](SyncLifeTimer& r) { r.timeLeft = timeLeft; });
  }
  // The current config points at a member of this fixture, so the earlier one is put back before
  // that member is destroyed.
  void TearDown() override {
    GameConfigController::SetCurrent(previousConfig);
    EventManager::CleanUp();
  }

  // The object stays inactive until the type and listeners are in place. Activating it sooner
  // would let the bar raise its first values for the wrong type, or with nobody listening.
  template <class Bar>
  Bar* Make(ConsumableType type) {
    GameObject* o = GameObject::Create("Bar");
    o->SetActive(false);
    auto* bar = o->AddComponent<Bar>();
    bar->type = type;
    bar->consumableCountChanged.AddListener([this](const int32_t& n) { shown = n; });
    bar->isEmpty.AddListener([this](const bool& e) { empty = e; });
    o->SetActive(true);
    return bar;
  }

  platform::Engine engine;
  GameConfigController config;
  // Runs during construction, before SetUp, and keeps the returned pointer for TearDown. It must
  // stay declared after config, whose address it hands over.
  GameConfigController* previousConfig = GameConfigController::SetCurrent(&config);
  std::map<ConsumableType, int32_t> counts;
  std::map<ConsumableType, int32_t> deltas;
  bool queueEmpty = true;
  bool unlimited = false;
  int64_t timeLeft = 0;
  // No test expects -1, so it stands for a bar that has raised nothing yet.
  int32_t shown = -1;
  bool empty = false;
};

TEST_F(BarsTest, TheBarShowsTheBalancePlusItsOffsetAndFollowsEveryChange) {
  counts[ConsumableType::Coins] = 5;
  // 5 + (-5) shows 0, and the bar counts as empty although the real balance is 5.
  deltas[ConsumableType::Coins] = -5;  // a reward not collected yet
  Make<ConsumableBarView>(ConsumableType::Coins);
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(empty);
  // Only the offset changes here, so the 5 shown next proves that the bar asks for both numbers
  // again on the event.
  deltas[ConsumableType::Coins] = 0;
  EventManager::Broadcast(EvConsumableChanged{"Event Reward"});
  EXPECT_EQ(shown, 5);
  EXPECT_FALSE(empty);
}

TEST_F(BarsTest, TheBuyButtonStepsAsideWhileItsOwnWindowIsAskedForOrOpen) {
  GameObject* buttonObject = GameObject::Create("Buy");
  auto* button = buttonObject->AddComponent<platform::Button>();
  auto* image = buttonObject->AddComponent<platform::Image>();
  auto* bar = Make<ConsumableBarView>(ConsumableType::Coins);
  bar->button.Set(buttonObject);
  bar->buyWindowID = WindowID::Shop;

  // A request for some other window has to leave the button alone, which shows that the bar
  // compares ids.
  SyncOpenWindow other;
  other.id = WindowID::Settings;
  EventManager::SyncBroadcast(other);
  EXPECT_TRUE(button->interactable);

  SyncOpenWindow shop;
  shop.id = WindowID::Shop;
  EventManager::SyncBroadcast(shop);  // nobody opened it: the request alone counts
  // The button is both blocked and hidden, so the two have to change together and come back
  // together.
  EXPECT_FALSE(button->interactable);
  EXPECT_FALSE(image->Enabled());

  GameObject* windowObject = GameObject::Create("Shop");
  windowObject->SetActive(false);
  auto* window = windowObject->AddComponent<Window>();
  window->id = WindowID::Shop;
  // The closed window is matched by its id; this one was never opened and stays inactive.
  EventManager::Broadcast(EvWindowClosed{window});
  EXPECT_TRUE(button->interactable);
  EXPECT_TRUE(image->Enabled());

  // The level's notices come through its own hook.
  LevelShowWindowHook().Invoke(shop);
  EXPECT_FALSE(button->interactable);
}

TEST_F(BarsTest, TheLastCoinsBarAnswersWhereTheCoinsAre) {
  // A bar of another type exists first and must not answer for the coins.
  Make<ConsumableBarView>(ConsumableType::Keys);
  auto* first = Make<ConsumableBarView>(ConsumableType::Coins);
  SyncCoinsPanelFind find;
  EventManager::SyncBroadcast(find);
  EXPECT_EQ(find.view, &first->GetGameObject().GetTransform());
  auto* second = Make<ConsumableBarView>(ConsumableType::Coins);
  // The request still holds the first bar's transform, so the newer bar has to overwrite it. Both
  // coin bars are active at this point.
  EventManager::SyncBroadcast(find);
  EXPECT_EQ(find.view, &second->GetGameObject().GetTransform());
}

TEST_F(BarsTest, TheLifeBarShowsItsCountdownOnlyWithoutWindowsAndWhenLivesAreMissing) {
  struct Case {
    const char* what;
    int32_t lives;
    int32_t offset;
    bool unlimited;
    bool queueEmpty;
    bool timer;
  };
  // The countdown needs an empty window queue, and then either missing lives or unlimited lives.
  // Fullness is judged with the offset included: 4 + 1 reaches the cap of 5 and hides the timer,
  // while 3 + 0 shows it.
  const Case cases[] = {
      {"below the cap", 3, 0, false, true, true},
      {"a window is queued", 3, 0, false, false, false},
      {"full lives", 5, 0, false, true, false},
      {"full, a lost life still hidden", 4, 1, false, true, false},
      {"full during unlimited lives", 5, 0, true, true, true},
      {"unlimited with a window queued", 5, 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    counts[ConsumableType::Life] = c.lives;
    deltas[ConsumableType::Life] = c.offset;
    unlimited = c.unlimited;
    queueEmpty = c.queueEmpty;
    timeLeft = 90'500;
    auto* bar = Make<LifeBarView>(ConsumableType::Life);
    // Both flags start opposite to the expected value, so a bar that raises nothing fails the
    // check.
    bool showTimer = !c.timer;
    bool mark = !c.unlimited;
    std::string text;
    bar->showTimer.AddListener([&](const bool& on) { showTimer = on; });
    bar->unlimitedLives.AddListener([&](const bool& on) { mark = on; });
    bar->onTimer.AddListener([&](const std::string& t) { text = t; });
    // The bar was activated inside Make, before these three listeners existed, so this event is
    // needed to make it raise its values again.
    EventManager::Broadcast(EvWindowsQueueStateChanged{c.queueEmpty});
    EXPECT_EQ(showTimer, c.timer);
    EXPECT_EQ(mark, c.unlimited);
    // The text is sent even in rows where the countdown is hidden; visibility is a separate
    // signal.
    EXPECT_FALSE(text.empty());
    // Zero time left clears the text instead of showing a row of zeros.
    EventManager::Broadcast(EvLifeTimerChanged{0});
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(shown, c.lives + c.offset);
    // An active bar would also react to the next row's events, through listeners that refer to
    // locals of this one.
    bar->GetGameObject().SetActive(false);
  }
}

TEST_F(BarsTest, TheLifeBarCountsDownWithTheTimer) {
  counts[ConsumableType::Life] = 2;
  auto* bar = Make<LifeBarView>(ConsumableType::Life);
  EXPECT_EQ(bar->type, ConsumableType::Life);
  std::string text;
  bar->onTimer.AddListener([&](const std::string& t) { text = t; });
  // In milliseconds this is just over two minutes, and the next value is just over one, so the
  // minutes differ as well as the text.
  EventManager::Broadcast(EvLifeTimerChanged{125'900});
  const std::string twoMinutes = text;
  EventManager::Broadcast(EvLifeTimerChanged{65'000});
  EXPECT_NE(text, twoMinutes);
  // Looks only for the digit, which leaves the exact time format open.
  EXPECT_NE(text.find('1'), std::string::npos);
}

TEST_F(BarsTest, TheUnlimitedHandlerFollowsTheStartedTimers) {
  unlimited = true;
  GameObject* o = GameObject::Create("Decor");
  o->SetActive(false);
  auto* handler = o->AddComponent<UnlimitedLivesHandler>();
  std::vector<bool> raised;
  // Attached while the object is inactive, so whatever activation raises is recorded too.
  handler->onUnlimitedLives.AddListener([&](const bool& on) { raised.push_back(on); });
  o->SetActive(true);
  EventManager::Broadcast(EvLifeTimerStarted{false, 300'000});
  o->SetActive(false);
  // Sent after deactivation: a handler that still listened would add a third entry to the expected
  // true, false.
  EventManager::Broadcast(EvLifeTimerStarted{true, 300'000});
  EXPECT_EQ(raised, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace tc

/*
 * Follows a power-up from its button's look and taps to its use, a video or a purchase. FakeGame
 * answers the buttons' queries from tables the tests edit, and records the toggles and uses that
 * come back. The first fixture checks the buttons, the bar that builds them and the bundle prices
 * on their own. The second adds the real PowerUpsController and builds windows on request, so that
 * one tap runs through to the effect. Buttons keep what they read, so a table has to be filled
 * before the first frame or followed by a change event.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/field/PowerUpLink.h"
#include "gameplay/field/PowerUpsController.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ConsumableHelper.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "runtime/GlobalTimer.h"
#include "services/AdPayloads.h"
#include "ui/Tooltips.h"
#include "ui/Window.h"
#include "ui/windows/BundlePurchaseController.h"
#include "gameplay/profile/TutorialEvents.h"
#include "ui/windows/PowerUpButtons.h"
#include "ui/windows/PowerUpWindows.h"

namespace tc {
namespace {

using platform::GameObject;
// A fixed present, so that period ends can be placed exactly before, at or after it.
constexpr int64_t kNowSeconds = 1'800'000'000;

// What the profile, the field and the shop answer, as plain tables.
struct FakeGame {
  // A type without an entry reads as 0, since the lookup inserts a zero.
  std::map<ConsumableType, int32_t> counts;
  std::set<ConsumableType> locked;
  int32_t unlockLevelIndex = 0;
  // Handlers give out pointers into this map. Adding other entries keeps them valid, erasing the
  // entry does not.
  std::map<ConsumableType, ConsumableDesc> descs;
  // Video counters per power-up; a type without an entry gets no answer.
  struct Videos {
    int32_t videoCount = 0;
    int32_t videoMaxCount = 0;
    int64_t videoIntervalTime = 0;
  };
  std::map<ConsumableType, Videos> videos;
  // Whether the cooldown is running, and its progress.
  std::map<ConsumableType, std::pair<bool, float>> cooldowns;
  std::map<ShopType, std::vector<ConsumableType>> tabs;
  // Bundles by (name, tab, price type).
  std::map<std::tuple<std::string, int32_t, ConsumableType>, BundleDesc> bundles;
  std::vector<ConsumableType> toggled;
  std::vector<EvUsePowerUp> used;
  // The counter's value after each watched video, so it shows how many were reported and in what
  // order.
  std::vector<int32_t> recordedVideos;

  void Attach() {
    EventManager::Subscribe<SyncConsumable>(this, this, [this](SyncConsumable& r) { r.count = counts[r.type]; });
    EventManager::Subscribe<SyncFeatureIsLocked>(
        this, this, [this](SyncFeatureIsLocked& r) { r.locked = locked.count(r.type) > 0; });
    // Only the level's index is filled in, and the same one is given for any power-up.
    EventManager::Subscribe<SyncFeatureUnlockRequirements>(
        this, this, [this](SyncFeatureUnlockRequirements& r) { r.level.index = unlockLevelIndex; });
    EventManager::Subscribe<SyncConsumableDesc>(this, this, [this](SyncConsumableDesc& r) {
      const auto it = descs.find(r.type);
      r.desc = it == descs.end() ? nullptr : &it->second;
    });
    EventManager::Subscribe<EvPowerUpAd>(this, this, [this](EvPowerUpAd& r) {
      const auto it = videos.find(r.powerUpType);
      // Leaves the request as the caller built it, which is how a test plays a profile that knows
      // no counters.
      if (it == videos.end()) return;
      // The same event both reports a watched video and asks for the counters. Counting comes
      // first, so the reply already includes that video.
      if (r.videoWatched) {
        ++it->second.videoCount;
        recordedVideos.push_back(it->second.videoCount);
      }
      r.videoCount = it->second.videoCount;
      r.videoMaxCount = it->second.videoMaxCount;
      r.videoIntervalTime = it->second.videoIntervalTime;
    });
    EventManager::Subscribe<SyncPowerUpCooldown>(this, this, [this](SyncPowerUpCooldown& r) {
      const auto it = cooldowns.find(r.powerUpType);
      if (it == cooldowns.end()) return;
      r.cooldown = it->second.first;
      r.progress = it->second.second;
    });
    EventManager::Subscribe<SyncShopEntries>(this, this,
                                             [this](SyncShopEntries& r) { r.entries = tabs[r.shopType]; });
    EventManager::Subscribe<SyncBundleDesc>(this, this, [this](SyncBundleDesc& r) {
      // Name, tab and price type all have to match; otherwise the request's description is left as
      // it was.
      const auto it = bundles.find({r.bundleName, r.shopType, r.priceType});
      if (it != bundles.end()) r.desc = it->second;
    });
    EventManager::Subscribe<EvTogglePreLevelPowerUp>(
        this, this, [this](const EvTogglePreLevelPowerUp& e) { toggled.push_back(e.type); });
    EventManager::Subscribe<EvUsePowerUp>(this, this, [this](const EvUsePowerUp& e) { used.push_back(e); });
  }
};

// The last value each view event of a button carried.
struct ButtonView {
  // A name whose event has not fired reads as false.
  std::map<std::string, bool> flags;
  // -1 for the count and the progress marks "nothing received", since 0 is a real value for both.
  int32_t count = -1;
  float progress = -1.f;
  std::string tooltip;
  std::vector<FormatArg> tooltipArgs;

  // Listeners receive only what is sent after they are attached, so this belongs before the frame
  // or call whose result is checked. They keep a pointer to this view, so it has to outlive the
  // button's events.
  void Watch(PowerUpButtonController& b) {
    // The name is kept as a bare pointer. That works because the callers below pass string
    // literals, which live as long as the program.
    const auto flag = [this](BoolEvent& e, const char* name) {
      e.AddListener([this, name](const bool& v) { flags[name] = v; });
    };
    flag(b.isUnlocked, "unlocked");
    flag(b.showCount, "count");
    flag(b.zeroCount, "zero");
    flag(b.watchToRun, "video");
    flag(b.isInfinite, "infinite");
    flag(b.isUnavailable, "unavailable");
    flag(b.powerUpSelected, "selected");
    flag(b.canShowToolTip, "tooltip");
    b.powerUpCount.AddListener([this](const int32_t& v) { count = v; });
    b.powerUpCooldownProgress.AddListener([this](const float& v) { progress = v; });
    b.updateTooltipText.AddListener([this](const std::string& v) { tooltip = v; });
    b.updateTooltipParameters.AddListener([this](const std::vector<FormatArg>& v) { tooltipArgs = v; });
  }
};

class PowerUpButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    game.Attach();
    ConsumableDesc desc;
    desc.type = ConsumableType::Lightning;
    desc.textTitle = "consumable_lightning_title";
    desc.tooltipLocked = "tooltip_lightning_locked";
    desc.tooltipNotAvailable = "tooltip_lightning_not_available";
    desc.icon92 = "⚡";
    game.descs[ConsumableType::Lightning] = desc;
    // The same description is reused, so the time boost keeps the lightning's title, locked text
    // and icon; only the type and the not-available text differ.
    desc.type = ConsumableType::TimeBoost;
    desc.tooltipNotAvailable = "tooltip_time_boost_not_available";
    game.descs[ConsumableType::TimeBoost] = desc;
  }
  void TearDown() override { EventManager::CleanUp(); }

  // A button with its icon, its button and its controller on one object.
  PowerUpButtonController* MakeButton(ConsumableType type) {
    GameObject* o = GameObject::Create("Button");
    o->AddComponent<platform::Image>();
    o->AddComponent<platform::Button>();
    auto* b = o->AddComponent<PowerUpButtonController>();
    // "." points the controller at its own object, where the image and the button were just added.
    // Interactable and Alpha read them from there too.
    b->icon = platform::ObjectRef(".");
    b->button = platform::ObjectRef(".");
    // Set after the component is added but before the first frame, so tests have to run a frame
    // before they look at the view.
    b->type = type;
    return b;
  }
  // A bar woken with its settings in place.
  PowerUpButtonsGroup* MakeBar(ShopType shopType) {
    GameObject* bar = GameObject::Create("Bar");
    // While the object is inactive the new group does not wake. It wakes at the second SetActive,
    // with its tab and template set, and its buttons can be read right after that without a frame.
    bar->SetActive(false);
    auto* group = bar->AddComponent<PowerUpButtonsGroup>();
    group->shopType = shopType;
    group->buttonTemplate = platform::TemplateRef("ui/PowerUpButton");
    bar->SetActive(true);
    return group;
  }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);
  }
  static bool Interactable(PowerUpButtonController& b) {
    return b.GetComponent<platform::Button>()->interactable;
  }
  // An alpha below 1 is what the tests take as tinted.
  static float Alpha(PowerUpButtonController& b) { return b.GetComponent<platform::Image>()->color.a; }

  // Given a data directory, as the bar builds its buttons from a named template.
  platform::Engine engine{TC_DATA_DIR};
  platform::ScopedMemoryPreferences prefs;
  // The device clock counts in milliseconds, hence the factor of 1000.
  platform::ScopedManualDeviceClock clock{kNowSeconds * 1000};
  FakeGame game;
};

TEST_F(PowerUpButtonsTest, TheViewFollowsStockLockInfinityAvailabilityCooldownAndVideo) {
  struct Case {
    const char* name;
    int32_t count;
    bool locked, infinite, alwaysShowCount, unavailable, cooldown, videoOffered;
    // interactable, tinted, then unlocked, count, zero, video, infinite, unavailable, tooltip
    bool interactable, tinted;
    bool unlocked, showCount, zero, video, isInfinite, isUnavailable, tooltip;
  };
  // Locked wins over unavailable: with both set, neither the tint nor the unavailable flag
  // appears. A zero count shows the zero badge unless a video is offered, which takes its place.
  // Infinite hides the other badges, but alwaysShowCount brings the count back in place of the
  // infinity badge.
  const Case cases[] = {
      {"in stock", 3, false, false, false, false, false, false, true, false, true, true, false, false, false, false, false},
      {"empty, no video", 0, false, false, false, false, false, false, true, false, true, false, true, false, false, false, false},
      {"empty, video", 0, false, false, false, false, false, true, true, false, true, false, false, true, false, false, false},
      {"infinite hides every badge", 0, false, true, false, false, false, true, true, false, true, false, false, false, true, false, false},
      {"infinite with the count shown", 2, false, true, true, false, false, false, true, false, true, true, false, false, false, false, false},
      {"locked", 2, true, false, false, false, false, false, true, false, false, false, false, false, false, false, true},
      {"locked and unavailable", 2, true, false, false, true, false, false, true, false, false, false, false, false, false, false, true},
      {"unavailable", 2, false, false, false, true, false, false, true, true, true, false, false, false, false, true, true},
      {"cooling down", 2, false, false, false, false, true, false, false, true, true, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.videos[ConsumableType::Lightning] = {};
    game.videos[ConsumableType::Lightning].videoMaxCount = 3;
    // With a maximum of 3 and a period ending 100 s from now, 3 watched videos mean none is on
    // offer and 0 mean one is.
    game.videos[ConsumableType::Lightning].videoCount = c.videoOffered ? 0 : 3;
    game.videos[ConsumableType::Lightning].videoIntervalTime = kNowSeconds + 100;
    PowerUpButtonController* b = MakeButton(ConsumableType::Lightning);
    ButtonView view;
    view.Watch(*b);
    // The start-up read of the fakes has to be over before the fields are set by hand, or it could
    // overwrite them.
    Frames();
    b->count = c.count;
    b->locked = c.locked;
    b->infinite = c.infinite;
    b->alwaysShowCount = c.alwaysShowCount;
    b->unavailable = c.unavailable;
    b->cooldown = c.cooldown;
    b->RefreshView();
    // Among these rows only the cooldown switches the button off. A locked or unavailable one
    // still takes taps, and the controller has to ignore them.
    EXPECT_EQ(Interactable(*b), c.interactable);
    EXPECT_EQ(Alpha(*b) < 1.f, c.tinted);
    EXPECT_EQ(view.flags["unlocked"], c.unlocked);
    EXPECT_EQ(view.flags["count"], c.showCount);
    EXPECT_EQ(view.flags["zero"], c.zero);
    EXPECT_EQ(view.flags["video"], c.video);
    EXPECT_EQ(view.flags["infinite"], c.isInfinite);
    EXPECT_EQ(view.flags["unavailable"], c.isUnavailable);
    EXPECT_EQ(view.flags["tooltip"], c.tooltip);
    EXPECT_FALSE(view.flags["selected"]);
    // The number is sent even when its badge is hidden: the locked row still reports 2.
    EXPECT_EQ(view.count, c.count);
    platform::Destroy(&b->GetGameObject());
    Frames();
  }
}

TEST_F(PowerUpButtonsTest, ALockedButtonIgnoresBothActionsAndNamesTheUnlockingLevel) {
  game.locked.insert(ConsumableType::Lightning);
  // Index 4 appears in the tooltip as 6, so the number shown is two above the stored index.
  game.unlockLevelIndex = 4;
  // With two in stock, the lack of any use or toggle below can come only from the lock.
  game.counts[ConsumableType::Lightning] = 2;
  PowerUpButtonController* b = MakeButton(ConsumableType::Lightning);
  ButtonView view;
  view.Watch(*b);
  Frames();
  EXPECT_TRUE(b->locked);
  b->Select();
  b->Activate();
  b->OpenPurchaseWindow();
  EXPECT_TRUE(game.toggled.empty());
  EXPECT_TRUE(game.used.empty());
  EXPECT_EQ(view.tooltip, "tooltip_lightning_locked");
  ASSERT_EQ(view.tooltipArgs.size(), 1u);
  EXPECT_EQ(Format("{0}", view.tooltipArgs[0]), "6");
  EXPECT_TRUE(view.flags["tooltip"]);

  // Unlocked later: the tooltip goes and the actions work.
  EventManager::Broadcast(EvFeatureUnlockStateChanged{ConsumableType::Lightning, true});
  // game.locked still holds the type, so the new state has to come from the event itself; asking
  // again would answer locked.
  EXPECT_FALSE(view.flags["tooltip"]);
  b->Activate();
  EXPECT_EQ(game.used.size(), 1u);
}

TEST_F(PowerUpButtonsTest, ATimeBoostOnAnUntimedLevelIsTintedSaysNotAvailableAndIgnoresTaps) {
  game.tabs[ShopType::PreLevelScreen] = {ConsumableType::TimeBoost};
  game.counts[ConsumableType::TimeBoost] = 1;
  PowerUpButtonsGroup* group = MakeBar(ShopType::PreLevelScreen);
  ASSERT_EQ(group->Buttons().size(), 1u);
  PowerUpButtonController* b = group->Buttons()[0];
  ButtonView view;
  view.Watch(*b);
  // The flag tells the bar whether the level is timed. An untimed one makes the time boost
  // unavailable although one is in stock.
  group->InitForLevel(false);
  Frames();
  EXPECT_TRUE(view.flags["unavailable"]);
  EXPECT_TRUE(view.flags["tooltip"]);
  EXPECT_EQ(view.tooltip, "tooltip_time_boost_not_available");
  // Buttons built from the template keep their icon in a child named "Icon", so the Alpha helper,
  // which reads the button's own object, does not fit here.
  EXPECT_LT(b->GetTransform().Find("Icon")->GetGameObject().GetComponent<platform::Image>()->color.a, 1.f);
  b->Select();
  b->Activate();
  EXPECT_TRUE(game.toggled.empty());
  EXPECT_TRUE(game.used.empty());
  // The same buttons are switched back, with no rebuild of the bar, and the next tap has to get
  // through.
  group->InitForLevel(true);
  EXPECT_FALSE(view.flags["unavailable"]);
  b->Select();
  EXPECT_EQ(game.toggled, std::vector<ConsumableType>{ConsumableType::TimeBoost});
}

TEST_F(PowerUpButtonsTest, ACountChangedToTheSameValueRefreshesNothing) {
  game.counts[ConsumableType::Lightning] = 2;
  PowerUpButtonController* b = MakeButton(ConsumableType::Lightning);
  Frames();
  // Taken after the start-up frame, so the checks count only the refreshes that the broadcasts
  // cause.
  const int32_t refreshes = b->RefreshCount();
  // The event does not say what changed, so the button has to compare the stock with the number it
  // holds. 2 against 2 means no refresh, 1 against 2 exactly one.
  EventManager::Broadcast(EvConsumableChanged{"Item Used"});
  EXPECT_EQ(b->RefreshCount(), refreshes);
  game.counts[ConsumableType::Lightning] = 1;
  EventManager::Broadcast(EvConsumableChanged{"Item Used"});
  EXPECT_EQ(b->RefreshCount(), refreshes + 1);
  EXPECT_EQ(b->count, 1);
}

TEST_F(PowerUpButtonsTest, AVideoIsOfferedByTheFeatureAndTheCounters) {
  struct Case {
    const char* name;
    bool boosterForAdLocked;
    bool answered;
    int32_t count, max;
    int64_t periodEnd;
    bool offered;
  };
  // A locked feature rules out the video whatever the counters say, and no counters at all still
  // means an offer. At the maximum the period decides, and its end counts as over: an end equal to
  // now gives an offer again, even with 5 watched of 3.
  const Case cases[] = {
      {"feature locked", true, true, 0, 3, kNowSeconds + 10, false},
      {"no counters answered", false, false, 0, 0, 0, true},
      {"below the maximum", false, true, 2, 3, kNowSeconds + 10, true},
      {"at the maximum inside the period", false, true, 3, 3, kNowSeconds + 10, false},
      {"at the period end", false, true, 3, 3, kNowSeconds, true},
      {"past the period end", false, true, 5, 3, kNowSeconds - 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables are emptied for each row, so a lock or a counter from the row before cannot
    // decide this one.
    game.locked.clear();
    if (c.boosterForAdLocked) game.locked.insert(ConsumableType::BoosterForAd);
    game.videos.clear();
    if (c.answered) {
      FakeGame::Videos ad;
      ad.videoCount = c.count;
      ad.videoMaxCount = c.max;
      ad.videoIntervalTime = c.periodEnd;
      game.videos[ConsumableType::Shuffle] = ad;
    }
    PowerUpButtonController* b = MakeButton(ConsumableType::Shuffle);
    Frames();
    EXPECT_EQ(b->IsAdAvailable(), c.offered);
    // The stock is 0, yet the button still sends the use. The event carries the video offer and
    // the shop flag along for the receiver to choose by.
    b->Activate();
    ASSERT_FALSE(game.used.empty());
    // used keeps the entries of earlier rows, so only the last one belongs to this tap.
    EXPECT_EQ(game.used.back().isAdAvailable, c.offered);
    EXPECT_TRUE(game.used.back().showShop);
    platform::Destroy(&b->GetGameObject());
    Frames();
  }
}

TEST_F(PowerUpButtonsTest, CooldownsAndAWatchedVideoReachTheButton) {
  game.counts[ConsumableType::Lightning] = 1;
  game.cooldowns[ConsumableType::Lightning] = {true, 0.4f};
  FakeGame::Videos ad;
  ad.videoMaxCount = 3;
  ad.videoIntervalTime = kNowSeconds + 100;
  game.videos[ConsumableType::Lightning] = ad;
  PowerUpButtonController* b = MakeButton(ConsumableType::Lightning);
  ButtonView view;
  view.Watch(*b);
  Frames();
  EXPECT_TRUE(b->cooldown);
  // No cooldown event has been sent yet: the 0.4 comes from the query the button makes at start.
  EXPECT_FLOAT_EQ(view.progress, 0.4f);
  EXPECT_FALSE(Interactable(*b));
  EventManager::Broadcast(EvPowerUpCooldownProgress{ConsumableType::Lightning, 0.2f});
  EXPECT_FLOAT_EQ(view.progress, 0.2f);
  // Completion both switches the button back on and sets the progress to 0; the last progress sent
  // was 0.2.
  EventManager::Broadcast(EvPowerUpCooldownComplete{ConsumableType::Lightning});
  EXPECT_TRUE(Interactable(*b));
  EXPECT_FLOAT_EQ(view.progress, 0.f);
  EventManager::Broadcast(EvPowerUpCooldownStart{ConsumableType::Lightning});
  EXPECT_FALSE(Interactable(*b));
  // A new level clears the cooldown without a refresh.
  const int32_t refreshes = b->RefreshCount();
  EventManager::Broadcast(EvGameModeStatusChanged{true});
  EXPECT_TRUE(Interactable(*b));
  EXPECT_EQ(b->RefreshCount(), refreshes);
  // Another power-up's events leave it alone.
  EventManager::Broadcast(EvPowerUpCooldownStart{ConsumableType::Shuffle});
  EXPECT_TRUE(Interactable(*b));

  EventManager::Broadcast(EvPowerUpAdWatched{ConsumableType::Lightning});
  // The button answers the watched event by reporting it to the profile, which counts from 0 to 1.
  // A single entry shows it was reported once, and the next check that the button took over the
  // reply.
  EXPECT_EQ(game.recordedVideos, std::vector<int32_t>{1});
  EXPECT_EQ(b->videoCount, 1);
  EventManager::Broadcast(EvPreLevelPowerUpChanged{ConsumableType::Lightning, true});
  EXPECT_TRUE(view.flags["selected"]);
  // The infinity feature is its own type, and its unlock reaches a button of a different type.
  EventManager::Broadcast(EvFeatureUnlockStateChanged{ConsumableType::InfinitePowerups, true});
  EXPECT_TRUE(view.flags["infinite"]);
}

TEST_F(PowerUpButtonsTest, TheBarFollowsTheTabsOrderAndDestroysItsButtonsWithItself) {
  game.tabs[ShopType::InLevel] = {ConsumableType::Shuffle, ConsumableType::Lightning,
                                  ConsumableType::Gavel, ConsumableType::TimeStop};
  PowerUpButtonsGroup* group = MakeBar(ShopType::InLevel);
  std::vector<ConsumableType> types;
  std::vector<std::string> names;
  for (PowerUpButtonController* b : group->Buttons()) {
    types.push_back(b->type);
    // Each object is named after its power-up, and the anchor checks below find the button by that
    // name.
    names.push_back(b->GetGameObject().Name());
    EXPECT_EQ(b->shopType, ShopType::InLevel);
  }
  EXPECT_EQ(types, game.tabs[ShopType::InLevel]);
  EXPECT_EQ(names, (std::vector<std::string>{"Shuffle", "Lightning", "Gavel", "TimeStop"}));
  // Each button's tutorial anchor answers under its power-up's own id, on that button.
  for (const auto& [id, name] : std::vector<std::pair<TutorialAnchorId, std::string>>{
           {TutorialAnchorId::PowerUpShuffle, "Shuffle"},
           {TutorialAnchorId::PowerUpLightning, "Lightning"},
           {TutorialAnchorId::PowerUpGavel, "Gavel"},
           {TutorialAnchorId::PowerUpTimeStop, "TimeStop"}}) {
    SyncTutorialAnchor anchor;
    anchor.id = id;
    EventManager::SyncBroadcast(anchor);
    // The transform is read only after this, since an anchor that did not answer would leave it
    // null.
    ASSERT_TRUE(anchor.active) << name;
    ASSERT_NE(anchor.transform, nullptr) << name;
    EXPECT_EQ(anchor.transform->GetGameObject().Name(), name);
  }
  // Weak references are copied out first, because the group and its list are gone after the
  // destroy. Each turns false once its button no longer exists.
  std::vector<platform::WeakRef<PowerUpButtonController>> kept(group->widgets);
  Frames();
  platform::Destroy(&group->GetGameObject());
  // The frame lets the destruction take effect before the references are tested.
  Frames();
  for (const auto& b : kept) EXPECT_FALSE(b);
}

TEST_F(PowerUpButtonsTest, PurchaseMathsFollowPriceHeldAndTheSecondCurrency) {
  struct Case {
    const char* name;
    std::optional<BundleDesc> base, aux;
    int32_t held;
    int32_t missing, auxPrice;
    bool baseOn, auxOn;
  };
  // With 30 held of 100, 70 are missing, and at 50 for the whole bundle they cost 70 x 50 / 100 =
  // 35. In the rounding row 2 x 2 / 3 = 1.33 becomes 1. A second bundle with id 0 gives a price of
  // 0 but is still offered, while one that does not exist is not.
  const Case cases[] = {
      {"short, aux covers", BundleDesc{1, 100, 3}, BundleDesc{2, 50, 3}, 30, 70, 35, false, true},
      {"enough", BundleDesc{1, 100, 3}, BundleDesc{2, 50, 3}, 250, 0, 0, true, false},
      {"rounded down", BundleDesc{1, 3, 1}, BundleDesc{2, 2, 1}, 1, 2, 1, false, true},
      {"aux bundle id 0", BundleDesc{1, 100, 3}, BundleDesc{0, 50, 3}, 30, 70, 0, false, true},
      {"no aux bundle", BundleDesc{1, 100, 3}, std::nullopt, 30, 70, 0, false, false},
      // Without a base bundle the base button would buy nothing: it is not offered.
      {"no base bundle", std::nullopt, BundleDesc{2, 50, 3}, 30, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.bundles.clear();
    // The tab is stored as a number: 3 is ShopType::InLevel, which the controller below asks for.
    if (c.base) game.bundles[{"Lightning", 3, ConsumableType::Coins}] = *c.base;
    if (c.aux) game.bundles[{"Lightning", 3, ConsumableType::Keys}] = *c.aux;
    game.counts[ConsumableType::Coins] = c.held;
    GameObject* o = GameObject::Create("Buy");
    // Kept inactive until the type, the tab and the second currency are set and the listeners
    // attached, so the first values it publishes are right and are seen.
    o->SetActive(false);
    auto* buy = o->AddComponent<BundlePurchaseController>();
    buy->type = ConsumableType::Lightning;
    buy->shopType = ShopType::InLevel;
    buy->auxCurrencyType = ConsumableType::Keys;
    std::map<std::string, bool> flags;
    std::string auxPriceText;
    buy->purchaseForBaseCurrencyAvailable.AddListener([&](const bool& v) { flags["base"] = v; });
    buy->purchaseForAuxCurrencyAvailable.AddListener([&](const bool& v) { flags["aux"] = v; });
    buy->bundlePriceFoxAuxCurrency.AddListener([&](const std::string& v) { auxPriceText = v; });
    o->SetActive(true);
    Frames();
    EXPECT_EQ(buy->MissingCurrencyCount(), c.missing);
    EXPECT_EQ(buy->PriceForMissingCurrency(), c.auxPrice);
    EXPECT_EQ(auxPriceText, std::to_string(c.auxPrice));
    EXPECT_EQ(flags["base"], c.baseOn);
    EXPECT_EQ(flags["aux"], c.auxOn);
    if (!c.base) {
      // 999 is the price given when there is no base bundle. The amount missing still comes out as
      // 0 in that row, although only 30 coins are held.
      EXPECT_EQ(buy->GetPrice(), 999);
    }
    platform::Destroy(o);
    Frames();
  }
}

// The level's power-ups controller behind the buttons, with the two windows made in code.
class PowerUpWindowsTest : public PowerUpButtonsTest {
 protected:
  void SetUp() override {
    // Has to run first: it clears the bus, which would drop any subscription made before it.
    PowerUpButtonsTest::SetUp();
    // FakeGame reports any type not in locked as unlocked. Locking the infinity feature makes the
    // stock matter in these tests.
    game.locked.insert(ConsumableType::InfinitePowerups);
    controller = GameObject::Create("PowerUps")->AddComponent<PowerUpsController>();
    // Passes the use on to the real controller, while FakeGame's own handler still records it.
    EventManager::Subscribe<EvUsePowerUp>(this, this, [this](const EvUsePowerUp& e) { controller->OnEvent(e); });
    // There is no playing field here, so the strike is reported as done for the controller to go
    // on.
    EventManager::Subscribe<SyncLightning>(this, this, [](SyncLightning& r) { r.executed = true; });
    EventManager::Subscribe<EvPowerUpExecuted>(
        this, &executed, [this](const EvPowerUpExecuted& e) { executed.push_back(e.powerUpType); });
    EventManager::Subscribe<EvToggleGameTimer>(
        this, &pauses, [this](const EvToggleGameTimer& e) { pauses += e.enabled ? -1 : 1; });
    EventManager::Subscribe<EvAdRewardStart>(this, &videos,
                                             [this](const EvAdRewardStart& e) { videos.push_back(e); });
    EventManager::Subscribe<EvAdRequestReward>(this, &requested,
                                               [this](const EvAdRequestReward& e) { requested.push_back(e.rewardType); });
    EventManager::Subscribe<SyncOpenWindow>(this, &opened, [this](SyncOpenWindow& r) { Open(r); });
    // The bridge's purchase: started at once, bought when the test answers.
    EventManager::Subscribe<EvBuyConsumableBundle>(this, &bought, [this](const EvBuyConsumableBundle& e) {
      // Only the start is reported here. The purchase is complete when a test broadcasts
      // EvConsumableBundleBought with the same id.
      bought.push_back(e.bundleId);
      if (e.onBuyConsumableStarted) e.onBuyConsumableStarted();
    });
    // Only coin bundles exist for these two, so there is no second currency to pay with: the
    // lightning has id 8 at 700, the time boost id 12 at 500.
    game.bundles[{"Lightning", static_cast<int32_t>(ShopType::InLevel), ConsumableType::Coins}] = {8, 700, 3};
    game.bundles[{"TimeBoost", static_cast<int32_t>(ShopType::PreLevelScreen), ConsumableType::Coins}] = {12, 500, 3};
    PowerUpLink::Windows hooks;
    // The link needs the window back from the call, and the request is answered synchronously by
    // Open, so the new window can be returned at once. Null means that none was opened.
    hooks.openAdPowerUp = []() -> IPowerUpAdWindow* {
      SyncOpenWindow r;
      r.id = WindowID::AdPowerUpPopup;
      Window* w = EventManager::SyncBroadcast(r).window;
      return w ? w->GetComponent<AdPowerupWindow>() : nullptr;
    };
    hooks.openBuyPowerUp = []() -> IBuyPowerUpWindow* {
      SyncOpenWindow r;
      r.id = WindowID::BuyPowerUp;
      Window* w = EventManager::SyncBroadcast(r).window;
      return w ? w->GetComponent<BuyPowerUpWindow>() : nullptr;
    };
    PowerUpLink::SetWindows(hooks);
  }
  void TearDown() override {
    // The hooks are static and would otherwise stay in place for the next test.
    PowerUpLink::Reset();
    PowerUpButtonsTest::TearDown();
  }
  void Open(SyncOpenWindow& r) {
    opened.push_back(r.id);
    GameObject* o = GameObject::Create(std::string(ToString(r.id)));
    // The id and the specific component have to be in place before the window wakes, so the object
    // is activated last.
    o->SetActive(false);
    auto* w = o->AddComponent<Window>();
    w->id = r.id;
    if (r.id == WindowID::AdPowerUpPopup) o->AddComponent<AdPowerupWindow>();
    if (r.id == WindowID::BuyPowerUp) o->AddComponent<BuyPowerUpWindow>();
    o->SetActive(true);
    // Hands the window to whoever sent the request; the hooks above look up the specific component
    // on it.
    r.window = w;
  }
  // Closed windows can stay around for some frames, so they are skipped. The result is null when
  // no open window has the id, and the callers use it without checking.
  Window* Last(WindowID id) {
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->id == id && !w->Closed()) return w;
    }
    return nullptr;
  }

  PowerUpsController* controller = nullptr;
  std::vector<ConsumableType> executed;
  int pauses = 0;
  std::vector<EvAdRewardStart> videos;
  std::vector<std::string> requested;
  std::vector<WindowID> opened;
  std::vector<int32_t> bought;
};

TEST_F(PowerUpWindowsTest, TheAuxPathAddsTheAmountMissingAtTheClickAndBuysOnce) {
  game.bundles[{"Shuffle", 3, ConsumableType::Coins}] = {7, 100, 3};
  game.bundles[{"Shuffle", 3, ConsumableType::Keys}] = {18, 50, 3};
  std::vector<EvAddConsumable> added;
  std::vector<int32_t> spent;
  EventManager::Subscribe<EvAddConsumable>(this, &added, [&](const EvAddConsumable& e) { added.push_back(e); });
  // The spend goes through; while it does, coins arrive from elsewhere.
  EventManager::Subscribe<EvSpendConsumable>(this, &spent, [&](const EvSpendConsumable& e) {
    // A spend that is not covered is dropped in silence, without the callback.
    if (game.counts[e.type] < e.count) return;
    // The callback comes before the balance changes, the same order as in a real answer that
    // accepts first and tells the change afterwards.
    if (e.onSpendConsumable) e.onSpendConsumable();
    game.counts[e.type] -= e.count;
    spent.push_back(e.count);
    // Raises the coins from 30 to 40 during the spend. An amount worked out only now would be 60,
    // so the expected 70 shows that it was fixed at the click.
    game.counts[ConsumableType::Coins] += 10;
    EventManager::Broadcast(EvConsumableChanged{"Item Bought"});
  });
  const auto make = [this] {
    GameObject* o = GameObject::Create("Buy");
    o->SetActive(false);
    auto* buy = o->AddComponent<BundlePurchaseController>();
    buy->type = ConsumableType::Shuffle;
    buy->shopType = ShopType::InLevel;
    buy->auxCurrencyType = ConsumableType::Keys;
    o->SetActive(true);
    Frames();
    return buy;
  };
  int completed = 0;
  // Enough coins: the aux button buys with coins.
  game.counts[ConsumableType::Coins] = 250;
  BundlePurchaseController* rich = make();
  // 250 coins cover the price of 100, so bundle 7 is bought directly and no keys are spent.
  rich->BuyWithAuxCurrency();
  EXPECT_EQ(bought, std::vector<int32_t>{7});
  EXPECT_TRUE(spent.empty());

  game.counts[ConsumableType::Coins] = 30;
  game.counts[ConsumableType::Keys] = 100;
  bought.clear();
  BundlePurchaseController* buy = make();
  buy->onTransactionComplete.AddListener([&] { ++completed; });
  // 70 coins are missing, which cost 70 x 50 / 100 = 35 keys. The order is to spend the keys, add
  // the coins and then buy the bundle.
  buy->BuyWithAuxCurrency();
  EXPECT_EQ(spent, std::vector<int32_t>{35});
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].type, ConsumableType::Coins);
  EXPECT_EQ(added[0].count, 70);
  EXPECT_EQ(added[0].info.reason, PlayerDataUpdateReason::ItemBought);
  EXPECT_EQ(bought, std::vector<int32_t>{7});
  // The completion is matched by bundle id. After it the controller must ignore both buy calls, so
  // the counts below stay at 1.
  EventManager::Broadcast(EvConsumableBundleBought{7, true});
  EXPECT_EQ(completed, 1);
  buy->BuyBundle();
  buy->BuyWithAuxCurrency();
  EXPECT_EQ(bought.size(), 1u);
  EXPECT_EQ(spent.size(), 1u);
}

TEST_F(PowerUpWindowsTest, SelectWithStockTogglesElseABoughtBoosterIsSelectedAtOnce) {
  game.counts[ConsumableType::TimeBoost] = 1;
  PowerUpButtonController* b = MakeButton(ConsumableType::TimeBoost);
  // The button's tab decides which bundle is looked up and which location the purchase is booked
  // under.
  b->shopType = ShopType::PreLevelScreen;
  Frames();
  b->Select();
  EXPECT_EQ(game.toggled, std::vector<ConsumableType>{ConsumableType::TimeBoost});
  EXPECT_TRUE(opened.empty());

  game.counts[ConsumableType::TimeBoost] = 0;
  // The button works from the count it holds, so it has to be told that the stock is now 0.
  EventManager::Broadcast(EvConsumableChanged{"Item Used"});
  b->Select();
  ASSERT_EQ(opened, std::vector<WindowID>{WindowID::BuyPowerUp});
  EXPECT_EQ(game.toggled.size(), 1u);
  game.counts[ConsumableType::Coins] = 900;
  // Gives the new window a frame to start before its buy button is used.
  Frames();
  auto* buy = Last(WindowID::BuyPowerUp)->GetComponent<BuyPowerUpWindow>();
  EXPECT_EQ(buy->type, ConsumableType::TimeBoost);
  EXPECT_EQ(buy->location, PlayerDataUpdateLocation::PreLevelScreen);
  buy->BuyBundle();
  EXPECT_EQ(bought, std::vector<int32_t>{12});
  // The second toggle follows from the purchase alone: the player does not tap again, and the fake
  // stock still says 0.
  EventManager::Broadcast(EvConsumableBundleBought{12, true});
  EXPECT_EQ(game.toggled, (std::vector<ConsumableType>{ConsumableType::TimeBoost, ConsumableType::TimeBoost}));
}

TEST_F(PowerUpWindowsTest, ActivateUsesInStockElseOffersAVideoThatPausesTheClocks) {
  game.counts[ConsumableType::Lightning] = 1;
  PowerUpButtonController* b = MakeButton(ConsumableType::Lightning);
  Frames();
  b->Activate();
  EXPECT_EQ(executed, std::vector<ConsumableType>{ConsumableType::Lightning});
  EXPECT_TRUE(opened.empty());

  // Out of stock, no counters: a video is offered.
  game.counts[ConsumableType::Lightning] = 0;
  b->Activate();
  ASSERT_EQ(opened, std::vector<WindowID>{WindowID::AdPowerUpPopup});
  EXPECT_EQ(requested, std::vector<std::string>{"Lightning"});
  Frames();
  EXPECT_EQ(pauses, 1);
  // Going forward means watching: the request carries the power-up's name as its reward type.
  Last(WindowID::AdPowerUpPopup)->CloseWithForwardActions();
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos[0].rewardType, "Lightning");
  // 50 frames are one second, enough for the window to close and release its own pause.
  Frames(50);  // the window closes and goes
  EXPECT_EQ(pauses, 1);  // the video keeps them stopped
  // The end of the video both restarts the clocks and uses the power-up, although the stock is
  // still 0.
  EventManager::Broadcast(EvAdRewardFinished{});
  EXPECT_EQ(pauses, 0);
  EXPECT_EQ(executed.size(), 2u);

  // Closed instead: the buy window opens.
  b->Activate();
  Frames();
  // Going back declines the video, so no second request is made and the buy window follows with a
  // pause of its own.
  Last(WindowID::AdPowerUpPopup)->CloseWithBackwardActions();
  EXPECT_EQ(opened.back(), WindowID::BuyPowerUp);
  Frames(50);
  EXPECT_EQ(pauses, 1);  // the buy window's own pause
  EXPECT_EQ(videos.size(), 1u);
}

TEST_F(PowerUpWindowsTest, WithoutVideosActivateOpensTheBuyWindowAndABuyUsesThePowerUp) {
  // With the video feature locked, the tap has to lead straight to the buy window, with no video
  // popup before it.
  game.locked.insert(ConsumableType::BoosterForAd);
  // 800 coins cover the lightning bundle at 700.
  game.counts[ConsumableType::Coins] = 800;
  PowerUpButtonController* b = MakeButton(ConsumableType::Lightning);
  Frames();
  b->Activate();
  ASSERT_EQ(opened, std::vector<WindowID>{WindowID::BuyPowerUp});
  Frames();
  auto* buy = Last(WindowID::BuyPowerUp)->GetComponent<BuyPowerUpWindow>();
  EXPECT_EQ(buy->location, PlayerDataUpdateLocation::InLevel);
  buy->BuyBundle();
  // Completing bundle 8 uses the power-up right away, without another tap.
  EventManager::Broadcast(EvConsumableBundleBought{8, true});
  EXPECT_EQ(executed, std::vector<ConsumableType>{ConsumableType::Lightning});
}

}  // namespace
}  // namespace tc

/*
 * Runs special offer windows from a JSON template inside a small engine, with the fixture standing
 * in for the services around them. Its event handlers supply the store product, consumable icons
 * and offer statistics, and record statistics updates and purchase requests. The scripted native
 * layer counts platform calls, so a test can tell whether a package download or a splash screen
 * was requested. A test usually fills the package data, opens the window, steps some frames and
 * reads the texts back from the object tree. Filling the data before or after opening decides
 * whether the window has to download.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Canvas.h"
#include "platform/sdk/ScriptedNimbrel.h"
#include "services/IapEvents.h"
#include "ui/WindowsManager.h"
#include "ui/windows/SpecialOfferViews.h"

namespace tc {
namespace {

using platform::GameObject;

// One id joins three sources: the package's packageId, the offer's productId and the store
// product's id. The SyncIapInfo handler in the fixture compares it too, so a mismatch leaves the
// request unanswered.
constexpr const char* kProduct = "com.dazarazovo.qzr.starterpack2";

// A window with two reward slots; every output writes into a text of its own.
constexpr const char* kWindow = R"({"name": "StarterPack", "components": [
  {"type": "SpecialOfferWindow", "settings": {"id": 33,
    "inAppTitle": [{"target": "Title", "component": "Text", "method": "SetText"}],
    "inAppPrice": [{"target": "Price", "component": "Text", "method": "SetText"}],
    "updateTimer": [{"target": "Timer", "component": "Text", "method": "SetText"}],
    "updateDiscount": [{"target": "Discount", "component": "FormattedText", "method": "UpdateArgs"}],
    "updateCurrencyCount": [{"target": "Coins", "component": "FormattedText", "method": "UpdateArgs"}],
    "updateLivesCount": [{"target": "Lives", "component": "FormattedText", "method": "UpdateArgs"}],
    "baseRewardsSlots": ["Slot1", "Slot2"]}}],
  "children": [
    {"name": "Title", "components": [{"type": "Text"}]},
    {"name": "Price", "components": [{"type": "Text"}]},
    {"name": "Timer", "components": [{"type": "Text"}]},
    {"name": "Discount", "components": [{"type": "Text"}, {"type": "FormattedText"}]},
    {"name": "Coins", "components": [{"type": "Text"}, {"type": "FormattedText"}]},
    {"name": "Lives", "components": [{"type": "Text"}, {"type": "FormattedText"}]},
    {"name": "Slot1", "components": [{"type": "SpecialOfferRewardSlot", "settings": {"icon": "Icon",
       "updateCount": [{"target": "Count", "component": "Text", "method": "SetText"}]}}],
     "children": [{"name": "Icon", "components": [{"type": "Image"}]},
                  {"name": "Count", "components": [{"type": "Text"}]}]},
    {"name": "Slot2", "components": [{"type": "SpecialOfferRewardSlot", "settings": {"icon": "Icon",
       "updateCount": [{"target": "Count", "component": "Text", "method": "SetText"}]}}],
     "children": [{"name": "Icon", "components": [{"type": "Image"}]},
                  {"name": "Count", "components": [{"type": "Text"}]}]}]})";

// Each entity is an id, a kind and an amount, and the ids must match the entries that Buyable()
// puts in the game data. Lives come as an ITEM (id 7, amount 5), yet they are expected in the
// Lives text and not in a slot. Items 3 and 4 then take Slot1 and Slot2 in list order, and item 18
// is left without a slot.
platform::Package StarterPackage() {
  platform::Package p;
  p.id = 31;
  p.packageId = kProduct;
  p.displayName = "Starter";
  // Coins, lives and three items for two slots.
  p.Entities = {{2, "CURRENCY", 2000}, {7, "ITEM", 5}, {3, "ITEM", 3}, {4, "ITEM", 4}, {18, "ITEM", 2}};
  return p;
}

// The default discount of 10 differs from the 350 expected on screen for the starter pack, so a
// window that showed the configured value would be noticed.
SpecialOfferGameConfig OfferDesc(SpecialOfferId id = SpecialOfferId::StarterPack_2_0, int32_t discount = 10) {
  SpecialOfferGameConfig d;
  d.id = id;
  d.productId = kProduct;
  d.durationInSec = 3600;
  d.discount = discount;
  d.ingameWindowId = WindowID::StarterPack;
  return d;
}

class SpecialOfferWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start from an empty event manager, so that handlers left from elsewhere cannot answer these
    // requests as well.
    EventManager::CleanUp();
    RegisterAppComponents();
    engine.PutData("templates/windows/StarterPack.json", kWindow);
    manager = GameObject::Create("Windows")->AddComponent<WindowsManager>();
    manager->windows.emplace_back("windows/StarterPack");
    // The handler reads product at the time of the request, so a test can set or reset it later
    // without subscribing again. With no product, or another sku, the request goes back untouched.
    EventManager::Subscribe<SyncIapInfo>(this, &product, [this](SyncIapInfo& r) {
      if (!product || r.skuId != product->id) return;
      r.product = *product;
      r.title = "Detective's starter pack";
    });
    // One-letter icon names make the sprite checks short: item 3 is named Lightning in the game
    // data, so its slot must show "L".
    for (const auto& [type, icon] : std::map<ConsumableType, std::string>{
             {ConsumableType::Lightning, "L"}, {ConsumableType::Shuffle, "S"}, {ConsumableType::Gavel, "G"}}) {
      ConsumableDesc d;
      d.type = type;
      d.icon150 = icon;
      descs[type] = d;
    }
    // The answer points into descs, so the map has to outlive its users. An unknown type leaves
    // r.desc as it was.
    EventManager::Subscribe<SyncConsumableDesc>(this, &descs, [this](SyncConsumableDesc& r) {
      if (const auto it = descs.find(r.type); it != descs.end()) r.desc = &it->second;
    });
    // Hands out a pointer to the record inside state, not a copy, so the same record can be
    // checked through state afterwards.
    EventManager::Subscribe<SyncSpecialOfferStats>(this, &state, [this](SyncSpecialOfferStats& r) {
      r.stats = &state.GetSpecialOfferStats(r.id);
    });
    EventManager::Subscribe<EvUpdateSpecialOffer>(this, &updates, [this](const EvUpdateSpecialOffer& e) {
      updates.push_back(e.stats);
    });
    EventManager::Subscribe<EvIapPurchase>(this, &purchases,
                                           [this](const EvIapPurchase& e) { purchases.push_back(e.skuId); });
  }
  // The handlers capture this and refer to fixture members, so they are dropped before those
  // members are destroyed.
  void TearDown() override { EventManager::CleanUp(); }

  // Opens the window as the game does, by a synchronous request whose window field is filled in
  // during the broadcast. Init then passes the offer before any frame runs, and two frames let the
  // window settle. Returns null if nothing opened or the component is missing, so callers assert
  // on the result first.
  SpecialOfferWindow* Open(const SpecialOfferGameConfig& desc) {
    SyncOpenWindow r;
    r.id = WindowID::StarterPack;
    EventManager::SyncBroadcast(r);
    auto* window = r.window ? r.window->GetComponent<SpecialOfferWindow>() : nullptr;
    if (window) window->Init(desc);
    Frames(2);
    return window;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);
  }
  static std::string TextOf(Window& w, const char* path) {
    platform::Transform* t = w.GetTransform().Find(path);
    return t ? t->GetGameObject().GetComponent<platform::Text>()->GetText() : "<none>";
  }
  // Unlike TextOf there is no fallback here: the path must exist and hold an Image.
  static std::string SpriteOf(Window& w, const char* path) {
    return w.GetTransform().Find(path)->GetGameObject().GetComponent<platform::Image>()->Sprite();
  }
  bool IsOpen() {
    SyncIsWindowOpened r;
    r.id = WindowID::StarterPack;
    return EventManager::SyncBroadcast(r).opened && !manager->Stacked().empty();
  }
  // Puts everything a purchase needs in place: the currency and item names, the package and the
  // store product. Lists are cleared or replaced, so calling it again, as the discount test does
  // for each row, adds no duplicates. It raises no callback; a test that calls it after opening
  // has to announce the packages itself.
  void Buyable() {
    auto& data = platform::Nimbrel::Instance().GameDataObject;
    data.Currencies.clear();
    data.Items.clear();
    platform::Currency coins;
    coins.id = 2;
    coins.name = "Coins";
    data.Currencies.push_back(coins);
    for (const auto& [id, name] :
         std::map<int32_t, std::string>{{3, "Lightning"}, {4, "Shuffle"}, {7, "Life"}, {18, "Gavel"}}) {
      platform::Item item;
      item.id = id;
      item.name = name;
      data.Items.push_back(item);
    }
    platform::Nimbrel::Instance().PackagesObject.Packages = {StarterPackage()};
    product = platform::StoreProduct{kProduct, true, "", "2.99 €"};
  }

  // The order matters: scoped refers to native, so native is declared first. Members are destroyed
  // in reverse, so the engine goes while the scripted native layer still exists.
  platform::ScriptedNimbrel native;
  platform::ScopedNative scoped{native};
  platform::Engine engine;
  WindowsManager* manager = nullptr;
  std::optional<platform::StoreProduct> product;
  std::map<ConsumableType, ConsumableDesc> descs;
  PrivateGameState state;
  std::vector<SpecialOfferStats> updates;
  std::vector<std::string> purchases;
};

TEST_F(SpecialOfferWindowTest, APackageFillsItsOutputsAndTheSlotsThereAre) {
  Buyable();
  SpecialOfferWindow* window = Open(OfferDesc());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TextOf(*window, "Title"), "Detective's starter pack");
  EXPECT_EQ(TextOf(*window, "Price"), "2.99 €");
  EXPECT_EQ(TextOf(*window, "Coins"), "2000");
  EXPECT_EQ(TextOf(*window, "Lives"), "5");
  EXPECT_EQ(TextOf(*window, "Slot1/Count"), "3");
  EXPECT_EQ(SpriteOf(*window, "Slot1/Icon"), "L");
  EXPECT_EQ(TextOf(*window, "Slot2/Count"), "4");
  EXPECT_EQ(SpriteOf(*window, "Slot2/Icon"), "S");
  EXPECT_TRUE(window->IsPurchaseAvailable());
  // Available at once: none of the three downloads runs.
  EXPECT_EQ(window->FetchesStarted(), 0);
  EXPECT_EQ(native.CountOf("getAllPackages"), 0);
  // Opening marks the offer shown for this period.
  ASSERT_FALSE(updates.empty());
  EXPECT_TRUE(updates.back().wasShown);
  EXPECT_TRUE(state.GetSpecialOfferStats(SpecialOfferId::StarterPack_2_0).wasShown);
}

// Opened by its id alone (a picture, any opener without the icon): the configured offer that
// names the window, not an empty one that can never be bought.
TEST_F(SpecialOfferWindowTest, OpenedByItsIdAloneItShowsTheOfferThatNamesIt) {
  GameConfig config;
  // A decoy placed first in the list with another window id. Taking the first configured offer
  // would give Specialoffer1 and a discount of 60, and the checks below would fail.
  SpecialOfferGameConfig other = OfferDesc(SpecialOfferId::Specialoffer1, 60);
  other.ingameWindowId = WindowID::Shop;
  config.specialOffers = {other, OfferDesc()};
  ScopedGameConfig scoped(config);
  Buyable();
  // Sends the request directly, since Open() would call Init and hand over the very offer the
  // window has to find for itself.
  SyncOpenWindow r;
  r.id = WindowID::StarterPack;
  EventManager::SyncBroadcast(r);
  Frames(2);
  auto* window = r.window ? r.window->GetComponent<SpecialOfferWindow>() : nullptr;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->desc.id, SpecialOfferId::StarterPack_2_0);
  EXPECT_TRUE(window->IsPurchaseAvailable());
  EXPECT_EQ(TextOf(*window, "Price"), "2.99 €");
  EXPECT_EQ(TextOf(*window, "Discount"), "350");
}

TEST_F(SpecialOfferWindowTest, TheStarterPackAlwaysShowsItsOwnDiscount) {
  struct Row {
    SpecialOfferId id;
    int32_t configured;
    const char* shown;
  };
  // The starter pack shows 350 whether 10 or 0 is configured, while the other offer shows its
  // configured 60. The last row proves that 350 is tied to the offer's id and not to the window.
  for (const Row& row : {Row{SpecialOfferId::StarterPack_2_0, 10, "350"},
                         Row{SpecialOfferId::StarterPack_2_0, 0, "350"},
                         Row{SpecialOfferId::Specialoffer1, 60, "60"}}) {
    SCOPED_TRACE(row.shown);
    Buyable();
    SpecialOfferWindow* window = Open(OfferDesc(row.id, row.configured));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TextOf(*window, "Discount"), row.shown);
    // Close and step three frames before the next row asks for the same window id again.
    window->Close();
    Frames(3);
  }
}

TEST_F(SpecialOfferWindowTest, NeverBuyableItTriesThreeDownloadsAndSaysSo) {
  platform::LogCapture log;
  // The package is there, the store does not sell it.
  Buyable();
  // With product empty, the SyncIapInfo handler answers nothing although the package itself is
  // present.
  product.reset();
  SpecialOfferWindow* window = Open(OfferDesc());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(log.Contains("Product not found or not available for purchase 31"));
  // Opening has already started the first download, so the count is 1 on entry. Each failure
  // followed by a frame starts the next one, giving 2 and then 3. The third failure is raised too,
  // and the count after the loop must still be 3.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(native.CountOf("getAllPackages"), i);
    EXPECT_EQ(window->FetchesStarted(), i);
    platform::Nimbrel::Instance().PackagesCallbacks.OnPackagesNotAvailable.Raise();
    Frames(1);
  }
  EXPECT_EQ(native.CountOf("getAllPackages"), 3);
  EXPECT_FALSE(window->IsPurchaseAvailable());
  EXPECT_TRUE(IsOpen()) << "a window that cannot sell stays, saying so";
}

TEST_F(SpecialOfferWindowTest, ADownloadThatBringsThePackageEndsTheRetries) {
  // Opened before Buyable(), so there is no package yet and the first download starts.
  SpecialOfferWindow* window = Open(OfferDesc());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(native.CountOf("getAllPackages"), 1);
  Buyable();
  // The data is filled in before this callback, because the window looks for its package again in
  // response. The counts must stay at 1: a success starts no further download.
  platform::Nimbrel::Instance().PackagesCallbacks.OnPackagesAvailable.Raise();
  Frames(2);
  EXPECT_TRUE(window->IsPurchaseAvailable());
  EXPECT_EQ(TextOf(*window, "Price"), "2.99 €");
  EXPECT_EQ(native.CountOf("getAllPackages"), 1);
  EXPECT_EQ(window->FetchesStarted(), 1);
}

TEST_F(SpecialOfferWindowTest, TheCountdownAndThePurchaseCloseIt) {
  Buyable();
  SpecialOfferWindow* window = Open(OfferDesc());
  ASSERT_NE(window, nullptr);
  // A zero countdown closes a window only for its own offer, so this one must have no effect. The
  // tick after it checks that another offer's time does not reach the Timer text either.
  EventManager::Broadcast(EvSpecialOfferTimerUpdated{SpecialOfferId::Specialoffer1, 0, "00:00:00"});
  EventManager::Broadcast(EvSpecialOfferTimerUpdated{SpecialOfferId::Specialoffer1, 5000, "00:00:05"});
  EXPECT_EQ(TextOf(*window, "Timer"), "") << "another offer's tick";
  EXPECT_FALSE(window->Closed());
  EventManager::Broadcast(EvSpecialOfferTimerUpdated{SpecialOfferId::StarterPack_2_0, 5000, "00:00:05"});
  EXPECT_EQ(TextOf(*window, "Timer"), "00:00:05");
  EventManager::Broadcast(EvSpecialOfferTimerUpdated{SpecialOfferId::StarterPack_2_0, 0, "00:00:00"});
  EXPECT_TRUE(window->Closed());
  Frames(3);

  window = Open(OfferDesc());
  ASSERT_NE(window, nullptr);
  window->OnBuyButtonClick();
  EXPECT_EQ(purchases, std::vector<std::string>{kProduct});
  // Neither a failed purchase of this product nor a completed purchase of a different one may
  // close the window. Only the matching EvIapPurchased below does.
  EventManager::Broadcast(EvIapFailed{kProduct, "UserCancelled"});
  EventManager::Broadcast(EvIapPurchased{"com.dazarazovo.qzr.goldpack1", "", "tx1", "", false});
  EXPECT_FALSE(window->Closed());
  EventManager::Broadcast(EvIapPurchased{kProduct, "", "tx2", "", false});
  EXPECT_TRUE(window->Closed());
}

// The icon on the HUD: the offer's window with its configuration, the service's splash
// screen, or an error.
TEST_F(SpecialOfferWindowTest, TheIconOpensTheWindowOrTheSplashScreen) {
  platform::LogCapture log;
  Buyable();
  GameObject* object = GameObject::Create("Icon");
  auto* icon = object->AddComponent<SpecialOfferIcon>();
  icon->Init(OfferDesc(SpecialOfferId::Specialoffer1, 60));
  icon->OnClick();
  Frames(2);
  ASSERT_FALSE(manager->Stacked().empty());
  // The click returns no window, so it is fetched from the manager's stack.
  auto* window = manager->Stacked().front()->GetComponent<SpecialOfferWindow>();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->desc.id, SpecialOfferId::Specialoffer1);
  EXPECT_EQ(TextOf(*window, "Discount"), "60");
  window->Close();
  Frames(3);

  SpecialOfferGameConfig splash = OfferDesc(SpecialOfferId::Specialoffer2);
  // Without a window id, the icon falls back to the splash screen type. The earlier window was
  // closed first, so an empty stack shows that this click opened none.
  splash.ingameWindowId = WindowID::None;
  splash.splashScreenType = "winter_sale";
  icon->Init(splash);
  icon->OnClick();
  EXPECT_EQ(native.CountOf("requestSplashScreen"), 1);
  EXPECT_TRUE(manager->Stacked().empty());

  // With neither a window nor a splash type, the click must only log an error. The native count is
  // cumulative, so it stays at the 1 from the previous click.
  splash.splashScreenType.clear();
  icon->Init(splash);
  icon->OnClick();
  EXPECT_TRUE(log.Contains("Ingame dialog or splash screen type not assigned for special offer Specialoffer2"));
  EXPECT_EQ(native.CountOf("requestSplashScreen"), 1);
}

}  // namespace
}  // namespace tc

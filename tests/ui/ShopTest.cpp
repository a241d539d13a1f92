/*
 * Checks the shop from its catalogue rules up to whole windows, with the profile, the store and
 * the ads replaced by tables. Handlers in a fake world answer the questions that the shop
 * broadcasts and record its purchases, grants, videos and opened windows. The usual path is to
 * stock the service data, open a template, let a frame pass, act on a row and then compare the
 * records. Purchases and videos do not complete by themselves: a test broadcasts the answer or
 * runs the stored callback. A scripted service and a manual clock keep the replies and the time
 * under the test's control.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ConsumableHelper.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Template.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "platform/sdk/ScriptedNimbrel.h"
#include "runtime/CurveAnimation.h"
#include "runtime/GlobalCache.h"
#include "runtime/TimeManager.h"
#include "services/AdPayloads.h"
#include "services/IapEvents.h"
#include "ui/CommonWindows.h"
#include "ui/Window.h"
#include "ui/windows/HUDAnimationLayer.h"
#include "ui/windows/ShopCatalogue.h"
#include "ui/windows/ShopElements.h"
#include "ui/windows/ShopWindow.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::Nimbrel;
// Held in seconds, as the saved periods are, and in 64 bits: the clock below takes it times 1000,
// which no longer fits in 32 bits.
constexpr int64_t kNowSeconds = 1'800'000'000;
// The coin currency, the bundle prices and the answer to SyncItemId all use this id; if they
// differed, packages would not be recognised as coins.
constexpr int32_t kCoinsId = 2;

platform::Currency MakeCurrency(int32_t id, const char* name) {
  platform::Currency c;
  c.id = id;
  c.name = name;
  return c;
}

// The id points to the bundle of the same number, and the label is matched with a ShopBundleDesc.
// An entry needs both to become a row.
platform::Entry MakeEntry(int32_t bundleId, const char* label) {
  platform::Entry e;
  e.Id = bundleId;
  e.Type = "BUNDLE";
  e.Label = label;
  return e;
}

platform::Tab MakeTab(const char* name, std::vector<platform::Entry> entries) {
  platform::Tab t;
  t.Name = name;
  t.Entries = std::move(entries);
  return t;
}

EvIapPurchased Purchased(const std::string& sku) {
  EvIapPurchased e;
  e.productId = sku;
  return e;
}

// Each pair is an item id and an amount: {{4, 3}, {3, 3}} holds three of item 4 and three of item
// 3. The price is in coins.
platform::Bundle MakeBundle(int32_t id, std::vector<std::pair<int32_t, int32_t>> entities, int32_t price = 500) {
  platform::Bundle b;
  b.Id = id;
  b.Prices = {{kCoinsId, price}};
  for (auto [e, a] : entities) b.Entities.push_back({e, "ITEM", a});
  return b;
}

// The order of the pairs matters, since the first one decides whether the package is a coin pack.
// {{2, 2000}, {4, 3}} becomes 2000 of a CURRENCY followed by 3 of an ITEM.
platform::Package MakePackage(int32_t id, const std::string& sku, std::vector<std::pair<int32_t, int32_t>> entities,
                              const std::string& label = {}) {
  platform::Package p;
  p.id = id;
  p.packageId = sku;
  p.discountLabel = label;
  for (auto [e, a] : entities) p.Entities.push_back({e, e == kCoinsId ? "CURRENCY" : "ITEM", a});
  return p;
}

// What the profile, the store and the ad layer answer, as plain tables, and what the shop asked.
struct FakeShopWorld {
  std::map<ConsumableType, int32_t> counts;
  std::map<ConsumableType, ConsumableDesc> descs;
  std::map<std::string, BundleDesc> fullSets;  // by tile set name
  std::map<std::string, platform::StoreProduct> products;
  int32_t livesMissing = 0;
  bool unlimited = false;
  bool storeReady = true;  // false: the store has not answered its initialisation
  std::vector<int32_t> boughtBundles;
  std::vector<std::string> iapPurchases;
  std::vector<EvAddConsumable> adds;
  std::vector<EvAdRewardStart> videos;
  std::vector<WindowID> opened;
  // A balance and not a count of events: each lock adds one and each release takes one away, so 0
  // means that the input is free.
  int inputLocks = 0;
  int resets = 0;
  // Handed to whoever asks for a window to be opened. Null unless a test sets it, and the world
  // does not own it.
  Window* windowToOpen = nullptr;

  // Subscribes the answers and the recorders. The handlers capture this object, so the event
  // manager has to be cleaned before it is destroyed. They read the tables at the time of each
  // request, which lets a test change an answer while a window is open.
  void Attach() {
    // Looking up a type that was never set inserts it with 0, so an unknown consumable counts as
    // none held.
    EventManager::Subscribe<SyncConsumable>(this, this, [this](SyncConsumable& r) { r.count = counts[r.type]; });
    EventManager::Subscribe<SyncConsumableDesc>(this, this, [this](SyncConsumableDesc& r) {
      const auto it = descs.find(r.type);
      r.desc = it == descs.end() ? nullptr : &it->second;
    });
    EventManager::Subscribe<SyncBundleDesc>(this, this, [this](SyncBundleDesc& r) {
      const auto it = fullSets.find(r.bundleName);
      // Fills the desc just for shop type 0 priced in coins; with another combination, or a set
      // that is not in the table, the request keeps what it came with.
      if (it != fullSets.end() && r.shopType == 0 && r.priceType == ConsumableType::Coins) r.desc = it->second;
    });
    EventManager::Subscribe<SyncItemId>(this, this, [](SyncItemId& r) {
      if (r.type == ConsumableType::Coins) r.itemId = kCoinsId;
    });
    EventManager::Subscribe<SyncIapInfo>(this, this, [this](SyncIapInfo& r) {
      // There are three outcomes: no answer at all while the store is not ready, an answer without
      // a product for an unknown sku, and an answer with the product.
      if (!storeReady) return;
      r.answered = true;
      const auto it = products.find(r.skuId);
      if (it == products.end()) return;
      r.product = it->second;
      r.sprite = "circle";
      r.title = "Coins " + r.skuId;
    });
    EventManager::Subscribe<SyncLivesToRefill>(this, this, [this](SyncLivesToRefill& r) { r.count = livesMissing; });
    EventManager::Subscribe<SyncUnlimitedLives>(this, this, [this](SyncUnlimitedLives& r) { r.enabled = unlimited; });
    EventManager::Subscribe<EvBuyConsumableBundle>(this, this, [this](const EvBuyConsumableBundle& e) {
      boughtBundles.push_back(e.bundleId);
      // Reports the start of the purchase and leaves it pending. Its completion comes when a test
      // broadcasts EvConsumableBundleBought.
      if (e.onBuyConsumableStarted) e.onBuyConsumableStarted();
    });
    EventManager::Subscribe<EvIapPurchase>(this, this, [this](const EvIapPurchase& e) { iapPurchases.push_back(e.skuId); });
    EventManager::Subscribe<EvAddConsumable>(this, this, [this](const EvAddConsumable& e) { adds.push_back(e); });
    EventManager::Subscribe<EvAdRewardStart>(this, this, [this](const EvAdRewardStart& e) { videos.push_back(e); });
    EventManager::Subscribe<EvToggleMode>(this, this, [this](const EvToggleMode& e) {
      if (e.mode == Mode::PlayerInputLocked) inputLocks += e.enabled ? 1 : -1;
    });
    EventManager::Subscribe<EvResetUnlimitedLives>(this, this, [this](const EvResetUnlimitedLives&) { ++resets; });
    EventManager::Subscribe<SyncOpenWindow>(this, this, [this](SyncOpenWindow& r) {
      opened.push_back(r.id);
      r.window = windowToOpen;
    });
    // Goes into the same list as the plain open request, so a test sees the window's id whichever
    // way it was asked for.
    EventManager::Subscribe<SyncGetOrOpenWindow>(this, this, [this](SyncGetOrOpenWindow& r) { opened.push_back(r.id); });
  }
};

class ShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    // The service object is a singleton, so what an earlier test stored in it is removed before
    // the new tables go in.
    Nimbrel::Instance().Reset();
    previousNative_ = Nimbrel::SetNative(&native);
    previousClock_ = platform::IDeviceClock::SetCurrent(&clock);
    auto& data = Nimbrel::Instance().GameDataObject;
    data.Currencies = {MakeCurrency(1, "Keys"), MakeCurrency(kCoinsId, "Coins")};
    // The names tie the service's item ids to the consumable types: an entity with id 4 is a
    // Shuffle, one with id 10 a TileSet02.
    for (auto [id, name] : std::vector<std::pair<int32_t, const char*>>{
             {4, "Shuffle"}, {3, "Lightning"}, {7, "Life"}, {10, "TileSet02"}, {20, "UnlimitedLivesInMinutes"}, {24, "MaxLife1"}}) {
      platform::Item item;
      item.id = id;
      item.name = name;
      data.Items.push_back(item);
    }
    // TileSet02 is not in this list, so a request for its desc is answered with null.
    for (ConsumableType t : {ConsumableType::Coins, ConsumableType::Shuffle, ConsumableType::Lightning,
                             ConsumableType::Life, ConsumableType::UnlimitedLivesInMinutes, ConsumableType::MaxLife1}) {
      ConsumableDesc d;
      d.type = t;
      d.icon92 = d.icon150 = "★";
      world.descs[t] = d;
    }
    world.Attach();
  }
  void TearDown() override {
    // A last frame lets pending destructions finish while the handlers and the scripted service
    // are still in place.
    engine.Frame(kFrame);
    EventManager::CleanUp();
    Nimbrel::Instance().Reset();
    // The scripted service and the clock are members of the fixture, so the previous ones return
    // before those members are destroyed.
    Nimbrel::SetNative(previousNative_);
    platform::IDeviceClock::SetCurrent(previousClock_);
  }

  // The service's tabs, bundles and packages of the shop's real templates.
  void StockTheShop() {
    // The bundles tab gets 30 (three Shuffle, three Lightning) and 31 (one Shuffle), the lives tab
    // 6 (five lives) and 41 (60 minutes without a limit). One product is known to the store, but
    // no packages are set: tests send them or store them themselves.
    auto& data = Nimbrel::Instance().GameDataObject;
    data.Bundles = {MakeBundle(30, {{4, 3}, {3, 3}}), MakeBundle(31, {{4, 1}}), MakeBundle(6, {{7, 5}}),
                    MakeBundle(41, {{20, 60}})};
    data.Shop.Tabs = {MakeTab("BundlesShop", {MakeEntry(30, "PowerPack"), MakeEntry(31, "ClueKit")}),
                      MakeTab("LivesShop", {MakeEntry(6, "Life"), MakeEntry(41, "UnlimitedLives")})};
    world.products["com.dazarazovo.qzr.goldpack1"] = {"com.dazarazovo.qzr.goldpack1", true, "", "0.99 €"};
  }

  // Creates the window from its template and lets one frame pass before handing it out. Events
  // raised during that frame are missed by listeners a test adds afterwards.
  template <class T = ShopWindow>
  T* Open(const char* path) {
    GameObject* o = platform::Instantiate(platform::TemplateRef(path).Get(), nullptr);
    engine.Frame(kFrame);
    return o ? o->GetComponent<T>() : nullptr;
  }

  // Picks the rows that carry the component E, in shop order. Rows already destroyed but not yet
  // dropped from the list are left out. The pointers hold until the next rebuild.
  template <class E>
  std::vector<E*> RowsOf(const ShopWindow& shop) {
    std::vector<E*> rows;
    for (const auto& r : shop.Rows()) {
      if (r && !r->IsDestroyed()) {
        if (auto* e = r->GetComponent<E>()) rows.push_back(e);
      }
    }
    return rows;
  }

  // The device clock moves, and the game's clock reads it.
  void Advance(int64_t ms) {
    // Both steps are needed: moving the device clock alone would leave the game's time where it
    // was until it is read again.
    clock.AdvanceMs(ms);
    TimeManager::Instance()->SetTime();
  }

  static constexpr float kFrame = 1.f / 60.f;
  platform::Engine engine{TC_DATA_DIR};
  platform::ScopedMemoryPreferences prefs;
  platform::ManualDeviceClock clock{kNowSeconds * 1000};
  platform::ScriptedNimbrel native;
  FakeShopWorld world;
  // Captures from the moment the fixture is built, so a message may come from setup as well as
  // from the test; a test that counts messages clears it first.
  platform::LogCapture log;

 private:
  platform::INimbrelNative* previousNative_ = nullptr;
  platform::IDeviceClock* previousClock_ = nullptr;
};

std::vector<int32_t> BundleIds(const std::vector<ShopCatalogue::SoftRow>& rows) {
  std::vector<int32_t> ids;
  for (const auto& r : rows) ids.push_back(r.bundle->Id);
  return ids;
}

std::vector<int32_t> PackageIds(const std::vector<ShopCatalogue::PackageRow>& rows) {
  std::vector<int32_t> ids;
  for (const auto& r : rows) ids.push_back(r.package->id);
  return ids;
}

TEST_F(ShopTest, CatalogueSkipsWhatCannotBeSold) {
  struct Case {
    const char* what;
    int32_t tileSetsHeld;
    bool fullSetKnown;
    std::vector<int32_t> softRows;
  };
  // The desc stored below puts a full set at 5. Holding 5 therefore drops bundle 1, holding 4
  // keeps it, and 5 without a desc keeps it too, as nothing says that the set is complete.
  const Case cases[] = {
      {"a tile set held in full", 5, true, {30}},
      {"a tile set held in part", 4, true, {30, 1}},
      {"a tile set without a full-set desc counts as not held in full", 5, false, {30, 1}},
  };
  auto& data = Nimbrel::Instance().GameDataObject;
  data.Bundles = {MakeBundle(30, {{4, 3}}), MakeBundle(1, {{10, 1}}), MakeBundle(50, {{3, 1}})};
  // The unmatched entry has no desc; the first desc of a label whose bundle is missing is passed.
  data.Shop.Tabs = {MakeTab("BundlesShop", {MakeEntry(30, "PowerPack"), MakeEntry(1, "TileSet02"), MakeEntry(50, "Unmatched")})};
  const std::vector<ShopBundleDesc> descs = {{"PowerPack", "⚡", "t1", ""}, {"TileSet02", "🀄", "t2", ""}};
  for (const Case& c : cases) {
    world.counts[ConsumableType::TileSet02] = c.tileSetsHeld;
    // Emptied for each case, or the desc of an earlier case would still mark the set as complete.
    world.fullSets.clear();
    if (c.fullSetKnown) world.fullSets["TileSet02"] = {1, 1500, 5};
    EXPECT_EQ(BundleIds(ShopCatalogue::SoftCurrencyRows(ShopType::BundlesShop, descs)), c.softRows) << c.what;
  }
  // The service data holds a bundles tab and no lives tab: the result is empty and the log names
  // the tab.
  EXPECT_TRUE(ShopCatalogue::SoftCurrencyRows(ShopType::LivesShop, descs).empty());
  EXPECT_TRUE(log.Contains("Shop not found LivesShop"));

  auto& packages = Nimbrel::Instance().PackagesObject.Packages;
  // One package for each rule: coins alone, coins first with an item, a single item, an item first
  // with coins second, and two that differ in the store, where one has no product and the other a
  // product marked unavailable.
  packages = {MakePackage(1, "coins", {{kCoinsId, 1000}}),
              MakePackage(2, "starter", {{kCoinsId, 2000}, {4, 3}}),
              MakePackage(3, "onelife", {{24, 1}}),
              MakePackage(4, "shuffles", {{4, 3}, {kCoinsId, 100}}),
              MakePackage(5, "nostore", {{kCoinsId, 10}, {4, 1}}),
              MakePackage(6, "unavailable", {{kCoinsId, 10}, {4, 1}})};
  for (const char* sku : {"coins", "starter", "onelife", "shuffles"}) world.products[sku] = {sku, true, "", "1 €"};
  world.products["unavailable"] = {"unavailable", false, "", "1 €"};
  // The last id has no package at all and must be passed over like the others.
  const std::vector<std::string> ids = {"coins", "starter", "onelife", "shuffles", "nostore", "unavailable", "unknown"};
  // A one-entity package is never a bundle; a package whose first entity is not coins is no coin pack.
  bool storeNotReady = false;
  // Of the six packages, 2, 4, 5 and 6 hold two entities, and the store can sell just 2 and 4 of
  // these.
  EXPECT_EQ(PackageIds(ShopCatalogue::BundlePackageRows(ids, storeNotReady)), (std::vector<int32_t>{2, 4}));
  // Packages 1, 2, 5 and 6 begin with coins; 5 and 6 fall away for lack of a product that can be
  // bought.
  EXPECT_EQ(PackageIds(ShopCatalogue::CoinPackageRows(ids, storeNotReady)), (std::vector<int32_t>{1, 2}));
  // Each sku got an answer from the store, even if without a product, so the flag stays as it was.
  EXPECT_FALSE(storeNotReady);
  EXPECT_TRUE(log.Contains("Product not found 5"));
  // A product that is known but unavailable is skipped quietly; the message is for a missing
  // product.
  EXPECT_FALSE(log.Contains("Product not found 6"));
}

TEST_F(ShopTest, CoinPackDiscounts) {
  struct Case {
    std::string label;
    std::string sku;
    int32_t amount;
    bool promotion;
    int32_t baseCount;
    std::optional<std::string> sticker;
    std::optional<std::string> newCount;
    bool promotionContent;
  };
  const std::string best = "com.dazarazovo.qzr.goldpack6";
  // With 50% the count shown as the base is 1000 + 500 = 1500, while 99 is expected to gain
  // nothing. The sku held in best gets 200% whatever its label, so 1000 becomes 3000. A plain 0%
  // hides sticker and new count unless it is a promotion. An unreadable label counts as 0 but
  // keeps its sticker, and an empty one has no promotion content.
  const Case cases[] = {
      {"50%", "p", 1000, false, 1500, "50%", "1000", true},
      {"50%", best, 1000, false, 3000, "200%", "1000", true},
      {"50%", "p", 99, false, 99, "50%", "99", true},
      {"", "p", 1000, false, 1000, "0%", "1000", false},
      {"", best, 1000, false, 3000, "200%", "1000", false},
      {"0%", "p", 1000, false, 1000, std::nullopt, std::nullopt, true},
      {"0%", "p", 1000, true, 1000, "0%", "1000", true},
      {"abc%", "p", 1000, false, 1000, "0%", "1000", true},
  };
  for (const Case& c : cases) {
    const InAppOffer o = InAppOffer::Of(MakePackage(1, c.sku, {{kCoinsId, c.amount}}, c.label), c.promotion);
    const std::string what = "'" + c.label + "' " + c.sku + " " + std::to_string(c.amount);
    EXPECT_EQ(o.baseCount, c.baseCount) << what;
    EXPECT_EQ(o.stickerLabel, c.sticker) << what;
    EXPECT_EQ(o.newCount, c.newCount) << what;
    EXPECT_EQ(o.hasPromotionContent, c.promotionContent) << what;
  }
  EXPECT_TRUE(log.Contains("'abc%' is not a whole number"));
}

TEST_F(ShopTest, CoinTabFetchesPackagesWhileNoPackRowExists) {
  StockTheShop();
  std::vector<std::string> flags;
  ShopWindow* shop = Open("windows/SimpleShopInApp");
  ASSERT_NE(shop, nullptr);
  // The video row is there from the start, yet it sells nothing: attempt 1 has begun.
  EXPECT_EQ(RowsOf<RewardAdShopElement>(*shop).size(), 1u);
  EXPECT_FALSE(shop->IsPurchaseAvailable());
  EXPECT_EQ(native.CountOf("getAllPackages"), 1);
  // Added after the window opened, so the flags raised by the first attempt are not in the list.
  shop->arePackgesNotAvailable.AddListener([&](const bool& v) { flags.push_back(v ? "none" : "some"); });
  shop->showLoadingAnimation.AddListener([&](const bool& v) { flags.push_back(v ? "loading" : "loaded"); });

  native.Send("PackagesNotAvailable");
  // Rebuilt, still empty: nothing to buy, loading done, and attempt 2 starts at once.
  EXPECT_EQ(flags, (std::vector<std::string>{"none", "loaded", "some", "loading"}));
  // The second request belongs to the attempt that the failed answer started.
  EXPECT_EQ(native.CountOf("getAllPackages"), 2);

  // The sku has to be the one StockTheShop gave to the store, otherwise the package would arrive
  // and still make no row.
  std::vector<platform::Package> packs = {MakePackage(1, "com.dazarazovo.qzr.goldpack1", {{kCoinsId, 1000}})};
  native.Send("PackagesAvailable", platform::ToJson(packs).dump());
  EXPECT_EQ(RowsOf<InAppShopElement>(*shop).size(), 1u);
  EXPECT_TRUE(shop->IsPurchaseAvailable());
  EXPECT_EQ(flags.back(), "loaded");
  // Attempt 3 finds a pack row and does not ask.
  EXPECT_EQ(native.CountOf("getAllPackages"), 2);
}

TEST_F(ShopTest, StoreRowsWaitForTheStoreWithoutAnError) {
  // A player opening the shop before the store has answered gets the shop loading, no error,
  // and the store's rows once it answers, in the coin tab and in the bundles tab.
  struct Case {
    const char* window;
    bool coinPacks;  // else real-money bundles
    size_t rows;     // once the store has answered
  };
  // The starter pack gives coins first: it is a coin pack and a bundle.
  const Case cases[] = {{"windows/SimpleShopInApp", true, 2}, {"windows/SimpleShopBundles", false, 1}};
  // Counts the rows that depend on the store, by the component the tab uses for them. Rows sold
  // for coins and the video row are left out.
  const auto storeRows = [this](const Case& c, const ShopWindow& s) {
    return c.coinPacks ? RowsOf<InAppShopElement>(s).size() : RowsOf<BundleIapShopElement>(s).size();
  };
  StockTheShop();
  world.products["com.dazarazovo.qzr.starterpack"] = {"com.dazarazovo.qzr.starterpack", true, "", "1.99 €"};
  Nimbrel::Instance().PackagesObject.Packages = {
      MakePackage(1, "com.dazarazovo.qzr.goldpack1", {{kCoinsId, 1000}}),
      MakePackage(2, "com.dazarazovo.qzr.starterpack", {{kCoinsId, 2000}, {4, 3}})};
  for (const Case& c : cases) {
    // Set before the window opens, so its first attempt already meets a store that has not
    // answered.
    world.storeReady = false;
    // The error count below must cover this window alone.
    log.Clear();
    ShopWindow* shop = Open(c.window);
    ASSERT_NE(shop, nullptr) << c.window;
    std::vector<std::string> flags, loading;
    shop->arePackgesNotAvailable.AddListener([&](const bool& v) { flags.push_back(v ? "none" : "some"); });
    shop->showLoadingAnimation.AddListener([&](const bool& v) { loading.push_back(v ? "loading" : "loaded"); });
    // The packages arrive while the store is still silent. They are known now but cannot be
    // priced, so the shop must neither show them nor declare that there are none.
    native.Send("PackagesAvailable", platform::ToJson(Nimbrel::Instance().PackagesObject.Packages).dump());
    engine.Frame(kFrame);
    EXPECT_EQ(storeRows(c, *shop), 0u) << c.window;
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 0) << c.window;
    EXPECT_TRUE(std::find(flags.begin(), flags.end(), "none") == flags.end()) << c.window;
    // May be empty here: the loading flag can have been raised while the window opened, before the
    // listener was added.
    if (!loading.empty()) {
      EXPECT_EQ(loading.back(), "loading") << c.window;
    }

    world.storeReady = true;
    // The window gets nothing but this event and one frame. The coin tab then shows both packs,
    // and the bundles tab just the starter pack, since the gold pack holds a single entity.
    EventManager::Broadcast(EvIapInitialized{});
    engine.Frame(kFrame);
    EXPECT_EQ(storeRows(c, *shop), c.rows) << c.window;
    EXPECT_TRUE(shop->IsPurchaseAvailable()) << c.window;
    ASSERT_FALSE(loading.empty()) << c.window;
    EXPECT_EQ(loading.back(), "loaded") << c.window;
    EXPECT_EQ(flags.back(), "some") << c.window;
    // Removed completely before the next case, so that two shops do not react to the same answers.
    platform::Destroy(&shop->GetGameObject());
    engine.Frame(kFrame);
  }
}

TEST_F(ShopTest, TabSwitchDisposesAWaitingFetch) {
  StockTheShop();
  ShopWindow* shop = Open("windows/Shop");
  ASSERT_NE(shop, nullptr);
  shop->OpenTab(ShopType::InAppShop);
  auto& callbacks = Nimbrel::Instance().PackagesCallbacks;
  // The waiting fetch listens once to each of the two answers.
  EXPECT_EQ(callbacks.OnPackagesAvailable.Count(), 1);
  shop->OpenTab(ShopType::BundlesShop);
  EXPECT_EQ(callbacks.OnPackagesAvailable.Count(), 0);
  EXPECT_EQ(callbacks.OnPackagesNotAvailable.Count(), 0);
  // A late answer to the abandoned fetch. If a handler were left, it would start another attempt
  // and the count would become 2.
  native.Send("PackagesNotAvailable");
  EXPECT_EQ(native.CountOf("getAllPackages"), 1);
}

TEST_F(ShopTest, TabbedShopRemembersItsTabAndSingleTabsNeverWriteIt) {
  StockTheShop();
  auto& p = platform::IPreferences::Current();
  ShopWindow* shop = Open("windows/Shop");
  ASSERT_NE(shop, nullptr);
  // The preferences are in memory and start empty, so this is the tab used when none is
  // remembered.
  EXPECT_EQ(shop->CurrentShop, ShopType::BundlesShop);  // a new device
  EXPECT_EQ(RowsOf<BundlesShopElement>(*shop).size(), 2u);
  shop->OpenTab(ShopType::LivesShop);
  EXPECT_EQ(p.GetInt(ShopWindow::kLastOpenedShopTab, 0), static_cast<int>(ShopType::LivesShop));
  platform::Destroy(&shop->GetGameObject());
  engine.Frame(kFrame);

  for (const char* single : {"windows/SimpleShopBundles", "windows/SimpleShopInApp", "windows/SimpleShopLives"}) {
    ShopWindow* one = Open(single);
    ASSERT_NE(one, nullptr) << single;
    // Opening the window's own tab takes the same call that made the tabbed shop save its tab, yet
    // LivesShop must still be the saved value.
    one->OpenTab(one->overrideShopType);
    EXPECT_EQ(p.GetInt(ShopWindow::kLastOpenedShopTab, 0), static_cast<int>(ShopType::LivesShop)) << single;
    platform::Destroy(&one->GetGameObject());
    engine.Frame(kFrame);
  }
}

TEST_F(ShopTest, BalanceChangesRebuildAndCoinPurchasesGoOneAtATime) {
  StockTheShop();
  ShopWindow* shop = Open("windows/SimpleShopBundles");
  ASSERT_NE(shop, nullptr);
  auto rows = RowsOf<BundlesShopElement>(*shop);
  ASSERT_EQ(rows.size(), 2u);
  // Four content rows exist although bundle 30 holds two entities.
  EXPECT_EQ(rows[0]->ContentRows().size(), 4u);

  rows[0]->BuyBundle();
  rows[1]->BuyBundle();  // before the first completes: ignored
  EXPECT_EQ(world.boughtBundles, (std::vector<int32_t>{30}));

  GameObject* before = &rows[0]->GetGameObject();
  // Becomes null once the object is gone, so the check after the frame does not touch the old
  // address. The pointers in rows are just as stale by then.
  const platform::WeakRef<GameObject> beforeRef(before);
  EventManager::Broadcast(EvConsumableChanged{"ItemBought"});
  EXPECT_FALSE(before->IsDestroyed()) << "rebuilt on the next frame, not inside the change";
  engine.Frame(kFrame);
  EXPECT_EQ(beforeRef.Get(), nullptr);
  const auto rebuilt = RowsOf<BundlesShopElement>(*shop);
  ASSERT_EQ(rebuilt.size(), 2u);

  // The service's answer completes the purchase though its row is gone: the notice shows
  // and holds the input until it ends by itself.
  EventManager::Broadcast(EvConsumableBundleBought{30, true});
  engine.Frame(kFrame);
  EXPECT_EQ(world.inputLocks, 1);
  // Two seconds of frames, enough for the notice to end without being closed.
  for (int i = 0; i < 120; ++i) engine.Frame(kFrame);
  EXPECT_EQ(world.inputLocks, 0);
  // Accepted again because the first purchase has completed; the lock on a second purchase
  // outlived the row that started the first.
  rebuilt[1]->BuyBundle();
  EXPECT_EQ(world.boughtBundles, (std::vector<int32_t>{30, 31}));
}

TEST_F(ShopTest, PurchaseNoticeReleasesInputHoweverItEnds) {
  GameObject* notice = platform::Instantiate(platform::TemplateRef("shop/PurchaseNotification").Get(), nullptr);
  ASSERT_NE(notice, nullptr);
  engine.Frame(kFrame);
  EXPECT_EQ(world.inputLocks, 1);
  // Destroyed long before its own end, so the release has to come from the destruction and not
  // from the end of the animation.
  platform::Destroy(notice);
  engine.Frame(kFrame);
  EXPECT_EQ(world.inputLocks, 0);
}

TEST_F(ShopTest, CoinPackRowListensOnceToItsOwnProduct) {
  StockTheShop();
  Nimbrel::Instance().PackagesObject.Packages = {MakePackage(1, "com.dazarazovo.qzr.goldpack1", {{kCoinsId, 1000}}, "50%")};
  GameObject* layer = platform::GameObject::Create("Layer");
  layer->AddComponent<platform::RectTransform>();
  auto* hud = layer->AddComponent<HUDAnimationLayer>();
  GameObject* target = platform::GameObject::Create("CoinsBar");
  // The coin flight gets a target and lives get none.
  hud->coinTarget.Set(target);
  ShopWindow* shop = Open("windows/SimpleShopInApp");
  ASSERT_NE(shop, nullptr);
  auto packs = RowsOf<InAppShopElement>(*shop);
  ASSERT_EQ(packs.size(), 1u);
  packs[0]->OnBuyButtonClick();
  // The second click asks the store again but must not add a second listener, or the purchase
  // below would send off two flights.
  packs[0]->OnBuyButtonClick();
  EXPECT_EQ(world.iapPurchases.size(), 2u);
  // Another product's purchase reaches the row as well and has to be ignored by its sku.
  EventManager::Broadcast(Purchased("com.dazarazovo.qzr.other"));
  EXPECT_EQ(hud->Flights(), 0);
  EventManager::Broadcast(Purchased("com.dazarazovo.qzr.goldpack1"));
  EXPECT_EQ(hud->Flights(), 1);
  // Lives fly nowhere.
  EventManager::Broadcast(HUDAnimationEvents::EvAddConsumableAnimation{ConsumableType::Life, layer});
  EXPECT_EQ(hud->Flights(), 1);
  // The flight is the layer's one child, so the event for a life created nothing there.
  EXPECT_EQ(layer->GetTransform().ChildCount(), 1);
}

TEST_F(ShopTest, CoinVideoCountsDownAfterItsLastViewAndSavesEachView) {
  StockTheShop();
  ShopWindow* shop = Open("windows/SimpleShopInApp");
  ASSERT_NE(shop, nullptr);
  auto* row = RowsOf<RewardAdShopElement>(*shop).at(0);
  engine.Frame(kFrame);
  auto* label = row->GetGameObject().GetTransform().Find("Watch/Label")->GetGameObject().GetComponent<platform::Text>();
  for (int view = 1; view <= 3; ++view) {
    row->OnPlayRewardAdClick();
    ASSERT_EQ(world.videos.size(), static_cast<size_t>(view));
    // Running the stored callback plays the part of a video watched to its end.
    world.videos.back().onRewardedSuccess();
    // Kept at once, not only when the row goes.
    EXPECT_EQ(platform::IPreferences::Current().GetInt(RewardAdShopElement::kVideoWatchCount, 0), view);
  }
  // Each view grants once, 5 coins at a time.
  EXPECT_EQ(world.adds.size(), 3u);
  EXPECT_EQ(world.adds[0].count, 5);
  EXPECT_EQ(world.adds[0].info.location, PlayerDataUpdateLocation::Shop_Coins);
  EXPECT_TRUE(row->TimerOn());
  // The third view starts a pause of 86400 seconds, that is 24 hours, which the label counts down.
  EXPECT_EQ(row->WatchVideoIntervalTime(), kNowSeconds + 86400);
  EXPECT_EQ(label->GetText(), "24:00:00");
  Advance(3600 * 1000);
  engine.Frame(kFrame);
  EXPECT_EQ(label->GetText(), "23:00:00");
  // Together with the hour before, 90000 seconds have passed, more than the 86400 of the pause, so
  // the count returns to 0 and the timer stops.
  Advance(86400 * 1000);
  engine.Frame(kFrame);
  EXPECT_EQ(row->VideoWatchCount(), 0);
  EXPECT_FALSE(row->TimerOn());
}

TEST_F(ShopTest, LifeVideoShowsWhileALifeIsMissingAndGrantsOnlyItsOwnVideo) {
  StockTheShop();
  ShopWindow* shop = Open("windows/SimpleShopLives");
  ASSERT_NE(shop, nullptr);
  // No life is missing in the fresh world, so the tab opens without a video row.
  EXPECT_TRUE(RowsOf<LivesShopAdElement>(*shop).empty());
  world.livesMissing = 1;
  // Opening the tab that is already open builds its rows again, which is what picks up the missing
  // life.
  shop->OpenTab(ShopType::LivesShop);
  engine.Frame(kFrame);
  auto* row = RowsOf<LivesShopAdElement>(*shop).at(0);
  // Bundles 6 and 41; the video row is extra and does not replace either of them.
  EXPECT_EQ(RowsOf<LivesShopElement>(*shop).size(), 2u);

  // Sent before the row has started a video, so it cannot be the answer to one of its own.
  EventManager::Broadcast(EvAdRewardFinished{});  // someone else's video
  EXPECT_TRUE(world.adds.empty());
  row->OnPlayRewardAdClick();
  // The period starts at the first view of a period.
  EXPECT_EQ(LivesShopAdElement::WatchVideoIntervalTime(), kNowSeconds + 86400);
  ASSERT_EQ(world.videos.size(), 1u);
  world.videos[0].onRewardedSuccess();
  ASSERT_EQ(world.adds.size(), 1u);
  EXPECT_EQ(world.adds[0].type, ConsumableType::Life);
  EXPECT_EQ(world.adds[0].count, 1);
  EXPECT_EQ(LivesShopAdElement::VideosWatchCount(), 1);

  // Gone with its row, it keeps no handler.
  platform::Destroy(&row->GetGameObject());
  engine.Frame(kFrame);
  // Reaches the remaining listeners after the row was destroyed; a handler left behind would run
  // on a dead object.
  EventManager::Broadcast(EvAdAvailabilityChanged{true});
  // One second past the period of 86400, so building the tab again has to set the count back to 0.
  Advance(86401 * 1000);
  shop->OpenTab(ShopType::LivesShop);
  engine.Frame(kFrame);
  EXPECT_EQ(LivesShopAdElement::VideosWatchCount(), 0);
}

TEST_F(ShopTest, UnlimitedLivesRowAsksFirstWhileUnlimitedLivesRun) {
  StockTheShop();
  GameObject* confirmObject = platform::GameObject::Create("Confirm");
  auto* confirm = confirmObject->AddComponent<ConfirmationWindow>();
  // The fake world hands this window to the row, so the test can answer the question through its
  // action.
  world.windowToOpen = confirm;
  ShopWindow* shop = Open("windows/SimpleShopLives");
  ASSERT_NE(shop, nullptr);
  auto rows = RowsOf<LivesShopElement>(*shop);
  ASSERT_EQ(rows.size(), 2u);
  // Rows follow the order of the tab's entries: bundle 6 first, then bundle 41 with the 60
  // minutes.
  LivesShopElement* unlimitedRow = rows[1];
  ASSERT_EQ(unlimitedRow->ContentRows().size(), 1u);
  EXPECT_EQ(unlimitedRow->ContentRows()[0]->type, ConsumableType::UnlimitedLivesInMinutes);

  world.unlimited = true;
  unlimitedRow->BuyBundle();
  EXPECT_EQ(world.opened, (std::vector<WindowID>{WindowID::UnlimitedLivesConfirmation}));
  EXPECT_TRUE(world.boughtBundles.empty());
  ASSERT_TRUE(confirm->action);
  // A refusal buys nothing and leaves the action in place, so the same window can be answered
  // again with true.
  confirm->action(false);
  EXPECT_TRUE(world.boughtBundles.empty());
  confirm->action(true);
  EXPECT_EQ(world.boughtBundles, (std::vector<int32_t>{41}));
  // Comes through onBuyConsumableStarted, which the fake world runs as soon as the bundle is asked
  // for.
  EXPECT_EQ(world.resets, 1);  // the running period ends as the purchase starts
  EXPECT_EQ(world.adds.size(), 0u);

  // A row of two content rows never asks.
  shop->Helper().Reset();
  GameObject* second = platform::GameObject::Create("Line1", &unlimitedRow->GetTransform());
  second->AddComponent<BundleContentElement>();
  platform::ObjectRef ref;
  ref.Set(second);
  // Gives the row a second content row while unlimited lives still run, so the number of rows is
  // the one thing changed.
  unlimitedRow->view.content.push_back(ref);
  world.opened.clear();
  unlimitedRow->BuyBundle();
  EXPECT_TRUE(world.opened.empty());
  EXPECT_EQ(world.boughtBundles, (std::vector<int32_t>{41, 41}));
}

TEST_F(ShopTest, LivesLimitRowSellsForMoneyOnlyOnce) {
  GameObject* made = platform::Instantiate(platform::TemplateRef("shop/LiveMaxUpRow").Get(), nullptr);
  ASSERT_NE(made, nullptr);
  auto* row = made->GetComponent<LiveMaxUpShopElement>();
  row->OnBuyButtonClick();
  EXPECT_EQ(world.iapPurchases, (std::vector<std::string>{"com.dazarazovo.qzr.maxlive1"}));
  // Owning the upgrade once is enough: the next click sends no purchase, and the list keeps its
  // single entry.
  world.counts[ConsumableType::MaxLife1] = 1;
  row->OnBuyButtonClick();
  EXPECT_EQ(world.iapPurchases.size(), 1u);
}

TEST_F(ShopTest, OpenShopPicksTheSingleTabWindow) {
  ShopActions actions;
  // A tab without a window of its own is paired with None, for which the loop expects no request
  // at all instead of a request for None.
  const std::pair<ShopType, WindowID> cases[] = {{ShopType::LivesShop, WindowID::SimpleShopLives},
                                                 {ShopType::BundlesShop, WindowID::SimpleShopBundles},
                                                 {ShopType::InAppShop, WindowID::SimpleShopInApp},
                                                 {ShopType::TileSetShop, WindowID::None}};
  for (auto [type, window] : cases) {
    world.opened.clear();
    actions.OpenShop(type);
    EXPECT_EQ(world.opened, window == WindowID::None ? std::vector<WindowID>{} : std::vector<WindowID>{window})
        << static_cast<int>(type);
  }
}

}  // namespace
}  // namespace tc

/*
 * Checks how changes to the player's consumables travel from the game to the publishing service
 * and back. A helper, a purchase controller or a plain event asks for a change, the bridge turns
 * it into a service call, and RecordingNative keeps the call until the test answers it. Until then
 * the bridge counts the change on top of the stored balance, and a refusal takes it off again.
 * Answers find their call by the callback id, the last argument of each recorded call. The fixture
 * fills the shared service data and subscribes its listeners before it creates the bridge, and
 * drops the bridge first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ConsumableHelper.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/Nimbrel.h"
#include "services/IapEvents.h"
#include "services/NimbrelPlayerDataController.h"
#include "services/TrackingEvents.h"
#include "ui/Window.h"
#include "ui/windows/BundlePurchaseController.h"

namespace tc {
namespace {

using nlohmann::json;
using platform::Nimbrel;

platform::Currency MakeCurrency(int32_t id, const char* name) {
  platform::Currency c;
  c.id = id;
  c.name = name;
  return c;
}
platform::Item MakeItem(int32_t id, const char* name) {
  platform::Item i;
  i.id = id;
  i.name = name;
  return i;
}
// The id is that of the bundle the shop entry sells, the label names the consumable, and the
// position sets the order in the shop.
platform::Entry MakeEntry(int32_t id, const char* label, int32_t position) {
  platform::Entry e;
  e.Id = id;
  e.Label = label;
  e.Position = position;
  return e;
}
// A price is a currency id with an amount, and an entity is an id with its kind and amount.
platform::Bundle MakeBundle(int32_t id, std::vector<platform::BundlePrice> prices,
                            std::vector<platform::BundleEntity> entities) {
  platform::Bundle b;
  b.Id = id;
  b.Prices = std::move(prices);
  b.Entities = std::move(entities);
  return b;
}
ConsumableDesc MakeDesc(ConsumableType type, WindowID window) {
  ConsumableDesc d;
  d.type = type;
  d.notEnoughWindowID = window;
  return d;
}

// A service that records every balance call and answers when the test says so.
class RecordingNative : public platform::INimbrelNative {
 public:
  struct Sent {
    std::string method;
    json args;
  };
  std::string Call(std::string_view method, const json& args) override {
    calls.push_back({std::string(method), args});
    return {};
  }
  // The name of the error decides what the bridge does: StorageError is sent again, other names
  // are final.
  void Refuse(size_t index, const std::string& name, const std::string& message) {
    SendMessage("UserDataError", json{{"callbackId", calls.at(index).args.back()},
                                      {"error", {{"id", 1}, {"name", name}, {"message", message}}}}
                                     .dump());
  }
  void Answer(size_t index, bool ok) {
    // The id is copied out first, because an answer can lead to new calls, which grow the vector
    // it came from.
    const json id = calls.at(index).args.back();
    if (ok) {
      SendMessage("PlayerDataUpdated", json{{"callbackId", id}, {"reason", "x"}}.dump());
    } else {
      SendMessage("UserDataError",
                  json{{"callbackId", id}, {"error", {{"id", 1}, {"name", "NotEnoughCurrency"}}}}.dump());
    }
  }
  std::vector<Sent> calls;
};

// Notes which window was asked for and leaves the request as it is, so no window object is needed.
struct Opened {
  std::vector<WindowID> windows;
  void OnOpen(SyncOpenWindow& r) { windows.push_back(r.id); }
};

class PlayerDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    Nimbrel::Instance().Reset();
    previous_ = Nimbrel::SetNative(&native);
    auto& data = Nimbrel::Instance().GameDataObject;
    data.Currencies = {MakeCurrency(1, "Keys"), MakeCurrency(2, "Coins")};
    data.Items = {MakeItem(10, "Hint"), MakeItem(11, "Gavel"), MakeItem(12, "Life")};
    SetBalance(2, 2);
    descs = {MakeDesc(ConsumableType::Coins, WindowID::NoCoins),
             MakeDesc(ConsumableType::Life, WindowID::Shop),
             MakeDesc(ConsumableType::Hint, WindowID::BuyPowerUp)};
    EventManager::Subscribe<SyncConsumableDesc>(this, &descs, [this](SyncConsumableDesc& r) {
      // The answer points into the vector, so descs must not grow while someone holds it. A type
      // without an entry leaves the request untouched.
      for (const auto& d : descs) {
        if (d.type == r.type) r.desc = &d;
      }
    });
    EventManager::Subscribe<&Opened::OnOpen>(&opened);
    EventManager::Subscribe<EvConsumableChanged>(
        this, &changed, [this](const EvConsumableChanged& e) { changed.push_back(e.reason); });
    EventManager::Subscribe<SyncCurrentLevel>(this, &level, [](SyncCurrentLevel&) {});
    // The bridge comes last, once the service, the catalogue and the listeners it may reach are in
    // place; TearDown takes it away first for the same reason.
    bridge.emplace();
  }
  void TearDown() override {
    bridge.reset();
    Nimbrel::SetNative(previous_);
    Nimbrel::Instance().Reset();
    EventManager::CleanUp();
  }
  // Writes straight into the player's data and raises no event, so the new balance shows the next
  // time somebody asks.
  void SetBalance(int32_t id, int32_t balance) {
    auto& wallet = Nimbrel::Instance().PlayerDataObject.Wallet.currencies;
    for (auto& c : wallet) {
      if (c.id == id) {
        c.currentBalance = balance;
        return;
      }
    }
    platform::PlayerCurrency c;
    c.id = id;
    c.currentBalance = balance;
    wallet.push_back(c);
  }
  // Replaces the whole inventory with this one item.
  void SetItem(int32_t id, int32_t amount) {
    platform::PlayerItem i;
    i.id = id;
    i.amount = amount;
    Nimbrel::Instance().PlayerDataObject.Inventory.items = {i};
  }
  // Asks as the game does, so the result is the stored balance plus the changes still waiting for
  // an answer. With nobody to answer, the count keeps its default of 0.
  int32_t Count(ConsumableType type) {
    SyncConsumable r;
    r.type = type;
    return EventManager::SyncBroadcast(r).count;
  }
  std::vector<std::string> Methods() const {
    std::vector<std::string> m;
    for (const auto& c : native.calls) m.push_back(c.method);
    return m;
  }

  RecordingNative native;
  platform::INimbrelNative* previous_ = nullptr;
  std::vector<ConsumableDesc> descs;
  Opened opened;
  std::vector<std::string> changed;
  int level = 0;
  // Optional so that it can be created after the data, and removed by a test that wants to take
  // the spend events itself.
  std::optional<NimbrelPlayerDataController> bridge;
};

const TransactionInfo kShop(PlayerDataUpdateReason::ItemBought, PlayerDataUpdateLocation::Shop_Lives);

TEST_F(PlayerDataTest, HelperRefusesShortOrEmptySpendsAndStaysFree) {
  ConsumableHelper helper(false, false);
  int done = 0;
  // The wallet holds 2 coins, so 3 is too many. A count of 0 is refused the same way, window
  // included, rather than passing as a free purchase.
  for (int32_t count : {3, 0}) {
    helper.SpendConsumable(ConsumableType::Coins, count, kShop, nullptr, [&] { ++done; });
    EXPECT_FALSE(helper.TransactionStarted()) << count;
  }
  EXPECT_EQ(opened.windows, (std::vector<WindowID>{WindowID::NoCoins, WindowID::NoCoins}));
  EXPECT_TRUE(native.calls.empty());
  helper.SpendConsumable(ConsumableType::Coins, 2, kShop, nullptr, [&] { ++done; });
  // A spend is complete as soon as the call has gone out; nothing has answered it yet.
  EXPECT_EQ(done, 1);
  ASSERT_EQ(native.calls.size(), 1u);
  // The arguments are the id, the amount, the reason, the location, a further text, the
  // transaction id and the callback id. Reason and location travel as readable text.
  EXPECT_EQ(native.calls[0].method, "subtractCurrencyFromWallet");
  EXPECT_EQ(native.calls[0].args[2], "Item Bought");
  EXPECT_EQ(native.calls[0].args[3], "Shop - Lives");
}

TEST_F(PlayerDataTest, FinishedHelperWithoutResetDropsUntilReset) {
  // Ten coins cover every spend here, so the second one is dropped because the helper is finished,
  // not because money is short.
  SetBalance(2, 10);
  ConsumableHelper helper(false, false);
  int done = 0;
  helper.SpendConsumable(ConsumableType::Coins, 1, kShop, nullptr, [&] { ++done; });
  helper.SpendConsumable(ConsumableType::Coins, 1, kShop, nullptr, [&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_EQ(native.calls.size(), 1u);
  helper.Reset();
  helper.SpendConsumable(ConsumableType::Coins, 1, kShop, nullptr, [&] { ++done; });
  EXPECT_EQ(done, 2);
}

TEST_F(PlayerDataTest, HelperWaitingByReasonIgnoresOtherReasons) {
  // Without the bridge, the handler below is the only one to take the spend, and the test decides
  // which changes follow it.
  bridge.reset();
  ConsumableHelper helper(false, true);
  const TransactionInfo unlimited(PlayerDataUpdateReason::UnlimitedLivesActivated,
                                  PlayerDataUpdateLocation::Shop_Lives);
  int done = 0;
  std::vector<int> seen;
  EventManager::Subscribe<EvSpendConsumable>(this, &seen, [&](const EvSpendConsumable& e) {
    // This tells the helper that the spend was taken. It then waits for a change whose reason
    // matches its own, so "Level Failed" leaves done at 0 and the next one brings it to 1.
    e.onSpendConsumable();
    EventManager::Broadcast(EvConsumableChanged{"Level Failed"});
    seen.push_back(done);
    EventManager::Broadcast(EvConsumableChanged{"Unlimited Lives Activated"});
    seen.push_back(done);
  });
  helper.SpendConsumable(ConsumableType::UnlimitedLivesInMinutes, 60, unlimited, nullptr,
                         [&] { ++done; });
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

TEST_F(PlayerDataTest, TwoSpendsInOneFrameCannotBothPassAndARefusalIsUndone) {
  SetBalance(2, 3);
  ConsumableHelper a(true, false), b(true, false);
  int done = 0;
  a.SpendConsumable(ConsumableType::Coins, 2, kShop, nullptr, [&] { ++done; });
  b.SpendConsumable(ConsumableType::Coins, 2, kShop, nullptr, [&] { ++done; });
  EXPECT_EQ(done, 1);
  // The wallet still says 3, but the first spend is counted while it waits, which leaves 1 and
  // makes the second spend of 2 fail. The refusal then brings the count back to 3.
  EXPECT_EQ(Count(ConsumableType::Coins), 1);
  EXPECT_EQ(opened.windows.size(), 1u);
  native.Answer(0, false);
  EXPECT_EQ(Count(ConsumableType::Coins), 3);
}

TEST_F(PlayerDataTest, AddsAndChecks) {
  // Adding nothing or a negative amount is dropped before the service is called, and no change is
  // announced. A negative add must not work as a hidden spend.
  EventManager::Broadcast(EvAddConsumable{0, 0, ConsumableType::Coins, kShop});
  EventManager::Broadcast(EvAddConsumable{-2, 0, ConsumableType::Coins, kShop});
  EXPECT_TRUE(native.calls.empty());
  EXPECT_TRUE(changed.empty());

  int checked = 0;
  // A check for 0 fails like a spend of 0, though the balance would cover it.
  EventManager::Broadcast(EvCheckConsumable{ConsumableType::Coins, 0, [&] { ++checked; }});
  EXPECT_EQ(checked, 0);
  EXPECT_EQ(opened.windows, std::vector<WindowID>{WindowID::NoCoins});
  // Exactly the balance is enough, and the callback runs during the broadcast.
  EventManager::Broadcast(EvCheckConsumable{ConsumableType::Coins, 2, [&] { ++checked; }});
  EXPECT_EQ(checked, 1);

  // A type the service does not know is refused, not sent to id 0.
  std::vector<ConsumableType> added;
  EventManager::Subscribe<EvConsumableAdded>(
      this, &added, [&](const EvConsumableAdded& e) { added.push_back(e.type); });
  EventManager::Broadcast(EvAddConsumable{1, 0, ConsumableType::Shuffle, kShop});
  EXPECT_TRUE(native.calls.empty());
  EXPECT_TRUE(added.empty());

  EventManager::Broadcast(EvAddConsumable{5, 0, ConsumableType::Coins, kShop});
  ASSERT_EQ(native.calls.size(), 1u);
  EXPECT_EQ(native.calls[0].method, "addCurrencyToWallet");
  EXPECT_EQ(native.calls[0].args[1], 5);
  EXPECT_EQ(added, std::vector<ConsumableType>{ConsumableType::Coins});
  // The change is announced with its reason before the service has answered.
  EXPECT_EQ(changed.back(), "Item Bought");
}

TEST_F(PlayerDataTest, EveryChangeCarriesAnIdAndOneTheStorageRefusedIsSentAgainUnderIt) {
  std::vector<std::string> told;
  EventManager::Subscribe<EvProgressNotSaved>(this, &told,
                                              [&](const EvProgressNotSaved& e) { told.push_back(e.message); });
  // The sixth argument is the transaction id.
  const auto txOf = [&](size_t i) { return native.calls.at(i).args.at(5).get<std::string>(); };
  // A spend keeps the id it was given; a change given none gets one of its own.
  const TransactionInfo spend(PlayerDataUpdateReason::ItemUsed, PlayerDataUpdateLocation::InLevel,
                              "level:u:0:2:1:life");
  EventManager::Broadcast(EvSpendConsumable{ConsumableType::Coins, 1, 0, spend, nullptr, false});
  EventManager::Broadcast(EvAddConsumable{5, 0, ConsumableType::Coins, kShop});
  // The two adds are equal in everything else, so the id is what tells a second change from a
  // repeat of the first.
  EventManager::Broadcast(EvAddConsumable{5, 0, ConsumableType::Coins, kShop});
  ASSERT_EQ(native.calls.size(), 3u);
  EXPECT_EQ(native.calls[0].method, "subtractCurrencyFromWallet");
  EXPECT_EQ(txOf(0), "level:u:0:2:1:life");
  EXPECT_FALSE(txOf(1).empty());
  EXPECT_NE(txOf(1), txOf(2));
  // 2 stored, less 1 spent, plus two adds of 5 that are still waiting.
  EXPECT_EQ(Count(ConsumableType::Coins), 11);

  const std::string full = "cannot write /p/service.db: database or disk is full";
  // Starts at the first add, which is the second recorded call.
  size_t last = 1;
  for (int send = 1; send < NimbrelPlayerDataController::kChangeTries; ++send) {
    native.Refuse(last, "StorageError", full);
    // Three calls exist before the first refusal, so it makes four. After that the refused call is
    // the newest, so the size goes from last + 1 to last + 2.
    ASSERT_EQ(native.calls.size(), last == 1 ? 4u : last + 2) << "sent again";
    last = native.calls.size() - 1;
    EXPECT_EQ(native.calls[last].method, "addCurrencyToWallet");
    // Keeping the id lets the service recognise a change it may already have stored, so it is not
    // counted twice.
    EXPECT_EQ(txOf(last), txOf(1));
    EXPECT_TRUE(told.empty());
  }
  // This is the refusal of the final try: no further call follows, the player is told, and the 5
  // coins leave the count, 11 to 6.
  native.Refuse(last, "StorageError", full);
  EXPECT_EQ(native.calls.size(), last + 1) << "no more sends";
  EXPECT_EQ(told, std::vector<std::string>{full});
  EXPECT_EQ(Count(ConsumableType::Coins), 6) << "the refused add no longer counts";
  // Told once: another change the storage keeps refusing says nothing more.
  size_t other = 2;
  // The second add goes through all its tries in this loop, the first send included, which takes
  // the count from 6 to 1.
  for (int send = 0; send < NimbrelPlayerDataController::kChangeTries; ++send) {
    native.Refuse(other, "StorageError", full);
    other = native.calls.size() - 1;
  }
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(Count(ConsumableType::Coins), 1);
  // A refusal of another kind is not the storage's: nothing is sent again.
  const size_t before = native.calls.size();
  // This is the spend of 1 coin sent at the start. It comes off too, and the count is back at the
  // 2 coins stored.
  native.Refuse(0, "NotEnoughCurrency", "no");
  EXPECT_EQ(native.calls.size(), before);
  EXPECT_EQ(Count(ConsumableType::Coins), 2);
}

TEST_F(PlayerDataTest, LocalDeltasAddUp) {
  for (int i = 0; i < 2; ++i) {
    EventManager::Broadcast(EvUpdateLocalDelta{ConsumableType::Life, -1, "Level Failed"});
  }
  SyncConsumable r;
  r.type = ConsumableType::Life;
  // Two deltas of -1 are summed rather than the second replacing the first, and each one announces
  // its own change.
  EXPECT_EQ(EventManager::SyncBroadcast(r).localDetla, -2);
  EXPECT_EQ(changed.size(), 2u);
}

TEST_F(PlayerDataTest, PurchaseGrantsPackageWithPromotionOnceUnderTheStoreTransaction) {
  auto& sdk = Nimbrel::Instance();
  platform::Package package;
  package.id = 7;
  package.packageId = "coins.small";
  package.Entities = {{2, "CURRENCY", 500}, {10, "ITEM", 1}};
  sdk.PackagesObject.Packages = {package};
  platform::Promotion promotion;
  // The promotion applies because it names package id 7, and it adds 100 coins to what that
  // package holds.
  promotion.AffectedEntities = {platform::PromotionEntity{7, "PACKAGE", 1}};
  promotion.ExtraEntities = {platform::PromotionEntity{2, "CURRENCY", 100}};
  sdk.PromotionsObject.Promotions = {promotion};
  EventManager::Broadcast(EvIapPurchased{"coins.small", "tok", "T-1", "", false});
  // The extra coins are joined with the package's own, 500 + 100, so there is one call for coins
  // and one for the item instead of three.
  ASSERT_EQ(native.calls.size(), 2u);
  EXPECT_EQ(native.calls[0].method, "addCurrencyToWallet");
  EXPECT_EQ(native.calls[0].args[1], 600);
  EXPECT_EQ(native.calls[1].method, "addItemToInventory");
  EXPECT_EQ(native.calls[1].args[1], 1);
  for (const auto& c : native.calls) {
    EXPECT_EQ(c.args[2], "IAP");
    EXPECT_EQ(c.args[3], "Shop - Coins");
    EXPECT_EQ(c.args[4], "IAP");
    // Both grants carry the store's own transaction, so they can be traced to one purchase and
    // recognised if it is delivered again.
    EXPECT_EQ(c.args[5], "T-1");
  }
}

TEST_F(PlayerDataTest, PurchaseWithoutPackageIsReportedAsAFailedGrant) {
  std::vector<std::string> errors;
  std::vector<bool> grants;
  EventManager::Subscribe<EvTrackError>(
      this, &errors, [&](const EvTrackError& e) { errors.push_back(e.details); });
  EventManager::Subscribe<EvIapGrantCompleted>(
      this, &grants, [&](const EvIapGrantCompleted& e) { grants.push_back(e.success); });
  // No package list yet: it is asked for, and the purchase waits for it.
  EventManager::Broadcast(EvIapPurchased{"nothing", "", "T-2", "", false});
  EventManager::Broadcast(EvIapPurchased{"nothing", "", "T-3", "", false});
  // Two purchases wait but the list is asked for once.
  ASSERT_EQ(native.calls.size(), 1u);
  EXPECT_EQ(native.calls[0].method, "getAllPackages");
  EXPECT_TRUE(grants.empty());
  platform::Package other;
  other.packageId = "something";
  // The list is filled before the event is raised, because the waiting purchases look themselves
  // up in it at that moment.
  Nimbrel::Instance().PackagesObject.Packages = {other};
  Nimbrel::Instance().PackagesCallbacks.OnPackagesAvailable.Raise();
  EXPECT_EQ(native.calls.size(), 1u);
  EXPECT_EQ(errors, (std::vector<std::string>{"nothing", "nothing"}));
  // Each waiting purchase ends with a result of its own, even when its package is not in the list,
  // so no purchase is left open.
  EXPECT_EQ(grants, (std::vector<bool>{false, false}));
  // With a list, at once.
  EventManager::Broadcast(EvIapPurchased{"nothing", "", "T-4", "", false});
  EXPECT_EQ(grants.size(), 3u);
  EXPECT_EQ(native.calls.size(), 1u);
}

TEST_F(PlayerDataTest, HintsBecomeGavelsOnAnUpdate) {
  SetItem(10, 3);
  // Converting takes two calls. The hints go first and the gavels follow in the answer, since
  // sending both together could leave the player with both if the hints were refused.
  Nimbrel::Instance().UserDataCallbacks.OnPlayerDataUpdated.Raise("Server Update", {});
  ASSERT_EQ(native.calls.size(), 1u);  // the gavels wait until the service takes the hints
  // A second update before the service answers finds no hints left to convert.
  Nimbrel::Instance().UserDataCallbacks.OnPlayerDataUpdated.Raise("Server Update", {});
  // The waiting subtraction already counts, so the hints stand at 3 - 3 = 0.
  EXPECT_EQ(native.calls.size(), 1u);
  native.Answer(0, true);
  ASSERT_EQ(native.calls.size(), 2u);
  EXPECT_EQ(native.calls[0].method, "subtractItemFromInventory");
  EXPECT_EQ(native.calls[0].args[0], 10);
  EXPECT_EQ(native.calls[1].method, "addItemToInventory");
  EXPECT_EQ(native.calls[1].args[0], 11);
  for (const auto& c : native.calls) {
    EXPECT_EQ(c.args[1], 3);
    EXPECT_EQ(c.args[2], "Fix Up User Data");
    EXPECT_EQ(c.args[3], "None");
  }
}

TEST_F(PlayerDataTest, ARefusedHintSpendAddsNoGavels) {
  SetItem(10, 3);
  Nimbrel::Instance().UserDataCallbacks.OnPlayerDataUpdated.Raise("Server Update", {});
  ASSERT_EQ(native.calls.size(), 1u);
  native.Answer(0, false);
  // With the hints still there, gavels now would be a gift of 3.
  EXPECT_EQ(native.calls.size(), 1u);
}

TEST_F(PlayerDataTest, ShopLookups) {
  auto& data = Nimbrel::Instance().GameDataObject;
  platform::Tab tab;
  tab.Name = "BundlesShop";
  // The entries are out of order on purpose: the answer must follow the positions 0, 1, 2.
  tab.Entries = {MakeEntry(30, "Hint", 2), MakeEntry(31, "TileSet01", 0),
                 MakeEntry(32, "Coins", 1)};
  platform::Tab tiles;
  tiles.Name = "Default";
  tiles.Entries = {MakeEntry(40, "TileSet02", 0)};
  data.Shop.Tabs = {tab, tiles};
  data.Bundles = {MakeBundle(40, {{1, 50}}, {{10, "ITEM", 3}})};
  SyncShopEntries entries;
  entries.shopType = ShopType::BundlesShop;
  EventManager::SyncBroadcast(entries);
  EXPECT_EQ(entries.entries, (std::vector<ConsumableType>{ConsumableType::TileSet01,
                                                          ConsumableType::Coins,
                                                          ConsumableType::Hint}));
  SyncBundleDesc desc;
  // The name is found in another tab than the one asked for above, and leads through entry id 40
  // to bundle 40.
  desc.bundleName = "TileSet02";
  desc.priceType = ConsumableType::Coins;  // priced in keys
  // A bundle with no price in the asked currency gives no description; the price in keys is not
  // offered in its place.
  EXPECT_FALSE(EventManager::SyncBroadcast(desc).desc.has_value());
  desc.priceType = ConsumableType::Keys;
  ASSERT_TRUE(EventManager::SyncBroadcast(desc).desc.has_value());
  EXPECT_EQ(desc.desc->price, 50);
  EXPECT_EQ(desc.desc->count, 3);
}

TEST_F(PlayerDataTest, BundleIsBoughtOnceWhenEveryPriceIsCoveredAndCompletesOnItsAnswer) {
  auto& data = Nimbrel::Instance().GameDataObject;
  // The bundle costs 2 coins and 1 key. The wallet covers the coins but holds no keys, so one
  // covered price must not be enough.
  data.Bundles = {MakeBundle(50, {{2, 2}, {1, 1}}, {{10, "ITEM", 1}})};
  ConsumableHelper helper(false, false);
  int done = 0;
  helper.BuyBundle(50, kShop, nullptr, [&] { ++done; });  // no keys
  EXPECT_TRUE(native.calls.empty());
  SetBalance(1, 1);
  helper.BuyBundle(50, kShop, nullptr, [&] { ++done; });
  ASSERT_EQ(native.calls.size(), 1u);
  EXPECT_EQ(native.calls[0].method, "buyBundle");
  // An unrelated update must not pass for the answer. Unlike a spend, a bundle completes only when
  // its own call is answered.
  EventManager::Broadcast(EvConsumableChanged{"Server Update"});
  EXPECT_EQ(done, 0);
  native.Answer(0, false);
  EXPECT_EQ(done, 0);
  // The refusal frees the helper without a Reset, which is what lets the next purchase start.
  EXPECT_FALSE(helper.TransactionStarted());
  helper.BuyBundle(50, kShop, nullptr, [&] { ++done; });
  native.Answer(1, true);
  EXPECT_EQ(done, 1);
}

TEST_F(PlayerDataTest, DisposedBridgeAnswersNothing) {
  bridge->Dispose();
  // The wallet still holds 2 coins; the 0 is the default of a request nobody answered.
  EXPECT_EQ(Count(ConsumableType::Coins), 0);
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

TEST(ConsumableSettingsTest, TheShippedSettingsNameAWindowForEveryCurrencyAndLives) {
  std::ifstream in(std::string(TC_DATA_DIR) + "/config/consumable_settings.json");
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ConsumableSettings settings;
  platform::FromJson(platform::ParseJson(text, "settings"), settings, "settings");
  std::map<ConsumableType, WindowID> windows;
  // The first entry of a type wins, because emplace does not replace one that is already there.
  for (const auto& d : settings.consumableSettings) windows.emplace(d.type, d.notEnoughWindowID);
  EXPECT_EQ(windows[ConsumableType::Coins], WindowID::NoCoins);
  EXPECT_EQ(windows[ConsumableType::Keys], WindowID::NoKeys);
  EXPECT_NE(windows[ConsumableType::Life], WindowID::None);
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

// The bundle purchase controller over the real bridge, with the service answering late.
class BundleWithAuxTest : public PlayerDataTest {
 protected:
  void SetUp() override {
    PlayerDataTest::SetUp();
    auto& data = Nimbrel::Instance().GameDataObject;
    data.Items.push_back(MakeItem(13, "Lightning"));
    platform::Tab tab;
    tab.Name = "InLevel";
    // Both entries sell the same three Lightning, one for 100 coins and one for 50 keys. Comparing
    // the two gives the rate at which keys stand for coins.
    tab.Entries = {MakeEntry(60, "Lightning", 0), MakeEntry(61, "Lightning", 1)};
    data.Shop.Tabs = {tab};
    data.Bundles = {MakeBundle(60, {{2, 100}}, {{13, "ITEM", 3}}),
                    MakeBundle(61, {{1, 50}}, {{13, "ITEM", 3}})};
    // Added before the controller exists, since the vector may move its elements when it grows.
    descs.push_back(MakeDesc(ConsumableType::Keys, WindowID::NoKeys));
    SetBalance(2, 30);
    controller = platform::GameObject::Create("Buy")->AddComponent<BundlePurchaseController>();
    // The fields are set before the first frame, so the controller finds them filled when it
    // starts.
    controller->type = ConsumableType::Lightning;
    controller->shopType = ShopType::InLevel;
    controller->currencyType = ConsumableType::Coins;
    controller->auxCurrencyType = ConsumableType::Keys;
    controller->location = PlayerDataUpdateLocation::InLevel;
    controller->onTransactionComplete.AddListener([this] { ++completed; });
    engine.Frame(0.02f);
  }
  void TearDown() override {
    // The controller goes while the bridge and the events still exist, and the frame carries out
    // the removal before the base class takes them down.
    platform::Destroy(&controller->GetGameObject());
    engine.Frame(0.f);
    PlayerDataTest::TearDown();
  }

  platform::Engine engine;
  BundlePurchaseController* controller = nullptr;
  int completed = 0;
};

TEST_F(BundleWithAuxTest, KeysCoverTheMissingCoinsAndTheBundleIsBoughtOnceBeforeTheServiceAnswers) {
  SetBalance(1, 40);
  // 100 coins less the 30 held leave 70 missing. At 50 keys for 100 coins these cost 35 keys,
  // which leaves 5 of the 40.
  EXPECT_EQ(controller->MissingCurrencyCount(), 70);
  EXPECT_EQ(controller->PriceForMissingCurrency(), 35);
  controller->BuyWithAuxCurrency();
  // The keys go, the missing coins come, and the bundle is bought though nothing is answered.
  ASSERT_EQ(native.calls.size(), 3u);
  EXPECT_EQ(native.calls[2].method, "buyBundle");
  EXPECT_TRUE(opened.windows.empty());
  EXPECT_EQ(Count(ConsumableType::Keys), 5);
  // Answered in the order sent. Three answers still make one completion, as the bundle's answer is
  // the one that counts.
  for (size_t i = 0; i < 3; ++i) native.Answer(i, true);
  EXPECT_EQ(completed, 1);
  // The controller keeps its finished transaction: a second tap buys nothing more.
  controller->BuyWithAuxCurrency();
  controller->BuyBundle();
  EXPECT_EQ(native.calls.size(), 3u);
  EXPECT_EQ(completed, 1);
}

TEST_F(BundleWithAuxTest, ShortOfKeysNothingChanges) {
  SetBalance(1, 10);
  controller->BuyWithAuxCurrency();
  EXPECT_TRUE(native.calls.empty());
  // 10 keys do not cover the 35 needed. That is checked before anything is sent, so no half of the
  // exchange is left behind.
  EXPECT_EQ(Count(ConsumableType::Coins), 30);
  EXPECT_EQ(Count(ConsumableType::Keys), 10);
  EXPECT_EQ(completed, 0);
  // The window belongs to the currency that ran short, so keys and not coins.
  EXPECT_EQ(opened.windows, std::vector<WindowID>{WindowID::NoKeys});
}

}  // namespace
}  // namespace tc

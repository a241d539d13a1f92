/*
 * Plays the SDK object against a local service with an in-memory store, and checks when replies
 * arrive and what they change. Calls on sdk reach the service through the scoped native, and their
 * replies wait until DeliverDue or an engine frame has moved time past the delay. The callbacks
 * then append to seen, whose order the tests compare. A change is made in the store during the
 * call, while the wallet follows only with the delivered update, so the two can differ in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/sdk/ScriptedNimbrel.h"

namespace tc::platform {
namespace {

// These ids must match the catalogue parsed in SetUp, where 2 is Coins among the currencies and 4
// is Shuffle among the items.
constexpr int32_t kCoins = 2;
constexpr int32_t kShuffle = 4;

class NimbrelLocalServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(service.Open(NimbrelStore::kMemory, ServiceCatalogue::Parse(R"({
      "gameData": {
        "Currencies": [{"id": 1, "name": "Keys"}, {"id": 2, "name": "Coins"}],
        "Items": [{"id": 4, "name": "Shuffle"}],
        "Bundles": [{"Id": 1, "Name": "Shuffle", "Prices": [{"CurrencyId": 2, "Value": 100}],
                     "Entities": [{"Id": 4, "Type": "ITEM", "Amount": 3}]}]},
      "newAccount": [{"Id": 2, "Type": "CURRENCY", "Amount": 500}]})", "test"), &error))
        << error;
    // A reply falls due 100 ms after its call, which is why the tests deliver in steps of 100, or
    // of 99 and then 1.
    service.Behaviour().replyDelayMs = 100;
    sdk.UserDataCallbacks.OnUserDataError.Add(
        this, [this](const NimbrelErrorMessage& e) { seen.push_back("error " + e.name); });
    sdk.UserDataCallbacks.OnPlayerDataUpdated.Add(
        this, [this](const std::string& reason, const PlayerDataUpdatedData&) {
          seen.push_back("updated " + reason);
        });
  }
  // Start-up delivered, so that the wallet holds the opening balances.
  void Started() {
    sdk.Initialize();
    sdk.DeliverDue(100);
    // Drops what start-up reported, so that a test compares only the events it causes itself.
    seen.clear();
  }
  int32_t Coins() const { return sdk.PlayerDataObject.Wallet.GetCurrencyBalance(kCoins); }

  NimbrelLocalService service;
  // Declared after service and so destroyed before it, since members go in reverse order.
  ScopedNative scoped{service};
  Nimbrel& sdk = Nimbrel::Instance();
  std::vector<std::string> seen;
  LogCapture log;
};

TEST_F(NimbrelLocalServiceTest, RepliesArriveBetweenFramesOnceTheirDelayHasPassed) {
  Engine engine;
  engine.PutData(NimbrelLocalService::kConfigPath, R"({"version": 7})");
  sdk.ConfigCallbacks.OnConfigUpdated.Add(this, [this] { seen.push_back("config"); });
  sdk.UserDataCallbacks.OnUserDataAvailable.Add(this, [this] { seen.push_back("user data"); });
  sdk.GameDataCallbacks.OnNimbrelGameDataAvailable.Add(this, [this] { seen.push_back("game data"); });

  sdk.Initialize();
  EXPECT_TRUE(seen.empty());  // never inside the call
  engine.Frame(0.05f);
  EXPECT_TRUE(seen.empty());
  // 50 ms fell short of the 100 ms delay; 60 more make 110, and all three replies arrive in this
  // frame.
  engine.Frame(0.06f);
  EXPECT_EQ(seen, (std::vector<std::string>{"config", "game data", "user data"}));
  EXPECT_EQ(Coins(), 500);
  EXPECT_EQ(sdk.GameDataObject.GetBundle(1)->Entities.at(0).Amount, 3);
  EXPECT_EQ(sdk.GetConfigValue("gameVariables"), R"({"version": 7})");
  EXPECT_EQ(sdk.GetConfigValue("somethingElse"), "");
}

TEST_F(NimbrelLocalServiceTest, ABalanceChangesOnlyWithTheUpdateMessage) {
  Started();
  sdk.PlayerDataObject.Wallet.Add(kCoins, 50, "Level Complete", "None", "", "");
  EXPECT_EQ(Coins(), 500);
  sdk.DeliverDue(99);
  EXPECT_EQ(Coins(), 500);
  // The last millisecond completes the 100, so the delay is met exactly and 500 becomes 550.
  sdk.DeliverDue(1);
  EXPECT_EQ(Coins(), 550);
  sdk.PlayerDataObject.BuyBundle(1, "Item Bought", "Shop", "", "");
  sdk.DeliverDue(100);
  // The bundle costs 100 coins, so 550 falls to 450, and its three Shuffles arrive with the same
  // update.
  EXPECT_EQ(Coins(), 450);
  EXPECT_EQ(sdk.PlayerDataObject.Inventory.GetItemAmount(kShuffle), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"updated Level Complete", "updated Item Bought"}));
}

TEST_F(NimbrelLocalServiceTest, RefusalsAnswerWithAnErrorAndChangeNothing) {
  Started();
  auto& wallet = sdk.PlayerDataObject.Wallet;
  // One more than the opening 500, the smallest amount that must be refused.
  wallet.Subtract(kCoins, 501, "Item Used", "None", "", "");
  wallet.Add(kCoins, 0, "Reward", "None", "", "");
  wallet.Add(kCoins, -5, "Reward", "None", "", "");
  wallet.Add(77, 5, "Reward", "None", "", "");
  sdk.PlayerDataObject.Inventory.Subtract(kShuffle, 1, "Item Used", "None", "", "");
  sdk.PlayerDataObject.BuyBundle(9, "Item Bought", "Shop", "", "");
  sdk.DeliverDue(100);
  EXPECT_EQ(seen, (std::vector<std::string>{"error NotEnoughCurrency", "error UserDataError",
                                            "error UserDataError", "error UserDataError",
                                            "error NotEnoughCurrency", "error UserDataError"}));
  // Both sides are checked: the store, which a wrong change would reach first, and the wallet,
  // which would follow.
  EXPECT_EQ(service.Store().Balance(EntityKind::Currency, kCoins), 500);
  EXPECT_EQ(Coins(), 500);
}

TEST_F(NimbrelLocalServiceTest, AGameStateWriteIsConfirmedOrRefused) {
  Started();
  std::vector<bool> outcomes;
  // Quotes and SQL inside the text must come back unchanged, as part of the value.
  const std::string text = R"({"SegmentName":"it's \"mine\"'); DROP TABLE game_states; --"})";
  sdk.SetPrivateGameState(text, [&](bool ok) { outcomes.push_back(ok); });
  EXPECT_EQ(sdk.GetPrivateGameState(), text);  // stored in the call, confirmed later
  EXPECT_TRUE(outcomes.empty());
  sdk.DeliverDue(100);
  // The first write is already confirmed, so only the second is refused and the stored text stays
  // the first one.
  service.Behaviour().refuseWrites = true;
  sdk.SetPrivateGameState("{}", [&](bool ok) { outcomes.push_back(ok); });
  sdk.DeliverDue(100);
  EXPECT_EQ(outcomes, (std::vector<bool>{true, false}));
  EXPECT_EQ(sdk.GetPrivateGameState(), text);
  EXPECT_TRUE(seen.empty());  // the outcome went to its callback only

  // Setting aside keeps the text and leaves no private state.
  sdk.SetAsidePrivateGameState();
  EXPECT_EQ(sdk.GetPrivateGameState(), "");
  EXPECT_EQ(service.Store().GameState("private.unreadable.1"), text);
}

TEST_F(NimbrelLocalServiceTest, FaultsCanBeSwitchedOn) {
  // A fixed device clock makes the server time exact: 1700000000000 plus the offset of 3600000
  // gives 1700003600000.
  ScopedManualDeviceClock clock(1'700'000'000'000);
  Started();
  std::vector<std::string> times;
  sdk.ServerTimeCallbacks.OnServerTimeRequestSuccess.Add(
      this, [&](int64_t ms) { times.push_back(std::to_string(ms)); });
  sdk.ServerTimeCallbacks.OnServerTimeRequestFailed.Add(
      this, [&](const NimbrelErrorMessage& e) { times.push_back("failed " + e.name); });
  sdk.UserDataCallbacks.OnUserDataSyncError.Add(this, [&] { seen.push_back("sync error"); });

  service.Behaviour().serverTimeOffsetMs = 3'600'000;
  sdk.RequestServerTime();
  // Set between two calls whose replies are delivered together: the first still succeeds, so the
  // fault is decided in the call and not at delivery.
  service.Behaviour().failingMethods = {"requestServerTime"};
  sdk.RequestServerTime();
  service.Behaviour().syncErrorOnRequestUserData = true;
  sdk.RequestUserData();
  sdk.DeliverDue(100);
  EXPECT_EQ(times, (std::vector<std::string>{"1700003600000", "failed ServerTimeError"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"sync error"}));

  // Dropped replies never come, though the change itself is made.
  service.Behaviour().dropReplies = true;
  sdk.PlayerDataObject.Wallet.Add(kCoins, 5, "Reward", "None", "", "");
  sdk.DeliverDue(1000);
  EXPECT_EQ(sdk.PendingReplies(), 0u);
  EXPECT_EQ(Coins(), 500);
  // The store holds 505 while the wallet still shows 500, because the update that would have
  // carried the change was dropped.
  EXPECT_EQ(service.Store().Balance(EntityKind::Currency, kCoins), 505);
}

}  // namespace
}  // namespace tc::platform

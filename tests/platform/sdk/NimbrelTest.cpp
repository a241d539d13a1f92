/*
 * Sends messages into the Nimbrel facade the way a native part would and checks which handlers
 * hear them, in what order and with what data. The facade is one process-wide object, so the
 * fixture resets it and swaps in a loopback native part around each test, then puts the earlier
 * one back. A test registers handlers that append to a local list, sends messages by name with a
 * text payload, and compares the whole list. The last test asks the data holders directly instead,
 * after messages or the test itself have filled them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/Nimbrel.h"

namespace tc::platform {
namespace {

class Loopback : public INimbrelNative {
 public:
  std::string Call(std::string_view, const nlohmann::json&) override { return {}; }
  // Makes the inherited SendMessage reachable from a test body. The payload may be left out for
  // messages that carry no data.
  void Send(std::string method, std::string payload = {}) {
    SendMessage(std::move(method), std::move(payload));
  }
};

class NimbrelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Nimbrel::Instance().Reset();
    // SetNative hands back the part it replaces, which is kept so that TearDown can restore it.
    previous_ = Nimbrel::SetNative(&native);
  }
  void TearDown() override {
    // The loopback is a member of the fixture and dies with it, so the facade must stop pointing
    // at it here, before the fixture is destroyed.
    Nimbrel::SetNative(previous_);
    Nimbrel::Instance().Reset();
  }

  Loopback native;
  Nimbrel& sdk = Nimbrel::Instance();
  LogCapture log;

 private:
  INimbrelNative* previous_ = nullptr;
};

TEST_F(NimbrelTest, AMessageArrivingDuringDispatchWaitsForTheOneBeingDispatched) {
  std::vector<std::string> seen;
  sdk.ConfigCallbacks.OnConfigUpdated.Add(this, [&] {
    seen.push_back("config begins");
    // Sent from inside a handler. Were it dispatched at once, "user data" would land between the
    // two config lines; it is expected after "config ends".
    native.Send("UserDataAvailable");
    seen.push_back("config ends");
  });
  sdk.UserDataCallbacks.OnUserDataAvailable.Add(this, [&] { seen.push_back("user data"); });
  // Nothing is pumped afterwards, so this one call has to deliver both the config message and the
  // one queued during it before it returns.
  native.Send("ConfigUpdated");
  EXPECT_EQ(seen, (std::vector<std::string>{"config begins", "config ends", "user data"}));
}

// Seven messages go in and four are heard: a payload that can't be read, or a name that isn't
// known, costs that message alone and the following ones still arrive.
TEST_F(NimbrelTest, PayloadsAreReadOrTheMessageIsLost) {
  std::vector<std::string> seen;
  sdk.PrivacyPolicyCallbacks.OnPrivacyPolicyStatus.Add(
      this, [&](bool accepted) { seen.push_back(accepted ? "accepted" : "declined"); });
  sdk.ServerTimeCallbacks.OnServerTimeRequestSuccess.Add(
      this, [&](int64_t ms) { seen.push_back("time " + std::to_string(ms)); });
  sdk.GameDataCallbacks.OnNimbrelGameDataError.Add(
      this, [&](const NimbrelErrorMessage& e) { seen.push_back("error " + e.message); });
  native.Send("PrivacyPolicyStatus", "true");
  native.Send("PrivacyPolicyStatus", "false");
  native.Send("ServerTimeRequestSuccess", "1700000000123");
  // A number with trailing text is refused as a whole. Reading the leading digits would have added
  // "time 12" to the list.
  native.Send("ServerTimeRequestSuccess", "12x");
  native.Send("NimbrelGameDataError", R"({"id": 3, "name": "Offline", "message": "no network"})");
  native.Send("NimbrelGameDataError", "{broken");
  native.Send("SomethingElse");
  EXPECT_EQ(seen, (std::vector<std::string>{"accepted", "declined", "time 1700000000123",
                                            "error no network"}));
  EXPECT_EQ(log.Count(LogLevel::Error), 2);
  EXPECT_TRUE(log.Contains("unknown message SomethingElse"));
}

TEST_F(NimbrelTest, HandlersOfAGoneOwnerAreSkippedAndRemovedByReceiver) {
  int a = 0, b = 0;
  auto alive = std::make_shared<bool>(true);
  // The address is the key for Remove, while the token ties the handler to the flag. The flag is
  // set to false below with the pointer still held, so the token has to look at the value and not
  // just at whether the object exists.
  sdk.UserDataCallbacks.OnUserDataSyncError.Add(&a, [&] { ++a; }, LifeToken(alive));
  sdk.UserDataCallbacks.OnUserDataSyncError.Add(&b, [&] { ++b; });
  native.Send("UserDataSyncError");
  *alive = false;
  native.Send("UserDataSyncError");
  sdk.UserDataCallbacks.OnUserDataSyncError.Remove(&b);
  // After the first send both counters are 1. The second skips a, whose flag is down, and brings b
  // to 2; the third finds b removed, so the result stays 1 and 2.
  native.Send("UserDataSyncError");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}


TEST_F(NimbrelTest, MessagesCarryTheirDataToTheHoldersBeforeTheHandlersRun) {
  std::vector<std::string> seen;
  sdk.AdvertisementCallbacks.OnAdStarted.Add(this, [&](EnumAdType t) {
    // "unknown" is this handler's word for whatever isn't MoreApps, so the "video" message below
    // only shows that it maps to some other type.
    seen.push_back(t == EnumAdType::MoreApps ? "moreapps" : "unknown");
  });
  sdk.OnNimbrelEvent.Add(this, [&](const NimbrelResponse& r) { seen.push_back("event " + r.type); });
  sdk.AdvertisementCallbacks.OnReward.Add(this, [&](const PushNotificationRewardResponse& r) {
    seen.push_back("reward " + std::to_string(r.reward) + " of " + std::to_string(r.currencyId));
  });
  sdk.UserDataCallbacks.OnUserDataMergeFailed.Add(
      this, [&](const std::optional<std::string>& data, const std::optional<std::string>& type) {
        seen.push_back("merge failed " + data.value_or("null") + " " + type.value_or("null"));
      });
  sdk.UserDataCallbacks.OnPlayerDataUpdated.Add(
      this, [&](const std::string& reason, const PlayerDataUpdatedData&) {
        // Reads the balance from the facade's own holder and not from the argument. Seeing 75 here
        // proves that the wallet was stored before the handler ran.
        seen.push_back(reason + " " + std::to_string(sdk.PlayerDataObject.Wallet.GetCurrencyBalance(2)));
      });
  sdk.PackagesCallbacks.OnPackagesAvailable.Add(
      this, [&] { seen.push_back("packages " + std::to_string(sdk.PackagesObject.Packages.size())); });

  // The blanks around the name have to be ignored for this to come out as MoreApps.
  native.Send("AdStart", "  MoreApps ");
  native.Send("AdStart", "video");
  // One message reaches two handlers, the general event first and the reward second. The event
  // keeps the type as sent, hence the two spaces in the expected text, while the leading blank
  // doesn't stop the reward from being recognised.
  native.Send("OnResponseReceived",
              R"({"type": " NotificationReward", "data": {"eventData": {"currencyId": 2, "reward": 40}}})");
  native.Send("OnResponseReceived", R"({"type": "other"})");
  native.Send("UserDataMergeFailed", R"({"mergeData": "{}"})");
  // The wallet arrives here as a text that itself holds JSON, whereas UserDataAvailable in the
  // next test sends it as a plain list. Both forms must be read.
  native.Send("PlayerDataUpdated",
              R"({"reason": "Item Bought", "wallet": "[{\"id\": 2, \"name\": \"Coins\", \"currentBalance\": 75}]"})");
  native.Send("PackagesAvailable", R"([{"id": 1, "packageId": "coins_small"}])");
  // An empty list replaces the earlier one, so the size drops from 1 to 0.
  native.Send("PackagesAvailable", "[]");
  EXPECT_EQ(seen, (std::vector<std::string>{"moreapps", "unknown", "event  NotificationReward",
                                            "reward 40 of 2", "event other",
                                            "merge failed {} null", "Item Bought 75",
                                            "packages 1", "packages 0"}));
}

TEST_F(NimbrelTest, LookUpsTakeTheFirstMatchAndAnswerMinusOneForNone) {
  native.Send("NimbrelGameDataAvailable", R"({
    "Currencies": [{"id": 2, "name": "Coins"}], "Items": [{"id": 4, "name": "Shuffle"}],
    "Bundles": [{"Id": 5, "Name": "first"}, {"Id": 5, "Name": "second"}],
    "Shop": {"Tabs": [{"Name": "Default", "Entries": [{"Id": 5, "Label": "TileSet02"}]}]}})");
  native.Send("UserDataAvailable", R"({"wallet": [{"id": 2, "currentBalance": 10}], "inventory": []})");
  EXPECT_EQ(sdk.GameDataObject.GetBundle(5)->Name, "first");
  EXPECT_EQ(sdk.GameDataObject.GetBundle(6), nullptr);
  EXPECT_EQ(sdk.GameDataObject.GetCurrency("Coins")->id, 2);
  // Names are compared with their case: the item is called "Shuffle".
  EXPECT_EQ(sdk.GameDataObject.GetItem("shuffle"), nullptr);
  EXPECT_EQ(sdk.GameDataObject.Shop.Tabs.at(0).Entries.at(0).Label, "TileSet02");
  EXPECT_EQ(sdk.PlayerDataObject.Wallet.GetCurrencyBalance(2), 10);
  // An answer of -1 tells a currency the wallet doesn't list from one whose balance is zero.
  EXPECT_EQ(sdk.PlayerDataObject.Wallet.GetCurrencyBalance(1), -1);
  EXPECT_EQ(sdk.PlayerDataObject.Inventory.GetItemAmount(4), -1);

  sdk.PackagesObject.Packages.push_back({});
  sdk.PackagesObject.Packages.back().id = 3;
  sdk.PackagesObject.Packages.back().packageId = "coins";
  Promotion promo;
  promo.id = 9;
  // The kind counts as much as the id: 3 is a package and 5 is a bundle, which the null answers
  // below rely on.
  promo.AffectedEntities = {{3, "PACKAGE", 0}, {5, "BUNDLE", 0}};
  sdk.PromotionsObject.Promotions.push_back(promo);
  // The lookup takes two steps: the text "coins" finds the package with id 3, and 3 as a PACKAGE
  // finds promotion 9. Passing "3" fails at the first step, since no package has that text as its
  // packageId.
  EXPECT_EQ(sdk.PromotionsObject.GetPackagePromotion(sdk.PackagesObject, "coins")->id, 9);
  EXPECT_EQ(sdk.PromotionsObject.GetPackagePromotion(sdk.PackagesObject, "3"), nullptr);
  EXPECT_EQ(sdk.PromotionsObject.GetBundlePromotion(5)->id, 9);
  EXPECT_EQ(sdk.PromotionsObject.GetBundlePromotion(3), nullptr);
  EXPECT_TRUE(sdk.IsAdAvailable(EnumAdType::Banner));
}

}  // namespace
}  // namespace tc::platform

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
  void Send(std::string method, std::string payload = {}) {
    SendMessage(std::move(method), std::move(payload));
  }
};

class NimbrelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Nimbrel::Instance().Reset();
    previous_ = Nimbrel::SetNative(&native);
  }
  void TearDown() override {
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
    native.Send("UserDataAvailable");
    seen.push_back("config ends");
  });
  sdk.UserDataCallbacks.OnUserDataAvailable.Add(this, [&] { seen.push_back("user data"); });
  native.Send("ConfigUpdated");
  EXPECT_EQ(seen, (std::vector<std::string>{"config begins", "config ends", "user data"}));
}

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
  sdk.UserDataCallbacks.OnUserDataSyncError.Add(&a, [&] { ++a; }, LifeToken(alive));
  sdk.UserDataCallbacks.OnUserDataSyncError.Add(&b, [&] { ++b; });
  native.Send("UserDataSyncError");
  *alive = false;
  native.Send("UserDataSyncError");
  sdk.UserDataCallbacks.OnUserDataSyncError.Remove(&b);
  native.Send("UserDataSyncError");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

TEST(NimbrelLocalServiceTest, AnswersAtOnceFromTheBuiltInData) {
  Nimbrel::Instance().Reset();
  Engine engine;
  engine.PutData(NimbrelLocalService::kConfigPath, R"({"version": 7})");
  NimbrelLocalService service;
  INimbrelNative* previous = Nimbrel::SetNative(&service);
  Nimbrel& sdk = Nimbrel::Instance();
  std::vector<std::string> seen;
  sdk.PrivacyPolicyCallbacks.OnPrivacyPolicyStatus.Add(
      &seen, [&](bool accepted) { seen.push_back(accepted ? "privacy accepted" : "declined"); });
  sdk.ConfigCallbacks.OnConfigUpdated.Add(&seen, [&] { seen.push_back("config"); });
  sdk.GameDataCallbacks.OnNimbrelGameDataAvailable.Add(&seen, [&] { seen.push_back("game data"); });
  sdk.UserDataCallbacks.OnUserDataAvailable.Add(&seen, [&] { seen.push_back("user data"); });

  sdk.Initialize();
  EXPECT_EQ(seen, (std::vector<std::string>{"privacy accepted", "config", "game data",
                                            "user data"}));
  EXPECT_EQ(sdk.GetConfigValue("gameVariables"), R"({"version": 7})");
  EXPECT_EQ(sdk.GetConfigValue("somethingElse"), "");
  EXPECT_EQ(sdk.GetPrivateGameState(), "");
  sdk.SetPrivateGameState(R"({"a": 1})");
  EXPECT_EQ(sdk.GetPrivateGameState(), R"({"a": 1})");
  sdk.ResetData();
  EXPECT_EQ(sdk.GetPrivateGameState(), "");
  EXPECT_FALSE(sdk.IsLoggedIn());

  Nimbrel::SetNative(previous);
  Nimbrel::Instance().Reset();
}

}  // namespace
}  // namespace tc::platform

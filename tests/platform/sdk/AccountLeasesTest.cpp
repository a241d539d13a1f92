#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "ScriptedNimbrel.h"
#include "platform/ProcessesTogether.h"
#include "platform/sdk/AccountLeases.h"

namespace tc::platform {
namespace {

// Two devices of one machine, each with its own store, sharing the leases of linked accounts.
class AccountLeasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = ::testing::TempDir() + "account_leases_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
    std::remove(path.c_str());
    const auto catalogue = ServiceCatalogue::Parse(R"({"gameData": {}})", "test");
    for (auto* device : {&phone, &tablet}) {
      std::string error;
      ASSERT_TRUE(device->Open(NimbrelStore::kMemory, catalogue, &error)) << error;
      ASSERT_TRUE(device->OpenLeases(path, &error)) << error;
      device->Behaviour().replyDelayMs = 0;
      device->Behaviour().leaseMs = 60000;
      // The token names its owner here; the network's check is tested apart.
      device->SetSocialCheck([](std::string_view token) { return std::string(token); });
    }
    phone.SetDeviceName("phone");
    tablet.SetDeviceName("tablet");
    auto& callbacks = Nimbrel::Instance();
    callbacks.SocialLoginCallbacks.OnLoginSuccessful.Add(
        this, [this](bool, const auto&, const auto&, bool) { seen.push_back("login"); });
    callbacks.UserDataCallbacks.OnUserDataLockError.Add(this, [this] { seen.push_back("locked"); });
    callbacks.UserDataCallbacks.OnUserDataAvailable.Add(this, [this] { seen.push_back("data"); });
    callbacks.UserDataCallbacks.OnUserDataError.Add(
        this, [this](const NimbrelErrorMessage& e) { seen.push_back("error " + e.name); });
  }
  void TearDown() override {
    std::remove(path.c_str());
  }
  // What the device's call brought back.
  std::vector<std::string> On(NimbrelLocalService& device, const char* method,
                              const nlohmann::json& args = nlohmann::json::array()) {
    seen.clear();
    Nimbrel::SetNative(&device);
    device.Call(method, args);
    Nimbrel::Instance().DeliverDue(1);
    return seen;
  }
  std::vector<std::string> Login(NimbrelLocalService& device) {
    return On(device, "userLogin", nlohmann::json::array({"1001", "facebook", "1001", nullptr}));
  }

  std::string path;
  NimbrelLocalService phone;
  NimbrelLocalService tablet;
  ScopedNative scoped{phone};
  std::vector<std::string> seen;
};

using Seen = std::vector<std::string>;

TEST_F(AccountLeasesTest, AnAccountPlayedOnOneDeviceIsLockedOnAnotherUntilTheLeaseEnds) {
  EXPECT_EQ(Login(phone), Seen{"login"});
  EXPECT_EQ(Login(tablet), Seen{"locked"});
  EXPECT_EQ(tablet.LinkedSocialId(), "");
  // The holder logs in again, starts and writes as before.
  EXPECT_EQ(Login(phone), Seen{"login"});
  EXPECT_EQ(On(phone, "requestUserData"), Seen{"data"});

  // Past the lease the other device takes the account; the first may no longer write over it.
  tablet.Behaviour().serverTimeOffsetMs = 60001;
  EXPECT_EQ(Login(tablet), Seen{"login"});
  EXPECT_EQ(On(phone, "requestUserData"), Seen{"locked"});
  EXPECT_EQ(On(phone, "setPrivateGameState", nlohmann::json::array({"{}"})),
            (Seen{"locked", "error UserDataLockError"}));
  EXPECT_EQ(phone.Store().GameState("private"), "");
}

TEST_F(AccountLeasesTest, LoggingOutGivesTheAccountUpAtOnce) {
  EXPECT_EQ(Login(phone), Seen{"login"});
  On(phone, "userLogout");
  EXPECT_EQ(Login(tablet), Seen{"login"});
  // A device that never held it frees nothing by logging out.
  On(phone, "userLogout");
  EXPECT_EQ(Login(phone), Seen{"locked"});
}

TEST_F(AccountLeasesTest, TheLeaseIsRenewedByEveryWrite) {
  EXPECT_EQ(Login(phone), Seen{"login"});
  phone.Behaviour().serverTimeOffsetMs = 50000;
  On(phone, "setPrivateGameState", nlohmann::json::array({"{\"level\": 3}"}));
  // 60 s after the login, but only 10 s after the write.
  tablet.Behaviour().serverTimeOffsetMs = 60001;
  EXPECT_EQ(Login(tablet), Seen{"locked"});
  tablet.Behaviour().serverTimeOffsetMs = 110001;
  EXPECT_EQ(Login(tablet), Seen{"login"});
}

// Game instances started side by side open the machine's leases file at the same moment; the
// first opens of a new file must wait for each other, not fail.
TEST(AccountLeasesFile, InstancesOpeningANewFileTogetherAllSucceed) {
  const auto open = [](const std::string& path) {
    AccountLeases leases;
    std::string error;
    if (leases.Open(path, &error) && leases.Take("acct", "dev", 0, 1000)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  };
  EXPECT_EQ(tc::testing::FirstRoundOpeningTogetherFailed("account_leases_together.db", 12, 8, open), -1);
}

}  // namespace
}  // namespace tc::platform

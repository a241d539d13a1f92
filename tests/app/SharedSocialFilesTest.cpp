#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/RunContext.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FilePreferences.h"
#include "platform/engine/Log.h"
#include "platform/sdk/AccountLeases.h"
#include "platform/social/LocalSocialNetwork.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kNow = 1'800'000'000'000;
constexpr int64_t kYear = 365LL * 24 * 3600 * 1000;

// The files the profiles of this machine share: the default profile's live in its own folder,
// and an earlier version's files beside it move in on the next start with what they hold.
class SharedSocialFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(::testing::TempDir()) / ("shared_social_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg) previousXdg = xdg;
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    services = fs::path(TC_DATA_DIR) / ".." / "tests" / "app" / "social";
  }
  void TearDown() override {
    if (previousXdg) {
      ::setenv("XDG_DATA_HOME", previousXdg->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(root);
  }
  platform::SocialScript Script() const {
    std::ifstream in(services / "social.json");
    std::ostringstream text;
    text << in.rdbuf();
    return platform::SocialScript::Parse(text.str(), "social.json");
  }
  // What an earlier version left beside the default profile: the network, with a gift a friend
  // sent since it was seeded, and the lease this device holds on the account.
  void WriteTheOldFiles() {
    fs::create_directories(root / "tilecase");
    platform::LocalSocialNetwork bruno;
    std::string error;
    ASSERT_TRUE(bruno.Open((root / "social.db").string(), Script(), &error)) << error;
    ASSERT_TRUE(bruno.SetAccount("1002"));
    bruno.LogInWithReadPermissions({}, nullptr);
    bruno.Advance(1000);
    bruno.AppRequest(
        {"m", "t", std::vector<std::string>{"1001"}, std::nullopt, R"({"id":"lifeGift","ts":1})"},
        nullptr);
    bruno.Advance(1000);
    ASSERT_EQ(bruno.RequestCount("1001"), 4);
    platform::AccountLeases leases;
    ASSERT_TRUE(leases.Open((root / "accounts.db").string(), &error)) << error;
    ASSERT_TRUE(leases.Take("1001", "phone", kNow, kNow + kYear));
  }
  std::string Holder(const fs::path& file) const {
    platform::AccountLeases leases;
    std::string error;
    return leases.Open(file.string(), &error) ? leases.Holder("1001", kNow) : "(" + error + ")";
  }

  fs::path root;
  fs::path services;
  std::optional<std::string> previousXdg;
  platform::Engine engine;
  platform::LogCapture log;
};

TEST_F(SharedSocialFilesTest, FilesBesideTheDefaultProfileMoveIntoItWithTheirFriendsAndGifts) {
  WriteTheOldFiles();
  const fs::path home = platform::DefaultProfileDir();
  ASSERT_EQ(home, root / "tilecase");
  ServiceOptions options;
  options.servicesDir = services;
  {
    RunContext context(home, TC_DATA_DIR, std::nullopt, std::nullopt, options);
    ASSERT_EQ(context.Error(), "");
    // The gift is still there, and no second seeding came on top of it.
    EXPECT_EQ(context.Social().RequestCount("1001"), 4);
  }
  for (const char* name : {"social.db", "accounts.db"}) {
    EXPECT_FALSE(fs::exists(root / name)) << name << " is left beside the profile";
    EXPECT_TRUE(fs::exists(home / name)) << name;
  }
  EXPECT_FALSE(fs::exists(root / "social.db-wal"));
  EXPECT_EQ(Holder(home / "accounts.db"), "phone");
  // The next start finds them in place.
  RunContext again(home, TC_DATA_DIR, std::nullopt, std::nullopt, options);
  ASSERT_EQ(again.Error(), "");
  EXPECT_EQ(again.Social().RequestCount("1001"), 4);
}

TEST_F(SharedSocialFilesTest, FilesInPlaceAlreadyWinAndProfilesByNameStillMeetBesideEachOther) {
  WriteTheOldFiles();
  const fs::path home = platform::DefaultProfileDir();
  ServiceOptions options;
  options.servicesDir = services;
  // A newer lease file is in the profile already: the old one stays where it is, untouched.
  {
    platform::AccountLeases newer;
    std::string error;
    ASSERT_TRUE(newer.Open((home / "accounts.db").string(), &error)) << error;
  }
  {
    RunContext context(home, TC_DATA_DIR, std::nullopt, std::nullopt, options);
    ASSERT_EQ(context.Error(), "");
  }
  EXPECT_TRUE(fs::exists(root / "accounts.db"));
  EXPECT_EQ(Holder(root / "accounts.db"), "phone");
  EXPECT_EQ(Holder(home / "accounts.db"), "");
  EXPECT_TRUE(log.Contains("accounts.db is left as it is"));
  // The social file had no newer copy: it moved all the same.
  EXPECT_TRUE(fs::exists(home / "social.db"));
  EXPECT_FALSE(fs::exists(root / "social.db"));

  // Two profiles named side by side share the folder that holds them.
  const fs::path a = root / "side" / "a";
  const fs::path b = root / "side" / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  EXPECT_EQ(SharedSocialFolder(a), fs::weakly_canonical(root / "side"));
  EXPECT_EQ(SharedSocialFolder(b), SharedSocialFolder(a));
  EXPECT_EQ(SharedSocialFolder(home), fs::weakly_canonical(home));
}

}  // namespace
}  // namespace tc

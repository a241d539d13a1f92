/*
 * Checks sign-in, achievement progress and its saved file on the one shared GameServices object.
 * Settings come from a small JSON text, and time moves only when a test advances the service's
 * call queue, so an answer can be pinned to the millisecond. The fixture listens for sign-in
 * changes and failures and counts them. Progress is taken once a player is signed in, and after
 * Open it also lives in a file that outlasts Reset.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Archive.h"
#include "platform/services/GameServices.h"

namespace tc::platform {
namespace {

namespace fs = std::filesystem;

// Pastes signIn into the JSON without escaping, so it has to be a plain word. The second
// achievement is hidden, which the overlay test depends on.
GameServicesSettings Settings(std::string signIn, int64_t delayMs = 500) {
  return GameServicesSettings::Parse(
      R"({"signInDelayMs": )" + std::to_string(delayMs) + R"(, "signIn": ")" + signIn + R"(",
          "achievements": [{"id": "First", "title": "First steps"},
                           {"id": "Secret", "title": "Under the rug", "hidden": true}]})",
      "gameservices.json");
}

class GameServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.Reset();
    services.OnSignInChanged.Add(this, [this](bool in) { changes.push_back(in); });
    services.OnSignInFailed.Add(this, [this] { ++failures; });
  }
  void TearDown() override {
    // The handlers survive Reset, as the sign-in test shows by resetting in its loop and still
    // hearing answers. They point at this fixture, so they must be removed by hand before it goes.
    services.OnSignInChanged.Remove(this);
    services.OnSignInFailed.Remove(this);
    services.Reset();
  }

  GameServices& services = GameServices::Instance();
  std::vector<bool> changes;
  int failures = 0;
};

TEST_F(GameServicesTest, SignInAnswersAfterTheChoosersDelayOrFailsOrIsCancelled) {
  for (const char* choice : {"pick", "cancel", "fail"}) {
    services.Reset();
    changes.clear();
    failures = 0;
    services.Configure(Settings(choice));
    services.Authenticate(true);
    // Must not queue a second answer: one change or one failure is expected per round, not two.
    services.Authenticate(true);  // a second tap while the chooser is up
    // With a delay of 500 the answer is still out at 499 and arrives with the one millisecond
    // added below.
    services.Calls().Advance(499);
    EXPECT_FALSE(services.SignedIn()) << choice;
    EXPECT_TRUE(changes.empty()) << choice;
    services.Calls().Advance(1);
    const bool picked = std::string(choice) == "pick";
    EXPECT_EQ(services.SignedIn(), picked) << choice;
    EXPECT_EQ(changes, picked ? std::vector<bool>{true} : std::vector<bool>{}) << choice;
    // Cancelling and failing look the same to a listener: both raise OnSignInFailed and neither
    // reports a change.
    EXPECT_EQ(failures, picked ? 0 : 1) << choice;
  }
  // The loop ended on "fail", so this overrides the configured choice. That round left the list of
  // changes empty, which is why exactly true and then false is expected afterwards.
  services.SetSignInSucceeds(true);
  services.Authenticate(true);
  services.Calls().Advance(500);
  services.SignOut();
  EXPECT_FALSE(services.SignedIn());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(GameServicesTest, CallsWhileSignedOutAreDroppedAndProgressBecomesAnUnlock) {
  services.Configure(Settings("pick", 0));
  services.Increment("First", 1, 2);
  services.Unlock("Secret");
  EXPECT_EQ(services.Progress("First"), 0.0);
  EXPECT_FALSE(services.IsUnlocked("Secret"));

  services.Authenticate(true);
  // One step of four is 25 percent. With a delay of 0 the sign-in above already holds without
  // advancing the queue.
  services.Increment("First", 1, 4);
  EXPECT_DOUBLE_EQ(services.Progress("First"), 25.0);
  services.Increment("First", 0, 4);
  EXPECT_DOUBLE_EQ(services.Progress("First"), 25.0) << "progress never goes back";
  services.Increment("First", 4, 4);
  EXPECT_TRUE(services.IsUnlocked("First"));
  EXPECT_FALSE(services.HasAchievement("Nonesuch"));
  // An id missing from the settings is ignored and adds no entry, so the overlay still has two
  // lines.
  services.Unlock("Nonesuch");

  const std::vector<std::string> lines = services.OverlayLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("First steps  100%"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Hidden achievement  0%"), std::string::npos) << lines[1];
  services.Reveal("Secret");
  EXPECT_NE(services.OverlayLines()[1].find("Under the rug"), std::string::npos);
}

TEST_F(GameServicesTest, ProgressIsKeptInTheProfileFolder) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gameservices-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / GameServices::kStateName;
  services.Configure(Settings("pick", 0));
  ASSERT_TRUE(services.Open(file, nullptr));
  services.Authenticate(true);
  services.Increment("First", 3, 4);
  services.Unlock("Secret");

  // Drops what is in memory, so the 75 percent below, three steps of four, can only come from the
  // file. It is read without signing in again.
  services.Reset();
  services.Configure(Settings("pick", 0));
  ASSERT_TRUE(services.Open(file, nullptr));
  EXPECT_DOUBLE_EQ(services.Progress("First"), 75.0);
  EXPECT_TRUE(services.IsUnlocked("Secret"));

  // A file that does not read is kept aside and the progress starts again.
  std::ofstream(file) << "[not an object";
  services.Reset();
  services.Configure(Settings("pick", 0));
  std::string error;
  // An unreadable file doesn't make Open fail; the old content is moved away under a new name and
  // nothing is written in its place yet.
  ASSERT_TRUE(services.Open(file, &error)) << error;
  EXPECT_DOUBLE_EQ(services.Progress("First"), 0.0);
  EXPECT_FALSE(fs::exists(file));
  int kept = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    // Adds one for each name that starts with the state file's name and the suffix, since rfind
    // from position 0 matches at the start only.
    kept += e.path().filename().string().rfind(std::string(GameServices::kStateName) + ".unreadable-", 0) == 0;
  }
  EXPECT_EQ(kept, 1);
  fs::remove_all(dir);
}

TEST_F(GameServicesTest, BadSettingsAreRefusedWithTheirField) {
  // In order: an unknown choice, a negative delay, the same id twice, and an achievement without
  // an id.
  const char* bad[] = {R"({"signIn": "maybe"})", R"({"signInDelayMs": -1})",
                       R"({"achievements": [{"id": "A"}, {"id": "A"}]})", R"({"achievements": [{}]})"};
  for (const char* text : bad) {
    EXPECT_THROW(GameServicesSettings::Parse(text, "gameservices.json"), DataError) << text;
  }
}

}  // namespace
}  // namespace tc::platform

/*
 * Drives the local notification store with a hand-set device clock, so due times are reached
 * without waiting. Scheduling returns an id, and as the clock advances Poll delivers what is due:
 * to the desktop callback when the game is in the background, and to a queue that the banner shows
 * once the game is in front. Other tests reopen the store from its file to check what persists,
 * how an unreadable file is handled and which settings are refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/DeviceClock.h"
#include "platform/engine/Log.h"
#include "platform/notify/LocalNotifications.h"
#include "platform/notify/NotificationBanner.h"

namespace tc::platform {
namespace {

namespace fs = std::filesystem;
constexpr int64_t kStart = 1'772'000'000'000;  // a local date-time in 2026

class LocalNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("notify-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, since a stored list would change the
    // ids and counts the tests expect.
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / LocalNotifications::kFileName;
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Builds a notification due at the given UTC time in milliseconds; the tests vary just the time
  // and the title.
  static DeviceNotification At(int64_t time, std::string title = "t") {
    return {std::move(title), "x", time, true};
  }

  // Set before a test body runs, so times written as kStart plus an offset are relative to the
  // clock's current reading.
  ScopedManualDeviceClock clock{kStart};
  LogCapture log;
  fs::path dir;
  fs::path file;
};

TEST_F(LocalNotificationsTest, StatusFollowsTheDeviceClockAndCancels) {
  LocalNotificationSettings settings;
  settings.deliveryLatencyMs = 500;
  LocalNotifications device(settings);
  // An empty path opens the store without a file, which suits tests that don't look at
  // persistence.
  ASSERT_TRUE(device.Open({}, nullptr));
  const int32_t a = device.Schedule(At(kStart + 1000), "c");
  const int32_t b = device.Schedule(At(kStart + 1000), "c");
  EXPECT_LT(a, b);
  struct Step {
    int64_t now;
    NotificationStatus a;
  };
  // Due at 1000, delivered half a second late.
  for (const Step& s : {Step{999, NotificationStatus::Scheduled}, Step{1499, NotificationStatus::Scheduled},
                        Step{1500, NotificationStatus::Delivered}}) {
    clock->SetUtcMs(kStart + s.now);
    EXPECT_EQ(device.Status(a), s.a) << s.now;
  }
  device.Cancel(b);
  // A cancelled id and one never handed out read the same: Unknown.
  EXPECT_EQ(device.Status(b), NotificationStatus::Unknown);
  EXPECT_EQ(device.Status(9999), NotificationStatus::Unknown);
  // Shown ones go with CancelAllDisplayed; scheduled ones stay.
  const int32_t later = device.Schedule(At(kStart + 60'000), "c");
  device.CancelAllDisplayed();
  EXPECT_EQ(device.Status(a), NotificationStatus::Unknown);
  EXPECT_EQ(device.Status(later), NotificationStatus::Scheduled);
  device.CancelAll();
  EXPECT_EQ(device.Status(later), NotificationStatus::Unknown);
}

TEST_F(LocalNotificationsTest, SwitchedOffGivesIdsAndShowsNothing) {
  LocalNotificationSettings settings;
  settings.enabled = false;
  LocalNotifications device(settings);
  ASSERT_TRUE(device.Open({}, nullptr));
  int shown = 0;
  device.SetDesktop([&](const StoredNotification&) { ++shown; });
  // Background mode is where the desktop callback would fire, so a count of zero comes from the
  // switch and not from the game being in front.
  device.SetInBackground(true);
  const int32_t id = device.Schedule(At(kStart + 10), "c");
  // Callers still get a positive id while notifications are off; the status is what tells them
  // nothing will appear.
  EXPECT_GT(id, 0);
  EXPECT_EQ(device.Status(id), NotificationStatus::Unavailable);
  clock->AdvanceMs(1000);
  device.Poll();
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(device.BannerQueue().empty());
}

TEST_F(LocalNotificationsTest, DeliversToTheDesktopOnlyInTheBackgroundAndOnce) {
  LocalNotifications device;
  ASSERT_TRUE(device.Open({}, nullptr));
  std::vector<std::string> desktop;
  device.SetDesktop([&](const StoredNotification& n) { desktop.push_back(n.title); });
  device.Schedule(At(kStart + 100, "front"), "c");
  device.Schedule(At(kStart + 200, "away"), "c");
  clock->SetUtcMs(kStart + 150);
  // At 150 only "front" is due, and the game is in the foreground, so it joins the banner queue
  // without reaching the desktop.
  device.Poll();
  device.SetInBackground(true);
  clock->SetUtcMs(kStart + 250);
  device.Poll();
  // A second Poll at the same time must not deliver "away" again.
  device.Poll();
  EXPECT_EQ(desktop, std::vector<std::string>{"away"});
  ASSERT_EQ(device.BannerQueue().size(), 2u);
  EXPECT_EQ(device.BannerQueue()[0].title, "front");

  // The banner waits for the game to come back, then shows each for the banner time.
  NotificationBanner banner(device);
  banner.Advance(0.1);
  EXPECT_EQ(banner.ShownOrNull(), nullptr);
  device.SetInBackground(false);
  banner.Advance(0.1);
  ASSERT_NE(banner.ShownOrNull(), nullptr);
  EXPECT_EQ(banner.ShownOrNull()->title, "front");
  // Stops half a second short of the banner time, so "front" is still up. The next step of 1.0
  // carries it past the end and brings in "away".
  banner.Advance(device.Settings().bannerSeconds - 0.5);
  EXPECT_EQ(banner.ShownOrNull()->title, "front");
  banner.Advance(1.0);
  ASSERT_NE(banner.ShownOrNull(), nullptr);
  EXPECT_EQ(banner.ShownOrNull()->title, "away");
  banner.Advance(device.Settings().bannerSeconds + 0.1);
  EXPECT_EQ(banner.ShownOrNull(), nullptr);
}

TEST_F(LocalNotificationsTest, KeptInTheProfileWithRisingIds) {
  int32_t first = 0;
  {
    LocalNotifications device;
    ASSERT_TRUE(device.Open(file, nullptr));
    device.RegisterChannel({"ch", "Name", "Desc", NotificationImportance::High});
    first = device.Schedule(At(kStart + 5000, "kept"), "ch");
    // Uses up the id first + 1 and cancels it at once, leaving a gap that the reopened store must
    // remember.
    device.Cancel(device.Schedule(At(kStart + 5000, "gone"), "ch"));
    // No temporary file may remain beside the list once a save has finished.
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".tmp")));
  }
  // The first store is destroyed by now, so what this one knows comes from the file alone.
  LocalNotifications again;
  ASSERT_TRUE(again.Open(file, nullptr));
  ASSERT_EQ(again.All().size(), 1u);
  EXPECT_EQ(again.All()[0].title, "kept");
  ASSERT_EQ(again.Channels().size(), 1u);
  EXPECT_EQ(again.Channels()[0].importance, NotificationImportance::High);
  // The cancelled id is never given again.
  EXPECT_EQ(again.Schedule(At(kStart), "ch"), first + 2);
}

TEST_F(LocalNotificationsTest, AnUnreadableFileIsKeptAsideAndANewListStarted) {
  {
    std::ofstream out(file);
    out << "{not json";
  }
  LogCapture log;
  LocalNotifications device;
  std::string error;
  ASSERT_TRUE(device.Open(file, &error)) << error;
  EXPECT_TRUE(device.All().empty());
  EXPECT_TRUE(log.Contains(file.string())) << "the message names the file";
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(dir)) {
    // The name is matched by its prefix because the part after the dash varies.
    if (e.path().filename().string().rfind(std::string(LocalNotifications::kFileName) + ".unreadable-", 0) == 0) {
      aside.push_back(e.path());
    }
  }
  ASSERT_EQ(aside.size(), 1u);
  // The old bytes must survive unchanged, so the user's list could still be recovered by hand.
  EXPECT_EQ(Read(aside[0]), "{not json");
  // The new list is the one written from now on.
  device.RegisterChannel({"ch", "Name", "Desc", NotificationImportance::High});
  device.Schedule(At(kStart), "ch");
  // Reading the file through a second store shows that the replacement list was really written and
  // can be parsed.
  LocalNotifications again;
  ASSERT_TRUE(again.Open(file, nullptr));
  EXPECT_EQ(again.All().size(), 1u);
}

TEST_F(LocalNotificationsTest, SettingsRefuseNonsense) {
  EXPECT_TRUE(LocalNotificationSettings::Parse(R"({"enabled": false})", "n.json").enabled == false);
  // A negative latency, a banner time of zero and a string in place of a boolean: each throws
  // instead of falling back to a default.
  for (const char* text : {R"({"deliveryLatencyMs": -1})", R"({"bannerSeconds": 0})",
                           R"({"enabled": "yes"})"}) {
    EXPECT_THROW(LocalNotificationSettings::Parse(text, "n.json"), std::exception) << text;
  }
}

}  // namespace
}  // namespace tc::platform

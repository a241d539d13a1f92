/*
 * Checks how TimeManager follows the device clock and frame time, and how the install time is
 * stored and read back. The device clock moves only when a test moves it, and a frame is an
 * EvUpdate broadcast sent after unscaledTime has been changed. Instance() makes the manager on
 * first use, so the clock and preference values it should start from are set before Manager() is
 * called.
 */
#include <gtest/gtest.h>

#include <optional>

#include "events/EventManager.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "runtime/Ticks.h"
#include "runtime/TimeManager.h"

namespace tc {
namespace {

class TimeManagerTest : public ::testing::Test {
 protected:
  static constexpr int64_t kUtcSeconds = 1'700'000'000;

  void SetUp() override {
    EventManager::CleanUp();
    platform::Time::Reset();
    engine.emplace();
  }
  void TearDown() override {
    engine.reset();
    // The callback is static and may hold a lambda that captures a test's locals by reference, so
    // it must not outlive the test.
    TimeManager::OnTimeValueUpdated = nullptr;
    EventManager::CleanUp();
    platform::Time::Reset();
  }

  // The one instance, made on first use as every caller reaches it.
  static TimeManager& Manager() {
    TimeManager* manager = TimeManager::Instance();
    EXPECT_NE(manager, nullptr);
    return *manager;
  }

  // A frame at `seconds` of frame time, with the device clock moved on by the same amount.
  void FrameAt(double seconds) {
    // The offset counts from the whole second, while the device clock starts 500 ms into it, so
    // FrameAt(0.5) leaves the clock at its starting value.
    device->SetUtcMs(kUtcSeconds * 1000 + static_cast<int64_t>(seconds * 1000));
    platform::Time::unscaledTime = static_cast<float>(seconds);
    EventManager::Broadcast(EvUpdate{});
  }

  platform::ScopedMemoryPreferences prefs;
  platform::ScopedManualDeviceClock device{kUtcSeconds * 1000 + 500};
  std::optional<platform::Engine> engine;
};

TEST_F(TimeManagerTest, RefreshesOncePerSecondOfFrameTime) {
  int refreshes = 0;
  TimeManager::OnTimeValueUpdated = [&] { ++refreshes; };
  TimeManager& manager = Manager();
  EXPECT_EQ(&Manager(), &manager) << "made once";
  EXPECT_EQ(manager.RealTime(), kUtcSeconds);
  EXPECT_EQ(refreshes, 1);

  FrameAt(0.5);
  EXPECT_EQ(refreshes, 1);
  FrameAt(1.0);
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(manager.RealTime(), kUtcSeconds + 1);
  FrameAt(4.2);  // a long frame refreshes once
  EXPECT_EQ(refreshes, 3);
  FrameAt(4.9);
  EXPECT_EQ(refreshes, 3);
  // The frame at 4.2 passed the marks 2, 3 and 4, so the next refresh is due at 5.0 and not one
  // second after that frame, at 5.2.
  FrameAt(5.0);
  EXPECT_EQ(refreshes, 4) << "the refresh stays on the one-second grid";
}

TEST_F(TimeManagerTest, TheInstallTimeKeepsItsFirstValueAcrossRestarts) {
  Manager();
  EXPECT_EQ(TimeManager::InstallTime(), kUtcSeconds);
  // Replacing the engine stands for a restart; prefs lives outside it, so the stored install time
  // is still there for the second manager.
  engine.emplace();  // the next start of the game

  device->AdvanceMs(86'400'000);
  TimeManager& second = Manager();
  EXPECT_EQ(TimeManager::InstallTime(), kUtcSeconds);
  const float before = second.GetTimeElapsedAfterInstall();
  EXPECT_FLOAT_EQ(before, 86'400.f);
  platform::Time::unscaledTime = 1.f;
  device->AdvanceMs(1000);
  EventManager::Broadcast(EvUpdate{});
  EXPECT_FLOAT_EQ(second.GetTimeElapsedAfterInstall(), before + 1.f);
}

TEST_F(TimeManagerTest, SecondsGoOnPast2038) {
  // 2040-01-01 00:00:00 UTC does not fit in 32 bits.
  constexpr int64_t k2040 = 2'208'988'800;
  device->SetUtcMs(k2040 * 1000);
  TimeManager& manager = Manager();
  EXPECT_EQ(manager.RealTime(), k2040);
  EXPECT_EQ(TimeManager::InstallTime(), k2040);
  EXPECT_FLOAT_EQ(manager.GetTimeElapsedAfterInstall(), 0.f);
}

TEST_F(TimeManagerTest, AnInstallTimeStoredAsAnIntIsStillRead) {
  prefs->SetInt("InstallTime", 1'600'000'000);
  Manager();
  EXPECT_EQ(TimeManager::InstallTime(), 1'600'000'000);
  EXPECT_EQ(prefs->GetInt("InstallTime"), 1'600'000'000) << "not rewritten";
}

// 1'700'000'000 is below the 32-bit limit of 2'147'483'647, so it can be read back with GetInt.
TEST_F(TimeManagerTest, ANewInstallTimeThatFitsIsStoredAsAnInt) {
  Manager();
  EXPECT_EQ(prefs->GetInt("InstallTime"), kUtcSeconds);
}

TEST_F(TimeManagerTest, IngameTimeIsWholeSecondsOfGameTime) {
  platform::Time::time = 12.9f;
  EXPECT_EQ(TimeManager::IngameTime(), 12);
}

}  // namespace
}  // namespace tc

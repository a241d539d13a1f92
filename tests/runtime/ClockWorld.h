#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "events/EventManager.h"
#include "platform/engine/DeviceClock.h"
#include "platform/engine/Time.h"
#include "runtime/GlobalTimer.h"
#include "runtime/ServerTimeSource.h"
#include "runtime/Ticks.h"

namespace tc::testing {

// A server that answers only when the test says so.
class ManualServerTimeSource final : public ServerTimeSourceBase {
 public:
  void RequestServerTime() override { ++requests; }
  void Succeed(int64_t serverTimeMs) { AnswerSuccess(serverTimeMs); }
  void Fail(const std::string& message) { AnswerFailure(message); }

  int requests = 0;
};

// A fresh bus, engine time at 0, a manual device clock and server, and the clock service.
// Frames and fixed steps are driven by hand at exact engine milliseconds.
class ClockWorld : public ::testing::Test {
 public:
  // 2023-11-14 22:13:20 UTC.
  static constexpr int64_t kUtcMs = 1'700'000'000'000;

 protected:
  void SetUp() override {
    EventManager::CleanUp();
    platform::Time::Reset();
    previousServer_ = IServerTimeSource::SetCurrent(&server);
    clocks.emplace();
  }

  void TearDown() override {
    clocks.reset();
    IServerTimeSource::SetCurrent(previousServer_);
    EventManager::CleanUp();
    platform::Time::Reset();
  }

  // The engine's time is a float of seconds: pick the float that reads as exactly `ms`.
  static void SetEngineMs(int64_t ms) {
    float seconds = static_cast<float>(ms) / 1000.f;
    while (static_cast<int64_t>(seconds * 1000.f) < ms) seconds = std::nextafter(seconds, 1e30f);
    while (static_cast<int64_t>(seconds * 1000.f) > ms) seconds = std::nextafter(seconds, -1e30f);
    platform::Time::time = seconds;
  }

  void Frame(int64_t engineMs) {
    SetEngineMs(engineMs);
    EventManager::Broadcast(EvUpdate{});
  }
  void Step(int64_t engineMs) {
    SetEngineMs(engineMs);
    EventManager::Broadcast(EvFixedUpdate{});
  }
  // A frame and a fixed step at the same moment: every clock advances.
  void Tick(int64_t engineMs) {
    Frame(engineMs);
    Step(engineMs);
  }

  static int64_t Now(TimerType type) {
    SyncCurrentTime request;
    request.timerType = type;
    return EventManager::SyncBroadcast(request).time;
  }
  static bool Paused(TimerType type) {
    SyncGamePaused request;
    request.timerType = type;
    return EventManager::SyncBroadcast(request).paused;
  }
  static void Toggle(bool enabled, bool choreography) {
    EventManager::Broadcast(EvToggleGameTimer{enabled, choreography});
  }

  platform::ScopedManualDeviceClock device{kUtcMs};
  ManualServerTimeSource server;
  std::optional<GlobalTimer> clocks;

 private:
  IServerTimeSource* previousServer_ = nullptr;
};

}  // namespace tc::testing

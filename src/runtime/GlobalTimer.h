#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "events/EventManager.h"
#include "runtime/ServerTimeSource.h"
#include "runtime/Ticks.h"
#include "runtime/TimerType.h"

namespace tc {

class TimerInfo;
struct SyncAddTimer;

// Pause (enabled false) or resume (true) the game clocks; with the flag the two choreography
// clocks too. Pauses are counted.
struct EvToggleGameTimer {
  bool enabled = false;
  bool changeChoreographyState = false;
};

// The clocks whose paused state flipped, each with its new state (true = now paused). Sent only
// when at least one flipped.
struct EvGamePauseStateChanged {
  std::map<TimerType, bool> paused;
};

// Push the running game clocks forward by `delay` milliseconds at once. The time still passes
// in order: the clocks stop at every record falling due on the way, and a clock paused by what
// fired there takes no more of the delay.
struct EvPromoteGameTime {
  int32_t delay = 0;
};

struct SyncGamePaused : Request {
  TimerType timerType = TimerType::EngineGraphic;
  bool paused = false;
};

struct SyncCurrentTime : Request {
  TimerType timerType = TimerType::EngineGraphic;
  int64_t time = 0;
};

// `initialized`: the server has answered, one way or the other. `succeeded`: the server time is
// known; until then server time equals real time.
struct SyncServerTimeInitialized : Request {
  bool initialized = false;
  bool succeeded = false;
};

// The game's clock service: one millisecond clock per TimerType. The graphic clocks advance on
// every frame, the logic clocks on every fixed step; nothing else moves them, so the same ticks
// give the same readings and the same timer firings.
class GlobalTimer final : private IServerTimeListener {
 public:
  using CompleteCallback = std::function<void()>;
  using UpdateCallback = std::function<void(TimerInfo&)>;

  // One clock and the timer records registered on it.
  class Timer {
   public:
    explicit Timer(TimerType type) : type_(type) {}
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    TimerType Type() const { return type_; }
    int64_t CurrentTime() const { return currentTime_; }
    bool Pause() const { return pauseCounter_ > 0; }
    size_t Count() const { return timers_.size(); }
    // The earliest end among the records still to complete, if any.
    std::optional<int64_t> NextDue() const;
    // What the reading would be if the clock were updated at engine time `time` now.
    int64_t ReadingAt(int64_t time) const { return pauseCounter_ > 0 ? currentTime_ : time - timeDelta_; }

    void Init(int64_t time);
    // Moves the reading to `time` (less the accumulated delays) and fires what is due.
    void OnUpdate(int64_t time, int64_t delay);
    // The two halves of an update, for a promotion that moves every clock before any fires.
    void Advance(int64_t time, int64_t delay);
    void FireDue();
    // The new paused state, or nothing when it did not change.
    std::optional<bool> ToggleTimer(bool enabled, int64_t time);
    std::shared_ptr<TimerInfo> AddTimer(int64_t duration, int64_t elapsedTime,
                                        CompleteCallback onComplete, UpdateCallback onUpdate);
    void RemoveTimer(TimerInfo& record);

   private:
    void EndWalk();

    TimerType type_;
    std::vector<std::shared_ptr<TimerInfo>> timers_;
    int64_t currentTime_ = 0;
    int32_t pauseCounter_ = 0;
    int64_t timeDelta_ = 0;
    std::vector<TimerInfo*> timersToComplete_;
    // While an advance runs, records removed from the list are parked here so that the walk
    // (and a callback still running) never sees one freed.
    int walking_ = 0;
    std::vector<std::shared_ptr<TimerInfo>> removedDuringWalk_;
  };

  // Builds the clocks, subscribes and asks for the server time.
  GlobalTimer();
  ~GlobalTimer();
  GlobalTimer(const GlobalTimer&) = delete;
  GlobalTimer& operator=(const GlobalTimer&) = delete;

  // Stops listening; clocks and records stay as they are.
  void Dispose();

  // The engine's game time in milliseconds (float arithmetic, truncated).
  static int64_t GetEngineTime();
  // UTC milliseconds in whole seconds, from the device clock that ignores user changes.
  static int64_t GetRealTime();
  int64_t GetServerTime() const { return GetRealTime() + serverTimeOffset_; }

  Timer& FindTimerByType(TimerType type);

  int64_t ServerTimeOffset() const { return serverTimeOffset_; }
  bool ServerTimeInitialized() const { return serverTimeInitialized_; }
  bool ServerTimeSucceeded() const { return serverTimeSucceeded_; }

  // A failed server-time request is asked again after this long on the engine logic clock.
  static constexpr int64_t kServerTimeRetryMs = 30'000;

 private:
  void OnUpdate(const EvUpdate&);
  void OnFixedUpdate(const EvFixedUpdate&);
  void OnToggleGameTimer(const EvToggleGameTimer& ev);
  void OnPromoteGameTime(const EvPromoteGameTime& ev);
  void OnSyncAddTimer(SyncAddTimer& request);
  void OnSyncCurrentTime(SyncCurrentTime& request);
  void OnSyncGamePaused(SyncGamePaused& request);
  void OnSyncServerTimeInitialized(SyncServerTimeInitialized& request);

  void OnServerTimeRequestSuccess(int64_t serverTimeMs) override;
  void OnServerTimeRequestFailed(std::string_view message) override;
  void RequestServerTime();

  void UpdateClock(TimerType type, int64_t time, int64_t delay);
  void ToggleTimer(TimerType type, bool enabled, int64_t time, std::map<TimerType, bool>& paused);

  std::vector<std::unique_ptr<Timer>> states_;
  int64_t serverTimeOffset_ = 0;
  bool serverTimeInitialized_ = false;
  bool serverTimeSucceeded_ = false;
  IServerTimeSource* serverTimeSourceOrNull_ = nullptr;
  std::shared_ptr<TimerInfo> retryOrNull_;
  bool subscribed_ = false;
};

}  // namespace tc

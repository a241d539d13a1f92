#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace tc::platform {

// Work a vendor stand-in hands back later: each call runs between frames once its delay of
// unscaled frame time has passed, in the order posted for equal delays. Calls posted while
// others run wait for the next advance.
class DelayedCalls {
 public:
  DelayedCalls() = default;
  ~DelayedCalls();
  DelayedCalls(const DelayedCalls&) = delete;
  DelayedCalls& operator=(const DelayedCalls&) = delete;

  // Hooks onto the current engine's frames when there is one.
  void Post(int64_t delayMs, std::function<void()> fn);
  // Moves the clock on and runs what is due (the frame hook; tests call it).
  void Advance(int64_t elapsedMs);
  size_t Pending() const { return calls_.size(); }
  int64_t NowMs() const { return clockMs_; }
  void Clear() { calls_.clear(); }

 private:
  struct Call {
    int64_t dueMs;
    std::function<void()> fn;
  };
  void EnsureHook();

  std::deque<Call> calls_;
  int64_t clockMs_ = 0;
  uint64_t hookedEngine_ = 0;
  int hook_ = -1;
};

}  // namespace tc::platform

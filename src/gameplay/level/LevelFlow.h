#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdPause.h"
#include "runtime/ICommand.h"
#include "services/TrackingEvents.h"
#include "ui/Window.h"

namespace tc {

class Executor;

// Small pieces the level flows are built from.
namespace flow {

inline CommandPtr Action(std::function<void()> action) {
  return std::make_unique<CmdInvokeAction<>>(std::move(action));
}

// A pause of the level flows: they wait on the engine logic clock.
inline CommandPtr Pause(int64_t ms) { return std::make_unique<CmdPause>(ms, TimerType::EngineLogic); }

inline CommandPtr Milestone(std::string name) {
  return CmdEvent::Broadcast(EvMilestoneAchieved{std::move(name)});
}

// "TUT-001_window_LevelResults_opened": a level window's funnel milestone, `what` being
// "opened" or "closed".
inline std::string LevelWindowMilestoneName(const LevelId& id, WindowID window, std::string_view what) {
  return ToString(id) + "_window_" + std::string(ToString(window)) + "_" + std::string(what);
}

}  // namespace flow

// A command that waits for something outside its executor: a bus event, a tile, a window. It
// reports once, and stops waiting when it completes or is disposed.
class CmdWaiting : public ICommand {
 public:
  bool Completed() const final { return completed_; }
  void Dispose() final { StopWaiting(); }

 protected:
  void Begin(Executor& executor) { executorOrNull_ = &executor; }
  // Safe from a bus handler or a callback: the command may be freed once it has reported.
  void Complete();
  virtual void StopWaiting() = 0;

 private:
  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

// Waits for the first of two notifications.
template <NotificationPayload A, NotificationPayload B>
class CmdWaitEither : public CmdWaiting {
 public:
  ~CmdWaitEither() override { StopWaiting(); }
  void Execute(Executor& executor) override {
    Begin(executor);
    EventManager::Subscribe<&CmdWaitEither::OnA>(this);
    EventManager::Subscribe<&CmdWaitEither::OnB>(this);
  }

 private:
  void OnA(const A&) { Complete(); }
  void OnB(const B&) { Complete(); }
  void StopWaiting() override {
    EventManager::Unsubscribe<&CmdWaitEither::OnA>(this);
    EventManager::Unsubscribe<&CmdWaitEither::OnB>(this);
  }
};

// Opens a bonus notice and completes when its animation ends, or when it goes. A notice that
// does not open (there is no such window) ends the wait at once.
class CmdShowNotice : public CmdWaiting {
 public:
  explicit CmdShowNotice(WindowID id) : id_(id) {}
  ~CmdShowNotice() override { StopWaiting(); }

  void Execute(Executor& executor) override;

 private:
  void OnBonusAnimationComplete(const EvBonusAnimationComplete& ev);
  void OnWindowDestroyed(const EvWindowDestroyed& ev);
  void StopWaiting() override;

  WindowID id_;
  Window* windowOrNull_ = nullptr;  // compared by identity only
};

// The end-of-level tile bonus: lightning strikes clear the pairs left. Each tap on the bonus
// notice starts one more run beside the first; the bonus is over when every run has ended.
class CmdTileBonus : public CmdWaiting {
 public:
  ~CmdTileBonus() override { StopWaiting(); }

  void Execute(Executor& executor) override;

  int32_t LightningCount() const { return lightningCount_; }

 private:
  void OnSpeedUpBonusEffect(const EvSpeedUpBonusEffect& ev);
  void OnLightningComplete(const EvLightningComplete& ev);
  void StopWaiting() override;

  int32_t lightningCount_ = 0;
  bool waiting_ = false;
};

}  // namespace tc

#pragma once

#include <functional>
#include <string>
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

}  // namespace flow

// Opens a bonus notice and completes when its animation ends, or when it goes. A notice that
// does not open (there is no such window) ends the wait at once.
class CmdShowNotice : public ICommand {
 public:
  explicit CmdShowNotice(WindowID id) : id_(id) {}
  ~CmdShowNotice() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void OnBonusAnimationComplete(const EvBonusAnimationComplete& ev);
  void OnWindowDestroyed(const EvWindowDestroyed& ev);
  void Complete();
  void Unsubscribe();

  WindowID id_;
  Window* windowOrNull_ = nullptr;  // compared by identity only
  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

// The end-of-level tile bonus: lightning strikes clear the pairs left. Each tap on the bonus
// notice starts one more run beside the first; the bonus is over when every run has ended.
class CmdTileBonus : public ICommand {
 public:
  ~CmdTileBonus() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

  int32_t LightningCount() const { return lightningCount_; }

 private:
  void OnSpeedUpBonusEffect(const EvSpeedUpBonusEffect& ev);
  void OnLightningComplete(const EvLightningComplete& ev);
  void Unsubscribe();

  Executor* executorOrNull_ = nullptr;
  int32_t lightningCount_ = 0;
  bool completed_ = false;
};

}  // namespace tc

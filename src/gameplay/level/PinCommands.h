#pragma once

#include <cstdint>

#include "gameplay/level/LevelId.h"
#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

// After the first win of a level: refreshes its pin, glides the camera to the next pin (the
// next level, or the pin to the next chapter or case), optionally asks for an app rating,
// then opens the next pin by itself.
class CmdPlayPinUnlockChoreography : public ICommand {
 public:
  CmdPlayPinUnlockChoreography(const LevelId& id, int32_t preLevelDialogAutoOpenPause,
                               bool showRateTheApp, bool autoOpenPreLevelDialog)
      : id_(id),
        preLevelDialogAutoOpenPause_(preLevelDialogAutoOpenPause),
        showRateTheApp_(showRateTheApp),
        autoOpenPreLevelDialog_(autoOpenPreLevelDialog) {}

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  // Queued steps are dropped; an input lock already taken is given back.
  void Dispose() override;

 private:
  LevelId id_;
  int32_t preLevelDialogAutoOpenPause_;
  bool showRateTheApp_;
  bool autoOpenPreLevelDialog_;
  Executor executorInternal_{"CmdPlayPinUnlockChoregraphy"};
  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
  bool inputLocked_ = false;
};

// Puts the map camera on a level's pin at once.
class CmdSetupFocusOnPin : public ICommand {
 public:
  explicit CmdSetupFocusOnPin(const LevelId& id) : id_(id) {}
  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  LevelId id_;
  bool completed_ = false;
};

}  // namespace tc

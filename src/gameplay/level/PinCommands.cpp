/*
 * Runs map steps around a level's pin: one command queues a whole sequence on an executor of its
 * own, the other moves the camera and finishes within Execute. The sequence chooses its target pin
 * while the queue is being built, then lines up the camera move, pause, rating and opening, and
 * its last step reports to the outer executor. Dispose can cut it short, so a flag tracks the
 * input lock and lets Dispose release it if it is still held.
 */
#include "gameplay/level/PinCommands.h"

#include <memory>
#include <utility>

#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/CmdRateTheApp.h"
#include "gameplay/story/CameraMotionController.h"
#include "gameplay/story/MapEvents.h"
#include "gameplay/story/Pin.h"
#include "platform/engine/WeakRef.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdPause.h"
#include "runtime/CmdToggleMode.h"
#include "runtime/CommandReaper.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"
#include "ui/CmdWindow.h"
#include "ui/Window.h"

namespace tc {

void CmdPlayPinUnlockChoreography::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  SyncCurrentChapter chapter;
  EventManager::SyncBroadcast(chapter);
  RetireScope scope;
  executorInternal_.AddCommand(CmdEvent::Broadcast(EvUpdatePin{id_}));

  // For index 4 the next is 5: a known chapter with a maxLevelIndex of 4 makes this win its last,
  // one with 9 does not.
  const LevelId next(id_.caseId, id_.index + 1);
  // Without a known chapter the next pin is the next level's: treating every win as the
  // chapter's last would glide to the next-chapter pin after each one.
  const bool last = chapter.success && chapter.maxLevelIndex < next.index;
  Pin* pin = nullptr;
  float offset = 0.f;
  if (last) {
    SyncPin nextChapter(PinType::NextChapter);
    EventManager::SyncBroadcast(nextChapter);
    // The next-case pin is asked for only when no next-chapter pin was found; copying the whole
    // request brings its scroll offset along.
    if (!nextChapter.pin) {
      SyncPin nextCase(PinType::NextCase);
      EventManager::SyncBroadcast(nextCase);
      nextChapter = nextCase;
    }
    pin = nextChapter.pin;
    offset = nextChapter.offsetForAutoScrollInUnits;
  } else {
    SyncPin level(next);
    EventManager::SyncBroadcast(level);
    pin = level.pin;
    offset = level.offsetForAutoScrollInUnits;
  }

  const bool lock = autoOpenPreLevelDialog_ || showRateTheApp_;
  if (lock) {
    executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] {
      inputLocked_ = true;
      EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, true});
    }));
  }
  if (pin) {
    executorInternal_.AddCommand(std::make_unique<CmdMoveCameraToObject>(
        &pin->GetTransform(), 0.f, offset, 2.f, EasingFunction::Ease::EaseInOutQuad));
    const PinType type = pin->type;
    if (type == PinType::Level) executorInternal_.AddCommand(CmdEvent::Broadcast(EvUpdatePin{next}));
    executorInternal_.AddCommand(
        std::make_unique<CmdPause>(preLevelDialogAutoOpenPause_, TimerType::EngineLogic));
    if (showRateTheApp_) executorInternal_.AddCommand(std::make_unique<CmdRateTheApp>());
    SyncFeatureIsLocked feature;
    feature.type = ConsumableType::AutoOpenNextWindow;
    // Decided while the queue is built and captured by value, whereas the window queue is checked
    // only when the step runs.
    const bool autoOpen = autoOpenPreLevelDialog_ && !EventManager::SyncBroadcast(feature).locked;
    // The pin may be gone by the time the step runs, hence the weak reference.
    platform::WeakRef<Pin> target(pin);
    executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([target, autoOpen, type] {
      SyncWindowsQueueState windows;
      EventManager::SyncBroadcast(windows);
      if (!windows.isEmpty) return;
      // Pins to the next chapter or case open even with auto-opening off; other pins depend on it.
      if (!autoOpen && type != PinType::NextChapter && type != PinType::NextCase) return;
      if (Pin* p = target.Get()) p->OnTouch();
    }));
  } else if (showRateTheApp_) {
    executorInternal_.AddCommand(std::make_unique<CmdRateTheApp>());
  }
  if (lock) {
    executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] {
      inputLocked_ = false;
      EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
    }));
  }
  executorInternal_.AddCommand(std::make_unique<CmdInvokeAction<>>([this] {
    completed_ = true;
    // The pointer is cleared before the call, so the outer executor is told at most once, and a
    // Dispose during the call finds it already null.
    if (Executor* e = std::exchange(executorOrNull_, nullptr)) e->ValidateCompletion();
  }));
}

void CmdPlayPinUnlockChoreography::Dispose() {
  executorOrNull_ = nullptr;
  {
    RetireScope scope;
    executorInternal_.Dispose();
  }
  if (inputLocked_) {
    inputLocked_ = false;
    EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
  }
}

void CmdSetupFocusOnPin::Execute(Executor& executor) {
  SyncPin request(id_);
  EventManager::SyncBroadcast(request);
  if (request.pin) {
    EventManager::Broadcast(
        EvMoveCameraToObjectFast{&request.pin->GetTransform(), request.offsetForAutoScrollInUnits});
  } else {
    LogTemplate::WarningFormat("CmdSetupFocusOnPin.Execute : Pin not found for level {0}", id_);
  }
  // A missing pin also completes the command, so it does not hold up the executor.
  completed_ = true;
  executor.ValidateCompletion();
}

}  // namespace tc

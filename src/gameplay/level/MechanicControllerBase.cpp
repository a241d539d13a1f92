/*
 * Turns field events into a won level completion. The classic objective completes as soon as the
 * field reports itself empty; the reveal objective collects its items when the field is activated
 * and tests their cells when a field choreography ends. Both finish through ScheduleComplete, and
 * the base class can also hold actions back until the choreography is over. Init must run before
 * an objective can react, and Dispose takes its subscriptions back.
 */
#include "gameplay/level/MechanicControllerBase.h"

#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "platform/engine/Engine.h"
#include "runtime/CommandReaper.h"

namespace tc {

MechanicControllerBase::~MechanicControllerBase() {
  EventManager::Unsubscribe<&MechanicControllerBase::OnModeChanged>(this);
}

void MechanicControllerBase::Dispose() {
  // The base is subscribed only while actions wait, so an empty list means there is nothing to
  // take back. Waiting actions are dropped without being run.
  if (onFieldChoreographyCompleted_.empty()) return;
  onFieldChoreographyCompleted_.clear();
  EventManager::Unsubscribe<&MechanicControllerBase::OnModeChanged>(this);
}

void MechanicControllerBase::ScheduleComplete() {
  EventManager::Broadcast(EvStartLevelCompletion{true, LevelFailReason::None});
}

void MechanicControllerBase::WaitFieldChoreographyCompletion(std::function<void()> action) {
  SyncModeState state;
  state.mode = Mode::FieldChoreographyPlaying;
  if (!EventManager::SyncBroadcast(state).enabled) {
    if (action) action();
    return;
  }
  // The first waiting action subscribes; later ones share that subscription.
  if (onFieldChoreographyCompleted_.empty()) {
    EventManager::Subscribe<&MechanicControllerBase::OnModeChanged>(this);
  }
  onFieldChoreographyCompleted_.push_back(std::move(action));
}

void MechanicControllerBase::OnModeChanged(const EvModeChanged& ev) {
  if (ev.mode != Mode::FieldChoreographyPlaying || ev.enabled) return;
  if (onFieldChoreographyCompleted_.empty()) return;
  RetireScope scope;
  // The list is emptied and the subscription dropped before the actions run, so an action that
  // waits again starts a new list and subscription instead of changing the list being walked.
  auto actions = std::move(onFieldChoreographyCompleted_);
  onFieldChoreographyCompleted_.clear();
  EventManager::Unsubscribe<&MechanicControllerBase::OnModeChanged>(this);
  for (auto& action : actions) {
    if (action) action();
  }
}

void ClassicMechanicController::Init() {
  EventManager::Subscribe<&ClassicMechanicController::CheckLevelCompletion>(this);
}

void ClassicMechanicController::Dispose() {
  MechanicControllerBase::Dispose();
  EventManager::Unsubscribe<&ClassicMechanicController::CheckLevelCompletion>(this);
}

void ClassicMechanicController::CheckLevelCompletion(const EvFieldIsEmpty&) {
  RetireScope scope;
  ScheduleComplete();
}

void RevealItemController::Init() {
  EventManager::Subscribe<&RevealItemController::OnFieldActivated>(this);
}

void RevealItemController::Dispose() {
  MechanicControllerBase::Dispose();
  hiddenItems_.clear();
  hasItems_ = false;
  fieldGrid_ = nullptr;
  EventManager::Unsubscribe<&RevealItemController::OnFieldActivated>(this);
  // This class's OnModeChanged is a separate handler from the base's, so it needs an unsubscribe
  // of its own.
  EventManager::Unsubscribe<&RevealItemController::OnModeChanged>(this);
}

void RevealItemController::OnFieldActivated(const EvFieldActivated&) {
  hiddenItems_.clear();
  const Level* level = GetComponent<Level>();
  if (!level) level = platform::FindObjectOfType<Level>();
  // The items a level file places live among its features; scene objects count too.
  if (level) {
    for (const auto& feature : level->features) {
      if (const auto* item = dynamic_cast<const HiddenItem*>(feature.get())) {
        hiddenItems_.push_back(item);
      }
    }
  }
  for (const HiddenItem* item : platform::FindObjectsOfType<HiddenItem>()) {
    hiddenItems_.push_back(item);
  }
  hasItems_ = true;
  fieldGrid_ = level ? level->fieldGrid.get() : nullptr;
  EventManager::Subscribe<&RevealItemController::OnModeChanged>(this);
}

void RevealItemController::OnModeChanged(const EvModeChanged& ev) {
  if (ev.mode != Mode::FieldChoreographyPlaying || ev.enabled) return;
  if (!fieldGrid_ || !hasItems_) return;
  // One item with a covered cell is enough to stop here; the next end of a choreography checks
  // them all again.
  for (const HiddenItem* item : hiddenItems_) {
    if (!fieldGrid_->IsCellsFree(item->CellCoord, item->size)) return;
  }
  RetireScope scope;
  ScheduleComplete();
}

}  // namespace tc

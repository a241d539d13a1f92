/*
 * Listens for clock pause changes while enabled and asks for the current state instead of reading
 * it from the event. The same check can therefore run from the event, from OnEnable or from
 * outside.
 */
#include "runtime/PauseHandler.h"

#include "events/EventManager.h"
#include "runtime/GlobalTimer.h"

namespace tc {

namespace {
bool IsPaused(TimerType type) {
  SyncGamePaused request;
  request.timerType = type;
  return EventManager::SyncBroadcast(request).paused;
}
}  // namespace

PauseHandler::~PauseHandler() {
  EventManager::Unsubscribe<&PauseHandler::OnGamePauseStateChanged>(this);
}

void PauseHandler::OnEnable() {
  EventManager::Subscribe<&PauseHandler::OnGamePauseStateChanged>(this);
  // Changes made while the component was disabled were not heard, so the state is checked now.
  CheckPause();
}

void PauseHandler::OnDisable() {
  EventManager::Unsubscribe<&PauseHandler::OnGamePauseStateChanged>(this);
}

void PauseHandler::OnGamePauseStateChanged(const EvGamePauseStateChanged&) { CheckPause(); }

void PauseHandler::CheckPause() {
  const bool gamePaused = IsPaused(TimerType::GameGraphic);
  if (gamePaused == paused_) return;
  paused_ = gamePaused && !IsPaused(TimerType::GameChoreographyGraphic);
  OnPause.Invoke(paused_);
}

}  // namespace tc

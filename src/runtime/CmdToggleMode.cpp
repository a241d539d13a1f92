/*
 * Turns lock changes into broadcasts: CmdToggleMode sends one request or its return, CmdResetMode
 * wipes them all. Both complete inside Execute.
 */
#include "runtime/CmdToggleMode.h"

#include <memory>

#include "events/EventManager.h"
#include "runtime/Executor.h"
#include "runtime/GlobalCache.h"

namespace tc {

CommandPtr CmdToggleMode::LockInput() {
  return std::make_unique<CmdToggleMode>(Mode::PlayerInputLocked, true);
}
CommandPtr CmdToggleMode::UnlockInput() {
  return std::make_unique<CmdToggleMode>(Mode::PlayerInputLocked, false);
}
CommandPtr CmdToggleMode::LockButtonBack() {
  return std::make_unique<CmdToggleMode>(Mode::ButtonBackLocked, true);
}
CommandPtr CmdToggleMode::UnlockButtonBack() {
  return std::make_unique<CmdToggleMode>(Mode::ButtonBackLocked, false);
}

void CmdToggleMode::Execute(Executor& executor) {
  EventManager::Broadcast(EvToggleMode{mode_, enabled_});
  // Set after the broadcast, so a listener that makes the executor check meanwhile finds this
  // command unfinished.
  completed_ = true;
  executor.ValidateCompletion();
}

// This releases input. With two requests held, CmdToggleMode::UnlockInput leaves one and this
// leaves none.
CommandPtr CmdResetMode::LockInput() {
  return std::make_unique<CmdResetMode>(Mode::PlayerInputLocked);
}
CommandPtr CmdResetMode::LockButtonBack() {
  return std::make_unique<CmdResetMode>(Mode::ButtonBackLocked);
}

void CmdResetMode::Execute(Executor& executor) {
  EventManager::Broadcast(EvResetMode{mode_});
  completed_ = true;
  executor.ValidateCompletion();
}

}  // namespace tc

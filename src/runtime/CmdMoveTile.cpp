/*
 * Hands the flight to the tile and completes through OnMove, called by the tile on landing or
 * directly when the tile is gone.
 */
#include "runtime/CmdMoveTile.h"

#include "platform/engine/Log.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"

namespace tc {

void CmdMoveTile::Execute(Executor& executor) {
  executor_ = &executor;
  if (!tile_.MoverLife().Alive()) {
    platform::Log::Warning("CmdMoveTile: the tile is gone; nothing to fly");
    OnMove();
    return;
  }
  tile_.MoveTo(skipChoreographies_, mid_, destination_, targetScale_, trajectoryParameters_,
               [this, alive = std::weak_ptr<bool>(alive_)] {
                 // The lock fails once this command is freed and the flag is false once it is
                 // disposed, so `this` stays untouched.
                 const auto held = alive.lock();
                 if (held && *held) OnMove();
               });
}

void CmdMoveTile::OnMove() {
  // Reached from the tile's clock, outside any executor: reporting may dispose this command.
  RetireScope scope;
  if (completed_) return;
  completed_ = true;
  if (executor_) executor_->ValidateCompletion();
}

}  // namespace tc

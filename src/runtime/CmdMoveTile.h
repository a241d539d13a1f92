#pragma once

#include <memory>

#include "platform/engine/Vector.h"
#include "runtime/ICommand.h"
#include "runtime/ITileMover.h"
#include "runtime/TrajectoryParameters.h"

namespace tc {

// Flies a tile and completes when it lands; with `skipChoreographies` the tile completes it
// inside Execute without moving, and so does a tile already destroyed (with a warning).
// Disposing it leaves a started flight going; the landing then reports to nobody.
class CmdMoveTile : public ICommand {
 public:
  CmdMoveTile(ITileMover& tile, bool skipChoreographies, platform::Vector3 mid,
              platform::Vector3 destination, platform::Vector3 targetScale,
              const TrajectoryParameters& trajectoryParameters)
      : tile_(tile),
        skipChoreographies_(skipChoreographies),
        mid_(mid),
        destination_(destination),
        targetScale_(targetScale),
        trajectoryParameters_(trajectoryParameters) {}
  ~CmdMoveTile() override { *alive_ = false; }

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override { *alive_ = false; }

 private:
  void OnMove();

  ITileMover& tile_;
  bool skipChoreographies_;
  platform::Vector3 mid_;
  platform::Vector3 destination_;
  platform::Vector3 targetScale_;
  TrajectoryParameters trajectoryParameters_;
  Executor* executor_ = nullptr;
  // The tile's callback may come after this command was disposed, even freed.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool completed_ = false;
};

}  // namespace tc

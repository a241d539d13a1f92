#pragma once

#include "platform/engine/Vector.h"
#include "runtime/ICommand.h"

namespace tc {

// Places the main camera: its position and its orthographic size. Without a main camera it
// warns and moves on.
class CmdSetupCamera : public ICommand {
 public:
  // keepDesignWidth: on a screen narrower than the design the camera widens its view to the
  // design's width (the level's field and HUD are laid out for it).
  CmdSetupCamera(platform::Vector3 position, float size, bool keepDesignWidth = false)
      : position_(position), size_(size), keepDesignWidth_(keepDesignWidth) {}

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  platform::Vector3 position_;
  float size_;
  bool keepDesignWidth_;
  bool completed_ = false;
};

}  // namespace tc

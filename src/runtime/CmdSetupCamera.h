#pragma once

#include "platform/engine/Vector.h"
#include "runtime/ICommand.h"

namespace tc {

// Places the main camera: its position and its orthographic size. Without a main camera it
// warns and moves on.
class CmdSetupCamera : public ICommand {
 public:
  CmdSetupCamera(platform::Vector3 position, float size) : position_(position), size_(size) {}

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  platform::Vector3 position_;
  float size_;
  bool completed_ = false;
};

}  // namespace tc

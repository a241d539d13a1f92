/*
 * Sets the main camera's size and position in one step, then reports completion.
 */
#include "runtime/CmdSetupCamera.h"

#include "platform/engine/Camera.h"
#include "platform/engine/Log.h"
#include "platform/present/Screen.h"
#include "runtime/Executor.h"

namespace tc {

void CmdSetupCamera::Execute(Executor& executor) {
  if (platform::Camera* camera = platform::Camera::Main()) {
    camera->orthographicSize = keepDesignWidth_ ? platform::Screen::SizeKeepingDesignWidth(size_) : size_;
    camera->GetTransform().SetPosition(position_);
  } else {
    platform::Log::Warning("CmdSetupCamera: no main camera to place");
  }
  // Reached without a camera too, so a scene lacking one cannot stall the flow.
  completed_ = true;
  executor.ValidateCompletion();
}

}  // namespace tc

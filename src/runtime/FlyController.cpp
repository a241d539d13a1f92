/*
 * Ties an object's life to its trajectory: landing runs the callback and then the shared teardown,
 * which outside destruction enters too.
 */
#include "runtime/FlyController.h"

#include "platform/engine/Engine.h"

namespace tc {

FlyController* FlyController::AddFlyer(platform::GameObject& target,
                                       std::unique_ptr<TrajectoryBase> trajectory,
                                       std::function<void()> onComplete) {
  auto* controller = target.AddComponent<FlyController>();
  if (!controller) {
    // A destroyed object: nothing will fly.
    if (trajectory) trajectory->Dispose();
    return nullptr;
  }
  controller->trajectoryOrNull_ = std::move(trajectory);
  controller->onCompleteOrNull_ = std::move(onComplete);
  if (controller->trajectoryOrNull_) {
    controller->trajectoryOrNull_->SetOnComplete([controller] { controller->OnTrajectoryComplete(); });
  }
  return controller;
}

void FlyController::OnTrajectoryComplete() {
  if (onCompleteOrNull_) {
    // Moved to a local first, so a callback that gets this component destroyed cannot have its own
    // function object cleared while it runs.
    std::function<void()> complete = std::move(onCompleteOrNull_);
    onCompleteOrNull_ = nullptr;
    complete();
  }
  Clear();
}

void FlyController::Clear() {
  if (trajectoryOrNull_) {
    trajectoryOrNull_->Dispose();
    finished_ = std::move(trajectoryOrNull_);
  }
  // OnDestroy comes through here again; the trajectory pointer is empty by then, so nothing is
  // disposed twice.
  platform::Destroy(&GetGameObject());
}

void FlyController::OnDestroy() {
  onCompleteOrNull_ = nullptr;
  Clear();
}

}  // namespace tc

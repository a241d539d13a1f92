#pragma once

#include <cstdint>
#include <memory>

#include "gameplay/story/MapEvents.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "runtime/AnimableBase.h"
#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

namespace platform {
class Camera;
}

// The map camera's reference size: its half width is this times the screen's aspect.
inline constexpr float kLocationCameraSize = 5.12f;
float LocationCameraHalfWidth();

// A named place of the location scene.
class CameraMarker : public platform::Component {
 public:
  CameraMarkerID markerId = CameraMarkerID::None;
  void Serialize(platform::Archive& a) override { a.Field("markerId", markerId); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnSyncCameraMarker(SyncCameraMarker& request);
};

// Eased horizontal moves and jumps of the map camera, all through the location scroller so
// the camera stays inside the map.
class CameraMotionController : public platform::Component {
 public:
  CameraMotionController();
  ~CameraMotionController() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  class CmdMove;
  void OnMoveCameraToObject(const EvMoveCameraToObject& ev);
  void OnMoveCameraToObjectFast(const EvMoveCameraToObjectFast& ev);
  void OnMoveCameraToMarkerFast(const EvMoveCameraToMarkerFast& ev);

  Executor executor_{"CameraMotionController"};
};

// Moves the camera to a target and completes when the move ends.
class CmdMoveCameraBase : public ICommand {
 public:
  CmdMoveCameraBase(float unitPerSecondSpeed, EasingFunction::Ease easingType)
      : unitPerSecondSpeed_(unitPerSecondSpeed), easingType_(easingType) {}
  ~CmdMoveCameraBase() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  // A move still running goes on, but its completion no longer reaches the executor.
  void Dispose() override;

 protected:
  virtual float Offset() const = 0;
  virtual float OffsetOnDestination() const = 0;
  virtual platform::Transform* FindTarget() const = 0;

 private:
  float unitPerSecondSpeed_;
  EasingFunction::Ease easingType_;
  Executor* executor_ = nullptr;
  bool completed_ = false;
  // Lets a late completion find out that this command has gone.
  std::shared_ptr<CmdMoveCameraBase*> self_;
};

class CmdMoveCameraToObject : public CmdMoveCameraBase {
 public:
  CmdMoveCameraToObject(platform::Transform* target, float offset, float offsetOnDestination,
                        float unitPerSecondSpeed, EasingFunction::Ease easingType);

 protected:
  float Offset() const override { return offset_; }
  float OffsetOnDestination() const override { return offsetOnDestination_; }
  platform::Transform* FindTarget() const override;

 private:
  platform::WeakRef<platform::GameObject> target_;
  float offset_;
  float offsetOnDestination_;
};

class CmdMoveCameraToMarker : public CmdMoveCameraBase {
 public:
  CmdMoveCameraToMarker(CameraMarkerDesc desc, float unitPerSecondSpeed,
                        EasingFunction::Ease easingType)
      : CmdMoveCameraBase(unitPerSecondSpeed, easingType), desc_(desc) {}

 protected:
  // The move starts from camera X + half width × pivot and ends centred on the marker.
  float Offset() const override { return -LocationCameraHalfWidth() * desc_.pivot; }
  float OffsetOnDestination() const override { return 0.f; }
  platform::Transform* FindTarget() const override;

 private:
  CameraMarkerDesc desc_;
};

struct CameraMotionDesc {
  int32_t durationInMS = 0;
  platform::AnimationCurve cameraSize;
  platform::AnimationCurve cameraOffsetX;
  platform::AnimationCurve cameraOffsetY;
  void Serialize(platform::Archive& a) {
    a.Field("durationInMS", durationInMS)
        .Field("cameraSize", cameraSize)
        .Field("cameraOffsetX", cameraOffsetX)
        .Field("cameraOffsetY", cameraOffsetY);
  }
};

// Zoom and offset curves over a fixed time, on the engine's graphics clock.
class CameraMotion : public AnimableBase {
 public:
  CameraMotion(platform::Camera& camera, const CameraMotionDesc& desc,
               std::function<void()> onComplete);

 protected:
  void Animate(float progress) override;

 private:
  platform::WeakRef<platform::GameObject> camera_;
  platform::Vector3 initialPosition_;
  CameraMotionDesc desc_;
};

class CmdPlayCameraMotion : public ICommand {
 public:
  explicit CmdPlayCameraMotion(CameraMotionDesc desc) : motionDesc_(std::move(desc)) {}
  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  CameraMotionDesc motionDesc_;
  Executor* executorOrNull_ = nullptr;
  std::unique_ptr<CameraMotion> controllerOrNull_;
  bool completed_ = false;
};

}  // namespace tc

/*
 * Turns camera requests into queued commands. A move request arriving as an event becomes four
 * commands on the controller's executor: scrolling off, the eased move, scrolling on, then the
 * caller's callback. Each step writes the camera's X and then broadcasts the camera's transform to
 * the location scroller. The move commands sit on the other side of that event: they find a
 * target, broadcast the request and complete when the callback returns to them. Scripted motions
 * bypass the scroller and set the camera's position and size from curves. Commands clear their
 * executor pointer before reporting, so completion is reported once.
 */
#include "gameplay/story/CameraMotionController.h"

#include <cmath>
#include <utility>

#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/present/Screen.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CommandReaper.h"
#include "runtime/LogUtils.h"

namespace tc {

// Half the view's width in world units. On a 1920 by 1080 screen it is 5.12 × 1.78, about 9.1; a
// screen height of zero or less counts as a square view and gives 5.12.
float LocationCameraHalfWidth() {
  const float aspect = platform::Screen::height > 0
                           ? static_cast<float>(platform::Screen::width) /
                                 static_cast<float>(platform::Screen::height)
                           : 1.f;
  return kLocationCameraSize * aspect;
}

// --- Markers ---

void CameraMarker::Awake() { EventManager::Subscribe<&CameraMarker::OnSyncCameraMarker>(this); }
void CameraMarker::OnDestroy() {
  EventManager::Unsubscribe<&CameraMarker::OnSyncCameraMarker>(this);
}
void CameraMarker::OnSyncCameraMarker(SyncCameraMarker& request) {
  // A marker with another id leaves the request untouched, so an id nobody has returns what the
  // asker put there. If two markers share an id, the one called last wins.
  if (request.type == markerId) request.marker = &GetTransform();
}

// --- The eased move ---

// One move: follows the target frame by frame and ends when the eased distance is covered.
// A camera or target that goes ends the move at once, with a warning, so the queue behind
// it goes on.
class CameraMotionController::CmdMove : public ICommand {
 public:
  // The target is held as a weak reference to its object, because the raw pointer in the event may
  // dangle while the move waits in the queue. Steps read target_ and never ev_.target.
  CmdMove(CameraMotionController& owner, const EvMoveCameraToObject& ev)
      : owner_(&owner), ev_(ev), target_(ev.target ? &ev.target->GetGameObject() : nullptr) {}

  void Execute(Executor& executor) override {
    executor_ = &executor;
    platform::Camera* camera = platform::Camera::Main();
    camera_ = camera ? &camera->GetGameObject() : nullptr;
    // The first step runs at once, inside StartRoutine.
    routine_ = owner_->StartRoutine([this] { return Step(); });
    // Catches a routine that did not start or is no longer running without having finished the
    // move; without this the queue would wait on it forever.
    if (!completed_ && !routine_.Running()) Finish(false);
  }
  bool Completed() const override { return completed_; }
  // Stops the steps without calling Finish, so neither the callback nor the executor hears of a
  // disposed move.
  void Dispose() override {
    routine_.Stop();
    executor_ = nullptr;
  }

 private:
  // False once the move has ended.
  bool Step() {
    platform::GameObject* camera = camera_.Get();
    platform::GameObject* target = target_.Get();
    if (!camera || !target) {
      LogTemplate::Warning("CameraMotionController: the camera or the target went before the move ended");
      Finish(false);
      return false;
    }
    platform::Transform& cam = camera->GetTransform();
    // Read again on every step, so the end point moves along with a moving target.
    const float targetX = target->GetTransform().Position().x + ev_.offsetOnDestination;
    if (first_) {
      first_ = false;
      // The signed distance still to cover, measured once. With the camera at 10, no start offset,
      // a target at 4 and a destination offset of 1, targetX is 5 and d0_ is 5; at speed 2.5 the
      // move lasts 2 seconds. A speed of zero or less gives no duration, which avoids the division
      // and ends the move on its first step.
      d0_ = cam.Position().x - ev_.offset - targetX;
      duration_ = ev_.unitPerSecondSpeed > 0.f ? std::fabs(d0_) / ev_.unitPerSecondSpeed : 0.f;
    }
    if (elapsed_ < duration_) {
      elapsed_ += platform::Time::deltaTime;
      const float t = std::min(elapsed_ / duration_, 1.f);
      // Eases the remaining distance from d0_ down to 0 and adds it to the target's current X. In
      // the example above the camera goes from 5 + 5 = 10 to 0 + 5 = 5. The cap on t keeps a long
      // last frame from overshooting.
      const float v = EasingFunction::GetEasingFunction(ev_.easingType)(d0_, 0.f, t);
      platform::Vector3 p = cam.Position();
      p.x = v + targetX;
      cam.SetPosition(p);
      EventManager::Broadcast(EvSetLocationScrollByTransform{&cam, 0.f});
      return true;
    }
    EventManager::Broadcast(EvSetLocationScrollByTransform{&cam, 0.f});
    Finish(true);
    return false;
  }

  void Finish(bool reached) {
    // The flag is set before the callbacks run, so a nested call to Finish does nothing.
    if (completed_) return;
    completed_ = true;
    (void)reached;
    if (ev_.onComplete) ev_.onComplete();
    if (Executor* e = std::exchange(executor_, nullptr)) e->ValidateCompletion();
  }

  // A plain pointer is enough: the command lives in the owner's own executor.
  CameraMotionController* owner_;
  EvMoveCameraToObject ev_;
  platform::WeakRef<platform::GameObject> target_;
  platform::WeakRef<platform::GameObject> camera_;
  Executor* executor_ = nullptr;
  platform::RoutineHandle routine_;
  bool first_ = true;
  bool completed_ = false;
  float d0_ = 0.f;
  float elapsed_ = 0.f;
  float duration_ = 0.f;
};

CameraMotionController::CameraMotionController() = default;
CameraMotionController::~CameraMotionController() = default;

void CameraMotionController::OnEnable() {
  EventManager::Subscribe<&CameraMotionController::OnMoveCameraToObject>(this);
  EventManager::Subscribe<&CameraMotionController::OnMoveCameraToObjectFast>(this);
  EventManager::Subscribe<&CameraMotionController::OnMoveCameraToMarkerFast>(this);
}

void CameraMotionController::OnDisable() {
  EventManager::Unsubscribe<&CameraMotionController::OnMoveCameraToObject>(this);
  EventManager::Unsubscribe<&CameraMotionController::OnMoveCameraToObjectFast>(this);
  EventManager::Unsubscribe<&CameraMotionController::OnMoveCameraToMarkerFast>(this);
}

void CameraMotionController::OnDestroy() {
  RetireScope scope;
  executor_.Dispose();
}

void CameraMotionController::OnMoveCameraToObject(const EvMoveCameraToObject& ev) {
  RetireScope scope;
  executor_.AddCommand(CmdEvent::Broadcast(EvToggleLocationScroll{false}));
  EvMoveCameraToObject move = ev;
  // The callback is taken out of the move and queued last, so the caller hears of the end only
  // after scrolling is back on. Left in the move, it would run while scrolling is still off.
  auto onComplete = std::move(move.onComplete);
  move.onComplete = nullptr;
  executor_.AddCommand(std::make_unique<CmdMove>(*this, move));
  executor_.AddCommand(CmdEvent::Broadcast(EvToggleLocationScroll{true}));
  executor_.AddCommand(std::make_unique<CmdInvokeAction<>>([onComplete] {
    if (onComplete) onComplete();
  }));
}

void CameraMotionController::OnMoveCameraToObjectFast(const EvMoveCameraToObjectFast& ev) {
  // Jumps are broadcast directly and do not wait behind moves in executor_.
  for (int i = 0; i < 10; ++i) {
    EventManager::Broadcast(EvSetLocationScrollByTransform{ev.target, ev.offsetOnDestination});
  }
}

void CameraMotionController::OnMoveCameraToMarkerFast(const EvMoveCameraToMarkerFast& ev) {
  for (int i = 0; i < 10; ++i) EventManager::Broadcast(EvSetLocationScrollToMarker{ev.desc});
}

// --- Move commands ---

CmdMoveCameraBase::~CmdMoveCameraBase() {
  if (self_) *self_ = nullptr;
}

void CmdMoveCameraBase::Execute(Executor& executor) {
  executor_ = &executor;
  platform::Transform* target = FindTarget();
  if (!target) {
    LogTemplate::Warning("Target not found");
    // A missing target counts as completed, so the commands queued behind this one still run.
    completed_ = true;
    std::exchange(executor_, nullptr)->ValidateCompletion();
    return;
  }
  // Set before the broadcast, because the completion looks the command up through it and may come
  // during that call. From here the command completes only through onComplete, so an enabled
  // CameraMotionController has to receive the event.
  self_ = std::make_shared<CmdMoveCameraBase*>(this);
  std::weak_ptr<CmdMoveCameraBase*> self = self_;
  EvMoveCameraToObject ev;
  ev.target = target;
  ev.offset = Offset();
  ev.offsetOnDestination = OffsetOnDestination();
  ev.unitPerSecondSpeed = unitPerSecondSpeed_;
  ev.easingType = easingType_;
  ev.onComplete = [self] {
    const auto cmd = self.lock();
    if (!cmd || !*cmd) return;
    CmdMoveCameraBase& me = **cmd;
    me.completed_ = true;
    if (Executor* e = std::exchange(me.executor_, nullptr)) e->ValidateCompletion();
  };
  EventManager::Broadcast(ev);
}

void CmdMoveCameraBase::Dispose() {
  executor_ = nullptr;
  // The command may outlive its disposal, so the shared slot is emptied by hand; a late completion
  // then finds null and leaves completed_ as it was.
  if (self_) *self_ = nullptr;
}

CmdMoveCameraToObject::CmdMoveCameraToObject(platform::Transform* target, float offset,
                                             float offsetOnDestination, float unitPerSecondSpeed,
                                             EasingFunction::Ease easingType)
    : CmdMoveCameraBase(unitPerSecondSpeed, easingType),
      target_(target ? &target->GetGameObject() : nullptr),
      offset_(offset),
      offsetOnDestination_(offsetOnDestination) {}

platform::Transform* CmdMoveCameraToObject::FindTarget() const {
  // A target destroyed before the command runs gives null here, which the base treats as not
  // found.
  platform::GameObject* o = target_.Get();
  return o ? &o->GetTransform() : nullptr;
}

platform::Transform* CmdMoveCameraToMarker::FindTarget() const {
  SyncCameraMarker request;
  request.type = desc_.MarkerId;
  return EventManager::SyncBroadcast(request).marker;
}

// --- Scripted motion ---

CameraMotion::CameraMotion(platform::Camera& camera, const CameraMotionDesc& desc,
                           std::function<void()> onComplete)
    : AnimableBase(TimerType::EngineGraphic, 0, desc.durationInMS, std::move(onComplete)),
      camera_(&camera.GetGameObject()),
      initialPosition_(camera.GetTransform().Position()),
      desc_(desc) {}

void CameraMotion::Animate(float progress) {
  platform::GameObject* o = camera_.Get();
  if (!o) return;
  if (auto* cam = o->GetComponent<platform::Camera>()) {
    // An empty size curve means the motion leaves the zoom alone.
    if (desc_.cameraSize.length() > 0) cam->orthographicSize = desc_.cameraSize.Evaluate(progress);
  }
  // Offsets are added to the position at construction, not to the last frame's, so they don't
  // build up: from X 2, a curve value of 0.5 gives 2.5 on whichever frame it is read.
  platform::Vector3 p = initialPosition_;
  p.x += desc_.cameraOffsetX.Evaluate(progress);
  p.y += desc_.cameraOffsetY.Evaluate(progress);
  o->GetTransform().SetPosition(p);
}

void CmdPlayCameraMotion::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  platform::Camera* camera = platform::Camera::Main();
  if (!camera) {
    LogTemplate::Warning("CmdPlayCameraMotion: no main camera");
    completed_ = true;
    std::exchange(executorOrNull_, nullptr)->ValidateCompletion();
    return;
  }
  // The callback can capture this because the command owns the motion and disposes of it in
  // Dispose.
  controllerOrNull_ = std::make_unique<CameraMotion>(*camera, motionDesc_, [this] {
    completed_ = true;
    if (Executor* e = std::exchange(executorOrNull_, nullptr)) e->ValidateCompletion();
  });
}

void CmdPlayCameraMotion::Dispose() {
  if (controllerOrNull_) controllerOrNull_->Dispose();
  controllerOrNull_.reset();
  executorOrNull_ = nullptr;
}

}  // namespace tc

/*
 * Runs a cut scene from behaviours attached to animator states: entering a state starts its step,
 * and a finished step changes an animator parameter so that the state machine can move on. Queued
 * steps put their work on an executor followed by a closing command that promotes; the others act
 * straight from the enter, update and exit callbacks. The promoted flag in the base class is
 * shared by these paths and makes promotion a one-time act. The end of the scene is announced by a
 * separate handler through EvCutSceneComplete.
 */
#include "gameplay/story/CutScene.h"

#include <algorithm>
#include <utility>

#include "events/EventManager.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Time.h"
#include "platform/present/Screen.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdPause.h"
#include "runtime/CmdWaitCondition.h"
#include "runtime/CommandReaper.h"
#include "ui/CmdWindow.h"

namespace tc {

// Raises the counter and fires the trigger, skipping whichever name is empty: a counter at 2
// becomes 3. The flag is not cleared when the state is left, so entering the same state again does
// not promote a second time.
void CutSceneStateBase::PromoteAnimation(platform::Animator& animator) {
  if (promoted_) return;
  if (!promotionIdx.empty()) animator.SetInteger(promotionIdx, animator.GetInteger(promotionIdx) + 1);
  if (!trigger.empty()) animator.SetTrigger(trigger);
  promoted_ = true;
}

void CutSceneStateBase::Serialize(platform::Archive& a) {
  a.Field("promotionIdx", promotionIdx).Field("trigger", trigger);
}

// --- Queued steps ---

CutSceneQueuedStep::~CutSceneQueuedStep() {
  // The closing command queued in OnStateEnter captures this, so the queue is disposed while the
  // step still exists.
  RetireScope scope;
  executor_.Dispose();
}

void CutSceneQueuedStep::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  RetireScope scope;
  // The step's own commands must go in first; the promotion queued behind them then marks their
  // completion.
  Queue(executor_);
  // The commands may outlast the animator, so it is held weakly; if it is gone by then, the
  // promotion is skipped.
  platform::WeakRef<platform::Animator> animator(&a);
  executor_.AddCommand(std::make_unique<CmdInvokeAction<>>([this, animator] {
    if (platform::Animator* live = animator.Get()) PromoteAnimation(*live);
  }));
}

void CutSceneDialog::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("cfg", cfg);
}
void CutSceneDialog::Queue(Executor& executor) { executor.AddCommand(std::make_unique<CmdShowDialog>(cfg)); }

void CutSceneMoveCamera::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("cameraMotionDesc", cameraMotionDesc);
}
void CutSceneMoveCamera::Queue(Executor& executor) {
  executor.AddCommand(std::make_unique<CmdPlayCameraMotion>(cameraMotionDesc));
}

void CutScenePause::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("pauseInMS", pauseInMS);
}
void CutScenePause::Queue(Executor& executor) {
  executor.AddCommand(std::make_unique<CmdPause>(pauseInMS, TimerType::EngineLogic));
}

void CutSceneShowWindow::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("windowId", windowId);
}
void CutSceneShowWindow::Queue(Executor& executor) { executor.AddCommand(CmdWindow::Show(windowId, true)); }

void CutSceneToggleUI::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("id", id).Field("visible", visible);
}
void CutSceneToggleUI::Queue(Executor& executor) {
  executor.AddCommand(visible ? CmdToggleUI::ShowUIWithAnimation(id) : CmdToggleUI::HideUIWithAnimation(id));
}

void CutSceneWaitCondition::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("expression", expression);
  if (a.IsReading()) {
    // Conditions are read from raw JSON and replace the earlier list, so a second read does not
    // append duplicates. Without the key the present list stays.
    if (const platform::Json* raw = a.Raw("conditions")) {
      conditions.clear();
      for (ConditionDesc& d : ReadConditionDescs(*raw)) conditions.push_back(std::make_shared<const ConditionDesc>(std::move(d)));
    }
  }
}
void CutSceneWaitCondition::Queue(Executor& executor) {
  executor.AddCommand(std::make_unique<CmdWaitCondition>(expression, conditions));
}

// --- Events ---

void CutSceneEventBroadcaster::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  // The event goes out on every entry, whereas the promotion takes effect only on the first.
  EventManager::Broadcast(EvCutSceneEvent{eventId});
  PromoteAnimation(a);
}
void CutSceneEventBroadcaster::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("eventId", eventId);
}

// The behaviour can be destroyed while its state is still active, with no exit callback to end the
// subscription.
CutSceneEventListener::~CutSceneEventListener() { Unsubscribe(); }

void CutSceneEventListener::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  // The animator is refreshed on each entry, but the flag keeps a repeated entry without an exit
  // from subscribing twice.
  animator_ = &a;
  if (!subscribed_) EventManager::Subscribe<&CutSceneEventListener::OnCutSceneEvent>(this);
  subscribed_ = true;
}

void CutSceneEventListener::OnStateExit(platform::Animator&, const platform::AnimatorStateInfo&, int) { Unsubscribe(); }

void CutSceneEventListener::OnCutSceneEvent(const EvCutSceneEvent& ev) {
  // Other ids are ignored, so the state keeps waiting. A repeat of the right id is harmless
  // because the promotion happens once.
  if (ev.eventId != eventId) return;
  if (platform::Animator* a = animator_.Get()) PromoteAnimation(*a);
}

void CutSceneEventListener::Unsubscribe() {
  if (subscribed_) EventManager::Unsubscribe<&CutSceneEventListener::OnCutSceneEvent>(this);
  subscribed_ = false;
}

void CutSceneEventListener::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("eventId", eventId);
}

// --- Camera ---

void CutSceneSetupCamera::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  if (platform::Camera* camera = platform::Camera::Main()) {
    // The marker is looked up by a synchronous broadcast, since its answer is read back from the
    // same object on the next line. With no answer, x counts from 0.
    SyncCameraMarker marker;
    marker.type = cameraSettings.MarkerId;
    EventManager::SyncBroadcast(marker);
    const float markerX = marker.marker ? marker.marker->Position().x : 0.f;
    // The casts avoid whole-number division, which would turn 1920 / 1080 into 1. With size 5.12,
    // pivot 1 and a marker at x = 10, the camera lands at about 10 + 5.12 * 1.78 = 19.1; pivot 0
    // puts it on the marker itself.
    const float aspect = static_cast<float>(platform::Screen::width) / static_cast<float>(platform::Screen::height);
    platform::Transform& t = camera->GetTransform();
    const platform::Vector3 p = t.Position();
    t.SetPosition({markerX + initialCameraSize * aspect * cameraSettings.pivot, overrideCameraY ? cameraY : p.y, p.z});
    camera->orthographicSize = initialCameraSize;
  }
  // Promotes even when there is no main camera, so the scene does not stall on this state.
  PromoteAnimation(a);
}

void CutSceneSetupCamera::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("cameraSettings", cameraSettings)
      .Field("initialCameraSize", initialCameraSize)
      .Field("overrideCameraY", overrideCameraY)
      .Field("cameraY", cameraY);
}

// --- Completion ---

void CutSceneAnimationCompleteHandler::OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info,
                                                     int layer) {
  // A normalized time of 1 means one full play. While the layer is in transition the step waits,
  // and it reports once per visit.
  if (reported_ || info.normalizedTime < 1.f || a.IsInTransition(layer)) return;
  reported_ = true;
  PromoteAnimation(a);
}

void CutSceneAnimationCompleteHandler::OnStateExit(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  // Leaving before the animation has played through still promotes, so an interrupted state is not
  // left unpromoted.
  if (!reported_) PromoteAnimation(a);
  reported_ = false;
}

void CutSceneAnimationCompleteHandler::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("layerIdx", layerIdx);
}

void CutSceneCompleteHandler::OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) {
  // Same test as above, but the base class's one-time flag plays no part: reported_ is cleared on
  // exit, so a later visit can announce the end again. Leaving early announces nothing.
  if (reported_ || info.normalizedTime < 1.f || a.IsInTransition(layer)) return;
  reported_ = true;
  EventManager::Broadcast(EvCutSceneComplete{});
}

// --- Grading ---

CutSceneCameraColorCorrection::~CutSceneCameraColorCorrection() { Drop(); }

void CutSceneCameraColorCorrection::OnStateEnter(platform::Animator&, const platform::AnimatorStateInfo&, int) {
  platform::Camera* camera = platform::Camera::Main();
  auto* effect = camera ? camera->GetComponent<platform::ColorCorrectionCurves>() : nullptr;
  // Stored even when null, which turns the later update and exit callbacks into no-ops on the
  // effect.
  effect_ = effect;
  if (!effect) return;
  effect->SetEnabled(true);
  effect->red = red;
  effect->green = green;
  effect->blue = blue;
}

void CutSceneCameraColorCorrection::OnStateUpdate(platform::Animator&, const platform::AnimatorStateInfo&, int) {
  // Also keeps a zero duration from reaching the division below; saturation is then left as it
  // was.
  if (elapsedTime_ >= durationInSeconds) return;
  elapsedTime_ += platform::Time::deltaTime;
  // With a duration of 2 seconds, 0.5 seconds elapsed gives 0.75. The last frame usually
  // overshoots the duration, hence the floor at 0.
  if (auto* effect = effect_.Get()) effect->saturation = std::max(0.f, 1.f - elapsedTime_ / durationInSeconds);
}

void CutSceneCameraColorCorrection::OnStateExit(platform::Animator&, const platform::AnimatorStateInfo&, int) { Drop(); }

void CutSceneCameraColorCorrection::Drop() {
  // Called on exit and again from the destructor; after the reset the second call does nothing.
  // Only the enabled state is undone, while the curves and saturation keep their last values.
  if (auto* effect = effect_.Get()) effect->SetEnabled(false);
  effect_.Reset();
}

void CutSceneCameraColorCorrection::Serialize(platform::Archive& a) {
  CutSceneStateBase::Serialize(a);
  a.Field("red", red).Field("green", green).Field("blue", blue).Field("durationInSeconds", durationInSeconds);
}

// These names are how animator data refers to the behaviours, so renaming one breaks the data that
// uses it. CheckCutSceneController also compares against the last of them.
void RegisterCutSceneBehaviours() {
  using platform::StateBehaviourRegistry;
  StateBehaviourRegistry::Register<CutSceneDialog>("CutSceneDialog");
  StateBehaviourRegistry::Register<CutSceneMoveCamera>("CutSceneMoveCamera");
  StateBehaviourRegistry::Register<CutScenePause>("CutScenePause");
  StateBehaviourRegistry::Register<CutSceneShowWindow>("CutSceneShowWindow");
  StateBehaviourRegistry::Register<CutSceneToggleUI>("CutSceneToggleUI");
  StateBehaviourRegistry::Register<CutSceneWaitCondition>("CutSceneWaitCondition");
  StateBehaviourRegistry::Register<CutSceneEventBroadcaster>("CutSceneEventBroadcaster");
  StateBehaviourRegistry::Register<CutSceneEventListener>("CutSceneEventListener");
  StateBehaviourRegistry::Register<CutSceneSetupCamera>("CutSceneSetupCamera");
  StateBehaviourRegistry::Register<CutSceneAnimationCompleteHandler>("CutSceneAnimationCompleteHandler");
  StateBehaviourRegistry::Register<CutSceneCameraColorCorrection>("CutSceneCameraColorCorrection");
  StateBehaviourRegistry::Register<CutSceneCompleteHandler>("CutSceneCompleteHandler");
}

std::string CheckCutSceneController(const platform::AnimatorController& controller) {
  // One match in any layer is enough, and the empty string returned for it means success.
  for (const auto& layer : controller.layers) {
    for (const auto& state : layer.states) {
      for (const auto& b : state.behaviours) {
        if (b.type == "CutSceneCompleteHandler") return {};
      }
    }
  }
  return "no state has a CutSceneCompleteHandler: the cut scene would never end";
}

}  // namespace tc

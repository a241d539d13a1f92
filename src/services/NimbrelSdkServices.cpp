/*
 * Gives game flows a command that announces a milestone and one that waits for the publishing
 * service's gate, and connects the service's server time to the game clocks. The milestone
 * factories build the full name when the command is created, and Execute broadcasts it later, at
 * the command's turn. The waiting command first asks whether the gate is open and subscribes to
 * the opening event only if it is not. Both report back by setting their completed flag and then
 * calling the executor's ValidateCompletion.
 */
#include "services/NimbrelSdkServices.h"

#include "gameplay/level/LevelFlow.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "runtime/Format.h"
#include "services/TrackingEvents.h"

namespace tc {

CommandPtr CmdMilestoneComplete::CustomEvent(std::string name) {
  return std::make_unique<CmdMilestoneComplete>(std::move(name));
}

CommandPtr CmdMilestoneComplete::LoadGameSceneStarted(CaseId caseId, int32_t chapterIndex) {
  // The index counts from 0 but the name counts from 1 with at least two digits, so index 11 gives
  // "12". The cast keeps the addition from overflowing at the largest index.
  return CustomEvent(Format("{0}{1:D2}_game_scene_loading_started", caseId,
                            static_cast<int64_t>(chapterIndex) + 1));
}

CommandPtr CmdMilestoneComplete::LoadGameSceneCompleted(CaseId caseId, int32_t chapterIndex) {
  return CustomEvent(Format("{0}{1:D2}_game_scene_loading_completed", caseId,
                            static_cast<int64_t>(chapterIndex) + 1));
}

CommandPtr CmdMilestoneComplete::ShowStoryPointStarted(const LevelId& levelId, StoryPointType type) {
  return CustomEvent(Format("{0}_{1}_story_point_started", ToString(levelId), type));
}

CommandPtr CmdMilestoneComplete::ShowStoryPointCompleted(const LevelId& levelId,
                                                         StoryPointType type) {
  return CustomEvent(Format("{0}_{1}_story_point_completed", ToString(levelId), type));
}

CommandPtr CmdMilestoneComplete::LevelWindowOpened(const LevelId& levelId, WindowID windowId) {
  return CustomEvent(flow::LevelWindowMilestoneName(levelId, windowId, "opened"));
}

CommandPtr CmdMilestoneComplete::LevelWindowClosed(const LevelId& levelId, WindowID windowId) {
  return CustomEvent(flow::LevelWindowMilestoneName(levelId, windowId, "closed"));
}

void CmdMilestoneComplete::TrackLevelWindowOpened(WindowID windowId, const LevelId& levelId) {
  // The window comes first in this signature, but the name helper takes the level first. No
  // executor is involved, so the event goes out during the call.
  EventManager::Broadcast(EvMilestoneAchieved{flow::LevelWindowMilestoneName(levelId, windowId, "opened")});
}

void CmdMilestoneComplete::TrackLevelWindowClosed(WindowID windowId, const LevelId& levelId) {
  EventManager::Broadcast(EvMilestoneAchieved{flow::LevelWindowMilestoneName(levelId, windowId, "closed")});
}

CommandPtr CmdMilestoneComplete::LevelActivationStarted(const LevelId& levelId) {
  return CustomEvent(Format("{0}_level_activation_started", ToString(levelId)));
}

CommandPtr CmdMilestoneComplete::LevelActivationCompleted(const LevelId& levelId) {
  return CustomEvent(Format("{0}_level_activation_completed", ToString(levelId)));
}

CommandPtr CmdMilestoneComplete::LevelCompletionStarted(const LevelId& levelId) {
  return CustomEvent(Format("{0}_level_completion_started", ToString(levelId)));
}

CommandPtr CmdMilestoneComplete::LevelCompletetionCompleted(const LevelId& levelId) {
  return CustomEvent(Format("{0}_level_completion_completed", ToString(levelId)));
}

CommandPtr CmdMilestoneComplete::TutorialStepActivated(TutorialId id, int32_t step) {
  // The step goes into the name as given, without the shift by one that chapter indexes get.
  return CustomEvent(Format("tutorial_{0}_{1}_started", id, step));
}

CommandPtr CmdMilestoneComplete::TutorialStepCompleted(TutorialId id, int32_t step) {
  return CustomEvent(Format("tutorial_{0}_{1}_completed", id, step));
}

void CmdMilestoneComplete::Execute(Executor& executor) {
  EventManager::Broadcast(EvMilestoneAchieved{milestoneName_});
  // Set before the executor is told, so that it finds Completed() true when it checks.
  completed_ = true;
  executor.ValidateCompletion();
}

CmdWaitNimbrelSdkInitialized::~CmdWaitNimbrelSdkInitialized() {
  // Also covers a command destroyed without Dispose; a subscription left behind would point at a
  // dead object.
  EventManager::Unsubscribe<&CmdWaitNimbrelSdkInitialized::OnNimbrelSdkInitialized>(this);
}

void CmdWaitNimbrelSdkInitialized::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  SyncNimbrelSdkInitilized request;
  // Asked before subscribing, because an opening that has already been announced may not be
  // announced again and the flow would wait for good.
  if (EventManager::SyncBroadcast(request).initialized) {
    MarkCompleted();
    return;
  }
  EventManager::Subscribe<&CmdWaitNimbrelSdkInitialized::OnNimbrelSdkInitialized>(this);
}

void CmdWaitNimbrelSdkInitialized::OnNimbrelSdkInitialized(const EvNimbrelSdkInitialized&) {
  // The executor may finish the waiting flow while the event is still being broadcast, hence the
  // scope around the call.
  RetireScope scope;
  MarkCompleted();
}

void CmdWaitNimbrelSdkInitialized::MarkCompleted() {
  completed_ = true;
  if (Executor* executor = executorOrNull_) {
    // Cleared before the call, so the executor is told only once even if the event comes again
    // before Dispose unsubscribes. Nothing in this object is touched after ValidateCompletion(),
    // which may end the flow that holds it.
    executorOrNull_ = nullptr;
    executor->ValidateCompletion();
  }
}

void CmdWaitNimbrelSdkInitialized::Dispose() {
  EventManager::Unsubscribe<&CmdWaitNimbrelSdkInitialized::OnNimbrelSdkInitialized>(this);
  executorOrNull_ = nullptr;
}

NimbrelServerTimeSource::NimbrelServerTimeSource() {
  auto& callbacks = platform::Nimbrel::Instance().ServerTimeCallbacks;
  // These handlers receive every server time answer, including those to the request
  // NimbrelSDKController sends when the gate opens. They capture this, so the destructor has to
  // remove them.
  callbacks.OnServerTimeRequestSuccess.Add(this, [this](int64_t ms) { AnswerSuccess(ms); });
  callbacks.OnServerTimeRequestFailed.Add(
      this, [this](const platform::NimbrelErrorMessage& e) { AnswerFailure(e.message); });
}

NimbrelServerTimeSource::~NimbrelServerTimeSource() {
  auto& callbacks = platform::Nimbrel::Instance().ServerTimeCallbacks;
  callbacks.OnServerTimeRequestSuccess.Remove(this);
  callbacks.OnServerTimeRequestFailed.Remove(this);
}

void NimbrelServerTimeSource::RequestServerTime() {
  platform::Nimbrel::Instance().RequestServerTime();
}

}  // namespace tc

#include "services/NimbrelSdkServices.h"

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
  return CustomEvent(Format("{0}{1:D2}_game_scene_loading_started", caseId,
                            static_cast<int64_t>(chapterIndex) + 1));
}

CommandPtr CmdMilestoneComplete::LoadGameSceneCompleted(CaseId caseId, int32_t chapterIndex) {
  return CustomEvent(Format("{0}{1:D2}_game_scene_loading_completed", caseId,
                            static_cast<int64_t>(chapterIndex) + 1));
}

void CmdMilestoneComplete::Execute(Executor& executor) {
  EventManager::Broadcast(EvMilestoneAchieved{milestoneName_});
  completed_ = true;
  executor.ValidateCompletion();
}

CmdWaitNimbrelSdkInitialized::~CmdWaitNimbrelSdkInitialized() {
  EventManager::Unsubscribe<&CmdWaitNimbrelSdkInitialized::OnNimbrelSdkInitialized>(this);
}

void CmdWaitNimbrelSdkInitialized::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  SyncNimbrelSdkInitilized request;
  if (EventManager::SyncBroadcast(request).initialized) {
    MarkCompleted();
    return;
  }
  EventManager::Subscribe<&CmdWaitNimbrelSdkInitialized::OnNimbrelSdkInitialized>(this);
}

void CmdWaitNimbrelSdkInitialized::OnNimbrelSdkInitialized(const EvNimbrelSdkInitialized&) {
  RetireScope scope;
  MarkCompleted();
}

void CmdWaitNimbrelSdkInitialized::MarkCompleted() {
  completed_ = true;
  if (Executor* executor = executorOrNull_) {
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

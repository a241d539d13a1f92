#pragma once

#include <cstdint>
#include <string>

#include "app/NimbrelSdkEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/CaseId.h"
#include "gameplay/level/LevelId.h"
#include "gameplay/profile/PrivateGameState.h"
#include "ui/WindowID.h"
#include "runtime/EnumUtils.h"
#include "runtime/ICommand.h"
#include "runtime/ServerTimeSource.h"

namespace tc {

// The account's login state; Guest and Social count as ready.
enum class NimbrelLoginStatus : int32_t {
  Guest = 0,
  Social = 1,
  Requesting = 2,
  LogginIn = 3,
  Relogin = 4,
  ReloginFbOnly = 5,
  AuthenticationError = 6,
  MergeError = 7,
  AreYouSureWantToFlushLocalProfile = 8,
};

inline constexpr EnumName<NimbrelLoginStatus> kNimbrelLoginStatusNames[] = {
    {NimbrelLoginStatus::Guest, "Guest"},
    {NimbrelLoginStatus::Social, "Social"},
    {NimbrelLoginStatus::Requesting, "Requesting"},
    {NimbrelLoginStatus::LogginIn, "LogginIn"},
    {NimbrelLoginStatus::Relogin, "Relogin"},
    {NimbrelLoginStatus::ReloginFbOnly, "ReloginFbOnly"},
    {NimbrelLoginStatus::AuthenticationError, "AuthenticationError"},
    {NimbrelLoginStatus::MergeError, "MergeError"},
    {NimbrelLoginStatus::AreYouSureWantToFlushLocalProfile, "AreYouSureWantToFlushLocalProfile"},
};
constexpr EnumTable<NimbrelLoginStatus> EnumTableOf(NimbrelLoginStatus) {
  return {"NimbrelLoginStatus", kNimbrelLoginStatusNames};
}

// The account's login status changed to a different value.
struct EvNimbrelLoginStatusChanged {
  NimbrelLoginStatus status = NimbrelLoginStatus::Guest;
};

// Answered by the login controller; Guest when nobody answers.
struct SyncNimbrelLoginStatus : Request {
  NimbrelLoginStatus status = NimbrelLoginStatus::Guest;
  bool nimbrelSdkInitialized = false;
  bool blockFBLogin = true;

  bool IsReady() const { return static_cast<int32_t>(status) < 2; }
  bool InitAndReady() const { return nimbrelSdkInitialized && IsReady(); }
  bool IsGuest() const { return status == NimbrelLoginStatus::Guest; }
  bool IsFacebook() const { return status == NimbrelLoginStatus::Social; }
};

// Announces a funnel milestone at its turn in a flow and completes at once.
class CmdMilestoneComplete : public ICommand {
 public:
  static constexpr const char* DEFAULT_MILESTONE_NAME = "None";

  explicit CmdMilestoneComplete(std::string milestoneName)
      : milestoneName_(std::move(milestoneName)) {}

  static CommandPtr CustomEvent(std::string name);
  // "TUT01_game_scene_loading_started" for chapter index 0 of TUT.
  static CommandPtr LoadGameSceneStarted(CaseId caseId, int32_t chapterIndex);
  static CommandPtr LoadGameSceneCompleted(CaseId caseId, int32_t chapterIndex);
  // "RUV-001_OnMapBeforeLevel_story_point_started".
  static CommandPtr ShowStoryPointStarted(const LevelId& levelId, StoryPointType type);
  static CommandPtr ShowStoryPointCompleted(const LevelId& levelId, StoryPointType type);
  // "RUV-001_window_LevelResults_opened".
  static CommandPtr LevelWindowOpened(const LevelId& levelId, WindowID windowId);
  static CommandPtr LevelWindowClosed(const LevelId& levelId, WindowID windowId);
  // The same names announced at once, for windows outside a command flow.
  static void TrackLevelWindowOpened(WindowID windowId, const LevelId& levelId);
  static void TrackLevelWindowClosed(WindowID windowId, const LevelId& levelId);
  static CommandPtr LevelActivationStarted(const LevelId& levelId);
  static CommandPtr LevelActivationCompleted(const LevelId& levelId);
  static CommandPtr LevelCompletionStarted(const LevelId& levelId);
  static CommandPtr LevelCompletetionCompleted(const LevelId& levelId);
  // Steps counted from 1.
  static CommandPtr TutorialStepActivated(TutorialId id, int32_t step);
  static CommandPtr TutorialStepCompleted(TutorialId id, int32_t step);

  const std::string& MilestoneName() const { return milestoneName_; }

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override {}

 private:
  std::string milestoneName_;
  bool completed_ = false;
};

// Completes when the publishing service's start-up gate is open: at once when it already is,
// otherwise on the next EvNimbrelSdkInitialized. No time limit of its own.
class CmdWaitNimbrelSdkInitialized : public ICommand {
 public:
  ~CmdWaitNimbrelSdkInitialized() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;
  void MarkCompleted();

 private:
  void OnNimbrelSdkInitialized(const EvNimbrelSdkInitialized&);

  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

// The game clocks' server time, asked of the publishing service.
class NimbrelServerTimeSource final : public ServerTimeSourceBase {
 public:
  NimbrelServerTimeSource();
  ~NimbrelServerTimeSource() override;
  void RequestServerTime() override;
};

}  // namespace tc

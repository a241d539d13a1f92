#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/profile/ConditionDesc.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/TutorialEvents.h"
#include "gameplay/story/StoryTypes.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "runtime/ConditionBase.h"
#include "runtime/ConsumableType.h"
#include "runtime/Direction.h"
#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

class TutorialView;
struct EvCheatsChanged;

// How a fader hole is cut over an anchor.
enum class TutorialMaskType : int32_t {
  None = 0,
  Rect = 1,
  Round = 2,
  RectMaskWidthX2 = 3,
  RectMaskEmpty = 4,
};
inline constexpr EnumName<TutorialMaskType> kTutorialMaskTypeNames[] = {
    {TutorialMaskType::None, "None"},
    {TutorialMaskType::Rect, "Rect"},
    {TutorialMaskType::Round, "Round"},
    {TutorialMaskType::RectMaskWidthX2, "RectMaskWidthX2"},
    {TutorialMaskType::RectMaskEmpty, "RectMaskEmpty"},
};
constexpr EnumTable<TutorialMaskType> EnumTableOf(TutorialMaskType) {
  return {"TutorialMaskType", kTutorialMaskTypeNames};
}

// One thing a step points at.
struct TutorialAnchorDesc {
  TutorialAnchorId anchor = TutorialAnchorId::None;
  Direction arrowDir = Direction::None;
  bool showGlow = false;
  TutorialMaskType maskType = TutorialMaskType::None;
  TutorialAnchorState state = TutorialAnchorState::None;

  void Serialize(platform::Archive& a);
};

// What one step shows and what ends it. Expressions are in the condition language; empty
// ones mean no wait.
struct TutorialStepDesc {
  int32_t delayOnStartInMS = 0;
  HeroAnimationAlign align = HeroAnimationAlign::Right;
  std::string textId;
  HeroEmotion emotion = HeroEmotion::Neutral1;
  ConsumableType parametersSource = ConsumableType::None;
  std::vector<TutorialAnchorDesc> anchors;
  bool showFader = false;
  std::vector<ConditionDesc> switchConditions;
  std::string switchExpression;
  std::vector<ConditionDesc> deactivationConditions;
  std::string deactivationExpression;
  std::string sortingLayerName;
  int32_t sortingOrder = 0;

  void Serialize(platform::Archive& a);
};

struct TutorialDesc {
  TutorialId id = TutorialId::None;
  int32_t repeatsCount = 1;
  std::vector<ConditionDesc> skipConditions;
  std::string skipExpression;
  std::vector<ConditionDesc> activationConditions;
  std::string activationExpression;
  std::vector<TutorialStepDesc> steps;

  void Serialize(platform::Archive& a);
};

struct TutorialSettings {
  std::vector<TutorialDesc> tutorials;

  void Serialize(platform::Archive& a) { a.Field("tutorials", tutorials); }
  // Throws platform::DataError naming the field.
  static TutorialSettings Read(const platform::Json& j);
};

// "tutorial_Pin_step_2": steps counted from 1.
std::string TutorialTrackingName(TutorialId id, int32_t step);

// The number of showings still due of a tutorial shown `showsCount` times.
int32_t TutorialShowingsDue(const TutorialDesc& desc, int32_t showsCount);

// Builds an expression; empty gives null. A non-empty expression from which no condition comes
// is logged and given as a condition that never holds, so a broken rule never lets a step
// through nor skips a tutorial.
std::unique_ptr<ConditionBase> BuildTutorialCondition(const std::string& expression,
                                                      const std::vector<ConditionDesc>& conditions,
                                                      ConditionBase::ChangeCallback callback,
                                                      const char* what);

// Shows the steps of one showing of a tutorial once its activation holds and the view is free.
class CmdShowTutorial : public ICommand {
 public:
  enum class State : int32_t { Initial = 0, Wait = 1, Active = 2, Complete = 3 };

  CmdShowTutorial(TutorialDesc desc, TutorialView* view);
  ~CmdShowTutorial() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

  State CurrentState() const { return state_; }

 private:
  void ValidateState();
  void BecomeActive();
  void BecomeComplete();
  void SetBackKeyLocked(bool locked);
  static bool Holds(const std::unique_ptr<ConditionBase>& c) { return !c || c->Completed(); }

  TutorialDesc desc_;
  platform::WeakRef<TutorialView> view_;
  std::unique_ptr<ConditionBase> skipConditionOrNull_;
  std::unique_ptr<ConditionBase> activationConditionOrNull_;
  Executor* executor_ = nullptr;
  State state_ = State::Initial;
  Executor executorInternal_{"CmdShowTutorial"};
  bool completed_ = false;
  bool validating_ = false;
  bool backKeyLocked_ = false;
  bool disposed_ = false;
};

// Shows one step and completes when its deactivation expression holds; the last step of a
// tutorial hides the view.
class CmdShowTutorialStep : public ICommand {
 public:
  CmdShowTutorialStep(TutorialView* view, TutorialStepDesc step, bool hideViewOnComplete,
                      std::string tutorialEventTrackingName);
  ~CmdShowTutorialStep() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void ValidateState();

  platform::WeakRef<TutorialView> view_;
  TutorialStepDesc step_;
  bool hideViewOnComplete_;
  std::string tutorialEventTrackingName_;
  std::unique_ptr<ConditionBase> deactivationConditionOrNull_;
  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

// Runs the chapter's tutorials: every one still due waits side by side, showings of one follow
// each other. Tools and the skip cheat keep it away.
class TutorialController : public platform::Component {
 public:
  platform::ObjectRef view;
  // Made when the chapter has tutorials and no view is named.
  platform::TemplateRef viewTemplate;

  ~TutorialController() override;
  void Serialize(platform::Archive& a) override;

  const Executor& GetExecutor() const { return executor_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnCheatsChanged(const EvCheatsChanged& ev);
  static bool SkipCheatOn();

  Executor executor_{"TutorialController"};
  platform::WeakRef<platform::GameObject> madeView_;
  bool leaving_ = false;
};

}  // namespace tc

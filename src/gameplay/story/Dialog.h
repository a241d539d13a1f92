#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gameplay/level/LevelId.h"
#include "gameplay/story/CameraMotionController.h"
#include "gameplay/story/StoryEvents.h"
#include "gameplay/story/StoryTypes.h"
#include "platform/engine/BindableEvent.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Animator.h"
#include "platform/present/ObjectRef.h"
#include "runtime/AudioEvent.h"
#include "runtime/Executor.h"
#include "runtime/IAnimated.h"
#include "runtime/ICommand.h"
#include "runtime/MusicTheme.h"

namespace tc {

struct EvButtonUp;
class DialogTextFadeEffect;
class HeroViewBase;

// One spoken line.
struct DialogState {
  std::string textId;
  HeroId heroId = HeroId::Hero000;
  HeroAnimationAlign align = HeroAnimationAlign::Right;
  bool switchAnimationInstantly = false;
  HeroPoseId pose = HeroPoseId::None;
  HeroEmotion emotion = HeroEmotion::Neutral1;
  bool showMaskForFace = false;
  bool showWatcher = false;
  int32_t cameraIndex = 0;
  bool cameraMotionEnabled = false;
  CameraMotionDesc cameraMotionDesc;
  CutSceneEvent cutSceneEvent = CutSceneEvent::None;

  void Serialize(platform::Archive& a);
};

// A dialog as authored on a story object or a cut-scene state. Its id is written in data as
// "caseId", "chapter" (from 0) and "dialogIndex".
struct DialogDesc {
  DialogId id;
  bool blurBack = false;
  DialogType type = DialogType::Normal;
  bool dontSwitchMusic = false;
  MusicTheme musicTheme = MusicTheme::None;
  std::vector<DialogState> steps;
  std::string customBackground;
  bool overrideCamera = false;
  std::vector<CameraMarkerDesc> cameraMarkers;
  bool playDialogDisappearCamera = false;
  CameraMotionDesc cameraOnDialogDisappear;
  bool disableFaderOnStart = false;
  bool enableFaderOnComplete = false;

  void Serialize(platform::Archive& a);
  // Empty when the data is sound; else what is wrong (no lines, a camera index out of range).
  std::string Check() const;
};

// The dialog of a story object.
class DialogConfig : public platform::Component, public DialogDesc {
 public:
  void Serialize(platform::Archive& a) override { DialogDesc::Serialize(a); }
};

// Whoever wants a dialog sends its description and waits for EvDialogShown with its id.
struct EvShowDialog {
  DialogDesc cfg;
  StoryLineState state;
};
struct EvDialogShown {
  DialogId id;
};

// A name plate of the dialog view: the side it serves, the speaker's name and its visibility.
struct HeroModel {
  HeroAnimationAlign id = HeroAnimationAlign::Right;
  platform::BindableEvent<std::string> setupName;
  platform::BindableEvent<bool> active;
  void Serialize(platform::Archive& a) { a.Field("id", id).Field("setupName", setupName).Field("active", active); }
};

// Runs the lines of one dialog: promotes the story line at each, moves the camera, shows the
// speaker and fades the line's text in. A tap finishes the fade or goes on; skip ends it.
class DialogView : public platform::Component, public IAnimated {
 public:
  enum class State : int32_t { Initial = 0, Appear = 1, Idle = 2, Complete = 3, Destroyed = 4 };

  platform::ObjectRef heroSlotNarrative;
  platform::ObjectRef heroSlotLeft;
  platform::ObjectRef heroSlotRight;
  platform::ObjectRef watcherLeft;
  platform::ObjectRef watcherRight;
  platform::ObjectRef textEffect;
  std::vector<HeroModel> uiContent;
  AudioEvent soundButtonNext;

  DialogView();
  ~DialogView() override;

  void Show(const DialogDesc& cfg, const StoryLineState& state, std::function<void()> onComplete);
  void OnDialogTap();
  void OnSkipDialog();
  void OnAnimationComplete() override;

  State CurrentState() const { return currentState_; }
  int32_t CurrentStep() const { return currentStep_; }
  // The line's text, where a reader taps to go on.
  DialogTextFadeEffect* TextEffect() const;
  const std::vector<platform::WeakRef<HeroViewBase>>& Heroes() const { return heroes_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnButtonUp(const EvButtonUp& ev);
  void InitView();
  void Promote();
  void Close();
  void SetupCamera(int32_t step, bool playMotion);
  HeroViewBase* FindHero(HeroId id) const;
  void Attach(HeroViewBase& view);
  void UpdateNamePlates(const DialogState& line, HeroViewBase* view);
  void UpdateWatchers(const DialogState& line);
  platform::Animator* AnimatorOrNull() const;

  std::vector<platform::WeakRef<HeroViewBase>> heroes_;
  std::function<void()> actionOnCompleteOrNull_;
  State currentState_ = State::Initial;
  DialogDesc cfg_;
  int32_t currentStep_ = -1;
  StoryLineState state_;
  Executor executor_{"DialogView"};
};

// Queues everything around a dialog (backgrounds, the map, music, the fader, the closing camera
// motion) and makes one view per dialog.
class DialogController : public platform::Component {
 public:
  platform::TemplateRef viewTemplate;

  DialogController();
  ~DialogController() override;
  void Serialize(platform::Archive& a) override { a.Field("viewTemplate", viewTemplate); }
  // The view of the dialog playing now, or null.
  DialogView* CurrentView() const { return view_.Get(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnShowDialog(const EvShowDialog& ev);

  Executor executor_{"DialogController"};
  platform::WeakRef<DialogView> view_;
};

// Shows a dialog with the stored story line and completes when it has been shown.
class CmdShowDialog : public ICommand {
 public:
  explicit CmdShowDialog(DialogDesc cfg);
  ~CmdShowDialog() override;
  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void OnDialogShown(const EvDialogShown& ev);
  DialogDesc cfg_;
  Executor* executorOrNull_ = nullptr;
  bool subscribed_ = false;
  bool completed_ = false;
};

// The dialog that is playing, for headless runs and tests: its view, or null.
DialogView* CurrentDialogView();

}  // namespace tc

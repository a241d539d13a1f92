#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gameplay/story/Tutorial.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/present/EventSystem.h"
#include "platform/present/ObjectRef.h"
#include "runtime/Executor.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

struct EvUpdate;
class DialogTextFadeEffect;

// Where the fader's touch catcher is drawn.
struct EvSetupTutorialFaderView {
  std::string sortingLayerName;
  int32_t sortingOrder = 0;
};

// The screen rectangle (pixels, y up) an anchor answer covers: its UI rectangle, else its 2D
// box seen through the main camera, each grown and moved by the anchor's settings; an empty
// rectangle at the origin otherwise.
platform::ScreenRect TutorialAnchorScreenRect(const SyncTutorialAnchor& anchor);

// A hole in the fader over one anchor: presses, drags and releases go to what the anchor
// names (the map's pin handler for pins), a click also reports the anchor tap.
class TutorialMask : public platform::Component,
                     public platform::IPointerDownHandler,
                     public platform::IPointerUpHandler,
                     public platform::IDragHandler,
                     public platform::IPointerClickHandler,
                     public platform::ITapRelay {
 public:
  platform::ObjectRef decor;
  TutorialAnchorId id = TutorialAnchorId::None;
  TutorialAnchorState state = TutorialAnchorState::None;

  void OnPointerDown(platform::PointerEventData& data) override;
  void OnDrag(platform::PointerEventData& data) override;
  void OnPointerUp(platform::PointerEventData& data) override;
  void OnPointerClick(platform::PointerEventData& data) override;
  // What the hole uncovers: its anchor's touch target, or for a pin what the map's pin handler
  // finds there.
  platform::GameObject* RelayedTo(platform::Vector2 screen) const override;
  void Serialize(platform::Archive& a) override;

  platform::Image* MaskImage() const { return maskImage_; }

 protected:
  void Awake() override;

 private:
  // The anchor's touch target; null when the anchor or its target is gone.
  platform::GameObject* Target() const;
  // Whether the target is a map pin, whose touches the map's pin handler decides.
  static bool IsPin(const platform::GameObject& target);

  platform::Image* maskImage_ = nullptr;
};

// The dark layer of a step with its holes.
class TutorialFader : public platform::Component {
 public:
  platform::ObjectRef touchCatcher{"."};
  platform::TemplateRef rectMask;
  platform::TemplateRef rectEmptyMask;
  platform::TemplateRef roundMask;
  platform::ObjectRef container{"Holes"};

  ~TutorialFader() override;

  void AddRectMask(TutorialAnchorId id, TutorialAnchorState state, platform::ScreenRect rect);
  void AddCircleMask(TutorialAnchorId id, TutorialAnchorState state, platform::ScreenRect rect);
  void AddRectMaskWidthX2(TutorialAnchorId id, TutorialAnchorState state,
                          platform::ScreenRect rect);
  void AddRectEmptyMask(TutorialAnchorId id, TutorialAnchorState state,
                        platform::ScreenRect rect);
  void CleanUp();
  // Moves a hole made here over a rectangle that has moved (the widened one for
  // RectMaskWidthX2 is widened again).
  void Place(TutorialMask& hole, platform::ScreenRect rect);

  const std::vector<platform::WeakRef<TutorialMask>>& Masks() const { return masks_; }
  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnSetupTutorialFaderView(const EvSetupTutorialFaderView& ev);
  void AddMask(const platform::TemplateRef& which, TutorialAnchorId id, TutorialAnchorState state,
               platform::ScreenRect rect);

  std::vector<platform::WeakRef<TutorialMask>> masks_;
  std::vector<platform::WeakRef<TutorialMask>> widened_;
  bool subscribed_ = false;
};

// One arrow pointing at an anchor.
class TutorialArrow : public platform::Component {
 public:
  void ShowArrow(Direction direction, platform::ScreenRect rect);
  void HideArrow();

 protected:
  void Awake() override;

 private:
  platform::WeakRef<platform::Animator> animator_;
};

// Shows one tutorial step at a time: the bubble with its text, the fader with holes, arrows and
// glows. The game clocks stand still while a step is on screen.
class TutorialView : public platform::Component {
 public:
  static constexpr const char* DEFAULT_FADER_LAYER = "ScreenFader";

  platform::ObjectRef textEffect;
  platform::ObjectRef slotLeft;
  platform::ObjectRef slotRight;
  platform::TemplateRef arrowTemplate;
  platform::ObjectRef uiArrowsContainer;
  platform::ObjectRef fader;
  platform::ObjectRef tapHandler;
  platform::ObjectRef animator;
  BoolEvent completeByScreenTap;

  ~TutorialView() override;

  void Show(const TutorialStepDesc& step);
  void Hide();
  // Bound to the fader's tap catcher: a tap outside the holes.
  void OnScreenTap();
  // Takes the current step off the screen at once and gives back the locks it holds: a
  // tutorial that goes away in the middle (the skip cheat, a scene change).
  void Abort();

  bool Visible() const { return visible_; }
  // A step has been shown to its end and waits for the player.
  bool Settled() const { return settled_; }
  bool GameTimeEnabled() const { return gameTimeEnabled_; }
  bool PollingTouches() const { return subscribedToUpdate_; }
  const std::vector<platform::WeakRef<platform::GameObject>>& Arrows() const { return arrows_; }
  TutorialFader* Fader() const { return fader.Get<TutorialFader>(*this); }
  const Executor& GetExecutor() const { return executor_; }

  void Serialize(platform::Archive& a) override;

 protected:
  // The holes and arrows of the step on screen follow their anchors: a level's tiles may still
  // be flying in when a step begins, and a hole placed once would stay where they were.
  void Update() override;

 protected:
  void OnDestroy() override;

 private:
  void SetGameTime(bool enabled);
  void SetInputLocked(bool locked);
  void UpdateTouchHandling(bool visible, bool fader);
  void OnUpdate(const EvUpdate& ev);
  void ClearStep();
  void InitView(const TutorialStepDesc& step);
  void PlayText(const TutorialStepDesc& step);
  void UpdateFaderAndArrow(const TutorialStepDesc& step);
  void UpdateAnchor(const TutorialAnchorDesc& desc);

  struct Follow {
    TutorialAnchorDesc desc;
    platform::WeakRef<TutorialMask> hole;
    platform::WeakRef<TutorialArrow> arrow;
    platform::ScreenRect rect;
  };
  std::vector<Follow> follows_;

  Executor executor_{"TutorialView"};
  platform::WeakRef<platform::GameObject> glowOrNull_;
  bool gameTimeEnabled_ = true;
  std::vector<platform::WeakRef<platform::GameObject>> arrows_;
  bool visible_ = false;
  bool subscribedToUpdate_ = false;
  bool inputLocked_ = false;
  bool faderShown_ = false;
  bool settled_ = false;
};

void RegisterTutorialComponents();

}  // namespace tc

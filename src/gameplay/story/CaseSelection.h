#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/CaseId.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/CaseUnlockController.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/story/MapEvents.h"
#include "gameplay/story/UnlockStoryElement.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/Vector.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"
#include "runtime/Timer.h"
#include "ui/Window.h"

namespace tc {

struct EvConsumableChanged;
struct EvFeatureUnlockStateChanged;
class DiscreteScrollController;
class ScrollIndicatorController;
class TemplateSlot;

namespace platform {
class Animator;
class CanvasGroup;
class Image;
class Text;
class Toggle;
}  // namespace platform

// The list of detective cases the case-selection screen and its notices show, in order, and
// a one-shot request to focus one of them the next time the screen opens. One copy is
// shared by every window that reads it (data/config/case_settings.json).
struct CaseSettings {
  static constexpr const char* kPath = "config/case_settings.json";

  std::vector<CaseViewDesc> cases;
  int32_t CaseToScroll = -1;

  // The first listed case with something to show: bought but not yet shown unlocked, or
  // solved but not yet shown solved; -1 when none.
  int32_t HasNotificationOnIndex() const;
  int32_t IndexOf(CaseId id) const;
  const CaseViewDesc* Find(CaseId id) const;

  // The shared copy, read for the running engine on first use.
  static CaseSettings& Shared();
  // Forgets the shared copy (tests; a new engine reads it again).
  static void ResetShared();

  void Serialize(platform::Archive& a) { a.Field("cases", cases).Field("CaseToScroll", CaseToScroll); }
};

// What the card and the focus chain read of one case.
ViewedCaseState StoredViewState(const CaseViewDesc& view);
bool FeatureLocked(ConsumableType type);
int32_t Balance(ConsumableType type);
// Owned (its content consumable held) and its feature not locked.
bool CaseUnlocked(const CaseDesc& desc);
// Its last level has stars.
bool CaseSolved(const CaseDesc& desc);

// One card of the case carousel: cover, stars, price, lock caption and the buttons to play,
// buy or share.
class SelectCaseElement : public UnlockStoryElement {
 public:
  StringEvent starsProgress;
  FloatEvent starsProgressPercentage;
  StringEvent caseNameKey;  // the text key of the case's name, for the card's title
  ObjectsArrayEvent StarsTextForUnlockLevel;
  ObjectsArrayEvent LevelsTextToUnlockLevel;
  platform::AnimationCurve scrollScaleCurve;
  platform::ObjectRef canvasGroup;
  platform::ObjectRef cover;
  platform::ObjectRef coverLocked;
  platform::ObjectRef coverComingSoon;
  platform::ObjectRef animator;
  platform::ObjectRef piceLabel;

  void Init(const CaseViewDesc& view, const CaseDesc& desc, CaseSettings& settings, const SharingSettings& sharing);

  void OnPlayButtonClick();
  void OnShareButtonClick();
  void OnCaseBought();
  void AnimateUnlock(std::function<void()> onComplete);
  void AnimateSolved(std::function<void()> onComplete);
  void OnAnimationComplete();
  void OnScrollChanged(float position, int32_t index, int32_t count);

  void UpdateView() override;

  CaseId Case() const { return viewDesc_.id; }
  bool CaseIsUnlocked() const { return caseIsUnlocked_; }
  const CaseViewDesc& ViewDesc() const { return viewDesc_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnConsumableChanged(const EvConsumableChanged&);
  void TrackMilestone();
  void SetPriceText();
  platform::Animator* AnimatorOrNull() const;
  void Animate(const char* trigger, std::function<void()> onComplete);

  CaseViewDesc viewDesc_;
  CaseDesc desc_;
  const SharingSettings* sharingSettings_ = nullptr;
  CaseSettings* caseSettings_ = nullptr;
  std::function<void()> onanimationCompleteCallbackOrNull_;
  bool caseIsUnlocked_ = false;
  bool inputLocked_ = false;
  std::unique_ptr<Timer> noAnimatorTimer_;
};

// The carousel of cases, a tab of the map HUD. On opening it focuses the case that deserves
// attention and plays, in order, what the player has not seen yet: a solved case is stamped,
// the carousel glides to the next case, which plays its unlock. Each shown state is stored,
// so it plays once.
class SelectCaseWindow : public Window {
 public:
  platform::TemplateRef element;
  platform::ObjectRef content;
  platform::ObjectRef scroll;
  platform::ObjectRef scrollInidicatorController;
  platform::ObjectRef DiscreteScrollController;

  void OnScrollChanged(platform::Vector2 unused);

  const std::vector<SelectCaseElement*>& Elements() const { return elements_; }
  int32_t FocusedCaseIndex() const { return focusedCaseIndex_; }
  CaseId FocusedCaseId() const { return focusedCaseId_; }
  bool PlayerInputLocked() const { return playerInputLocked_; }
  tc::DiscreteScrollController* PagesOrNull() const;

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void TryAnimateCurrentFocusedCase();
  void MoveToNextPage();
  void SetPlayerInputLocked(bool locked);
  void Focus(int32_t index);
  SelectCaseElement* ElementOrNull(int32_t index) const;
  void OnConsumableChanged(const EvConsumableChanged&);

  CaseSettings* settings_ = nullptr;
  std::vector<SelectCaseElement*> elements_;
  int32_t focusedCaseIndex_ = -1;
  CaseId focusedCaseId_ = CaseId::None;
  bool playerInputLocked_ = false;
};

// Turns a tab toggle on when T arrives (while enabled).
template <class T>
class ToggleButtonHandler : public platform::Component {
 public:
  platform::ObjectRef toggle;

  void Serialize(platform::Archive& a) override { a.Field("toggle", toggle); }

 protected:
  void OnEnable() override { EventManager::Subscribe<&ToggleButtonHandler::OnEvent>(this); }
  void OnDisable() override { EventManager::Unsubscribe<&ToggleButtonHandler::OnEvent>(this); }
  void OnEvent(const T&) { TurnOn(); }
  void TurnOn();
};

// The case-map tab.
class CaseToggleButton : public ToggleButtonHandler<EvReturnToCase> {};

// The case-selection tab, with a badge while a shown case waits to be bought.
class ToggleSelectCase : public ToggleButtonHandler<EvToggleSelectCase> {
 public:
  platform::ObjectRef slot;   // the TemplateSlot of the badge
  platform::ObjectRef group;  // the strip's WindowsToggleGroup

  // The tab's on action: the strip opens the case selection window.
  void OpenSelectCaseTab();
  bool BadgeDue() const;
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void UpdateBadge();
  void OnFeatureUnlockStateChanged(const EvFeatureUnlockStateChanged&) { UpdateBadge(); }
  void OnConsumableChanged(const EvConsumableChanged&) { UpdateBadge(); }
};

}  // namespace tc

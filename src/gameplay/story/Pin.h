#pragma once

#include <cstdint>
#include <vector>

#include "gameplay/level/LevelId.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TutorialEvents.h"
#include "gameplay/story/MapEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

namespace platform {
class Animator;
}

class PinRewardBox;

// The base of the three pin views.
class PinBase : public platform::Component {
 public:
  virtual bool Touched() const = 0;
  virtual void SetTouched(bool value) = 0;
  virtual void OnTouch() = 0;
};

// A placeholder of the location scene: at start it creates its view from the shared pin
// templates, answers where it is, and passes taps on to the view.
class Pin : public platform::Component {
 public:
  float offsetForAutoScrollInUnits = 0.f;
  TutorialAnchorId tutorialAnchorId = TutorialAnchorId::None;
  PinType type = PinType::Level;
  TailType selectedTailType = TailType::None;
  int32_t levelIndex = 0;
  CaseId nextCaseId = CaseId::None;

  PinBase* View() const { return view_.Get(); }
  const LevelId& GetLevelId() const { return levelId_; }

  // One tap: announced once, then handed to the view.
  void OnTouch();
  bool Touched() const;
  void SetTouched(bool value);
  void SetViewActive(bool active);
  void SetViewInactive(bool inactive) { SetViewActive(!inactive); }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnSyncPin(SyncPin& request);
  void OnTogglePins(const EvTogglePins& ev);

  platform::WeakRef<PinBase> view_;
  LevelId levelId_;
  bool answering_ = false;
};

struct PinTail {
  TailType type = TailType::None;
  platform::ObjectRef sprite;
  void Serialize(platform::Archive& a) { a.Field("type", type).Field("sprite", sprite); }
};

// A level's pin: its number or a lock, its stars, a key and a reward box still to win, and
// the unlock animation when the level becomes playable.
class LevelPin : public PinBase {
 public:
  std::vector<platform::ObjectRef> stars;
  platform::ObjectRef starsParent;
  std::vector<PinTail> tails;
  StringEvent levelIndexUpdated;
  BoolEvent isStoryPin;
  platform::ObjectRef keySlot;
  platform::ObjectRef keySlotStory;
  platform::TemplateRef keyTemplate;
  platform::ObjectRef rewardBoxSlot;
  platform::TemplateRef rewardBoxTemplate;

  void Init(TailType tail, const LevelId& id);

  PinState State() const { return state_; }
  int32_t StarsCount() const { return starsCount_; }
  bool IsCurrent() const { return isCurrent_; }
  bool HasKeyView() const { return keyView_.Get() != nullptr; }
  bool HasRewardBoxView() const { return rewardBoxView_.Get() != nullptr; }
  const LevelId& GetLevelId() const { return levelId_; }
  int32_t StarSlots() const { return static_cast<int32_t>(stars.size()); }

  bool Touched() const override;
  void SetTouched(bool value) override;
  void OnTouch() override;

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void UpdateState();
  void UpdateView();
  void OnUpdatePin(const EvUpdatePin& ev);
  void OnCheatsChanged(const EvCheatsChanged& ev);

  TailType selectedTailType_ = TailType::None;
  bool hasLinkedStoryPoints_ = false;
  bool containsKey_ = false;
  bool keyReceived_ = false;
  platform::WeakRef<platform::GameObject> keyView_;
  LevelId levelId_;
  platform::WeakRef<PinRewardBox> rewardBoxView_;
  bool containsRewardBox_ = false;
  bool rewardBoxReceived_ = false;
  int32_t rewardBoxType_ = 1;
  platform::Animator* animator_ = nullptr;
  PinState state_ = PinState::None;
  int32_t starsCount_ = 0;
  bool isCurrent_ = false;
  bool stateChanged_ = false;
  bool started_ = false;
};

// The pin to the next or the previous chapter.
class ChapterPin : public PinBase {
 public:
  StringEvent updateChaterIndex;
  PinType type = PinType::NextChapter;

  void Init(PinType pinType) { type = pinType; }
  bool Touched() const override { return touched_; }
  void SetTouched(bool value) override { touched_ = value; }
  void OnTouch() override;
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  bool touched_ = false;
};

// The pin to the next case: it opens case selection.
class NextCasePin : public PinBase {
 public:
  CaseId nextCaseId = CaseId::None;

  void Init(CaseId id) { nextCaseId = id; }
  bool Touched() const override { return touched_; }
  void SetTouched(bool value) override { touched_ = value; }
  void OnTouch() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSyncNextCaseId(SyncNextCaseId& request);
  bool touched_ = false;
};

// The pin templates every placeholder builds its view from.
class PinViewSettings {
 public:
  platform::TemplateRef levelPin3Stars;
  platform::TemplateRef levelPin5Stars;
  platform::TemplateRef chapterPin;
  platform::TemplateRef nextCasePin;
  void Serialize(platform::Archive& a) {
    a.Field("levelPin3Stars", levelPin3Stars)
        .Field("levelPin5Stars", levelPin5Stars)
        .Field("chapterPin", chapterPin)
        .Field("nextCasePin", nextCasePin);
  }
};

class PinsController : public platform::Component {
 public:
  PinViewSettings pinsSettings;
  void Serialize(platform::Archive& a) override { a.Field("pinsSettings", pinsSettings); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnSyncPinSettings(SyncPinSettings& request);
};

// One level pin per level of the chapter, column by column from the top, numbered from the
// chapter's first level.
class PinsGridAllocator : public platform::Component {
 public:
  platform::ObjectRef pinsContainer;
  platform::TemplateRef pinTemplate;
  int32_t pinsInColumnCount = 3;
  float verticalStep = 1.f;
  float horizontalStep = 1.f;

  // The place of pin i.
  static platform::Vector3 PlaceOf(int32_t i, int32_t perColumn, float horizontalStep,
                                   float verticalStep);

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
};

// The reward box standing on a level pin.
class PinRewardBox : public platform::Component {
 public:
  std::string disappearAnimation = "disappear";
  StringEvent updateBoxSkin;

  void Init(int32_t rewardBoxType);
  void Disappear();
  bool Disappearing() const { return disappearing_; }
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  int32_t rewardBoxType_ = 1;
  bool disappearing_ = false;
};

}  // namespace tc

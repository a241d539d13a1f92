/*
 * Declares the data that describes a character's poses and faces, the views that apply it, and the
 * animator states that play it. A view keeps two pose indexes, current and scheduled, and the
 * states compare them to decide when to switch; the animator states read clips and delays from the
 * view each time they are entered. Scene views add themselves to event requests, and
 * HeroesCollection supplies templates by dialog type and character id.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gameplay/story/StoryEvents.h"
#include "gameplay/story/StoryTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Animator.h"
#include "runtime/AnimatorBehaviours.h"

namespace tc {

// Declared only, since the header takes them by reference; handlers that read them need the full
// definitions.
struct EvCheatsChanged;
struct EvTogglePins;

// One way out of the pose that lists it; the starting pose is implied by the owner.
struct HeroPoseTranstion {
  int32_t to = 0;  // an index into the view's poses, not a pose id
  // Passed on to the skeletal behaviour together with the clip.
  float delayInSec = 0.f;
  std::string anim;
  void Serialize(platform::Archive& a) { a.Field("to", to).Field("delayInSec", delayInSec).Field("anim", anim); }
};

// One pose with what can be played in it. Its position in posesDesc matters, because transitions
// refer to poses by index: reordering the list breaks their targets.
struct HeroPoseDesc {
  HeroPoseId id = HeroPoseId::None;
  // Limits, in seconds, of the random wait before an idle; with both at 0 no idle is started.
  float minDelayInSec = 0.f;
  float maxDelayInSec = 0.f;
  std::string staticAnimation;
  // One is picked at random for each idle; an empty list means the pose is simply held.
  std::vector<std::string> idleAnimations;
  std::vector<HeroPoseTranstion> transitions;
  void Serialize(platform::Archive& a) {
    a.Field("id", id)
        .Field("minDelayInSec", minDelayInSec)
        .Field("maxDelayInSec", maxDelayInSec)
        .Field("staticAnimation", staticAnimation)
        .Field("idleAnimations", idleAnimations)
        .Field("transitions", transitions);
  }
};

// Maps an emotion to the skeleton attachment that draws it; the first entry for an emotion is the
// one used.
struct EmotionAttachment {
  HeroEmotion id = HeroEmotion::None;
  std::string emotionAttachment;
  void Serialize(platform::Archive& a) { a.Field("id", id).Field("emotionAttachment", emotionAttachment); }
};

struct HeroSettings {
  float emotionTransitionDuration = 0.5f;
  // When false, faces switch at once even if the caller asks for a transition.
  bool alwaysShowCharacterEmotionTransitionInDialogs = true;
  void Serialize(platform::Archive& a) {
    a.Field("emotionTransitionDuration", emotionTransitionDuration)
        .Field("alwaysShowCharacterEmotionTransitionInDialogs", alwaysShowCharacterEmotionTransitionInDialogs);
  }
};

// A character's face: one skeleton slot whose attachment changes per emotion, cross-faded
// through a second slot, and an optional mask.
class HeroEmotionView : public platform::Component {
 public:
  // Required: with this empty or not found in the skeleton, no emotion is applied.
  std::string emotionsSlot;
  // Optional: holds the outgoing face during a fade. Without it the new face still fades in.
  std::string emotionsSlotAux;
  std::vector<EmotionAttachment> emotions;
  // Applied in Start only if no emotion has been set by then.
  HeroEmotion initialEmotion = HeroEmotion::Neutral1;
  HeroSettings settings;
  std::string maskSlot;
  std::string maskAttachment;

  // The face changes only when the emotion differs from the current one; transition asks for a
  // fade, which the settings can refuse.
  void SetupEmotion(HeroEmotion emotion, bool transition, bool faceMask);
  HeroEmotion CurrentEmotion() const { return currentEmotion_; }
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  platform::Skeleton* SkeletonOrNull() const;
  // None until a first emotion has been applied, which also tells Start whether to use the initial
  // one.
  HeroEmotion currentEmotion_ = HeroEmotion::None;
};

// A character view: its poses, the static animation held in each, random idles after a random
// delay, and pose switches through transition animations carried out by the hero states.
class HeroViewBase : public platform::Component {
 public:
  HeroId id = HeroId::Hero000;
  std::string heroName;  // a text key
  HeroPoseId defaultPoseId = HeroPoseId::Idle1;
  std::vector<HeroPoseDesc> posesDesc;
  // Candidates when a pose is scheduled as None; a pose named here also needs an entry in
  // posesDesc.
  std::vector<HeroPoseId> idlePoses{HeroPoseId::Idle1};

  void ScheduleAnimation(HeroPoseId pose, bool switchInstantly, HeroEmotion emotion, bool emotionTransition,
                         bool faceMask);
  void UpdateEmotion(HeroEmotion emotion, bool transition, bool faceMask);
  void SwitchIdlePose();
  // Deactivates the whole object, whereas the Hidden pose only stops it from being drawn.
  void Hide() { GetGameObject().SetActive(false); }
  const std::string& HeroName() const { return heroName; }

  // Valid to call at any index; one out of range gives an empty pose and a warning.
  const HeroPoseDesc& GetCurrentPoseDesc() const;
  HeroPoseTranstion GetScheduledTransition() const;
  std::string RandomIdleAnimationForCurrentPose() const;
  int32_t GetDelayForIdleAnimation() const;  // milliseconds
  std::string GetStaticPoseAnimation() const { return GetCurrentPoseDesc().staticAnimation; }
  bool HasIdleAnimation() const { return !GetCurrentPoseDesc().idleAnimations.empty(); }
  // True from scheduling until the switching state is entered; HeroPoseState polls it.
  bool NeedSwitchPose() const { return currentPoseIndex_ != scheduledPoseIndex_; }
  // Called as the transition clip starts, not when it ends, so from then on the view reports the
  // new pose.
  void MarkPoseTransitionComplete() { currentPoseIndex_ = scheduledPoseIndex_; }
  int32_t CurrentPoseIndex() const { return currentPoseIndex_; }
  int32_t ScheduledPoseIndex() const { return scheduledPoseIndex_; }
  HeroEmotionView* EmotionsView() const { return emotionsView_.Get(); }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override { StartUp(); }
  // Derived views extend this instead of Awake and call the base version first, as it finds the
  // components and sets the starting pose.
  virtual void StartUp();

 private:
  int32_t IndexOf(HeroPoseId pose) const;
  platform::WeakRef<HeroEmotionView> emotionsView_;
  platform::WeakRef<platform::Animator> animator_;
  // Both are indexes into posesDesc, not pose ids, and differ only while a switch is pending.
  int32_t currentPoseIndex_ = 0;
  int32_t scheduledPoseIndex_ = 0;
};

// Made from a template for Normal and NarrativeBottom dialogs.
class HeroViewUI : public HeroViewBase {};

// Stands in a scene (the map, a cut scene) and speaks in CutScene dialogs; goes with the pins.
class HeroViewScene : public HeroViewBase {
 protected:
  void StartUp() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnSyncHeroViewScene(SyncHeroViewScene& request);
  void OnTogglePins(const EvTogglePins& ev);
  void OnCheatsChanged(const EvCheatsChanged&);
  // Set once StartUp has subscribed, so OnDestroy undoes only what was done.
  bool cheatSubscribed_ = false;
};

// Pairs a character with the template that shows it; the first pair with a matching id is used.
struct HeroTemplateDesc {
  HeroId id = HeroId::Hero000;
  platform::TemplateRef view;
  void Serialize(platform::Archive& a) { a.Field("id", id).Field("view", view); }
};

// Which template shows a character in a dialog.
class HeroesCollection : public platform::Component {
 public:
  // Used for NarrativeBottom dialogs, while characterTemplates serves Normal ones.
  std::vector<HeroTemplateDesc> narrativeTemplates;
  std::vector<HeroTemplateDesc> characterTemplates;
  void Serialize(platform::Archive& a) override {
    a.Field("narrativeTemplates", narrativeTemplates).Field("characterTemplates", characterTemplates);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnSyncCharacterConfig(SyncCharacterConfig& request);
};

// --- Hero animator states: each fills in the skeletal behaviour's clip before it runs ---

class HeroPoseState : public SkeletonAnimationBehavior {
 public:
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  void OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
  // The wait drawn at the last entry, in milliseconds.
  int32_t IdleDelay() const { return idleDelay_; }

 private:
  // Graphic-clock time of entry, from which the idle wait is counted.
  int64_t enteredAt_ = 0;
  int32_t idleDelay_ = 0;
};

// Holds the current pose's static clip without watching for idles or pose switches.
class HeroPoseCycled : public SkeletonAnimationBehavior {
 public:
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
};

// Plays one random idle of the current pose; the clip is empty if the pose has none.
class HeroIdleState : public SkeletonAnimationBehavior {
 public:
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
};

// Plays the transition to the scheduled pose and makes that pose current.
class HeroIdleSwitchPose : public SkeletonAnimationBehavior {
 public:
  void OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) override;
};

// Registers the components and the animator states by name; a new class of either kind needs its
// own entry.
void RegisterHeroComponents();

}  // namespace tc

/*
 * Runs the look of story characters: their faces, their poses and the animator states that play
 * them. A request only records which pose is wanted; the pose state notices the difference on its
 * update and fires a trigger, and the switching state plays the transition clip and marks the pose
 * as reached. Faces change at once, apart from this path, by swapping slot attachments. Scene
 * views and the template collection answer synchronous events by filling in the request they are
 * handed.
 */
#include "gameplay/story/Heroes.h"

#include <algorithm>

#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Random.h"
#include "platform/present/Skeleton.h"
#include "runtime/Format.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "runtime/SkeletonUtils.h"
#include "ui/UIGroup.h"

namespace tc {

// --- Face ---

void HeroEmotionView::Serialize(platform::Archive& a) {
  a.Field("emotionsSlot", emotionsSlot)
      .Field("emotionsSlotAux", emotionsSlotAux)
      .Field("emotions", emotions)
      .Field("initialEmotion", initialEmotion)
      .Field("settings", settings)
      .Field("maskSlot", maskSlot)
      .Field("maskAttachment", maskAttachment);
}

void HeroEmotionView::Start() {
  // A dialog may have set the face between creation and start; that face stays.
  if (currentEmotion_ == HeroEmotion::None) SetupEmotion(initialEmotion, false, false);
}

// The graphic variant is tried first, and null comes back when the object has neither component.
platform::Skeleton* HeroEmotionView::SkeletonOrNull() const {
  if (auto* g = GetComponent<platform::SkeletonGraphic>()) return g->GetSkeleton();
  if (auto* s = GetComponent<platform::SkeletonAnimation>()) return s->GetSkeleton();
  return nullptr;
}

// Puts the new face in the main slot while the old one, moved to the auxiliary slot, fades out
// over it. Asking for the current emotion again returns at once and leaves the mask as it is.
void HeroEmotionView::SetupEmotion(HeroEmotion emotion, bool transition, bool faceMask) {
  if (emotion == currentEmotion_) return;
  platform::Skeleton* skeleton = SkeletonOrNull();
  platform::Slot* slot = skeleton && !emotionsSlot.empty() ? skeleton->FindSlot(emotionsSlot) : nullptr;
  // Leaves currentEmotion_ unchanged, so a later call with the same emotion tries again.
  if (!slot) {
    StoryWarning("Emotion slot not found for hero {0}", GetGameObject().Name());
    return;
  }
  // Both the caller and the settings must want the fade.
  const bool fade = transition && settings.alwaysShowCharacterEmotionTransitionInDialogs;
  auto attachmentOf = [this](HeroEmotion e, bool warn) -> const EmotionAttachment* {
    for (const EmotionAttachment& a : emotions) {
      if (a.id == e) return &a;
    }
    if (warn) StoryWarning("Emotion not found {0}", e);
    return nullptr;
  };
  // With no earlier emotion there is no old face to fade out.
  if (currentEmotion_ != HeroEmotion::None) {
    if (platform::Slot* aux = emotionsSlotAux.empty() ? nullptr : skeleton->FindSlot(emotionsSlotAux)) {
      if (fade) {
        // Reads the old emotion, so this has to come before currentEmotion_ is overwritten. It is
        // looked up without a warning, since one was already given when that emotion was set.
        const EmotionAttachment* old = attachmentOf(currentEmotion_, false);
        aux->SetAttachment(old ? old->emotionAttachment : std::string());
        StartRoutine(SkeletonUtils::PlayFadeEffectForSlot(*skeleton, emotionsSlotAux, false,
                                                          settings.emotionTransitionDuration));
      } else {
        // Clears whatever an earlier fade left in the auxiliary slot, so that no second face
        // shows.
        aux->SetAttachment({});
      }
    }
  }
  currentEmotion_ = emotion;
  const EmotionAttachment* next = attachmentOf(emotion, true);
  // An emotion missing from the list empties the slot, yet still counts as the current one.
  slot->SetAttachment(next ? next->emotionAttachment : std::string());
  if (fade) {
    StartRoutine(SkeletonUtils::PlayFadeEffectForSlot(*skeleton, emotionsSlot, true,
                                                      settings.emotionTransitionDuration));
  } else {
    // An earlier fade may have left the slot partly transparent, so full opacity is restored.
    slot->SetColor({1.f, 1.f, 1.f, 1.f});
  }
  // The mask is optional and needs both names; without faceMask its slot is emptied.
  if (!maskSlot.empty() && !maskAttachment.empty()) {
    if (platform::Slot* mask = skeleton->FindSlot(maskSlot)) mask->SetAttachment(faceMask ? maskAttachment : std::string());
  }
}

// --- View ---

void HeroViewBase::Serialize(platform::Archive& a) {
  a.Field("id", id)
      .Field("heroName", heroName)
      .Field("defaultPoseId", defaultPoseId)
      .Field("posesDesc", posesDesc)
      .Field("idlePoses", idlePoses);
}

// The first match wins when a pose is listed twice; -1 means it is not listed.
int32_t HeroViewBase::IndexOf(HeroPoseId pose) const {
  for (size_t i = 0; i < posesDesc.size(); ++i) {
    if (posesDesc[i].id == pose) return static_cast<int32_t>(i);
  }
  return -1;
}

void HeroViewBase::StartUp() {
  emotionsView_ = GetComponent<HeroEmotionView>();
  animator_ = GetComponent<platform::Animator>();
  // An unlisted default pose falls back to index 0. Both indexes start out equal, so no switch is
  // pending.
  currentPoseIndex_ = scheduledPoseIndex_ = std::max(0, IndexOf(defaultPoseId));
}

// Only schedules the pose; HeroPoseState and HeroIdleSwitchPose carry the switch out later. The
// face, by contrast, changes right away.
void HeroViewBase::ScheduleAnimation(HeroPoseId pose, bool switchInstantly, HeroEmotion emotion,
                                     bool emotionTransition, bool faceMask) {
  if (pose != HeroPoseId::None) {
    scheduledPoseIndex_ = IndexOf(pose);
  } else {
    // No pose given means any idle pose other than the current one.
    SwitchIdlePose();
  }
  UpdateEmotion(emotion, emotionTransition, faceMask);
  if (pose == HeroPoseId::Hidden) SkeletonUtils::ToggleRender(&GetGameObject(), false);
  if (switchInstantly) {
    // The trigger comes on top of the scheduled index, which is already set by now.
    if (platform::Animator* a = animator_.Get()) a->SetTrigger("SwitchPoseInstantly");
  }
}

void HeroViewBase::UpdateEmotion(HeroEmotion emotion, bool transition, bool faceMask) {
  if (HeroEmotionView* view = emotionsView_.Get()) view->SetupEmotion(emotion, transition, faceMask);
}

// Keeps the schedule as it is when there is no other idle pose. With the default list, which holds
// only Idle1, a view standing in Idle1 stays there.
void HeroViewBase::SwitchIdlePose() {
  const HeroPoseId current = GetCurrentPoseDesc().id;
  std::vector<HeroPoseId> others;
  for (HeroPoseId p : idlePoses) {
    if (p != current) others.push_back(p);
  }
  if (others.empty()) return;
  // The pick is used as an index, so it relies on Range leaving out its upper bound.
  const int pick = platform::Random::Presentation().Range(0, static_cast<int>(others.size()));
  scheduledPoseIndex_ = IndexOf(others[static_cast<size_t>(pick)]);
}

// Returns a shared empty pose instead of null, so callers find no idles, no transitions and zero
// delays without a check of their own. Being static, it outlives the returned reference.
const HeroPoseDesc& HeroViewBase::GetCurrentPoseDesc() const {
  static const HeroPoseDesc kEmpty;
  if (currentPoseIndex_ < 0 || currentPoseIndex_ >= static_cast<int32_t>(posesDesc.size())) {
    StoryWarning("Hero pose not found {0}", currentPoseIndex_);
    return kEmpty;
  }
  return posesDesc[static_cast<size_t>(currentPoseIndex_)];
}

// Searches the current pose's own list by index: going from pose 0 to pose 2 needs an entry in
// pose 0 with to = 2. Without one the result has no clip and no delay.
HeroPoseTranstion HeroViewBase::GetScheduledTransition() const {
  for (const HeroPoseTranstion& t : GetCurrentPoseDesc().transitions) {
    if (t.to == scheduledPoseIndex_) return t;
  }
  StoryWarning("Transition not found for from {0} to {1} for {2}", currentPoseIndex_,
                             scheduledPoseIndex_, id);
  return {};
}

std::string HeroViewBase::RandomIdleAnimationForCurrentPose() const {
  const auto& idles = GetCurrentPoseDesc().idleAnimations;
  if (idles.empty()) return {};
  return idles[static_cast<size_t>(platform::Random::Presentation().Range(0, static_cast<int>(idles.size())))];
}

int32_t HeroViewBase::GetDelayForIdleAnimation() const {
  const HeroPoseDesc& pose = GetCurrentPoseDesc();
  const float r = platform::Random::Presentation().Value();
  // Picks evenly between the two limits and converts to milliseconds: limits of 2 and 5 s with r =
  // 0.5 give 3500. A result of 0 turns idles off in HeroPoseState.
  return static_cast<int32_t>((pose.minDelayInSec + (pose.maxDelayInSec - pose.minDelayInSec) * r) * 1000.f);
}

// --- Scene view ---

void HeroViewScene::StartUp() {
  HeroViewBase::StartUp();
  // Held from start to destruction rather than while enabled, because the handler must reach a
  // view that is inactive in order to activate it.
  EventManager::Subscribe<&HeroViewScene::OnCheatsChanged>(this);
  cheatSubscribed_ = true;
}

void HeroViewScene::OnDestroy() {
  // The flag covers a view destroyed without StartUp having run.
  if (cheatSubscribed_) EventManager::Unsubscribe<&HeroViewScene::OnCheatsChanged>(this);
}

// Only enabled views are collected for scenes and follow the pins.
void HeroViewScene::OnEnable() {
  EventManager::Subscribe<&HeroViewScene::OnSyncHeroViewScene>(this);
  EventManager::Subscribe<&HeroViewScene::OnTogglePins>(this);
}

void HeroViewScene::OnDisable() {
  EventManager::Unsubscribe<&HeroViewScene::OnSyncHeroViewScene>(this);
  EventManager::Unsubscribe<&HeroViewScene::OnTogglePins>(this);
}

// Hands out a raw pointer, good only as long as this view lives.
void HeroViewScene::OnSyncHeroViewScene(SyncHeroViewScene& request) { request.heroes.push_back(this); }

void HeroViewScene::OnTogglePins(const EvTogglePins& ev) {
  // Switches just the drawing component, so the object stays active and keeps its subscriptions.
  // The graphic is tried only when no mesh renderer is found.
  if (auto* mesh = GetComponentInChildren<platform::MeshRenderer>(true)) {
    mesh->SetEnabled(ev.enabled);
  } else if (auto* graphic = GetComponentInChildren<platform::SkeletonGraphic>(true)) {
    graphic->SetEnabled(ev.enabled);
  }
}

void HeroViewScene::OnCheatsChanged(const EvCheatsChanged&) {
  SyncCheatState cheat;
  cheat.id = CheatId::ShowAllCharacters;
  // The event itself is not read; the cheat's state is asked for with a second, synchronous
  // broadcast. An inactive answer does not hide the view again.
  if (EventManager::SyncBroadcast(cheat).active) GetGameObject().SetActive(true);
}

// --- Collection ---

void HeroesCollection::Awake() { EventManager::Subscribe<&HeroesCollection::OnSyncCharacterConfig>(this); }
void HeroesCollection::OnDestroy() { EventManager::Unsubscribe<&HeroesCollection::OnSyncCharacterConfig>(this); }

void HeroesCollection::OnSyncCharacterConfig(SyncCharacterConfig& request) {
  // Normal and NarrativeBottom dialogs have their own lists; other types have no templates here
  // and only cause a warning.
  const std::vector<HeroTemplateDesc>* list = request.type == DialogType::Normal            ? &characterTemplates
                                              : request.type == DialogType::NarrativeBottom ? &narrativeTemplates
                                                                                            : nullptr;
  if (!list) {
    StoryWarning("HeroesCollection: no templates for dialog type {0}, character {1}", request.type,
                               request.id);
    return;
  }
  for (const HeroTemplateDesc& d : *list) {
    if (d.id == request.id) {
      // Points into this collection's own list, so it holds only while the collection lives and
      // the list is unchanged. With no match the field is left as the requester set it.
      request.characterTemplate = &d.view;
      return;
    }
  }
}

// --- Hero states ---

namespace {
// Null when the animator's object carries no hero view; the states then play an empty clip.
HeroViewBase* ViewOf(platform::Animator& a) { return a.GetGameObject().GetComponent<HeroViewBase>(); }
}  // namespace

void HeroPoseState::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) {
  HeroViewBase* view = ViewOf(a);
  SyncCurrentTime now;
  now.timerType = TimerType::EngineGraphic;
  enteredAt_ = EventManager::SyncBroadcast(now).time;
  // Drawn anew on each entry, so the wait before an idle varies.
  idleDelay_ = view ? view->GetDelayForIdleAnimation() : 0;
  animationClip = view ? view->GetStaticPoseAnimation() : std::string();
  // The end of the static clip must not fire a trigger, because OnStateUpdate decides when to
  // leave the pose.
  triggerOnComplete.clear();
  // Comes last, after the clip has been filled in for it.
  SkeletonAnimationBehavior::OnStateEnter(a, info, layer);
}

void HeroPoseState::OnStateUpdate(platform::Animator& a, const platform::AnimatorStateInfo&, int) {
  HeroViewBase* view = ViewOf(a);
  if (!view) return;
  // A pending pose switch goes before an idle, even when the idle is due.
  if (view->NeedSwitchPose()) {
    a.SetTrigger("SwitchPose");
    return;
  }
  if (idleDelay_ <= 0 || !view->HasIdleAnimation()) return;
  SyncCurrentTime now;
  now.timerType = TimerType::EngineGraphic;
  // Reads the same clock as OnStateEnter. Entered at 10000 with a delay of 3500, the idle triggers
  // from 13500 on.
  if (EventManager::SyncBroadcast(now).time - enteredAt_ >= idleDelay_) a.SetTrigger("PlayIdle");
}

// Holds the static pose like HeroPoseState, but starts no idle timer.
void HeroPoseCycled::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) {
  HeroViewBase* view = ViewOf(a);
  animationClip = view ? view->GetStaticPoseAnimation() : std::string();
  triggerOnComplete.clear();
  SkeletonAnimationBehavior::OnStateEnter(a, info, layer);
}

void HeroIdleState::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) {
  HeroViewBase* view = ViewOf(a);
  // triggerOnComplete is not cleared here, unlike in the pose states, so a trigger configured for
  // the end of the idle stays in force.
  animationClip = view ? view->RandomIdleAnimationForCurrentPose() : std::string();
  SkeletonAnimationBehavior::OnStateEnter(a, info, layer);
}

void HeroIdleSwitchPose::OnStateEnter(platform::Animator& a, const platform::AnimatorStateInfo& info, int layer) {
  HeroViewBase* view = ViewOf(a);
  // Must be read before the switch is marked complete. Going from 0 to 2, both indexes would be 2
  // afterwards and the lookup would search pose 2 for a transition to itself.
  const HeroPoseTranstion t = view ? view->GetScheduledTransition() : HeroPoseTranstion{};
  animationClip = t.anim;
  delay = t.delayInSec;
  if (view) view->MarkPoseTransitionComplete();
  SkeletonAnimationBehavior::OnStateEnter(a, info, layer);
}

// The strings are the names these classes are registered under. HeroViewBase is absent, since only
// its two derived views are registered.
void RegisterHeroComponents() {
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<HeroEmotionView>("HeroEmotionView");
  r.Register<HeroViewUI>("HeroViewUI");
  r.Register<HeroViewScene>("HeroViewScene");
  r.Register<HeroesCollection>("HeroesCollection");
  platform::StateBehaviourRegistry::Register<HeroPoseState>("HeroPoseState");
  platform::StateBehaviourRegistry::Register<HeroPoseCycled>("HeroPoseCycled");
  platform::StateBehaviourRegistry::Register<HeroIdleState>("HeroIdleState");
  platform::StateBehaviourRegistry::Register<HeroIdleSwitchPose>("HeroIdleSwitchPose");
}

}  // namespace tc

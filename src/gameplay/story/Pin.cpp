/*
 * Builds the story map's pins and handles taps on them. A Pin is a placeholder: on Start it asks
 * for the shared templates, instantiates the view that suits its type, hands it its data and from
 * then on forwards touches and visibility to it. PinsGridAllocator can create the placeholders for
 * a whole chapter, and PinsController supplies the templates, so it must be awake before a Pin
 * starts. Level views pull their state through synchronous requests and redraw when an update
 * names their level. Taps lead to a window, a chapter switch or case selection.
 */
#include "gameplay/story/Pin.h"

#include <string>

#include "app/ShellEvents.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/Level.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/RewardBoxSettings.h"
#include "gameplay/story/TutorialAnchor.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Animator.h"
#include "platform/present/EventSystem.h"
#include "platform/present/Skeleton.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"
#include "ui/Window.h"
#include "ui/windows/LevelWindows.h"

namespace tc {

namespace {

// Returns the whole request by value, so a caller can also check `success` when it needs to know
// whether there was an answer.
SyncCurrentChapter CurrentChapter() {
  SyncCurrentChapter request;
  EventManager::SyncBroadcast(request);
  return request;
}

const LevelTemplate* LevelObject(const LevelId& id) {
  SyncLevelObject request;
  request.id = id;
  return EventManager::SyncBroadcast(request).level;
}

// The case's number of chapters; 0 for a case the configuration does not list.
int32_t ChaptersOf(CaseId caseId) {
  const CaseDesc* c = GameConfigController::Current().GetConfig().FindCaseDesc(caseId);
  return c ? static_cast<int32_t>(c->chapters.size()) : 0;
}

}  // namespace

// --- Placeholder ---

void Pin::Serialize(platform::Archive& a) {
  a.Field("offsetForAutoScrollInUnits", offsetForAutoScrollInUnits)
      .Field("tutorialAnchorId", tutorialAnchorId)
      .Field("type", type)
      .Field("selectedTailType", selectedTailType)
      .Field("levelIndex", levelIndex)
      .Field("nextCaseId", nextCaseId);
}

// The level id is built here because PinsGridAllocator sets levelIndex and type after Instantiate
// returns; read any sooner, they would still hold the template's values.
void Pin::Start() {
  levelId_ = LevelId(CurrentChapter().caseId, levelIndex);
  SyncPinSettings settings;
  EventManager::SyncBroadcast(settings);
  if (!settings.settings) {
    LogUtils::LogError("Settings not found");
    return;
  }
  const PinViewSettings& s = *settings.settings;
  const platform::TemplateRef* made = nullptr;
  switch (type) {
    case PinType::NextChapter:
    case PinType::PreviousChapter: made = &s.chapterPin; break;
    case PinType::NextCase: made = &s.nextCasePin; break;
    case PinType::Level: {
      const LevelTemplate* level = LevelObject(levelId_);
      // The 3-star view needs a level with exactly three score thresholds. A level that isn't
      // found, or one with any other count, gets the 5-star view.
      made = level && level->Data().scoresForStars.size() == 3 ? &s.levelPin3Stars : &s.levelPin5Stars;
      break;
    }
  }
  platform::GameObject* object = made ? platform::Instantiate(made->Get(), &GetTransform()) : nullptr;
  PinBase* view = object ? object->GetComponent<PinBase>() : nullptr;
  if (!view) {
    LogUtils::LogErrorFormat("Pin {0}: the pin template {1} has no pin view", GetGameObject().Name(),
                             made ? made->Path() : std::string());
    return;
  }
  view_ = view;
  // The views' own Start methods read what Init stores, ChapterPin its type and LevelPin its level
  // id, so Init has to come first. A cast to a class the view doesn't have gives null and is
  // skipped.
  if (auto* chapter = dynamic_cast<ChapterPin*>(view)) chapter->Init(type);
  if (auto* nextCase = dynamic_cast<NextCasePin*>(view)) nextCase->Init(nextCaseId);
  if (auto* level = dynamic_cast<LevelPin*>(view)) level->Init(selectedTailType, levelId_);
  // Reached only once a view exists: a pin that failed above stays out of SyncPin answers. The
  // flag lets OnDestroy undo exactly this subscription.
  EventManager::Subscribe<&Pin::OnSyncPin>(this);
  answering_ = true;
  if (tutorialAnchorId != TutorialAnchorId::None) {
    // The view's tap box is the anchor's area.
    if (object->GetComponent<platform::BoxCollider2D>()) object->AddComponent<TutorialAnchorSize>();
    TutorialAnchor::AddTo(GetGameObject(), tutorialAnchorId, &GetGameObject());
  }
}

void Pin::OnDestroy() {
  if (answering_) EventManager::Unsubscribe<&Pin::OnSyncPin>(this);
}

void Pin::OnEnable() { EventManager::Subscribe<&Pin::OnTogglePins>(this); }
void Pin::OnDisable() { EventManager::Unsubscribe<&Pin::OnTogglePins>(this); }

// Writes into the sender's request. If two pins match the same request, the one called later
// overwrites the earlier answer.
void Pin::OnSyncPin(SyncPin& request) {
  if (request.type != type) return;
  if (type == PinType::Level && !(request.levelId == levelId_)) return;
  request.pin = this;
  request.offsetForAutoScrollInUnits = offsetForAutoScrollInUnits;
}

void Pin::OnTogglePins(const EvTogglePins& ev) { SetViewActive(ev.enabled); }

// Switches the view's object and not the pin's own, because disabling the pin would drop its
// EvTogglePins subscription and it could not hear the event that shows it again.
void Pin::SetViewActive(bool active) {
  if (PinBase* view = view_.Get()) view->GetGameObject().SetActive(active);
}

void Pin::OnTouch() {
  // Goes out for every touch that gets here, even if the view is gone or, like a locked level,
  // ignores the tap.
  EventManager::Broadcast(EvPinTouched{});
  if (PinBase* view = view_.Get()) view->OnTouch();
}

bool Pin::Touched() const {
  PinBase* view = view_.Get();
  // Without a view the pin counts as not touched.
  return view && view->Touched();
}

void Pin::SetTouched(bool value) {
  if (PinBase* view = view_.Get()) view->SetTouched(value);
}

// --- Level pin ---

void LevelPin::Serialize(platform::Archive& a) {
  a.Field("stars", stars)
      .Field("starsParent", starsParent)
      .Field("tails", tails)
      .Field("levelIndexUpdated", levelIndexUpdated)
      .Field("isStoryPin", isStoryPin)
      .Field("keySlot", keySlot)
      .Field("keySlotStory", keySlotStory)
      .Field("keyTemplate", keyTemplate)
      .Field("rewardBoxSlot", rewardBoxSlot)
      .Field("rewardBoxTemplate", rewardBoxTemplate);
}

void LevelPin::Awake() { animator_ = GetComponent<platform::Animator>(); }

void LevelPin::Init(TailType tail, const LevelId& id) {
  selectedTailType_ = tail;
  levelId_ = id;
}

void LevelPin::Start() {
  started_ = true;
  // State comes before view: UpdateView draws purely from the fields that UpdateState fills, apart
  // from its cheat and challenge queries.
  UpdateState();
  UpdateView();
}

void LevelPin::OnEnable() {
  EventManager::Subscribe<&LevelPin::OnUpdatePin>(this);
  EventManager::Subscribe<&LevelPin::OnCheatsChanged>(this);
  // On the first enable the state is still None and Start does the drawing. Later enables redraw
  // from the stored fields without asking for the stats again.
  if (state_ != PinState::None) UpdateView();
}

void LevelPin::OnDisable() {
  EventManager::Unsubscribe<&LevelPin::OnUpdatePin>(this);
  EventManager::Unsubscribe<&LevelPin::OnCheatsChanged>(this);
}

void LevelPin::OnUpdatePin(const EvUpdatePin& ev) {
  // The event reaches every subscribed level pin, so each one filters by its own id.
  if (!(ev.id == levelId_) || !GetGameObject().ActiveInHierarchy()) return;
  UpdateState();
  UpdateView();
}

void LevelPin::OnCheatsChanged(const EvCheatsChanged&) {
  UpdateState();
  UpdateView();
}

void LevelPin::UpdateState() {
  // When the level isn't found, the story, key and reward box fields keep their previous values.
  if (const LevelTemplate* level = LevelObject(levelId_)) {
    const Level& data = level->Data();
    nlohmann::json points = data.storyPoints;
    hasLinkedStoryPoints_ = points.is_array() && !points.empty();
    containsKey_ = data.IsRewardAvailable(levelId_, LevelRewardType::Key);
    containsRewardBox_ = data.IsRewardAvailable(levelId_, LevelRewardType::MysteryBox);
    rewardBoxType_ = data.rewardBoxType;
  }
  SyncLevelStats stats;
  stats.levelId = levelId_;
  EventManager::SyncBroadcast(stats);
  starsCount_ = stats.levelStats.stars;
  const PinState next = stats.locked ? PinState::Locked : PinState::Idle;
  isCurrent_ = stats.isCurrent;
  // rewardReceived is a set of bits: bit 3 is the key, bit 1 the reward box. A value of 8 means
  // key only, 2 box only, 10 both.
  keyReceived_ = (stats.levelStats.rewardReceived >> 3) & 1;
  rewardBoxReceived_ = (stats.levelStats.rewardReceived >> 1) & 1;
  // Must run before state_ is overwritten. Locked to Idle counts as a change, None to Idle
  // doesn't, so a pin that starts out open plays no unlock effect.
  stateChanged_ = state_ != PinState::None && state_ != next;
  state_ = next;
}

// Can run any number of times: it sets the full state of the tails, stars and labels, and creates
// a key or box only if none is there yet.
void LevelPin::UpdateView() {
  bool showTails = isCurrent_;
  // The cheat is asked about only when the answer matters; the current level shows its tail
  // anyway.
  if (!showTails) {
    SyncCheatState cheat;
    cheat.id = CheatId::ShowPinsTails;
    showTails = EventManager::SyncBroadcast(cheat).active;
  }
  for (const PinTail& tail : tails) {
    if (platform::GameObject* o = tail.sprite.Resolve(*this)) {
      o->SetActive(showTails && tail.type == selectedTailType_);
    }
  }
  bool hideStars = false;
  // Only views with more than three stars ask about the challenge trail; during a timed one their
  // stars are all hidden.
  if (stars.size() > 3) {
    SyncChallengeTrailState trail;
    EventManager::SyncBroadcast(trail);
    hideStars = trail.desc && trail.desc->isTimedChallengeTrail;
  }
  for (size_t i = 0; i < stars.size(); ++i) {
    if (platform::GameObject* o = stars[i].Resolve(*this)) {
      // With 2 stars earned, indices 0 and 1 are on and the rest off.
      o->SetActive(!hideStars && static_cast<int32_t>(i) < starsCount_);
    }
  }
  if (hideStars) {
    if (platform::GameObject* o = starsParent.Resolve(*this)) o->SetActive(false);
  }
  // Indices count from 0 and labels from 1: index 0 reads "1". A locked pin shows "?" instead.
  levelIndexUpdated.Invoke(state_ == PinState::Locked ? std::string("?")
                                                      : std::to_string(levelId_.index + 1));
  isStoryPin.Invoke(hasLinkedStoryPoints_);

  if (keyReceived_ && keyView_.Get()) {
    platform::Destroy(keyView_.Get());
    // Dropping the reference at once keeps later checks from seeing an object that is on its way
    // out.
    keyView_.Reset();
  }
  // The check for an existing view stops repeated updates from stacking keys on the slot.
  if (containsKey_ && !keyReceived_ && !keyView_.Get()) {
    platform::GameObject* slot = (hasLinkedStoryPoints_ ? keySlotStory : keySlot).Resolve(*this);
    // Without a slot the key hangs directly on the pin.
    keyView_ = platform::Instantiate(keyTemplate.Get(), slot ? &slot->GetTransform() : &GetTransform());
  }
  if (rewardBoxReceived_ && rewardBoxView_.Get()) {
    // Unlike the key, the box plays its exit and destroys itself, so the pin lets go of it here
    // while it may still be visible.
    rewardBoxView_->Disappear();
    rewardBoxView_.Reset();
  }
  if (containsRewardBox_ && !rewardBoxReceived_ && !rewardBoxView_.Get()) {
    platform::GameObject* slot = rewardBoxSlot.Resolve(*this);
    platform::GameObject* box =
        platform::Instantiate(rewardBoxTemplate.Get(), slot ? &slot->GetTransform() : &GetTransform());
    if (auto* view = box ? box->GetComponent<PinRewardBox>() : nullptr) {
      // PinRewardBox::Start picks the skin from this type, so it has to be set before then.
      view->Init(rewardBoxType_);
      rewardBoxView_ = view;
    }
  }

  if (animator_) {
    if (state_ == PinState::Idle) {
      if (stateChanged_) {
        animator_->SetBool("Locked", false);
        // Stays true until a later update finds the pin idle and unchanged, which sets it back to
        // false.
        animator_->SetBool("PlayEffect", true);
      } else {
        animator_->SetBool("PlayEffect", false);
        animator_->SetBool("Locked", false);
      }
    } else if (state_ == PinState::Locked) {
      animator_->SetBool("Locked", true);
    }
    animator_->SetBool("IsCurrent", isCurrent_);
  }
  // Cleared after drawing, so that a plain redraw, such as the one in OnEnable, doesn't replay the
  // effect.
  stateChanged_ = false;
}

bool LevelPin::Touched() const { return animator_ && animator_->GetBool("Touched"); }

void LevelPin::SetTouched(bool value) {
  if (animator_) animator_->SetBool("Touched", value);
}

void LevelPin::OnTouch() {
  // Ignores locked pins as well as those whose state hasn't been evaluated yet.
  if (state_ != PinState::Idle) return;
  SyncOpenWindow request;
  request.id = WindowID::PreLevel;
  EventManager::SyncBroadcast(request);
  // Null both when no window opened and when the window takes another context, so one test covers
  // the two.
  auto* window = dynamic_cast<IWindowContext<LevelWindowContext>*>(request.window);
  if (!window) {
    LogTemplate::Warning("Prelevel window not found");
    return;
  }
  window->Init(LevelWindowContext{levelId_});
}

// --- Chapter pin ---

void ChapterPin::Serialize(platform::Archive& a) {
  a.Field("updateChaterIndex", updateChaterIndex).Field("type", type);
}

void ChapterPin::Start() {
  const SyncCurrentChapter chapter = CurrentChapter();
  // chapterId counts from 0 and the label from 1. In the third chapter, chapterId 2, the previous
  // pin reads "2" and the next one "4".
  updateChaterIndex.Invoke(std::to_string(type == PinType::PreviousChapter ? chapter.chapterId
                                                                           : chapter.chapterId + 2));
}

void ChapterPin::OnTouch() {
  const SyncCurrentChapter chapter = CurrentChapter();
  if (type != PinType::PreviousChapter && type != PinType::NextChapter) {
    LogUtils::LogErrorFormat("Invalid pin type {0}", type);
    return;
  }
  const int32_t target = chapter.chapterId + (type == PinType::PreviousChapter ? -1 : 1);
  // A previous pin in the first chapter or a next pin in the last leads nowhere.
  if (target < 0 || target >= ChaptersOf(chapter.caseId)) {
    LogTemplate::WarningFormat("ChapterPin: {0} has no chapter {1}", chapter.caseId, target + 1);
    return;
  }
  // Going back skips the unlock check below.
  if (type == PinType::PreviousChapter) {
    EventManager::Broadcast(EvSwitchChapter{chapter.caseId, static_cast<uint8_t>(target)});
    return;
  }
  SyncConsumable unlock;
  unlock.type = ConsumableDesc::GetChapterConsumableType(chapter.caseId, target);
  EventManager::SyncBroadcast(unlock);
  // Without the chapter's consumable the tap offers the unlock window and ends here, whether or
  // not that window opened; the chapter stays as it is.
  if (unlock.count <= 0) {
    SyncOpenWindow request;
    request.id = WindowID::UnlockChapter;
    EventManager::SyncBroadcast(request);
    if (auto* window = dynamic_cast<IWindowContext<ChapterUnlockContext>*>(request.window)) {
      window->Init(ChapterUnlockContext{chapter.caseId, target});
    }
    return;
  }
  // The range check above has already ruled out negative targets, which the cast to uint8_t would
  // wrap to large ones.
  EventManager::Broadcast(EvSwitchChapter{chapter.caseId, static_cast<uint8_t>(target)});
}

// --- Next-case pin ---

void NextCasePin::OnEnable() { EventManager::Subscribe<&NextCasePin::OnSyncNextCaseId>(this); }
void NextCasePin::OnDisable() { EventManager::Unsubscribe<&NextCasePin::OnSyncNextCaseId>(this); }

void NextCasePin::OnSyncNextCaseId(SyncNextCaseId& request) { request.nextCaseId = nextCaseId; }

void NextCasePin::OnTouch() {
  // Sent before the toggle, so the variable's new value is already out when case selection reacts.
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::OpenSelectCaseWindowOnNextCase, true});
  EventManager::Broadcast(EvToggleSelectCase{});
}

// --- Settings, grid, reward box ---

void PinsController::Awake() { EventManager::Subscribe<&PinsController::OnSyncPinSettings>(this); }
void PinsController::OnDestroy() {
  EventManager::Unsubscribe<&PinsController::OnSyncPinSettings>(this);
}
// Hands out the address of a member, so the settings are valid only while this controller exists.
void PinsController::OnSyncPinSettings(SyncPinSettings& request) { request.settings = &pinsSettings; }

void PinsGridAllocator::Serialize(platform::Archive& a) {
  a.Field("pinsContainer", pinsContainer)
      .Field("pinTemplate", pinTemplate)
      .Field("pinsInColumnCount", pinsInColumnCount)
      .Field("verticalStep", verticalStep)
      .Field("horizontalStep", horizontalStep);
}

// Fills columns from the top down, then moves right. With 3 per column, pin 7 lands in column 2,
// row 1; steps of 2 across and 1.5 down put it at (4, -1.5, 0).
platform::Vector3 PinsGridAllocator::PlaceOf(int32_t i, int32_t perColumn, float horizontalStep,
                                             float verticalStep) {
  // A count of 0 or less puts every pin in the first column.
  const int32_t column = perColumn > 0 ? i / perColumn : 0;
  const int32_t row = perColumn > 0 ? i % perColumn : i;
  return {horizontalStep * static_cast<float>(column), -verticalStep * static_cast<float>(row), 0.f};
}

void PinsGridAllocator::Awake() {
  SyncLevelsCount count;
  EventManager::SyncBroadcast(count);
  // Level ids count across the case: a later chapter's pins start at its first level.
  const SyncCurrentChapter chapter = CurrentChapter();
  // Without an answer numbering starts at 0. If the chapter begins at index 10, its third pin gets
  // levelIndex 12 and is labelled "13".
  const int32_t first = chapter.success ? chapter.minLevelIndex : 0;
  platform::GameObject* container = pinsContainer.Resolve(*this);
  platform::Transform* parent = container ? &container->GetTransform() : &GetTransform();
  for (int32_t i = 0; i < count.levelsCount; ++i) {
    platform::GameObject* made = platform::Instantiate(pinTemplate.Get(), parent);
    Pin* pin = made ? made->GetComponent<Pin>() : nullptr;
    if (!pin) {
      LogUtils::LogErrorFormat("PinsGridAllocator: the template {0} has no Pin", pinTemplate.Path());
      // Stops altogether, as further copies of the same template would fail the same way.
      return;
    }
    made->GetTransform().SetLocalPosition(PlaceOf(i, pinsInColumnCount, horizontalStep, verticalStep));
    // Must be written before the new pin's Start, which derives its level id and its view from
    // these two fields.
    pin->levelIndex = first + i;
    pin->type = PinType::Level;
  }
}

void PinRewardBox::Serialize(platform::Archive& a) {
  a.Field("disappearAnimation", disappearAnimation).Field("updateBoxSkin", updateBoxSkin);
}

void PinRewardBox::Init(int32_t rewardBoxType) { rewardBoxType_ = rewardBoxType; }

void PinRewardBox::Start() {
  const std::string skin = RewardBoxSettings::Shared().GetSkinName(rewardBoxType_);
  // An empty name leaves the box with the skin its template came with.
  if (!skin.empty()) updateBoxSkin.Invoke(skin);
}

void PinRewardBox::Disappear() {
  disappearing_ = true;
  auto* skeleton = GetComponent<platform::SkeletonAnimation>();
  platform::AnimationState* state = skeleton ? skeleton->GetAnimationState() : nullptr;
  // Played once on track 0, without looping, so its completion marks the moment to remove the box.
  platform::TrackEntryPtr entry = state ? state->SetAnimation(0, disappearAnimation, false) : nullptr;
  if (!entry) {
    // Nothing to play: the box goes at once.
    platform::Destroy(&GetGameObject());
    return;
  }
  // The callback holds a weak reference because the box can be destroyed by other means, for
  // example with its pin, before the animation ends; Get then gives null and nothing is destroyed
  // twice.
  platform::WeakRef<platform::GameObject> self(&GetGameObject());
  entry->Complete.push_back([self](platform::TrackEntry&) {
    if (platform::GameObject* o = self.Get()) platform::Destroy(o);
  });
}

}  // namespace tc

/*
 * Loads the list of cases, shows them as a carousel of cards and plays the animations for cases
 * newly unlocked or solved. What a case really is, from balances, locks and stars, is compared
 * with the last state the player was shown; a gap between the two is what triggers an animation.
 * The window walks through the gaps as a chain: animate a card, store the new viewed state, scroll
 * on, check again. Player input stays locked during the chain, and every way out has to release
 * it. State is read and written through events, so nothing here keeps its own copy of the profile.
 */
#include "gameplay/story/CaseSelection.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/ShellEvents.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/DiscreteScrollController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "runtime/EnumUtils.h"
#include "runtime/Format.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"
#include "runtime/TemplateSlot.h"
#include "runtime/Timer.h"
#include "services/FBActions.h"
#include "services/Localization.h"
#include "services/TrackingEvents.h"
#include "ui/WindowsToggleGroup.h"

namespace tc {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// The case list together with the id of the engine it was read for, so a new engine doesn't get
// the previous one's list.
struct SharedSettings {
  uint64_t engine = 0;
  std::unique_ptr<CaseSettings> settings;
};

SharedSettings& Holder() {
  static SharedSettings holder;
  return holder;
}

const GameConfig& Config() { return GameConfigController::Current().GetConfig(); }

void SetBool(platform::Animator* animator, const char* name, bool value) {
  if (animator) animator->SetBool(name, value);
}

}  // namespace

// --- The case list ---

CaseSettings& CaseSettings::Shared() {
  // Reads the file once per engine. A missing or malformed file is logged and leaves an empty
  // list, which is cached too, so the read is not tried again until the engine changes or
  // ResetShared is called. Both of those destroy the old list, so pointers into it, such as those
  // held by the window and its cards, must not be used afterwards.
  SharedSettings& h = Holder();
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  const uint64_t id = engine ? engine->Id() : 0;
  if (h.settings && h.engine == id) return *h.settings;
  h.engine = id;
  h.settings = std::make_unique<CaseSettings>();
  if (!engine) return *h.settings;
  std::string error;
  const auto text = engine->ReadData(kPath, &error);
  if (!text) {
    platform::Log::Error(error);
    return *h.settings;
  }
  try {
    // Parsed into a local first, so a failure halfway leaves the shared list empty rather than
    // half filled.
    CaseSettings read;
    platform::FromJson(platform::ParseJson(*text, kPath), read, kPath);
    *h.settings = std::move(read);
  } catch (const std::exception& e) {
    platform::Log::Error(e.what());
  }
  return *h.settings;
}

void CaseSettings::ResetShared() { Holder() = SharedSettings{}; }

int32_t CaseSettings::IndexOf(CaseId id) const {
  // With duplicate ids the first entry wins; -1 means not listed.
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

// The pointer refers into cases and is valid only while that vector is unchanged.
const CaseViewDesc* CaseSettings::Find(CaseId id) const {
  const int32_t i = IndexOf(id);
  return i < 0 ? nullptr : &cases[static_cast<size_t>(i)];
}

ViewedCaseState StoredViewState(const CaseViewDesc& view) {
  SyncCaseStatsLastViewedState request;
  // The default goes into the answer field as well, so a case nobody has a record for comes back
  // with its configured state.
  request.caseId = view.id;
  request.defaultCaseState = view.DefaultViewState;
  request.lastStateViewedByUser = view.DefaultViewState;
  return EventManager::SyncBroadcast(request).lastStateViewedByUser;
}

bool FeatureLocked(ConsumableType type) {
  SyncFeatureIsLocked request;
  request.type = type;
  return EventManager::SyncBroadcast(request).locked;
}

int32_t Balance(ConsumableType type) {
  SyncConsumable request(type);
  return EventManager::SyncBroadcast(request).count;
}

// Owning the case is not enough: a positive balance with the feature still locked counts as
// locked.
bool CaseUnlocked(const CaseDesc& desc) { return Balance(desc.type) > 0 && !FeatureLocked(desc.type); }

bool CaseSolved(const CaseDesc& desc) {
  // A case without levels can't be solved; without this check the request below would ask for
  // level -1.
  if (desc.levelsCount <= 0) return false;
  SyncLevelStats request;
  // Only the last level is looked at. With 12 levels that is index 11, and one star there makes
  // the case solved whatever the earlier levels hold.
  request.levelId = LevelId(desc.id, desc.levelsCount - 1);
  return EventManager::SyncBroadcast(request).levelStats.stars > 0;
}

namespace {

// Compares by the enum's numeric values, so their order is the order of progress. Reordering the
// enum would change every decision about animations here.
bool Below(ViewedCaseState a, ViewedCaseState b) { return static_cast<int32_t>(a) < static_cast<int32_t>(b); }

void Store(CaseId id, ViewedCaseState state) {
  EventManager::Broadcast(SetCaseStatsLastViewedState{id, state});
}

CaseId LoadedCase() {
  SyncCurrentChapter chapter;
  EventManager::SyncBroadcast(chapter);
  return chapter.caseId;
}

}  // namespace

// Finds the first case whose real state is ahead of what the player was shown, as a position in
// cases, or -1. A case bought while its stored state is below Unlocked is due, and so is one
// solved while the stored state is below Solved. Once the window stores the new state, the case
// stops being reported.
int32_t CaseSettings::HasNotificationOnIndex() const {
  for (size_t i = 0; i < cases.size(); ++i) {
    const CaseViewDesc& view = cases[i];
    const CaseDesc* desc = Config().FindCaseDesc(view.id);
    if (!desc || view.hideInSelectCaseDialog || desc->comingSoon) continue;
    const ViewedCaseState stored = StoredViewState(view);
    const bool unlockDue = Below(stored, ViewedCaseState::Unlocked) && CaseUnlocked(*desc);
    const bool solvedDue = CaseSolved(*desc) && Below(stored, ViewedCaseState::Solved);
    if (unlockDue || solvedDue) return static_cast<int32_t>(i);
  }
  return -1;
}

// --- One card ---

void SelectCaseElement::Serialize(platform::Archive& a) {
  UnlockStoryElement::Serialize(a);
  a.Field("starsProgress", starsProgress)
      .Field("starsProgressPercentage", starsProgressPercentage)
      .Field("caseNameKey", caseNameKey)
      .Field("StarsTextForUnlockLevel", StarsTextForUnlockLevel)
      .Field("LevelsTextToUnlockLevel", LevelsTextToUnlockLevel)
      .Field("scrollScaleCurve", scrollScaleCurve)
      .Field("canvasGroup", canvasGroup)
      .Field("cover", cover)
      .Field("coverLocked", coverLocked)
      .Field("coverComingSoon", coverComingSoon)
      .Field("animator", animator)
      .Field("piceLabel", piceLabel);
}

// Fills the card from its case. The settings and sharing objects are kept by pointer and have to
// outlive the card. The purchase fields of the base are set to chapter 0, so buying from a card
// buys the start of the case.
void SelectCaseElement::Init(const CaseViewDesc& view, const CaseDesc& desc, CaseSettings& settings,
                             const SharingSettings& sharing) {
  viewDesc_ = view;
  desc_ = desc;
  caseSettings_ = &settings;
  sharingSettings_ = &sharing;
  caseId = view.id;
  chapterId = 0;
  type = ConsumableDesc::GetChapterConsumableType(view.id, 0);
  location = PlayerDataUpdateLocation::SelectCaseScreen;
}

void SelectCaseElement::Awake() {
  // The listener is tied to the card's Life(), so it doesn't need removing by hand.
  onTransactionComplete.AddListener([this] { TrackMilestone(); }, Life());
}

void SelectCaseElement::OnEnable() {
  SetPriceText();
  EventManager::Subscribe<&SelectCaseElement::OnConsumableChanged>(this);
}

void SelectCaseElement::OnDisable() { EventManager::Unsubscribe<&SelectCaseElement::OnConsumableChanged>(this); }

void SelectCaseElement::OnDestroy() {
  // A card destroyed in the middle of its bought-case animation gives the input back.
  if (inputLocked_) EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
  inputLocked_ = false;
}

void SelectCaseElement::OnConsumableChanged(const EvConsumableChanged&) { UpdateView(); }

void SelectCaseElement::TrackMilestone() {
  SyncConsumableDesc request;
  request.type = desc_.type;
  // If no description is found for the case's type, the purchase goes untracked without a message.
  if (const ConsumableDesc* d = EventManager::SyncBroadcast(request).desc) {
    EventManager::Broadcast(EvTrackMilestone{d->milestoneName, std::string(ToString(currencyType))});
  }
}

void SelectCaseElement::SetPriceText() {
  if (auto* label = piceLabel.Get<platform::Text>(*this)) label->SetText(std::to_string(GetPrice()));
}

platform::Animator* SelectCaseElement::AnimatorOrNull() const {
  // The assigned animator has priority; the one on the card's own object is the fallback.
  if (auto* a = animator.Get<platform::Animator>(*this)) return a;
  return GetComponent<platform::Animator>();
}

void SelectCaseElement::UpdateView() {
  UnlockStoryElement::UpdateView();
  for (const platform::ObjectRef* ref : {&cover, &coverLocked, &coverComingSoon}) {
    if (auto* image = ref->Get<platform::Image>(*this)) image->SetSprite(viewDesc_.cover);
  }
  SetPriceText();
  caseNameKey.Invoke(viewDesc_.nameTextId);

  const ViewedCaseState stored = StoredViewState(viewDesc_);
  const bool locked = FeatureLocked(desc_.type);
  // The stored state counts too, so a case just bought still looks locked until its unlock
  // animation has been shown. OnPlayButtonClick relies on this flag as well, and it is only as
  // fresh as the last UpdateView.
  caseIsUnlocked_ = Balance(desc_.type) > 0 && !locked && !Below(stored, ViewedCaseState::Unlocked);

  SyncCaseStarsStats stars;
  stars.caseId = viewDesc_.id;
  EventManager::SyncBroadcast(stars);
  // 30 stars of 120 give the text "30/120" and a progress of 0.25. A total of zero gives progress
  // 0 instead of a division by zero.
  starsProgress.Invoke(std::to_string(stars.starsCount) + "/" + std::to_string(desc_.totalStarsCount));
  starsProgressPercentage.Invoke(desc_.totalStarsCount > 0 ? static_cast<float>(stars.starsCount) /
                                                                 static_cast<float>(desc_.totalStarsCount)
                                                           : 0.f);

  platform::Animator* a = AnimatorOrNull();
  SetBool(a, "ComingSoon", desc_.comingSoon);
  SetBool(a, "UnlockedState", caseIsUnlocked_ && !desc_.comingSoon);
  // Needs both the real and the viewed state, so the solved look doesn't appear before the solved
  // animation.
  SetBool(a, "CaseSolved", !Below(stored, ViewedCaseState::Solved) && CaseSolved(desc_));
  SetBool(a, "AllowBuyOrPlay", !locked);

  SyncFeatureUnlockRequirements requirements;
  // A locked case asks what unlocks the case itself; an open one asks about the requirements of
  // its free purchase.
  requirements.type = locked ? desc_.type : desc_.freePurchaseId;
  EventManager::SyncBroadcast(requirements);
  const CaseViewDesc* owner = caseSettings_ ? caseSettings_->Find(requirements.level.caseId) : nullptr;
  // The requirement may name a level of another case, so its title is looked up in the list. If
  // that case isn't listed, both texts keep their earlier content.
  if (!owner) {
    LogUtils::LogErrorFormat("Case desc not found {0}", requirements.level.caseId);
  } else {
    const std::string name =
        owner->nameTextId.empty() ? std::string()
                                  : LocalizationWrapper::GetLocalization(owner->nameTextId, "NO TRANSLATION");
    StarsTextForUnlockLevel.Invoke({FormatArg(requirements.starsForUnlock), FormatArg(name)});
    // Level indexes start at 0 and players count from 1, so index 4 is shown as 5.
    LevelsTextToUnlockLevel.Invoke({FormatArg(requirements.level.index + 1), FormatArg(name)});
  }
  SetBool(a, "StarsOrLevelsInfo", requirements.starsForUnlock > 0);
}

void SelectCaseElement::Animate(const char* trigger, std::function<void()> onComplete) {
  // There is room for one pending callback: starting another animation replaces it. With an
  // animator it waits until OnAnimationComplete is called.
  onanimationCompleteCallbackOrNull_ = std::move(onComplete);
  if (platform::Animator* a = AnimatorOrNull()) {
    a->SetTrigger(trigger);
    return;
  }
  // Without an animator nothing will call back: finish on the next frame.
  LogUtils::LogInfo("SelectCaseElement: no animator for " + std::string(trigger));
  // The timer's callback holds the card weakly, so it does nothing once the card is gone.
  const platform::WeakRef<SelectCaseElement> self(this);
  noAnimatorTimer_ = std::make_unique<Timer>(TimerType::EngineGraphic, 0, [self] {
    if (SelectCaseElement* card = self.Get()) card->OnAnimationComplete();
  });
}

void SelectCaseElement::AnimateUnlock(std::function<void()> onComplete) {
  Animate("CaseUnlockAnim", std::move(onComplete));
}

void SelectCaseElement::AnimateSolved(std::function<void()> onComplete) {
  Animate("CaseSolvedAnim", std::move(onComplete));
}

void SelectCaseElement::OnAnimationComplete() {
  // The view is refreshed before the callback, so the card already shows its new state when the
  // chain goes on.
  UpdateView();
  // The callback is taken out before it runs, because it may start the next animation on this same
  // card and store a new one. Clearing it afterwards would wipe that new callback and stall the
  // chain.
  if (auto done = std::exchange(onanimationCompleteCallbackOrNull_, nullptr)) done();
}

void SelectCaseElement::OnScrollChanged(float position, int32_t index, int32_t count) {
  // A single card has no neighbours to scale against, and count - 1 would divide by zero.
  if (count < 2) return;
  // Cards are spread evenly over the scroll range 0 to 1, and c tells where the position lies
  // between a card's two neighbours, with 0.5 meaning centred. With 5 cards the step is 0.25, so
  // card 2 spans 0.25 to 0.75: at position 0.5 c is 0.5, and at 0.25 it is 0.
  const float step = 1.f / static_cast<float>(count - 1);
  const float low = step * static_cast<float>(index - 1);
  const float high = step * static_cast<float>(index + 1);
  const float c = Clamp01((position - low) / (high - low));
  const float scale = scrollScaleCurve.Evaluate(c);
  GetGameObject().GetTransform().SetLocalScale({scale, scale, 1.f});
  const float d = std::fabs(c - 0.5f);
  auto* group = canvasGroup.Get<platform::CanvasGroup>(*this);
  if (!group) group = GetComponent<platform::CanvasGroup>();
  if (group) {
    // Every card takes taps, the centred one included.
    group->SetBlocksRaycasts(true);
    // A centred card is fully opaque. One page away d is 0.5, so the group's alpha is 1 - 0.5 /
    // 0.9, about 0.44, and the images below get 0.5.
    group->SetAlpha(Clamp01(1.f - d / 0.9f));
  }
  for (const platform::ObjectRef* ref : {&cover, &coverLocked}) {
    if (auto* image = ref->Get<platform::Image>(*this)) image->color = {1.f, 1.f, 1.f, Clamp01(1.f - d)};
  }
}

void SelectCaseElement::OnPlayButtonClick() {
  if (!caseIsUnlocked_ || desc_.comingSoon) {
    LogUtils::LogInfoFormat("SelectCaseElement.OnPlayButtonClick: case {0} is not unlocked", viewDesc_.id);
    return;
  }
  EventManager::Broadcast(EvReturnToCase{});
  // The chapter is switched only when another case is loaded. Playing the case already loaded just
  // returns to it and doesn't send the player back to chapter 0.
  if (LoadedCase() != viewDesc_.id) EventManager::Broadcast(EvSwitchChapter{viewDesc_.id, 0});
}

void SelectCaseElement::OnShareButtonClick() {
  // The settings given to Init are used if present, otherwise those of the current config.
  const SharingSettings& settings = sharingSettings_ ? *sharingSettings_ : Config().sharingSettings;
  const SharingDesc* sharing = settings.FindSharingCfg(SocialSharingType::CaseSolved);
  if (!sharing) return;
  const std::string link =
      settings.GetShareLink(SocialSharingType::CaseSolved, LocalizationWrapper::GetAppLocale(), viewDesc_.id);
  // The strings are built now and captured by value, so the completion can run after the card is
  // gone.
  const std::string reason = Format(sharing->eventTrackingReason, viewDesc_.id);
  const std::string where = EnumUtils::ConvertIdToSentence(location);
  // Through the share's checks: offline, or not connected, the player is told what is missing.
  FBActions::ShareFacebookLink(link, [reason, where] {
    EventManager::Broadcast(EvTrackShareComplete{reason, where});
  });
}

void SelectCaseElement::OnCaseBought() {
  // inputLocked_ records that this card holds the lock, so a second purchase event doesn't lock
  // twice and OnDestroy knows whether there is a lock to give back.
  if (!inputLocked_) EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, true});
  inputLocked_ = true;
  const platform::WeakRef<SelectCaseElement> self(this);
  AnimateUnlock([self] {
    SelectCaseElement* card = self.Get();
    if (!card) return;
    // Input is released before moving to the location, while the card is still known to exist.
    if (card->inputLocked_) EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
    card->inputLocked_ = false;
    card->MoveToLocation();
  });
}

// --- The carousel window ---

void SelectCaseWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("element", element)
      .Field("content", content)
      .Field("scroll", scroll)
      .Field("scrollInidicatorController", scrollInidicatorController)
      .Field("DiscreteScrollController", DiscreteScrollController);
}

tc::DiscreteScrollController* SelectCaseWindow::PagesOrNull() const {
  return DiscreteScrollController.Get<tc::DiscreteScrollController>(*this);
}

SelectCaseElement* SelectCaseWindow::ElementOrNull(int32_t index) const {
  // Out of range gives null, which the animation chain takes as having no card and goes on without
  // animating.
  if (index < 0 || index >= static_cast<int32_t>(elements_.size())) return nullptr;
  return elements_[static_cast<size_t>(index)];
}

void SelectCaseWindow::Awake() {
  Window::Awake();
  settings_ = &CaseSettings::Shared();
  platform::GameObject* parent = content.Resolve(*this);
  const auto original = element.Get();
  for (const CaseViewDesc& view : settings_->cases) {
    // Hidden cases and cases missing from the game config get no card; only the missing ones are
    // logged.
    if (view.hideInSelectCaseDialog) continue;
    const CaseDesc* desc = Config().FindCaseDesc(view.id);
    if (!desc) {
      LogUtils::LogErrorFormat("Desc not found for case {0} in game config", view.id);
      continue;
    }
    if (!parent || !original) continue;
    platform::GameObject* o = platform::Instantiate(original, &parent->GetTransform());
    auto* card = o ? o->GetComponent<SelectCaseElement>() : nullptr;
    if (!card) continue;
    o->SetName(std::string("Case") + std::string(ToString(view.id)));
    card->Init(view, *desc, *settings_, Config().sharingSettings);
    elements_.push_back(card);
  }
  if (auto* dots = scrollInidicatorController.Get<ScrollIndicatorController>(*this)) {
    // Counts the cards actually built, so skipped cases get no dot.
    dots->Init(static_cast<int32_t>(elements_.size()));
  }
}

void SelectCaseWindow::OnEnable() {
  Window::OnEnable();
  EventManager::Subscribe<&SelectCaseWindow::OnConsumableChanged>(this);
}

void SelectCaseWindow::OnDisable() {
  EventManager::Unsubscribe<&SelectCaseWindow::OnConsumableChanged>(this);
  Window::OnDisable();
}

void SelectCaseWindow::OnDestroy() {
  Window::OnDestroy();
  // Closed in the middle of its chain, the window must not leave the map locked.
  SetPlayerInputLocked(false);
  elements_.clear();
}

// Jumps to a case and starts the animation chain there. The index is used unchecked, so callers
// have to pass a valid position in cases.
void SelectCaseWindow::Focus(int32_t index) {
  focusedCaseIndex_ = index;
  focusedCaseId_ = settings_->cases[static_cast<size_t>(index)].id;
  if (auto* pages = PagesOrNull()) pages->SetPage(index);
  TryAnimateCurrentFocusedCase();
}

void SelectCaseWindow::Start() {
  Window::Start();
  // Chooses the opening page in order of priority: a case with an animation due, then an explicit
  // request in CaseToScroll, then the loaded case. Only the first two start the animation chain.
  const int32_t index = settings_->HasNotificationOnIndex();
  LogUtils::LogInfo("focusedCaseIndex " + std::to_string(index) + " case to scroll " +
                    std::to_string(settings_->CaseToScroll));
  const int32_t listed = static_cast<int32_t>(settings_->cases.size());
  if (index != -1) {
    Focus(index);
  } else if (settings_->CaseToScroll != -1) {
    const int32_t requested = settings_->CaseToScroll;
    // The request is cleared before it is used, so it works once, and one that is out of range is
    // dropped.
    settings_->CaseToScroll = -1;
    if (requested >= 0 && requested < listed) Focus(requested);
  } else {
    CaseId current = LoadedCase();
    SyncVariable<bool> onNext;
    onNext.name = GameVariable::OpenSelectCaseWindowOnNextCase;
    if (EventManager::SyncBroadcast(onNext).value) {
      if (current != CaseId::None) {
        SyncNextCaseId next;
        // With the variable set, the window opens on the case after the loaded one. The variable
        // is reset below so the next opening is back to normal.
        current = EventManager::SyncBroadcast(next).nextCaseId;
      }
      EventManager::Broadcast(EvSetVariable<bool>{GameVariable::OpenSelectCaseWindowOnNextCase, false});
    }
    focusedCaseId_ = current;
    focusedCaseIndex_ = settings_->IndexOf(current);
    // A case that isn't listed has index -1, so the first page is shown.
    if (auto* pages = PagesOrNull()) pages->SetPage(std::max(focusedCaseIndex_, 0));
  }
}

void SelectCaseWindow::SetPlayerInputLocked(bool locked) {
  // Broadcasts only on a change, which pairs each lock with one unlock. It also lets chain steps
  // ask for the lock again and OnDestroy release it without checking first.
  if (playerInputLocked_ == locked) return;
  playerInputLocked_ = locked;
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, locked});
}

// One step of the chain for the focused case. It takes the input lock, then either starts an
// animation or a scroll whose callback continues the chain, or finds nothing left to do and
// releases the lock. A new branch must do one or the other, or the player stays locked out.
void SelectCaseWindow::TryAnimateCurrentFocusedCase() {
  SetPlayerInputLocked(true);
  const int32_t listed = static_cast<int32_t>(settings_->cases.size());
  if (focusedCaseIndex_ < 0 || focusedCaseIndex_ >= listed) {
    SetPlayerInputLocked(false);
    return;
  }
  const CaseViewDesc& view = settings_->cases[static_cast<size_t>(focusedCaseIndex_)];
  const ViewedCaseState stored = StoredViewState(view);
  const bool hasNext = focusedCaseIndex_ + 1 < listed;
  const CaseViewDesc* nextView = hasNext ? &settings_->cases[static_cast<size_t>(focusedCaseIndex_ + 1)] : nullptr;
  const ViewedCaseState nextStored = nextView ? StoredViewState(*nextView) : ViewedCaseState::Locked;
  const CaseDesc* desc = Config().FindCaseDesc(view.id);
  const CaseDesc* nextDesc = nextView ? Config().FindCaseDesc(nextView->id) : nullptr;
  SelectCaseElement* card = ElementOrNull(focusedCaseIndex_);
  const platform::WeakRef<SelectCaseWindow> self(this);

  // Solved is checked before unlocked, so a case already solved but still stored below Unlocked
  // plays only the solved animation.
  if (desc && CaseSolved(*desc) && !Below(ViewedCaseState::Unlocked, stored)) {
    // Stored before the animation, so the refresh at its end already shows the card as solved and
    // the case isn't announced again.
    Store(view.id, ViewedCaseState::Solved);
    auto then = [self, hasNext] {
      SelectCaseWindow* w = self.Get();
      if (!w) return;
      if (hasNext) {
        // The lock is kept during the scroll and the next case takes over the chain; after the
        // last case it is released here.
        w->MoveToNextPage();
      } else {
        w->SetPlayerInputLocked(false);
      }
    };
    if (card) {
      card->AnimateSolved(then);
    } else {
      then();
    }
    return;
  }
  if (desc && CaseUnlocked(*desc) && Below(stored, ViewedCaseState::Unlocked)) {
    if (card) {
      card->AnimateUnlock([self] {
        // Goes over the same case again. Its stored state is Unlocked by then, so this branch is
        // not taken twice and the chain moves on to the next case or ends.
        if (SelectCaseWindow* w = self.Get()) w->TryAnimateCurrentFocusedCase();
      });
      Store(view.id, ViewedCaseState::Unlocked);
    } else {
      // The state has to be stored before the repeat call, which reads it back; with the old state
      // it would enter this branch again without end.
      Store(view.id, ViewedCaseState::Unlocked);
      TryAnimateCurrentFocusedCase();
    }
    return;
  }
  // Nothing is due on this case, but the next one is unlocked and the player has been shown no
  // more than its notification, so the chain scrolls there to animate it.
  if (nextDesc && !Below(ViewedCaseState::UnlockNotificationWindow, nextStored) && CaseUnlocked(*nextDesc)) {
    MoveToNextPage();
    return;
  }
  SetPlayerInputLocked(false);
}

// Scrolls one page on and continues the chain there. The caller must have checked that a next case
// exists, because the index is used unchecked on arrival.
void SelectCaseWindow::MoveToNextPage() {
  const platform::WeakRef<SelectCaseWindow> self(this);
  auto arrived = [self] {
    SelectCaseWindow* w = self.Get();
    if (!w) return;
    // The focus moves only on arrival, so it still names the old case while the scroll runs.
    w->focusedCaseIndex_ += 1;
    w->focusedCaseId_ = w->settings_->cases[static_cast<size_t>(w->focusedCaseIndex_)].id;
    w->TryAnimateCurrentFocusedCase();
  };
  if (auto* pages = PagesOrNull()) {
    pages->MoveToPage(focusedCaseIndex_ + 1, arrived, 1000);
  } else {
    // Without a page controller there is no scroll to wait for, so the chain continues at once.
    arrived();
  }
}

void SelectCaseWindow::OnConsumableChanged(const EvConsumableChanged&) {
  // A set lock means a chain is already running. Starting another would move the focus from under
  // its callbacks.
  if (playerInputLocked_) return;
  const int32_t index = settings_->HasNotificationOnIndex();
  if (index == -1) return;
  // Locked before the scroll starts, so further changes during it are ignored by the check above.
  SetPlayerInputLocked(true);
  focusedCaseIndex_ = index;
  focusedCaseId_ = settings_->cases[static_cast<size_t>(index)].id;
  const platform::WeakRef<SelectCaseWindow> self(this);
  auto focus = [self] {
    if (SelectCaseWindow* w = self.Get()) w->TryAnimateCurrentFocusedCase();
  };
  if (auto* pages = PagesOrNull()) {
    pages->MoveToPage(index, focus, 1000);
  } else {
    focus();
  }
}

void SelectCaseWindow::OnScrollChanged(platform::Vector2) {
  auto* view = scroll.Get<platform::ScrollRect>(*this);
  // Without a scroll view the cards are laid out as at the left end.
  const float x = view ? view->HorizontalNormalizedPosition() : 0.f;
  const int32_t n = static_cast<int32_t>(elements_.size());
  for (int32_t i = 0; i < n; ++i) elements_[static_cast<size_t>(i)]->OnScrollChanged(x, i, n);
}

// --- Tab toggles ---

template <class T>
void ToggleButtonHandler<T>::TurnOn() {
  if (auto* t = toggle.Get<platform::Toggle>(*this)) t->SetIsOn(true);
}

// The template's body is in this source file, so the event types used elsewhere are instantiated
// here. Another event type needs its own line, or TurnOn won't link.
template class ToggleButtonHandler<EvReturnToCase>;
template class ToggleButtonHandler<EvToggleSelectCase>;

void ToggleSelectCase::Serialize(platform::Archive& a) {
  ToggleButtonHandler<EvToggleSelectCase>::Serialize(a);
  a.Field("slot", slot).Field("group", group);
}

void ToggleSelectCase::OpenSelectCaseTab() {
  if (auto* strip = group.Get<WindowsToggleGroup>(*this)) strip->OpenWindow(WindowID::SelectCase);
}

void ToggleSelectCase::OnEnable() {
  ToggleButtonHandler<EvToggleSelectCase>::OnEnable();
  EventManager::Subscribe<&ToggleSelectCase::OnFeatureUnlockStateChanged>(this);
  EventManager::Subscribe<&ToggleSelectCase::OnConsumableChanged>(this);
  // Changes that happened while the toggle was disabled weren't heard, so the badge is worked out
  // afresh.
  UpdateBadge();
}

void ToggleSelectCase::OnDisable() {
  EventManager::Unsubscribe<&ToggleSelectCase::OnFeatureUnlockStateChanged>(this);
  EventManager::Unsubscribe<&ToggleSelectCase::OnConsumableChanged>(this);
  ToggleButtonHandler<EvToggleSelectCase>::OnDisable();
}

bool ToggleSelectCase::BadgeDue() const {
  for (const CaseViewDesc& view : CaseSettings::Shared().cases) {
    const CaseDesc* desc = Config().FindCaseDesc(view.id);
    if (!desc || view.hideInSelectCaseDialog) continue;
    // The badge is for a case the player may get but doesn't have yet: its feature is open and its
    // balance is zero. One such case is enough.
    if (!FeatureLocked(desc->type) && Balance(desc->type) <= 0) return true;
  }
  return false;
}

void ToggleSelectCase::UpdateBadge() {
  if (auto* badge = slot.Get<TemplateSlot>(*this)) badge->Toggle(BadgeDue());
}

}  // namespace tc

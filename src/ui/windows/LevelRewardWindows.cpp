/*
 * Runs the two windows that follow a won level. The results window shows score, stars and
 * leaderboard, and flies a key to the HUD through a chain of callbacks: PlayKeyTrajectory,
 * SecondKeyLeg, KeyLanded, DisposeKeyEffect. The box window moves from Wait to Opened to Complete,
 * granting on opening and closing through queued commands. Both raise the HUD's display offsets
 * with EvUpdateLocalDelta, guarded so that it happens once, and their OnDestroy does whatever the
 * normal path had not reached.
 */
#include "ui/windows/LevelRewardWindows.h"

#include "gameplay/field/Level.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/TransactionIds.h"
#include "gameplay/profile/TutorialEvents.h"
#include "gameplay/profile/RewardUtils.h"
#include "gameplay/profile/WindowEvents.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelFlow.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/story/RewardBoxSettings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/present/Screen.h"
#include "runtime/BezierTrajectory.h"
#include "runtime/CmdIF.h"
#include "runtime/CmdSequence.h"
#include "runtime/ConditionFunc.h"
#include "runtime/Executor.h"
#include "runtime/EnumUtils.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"
#include "runtime/Ticks.h"
#include "ui/UiComponents.h"
#include "ui/CmdWindow.h"
#include "ui/WindowContexts.h"
#include "services/AdShow.h"
#include "services/TrackingEvents.h"
#include "ui/windows/MysteryBox.h"

namespace tc {

// For a height of 1920 the half is 960, so the control point is (400, -1260, 0) and the end (75,
// -1160, 0), flown in 600 ms without delay. The halving is done in integers: 1081 gives 540.
KeyFlightLeg FirstKeyLeg(int32_t screenHeight) {
  const float half = static_cast<float>(screenHeight / 2);
  return {{400.f, -half - 300.f, 0.f}, {75.f, -half - 200.f, 0.f}, 600, 0};
}

LevelResultsWindow::LevelResultsWindow() = default;
LevelResultsWindow::~LevelResultsWindow() = default;

// One shared instance, made on the first call. Its callbacks may be unset, so TryShare tests each
// before calling it.
ResultsSharing& ResultsSharing::Installed() {
  static ResultsSharing sharing;
  return sharing;
}

// Must run before Start, which reads the score, level id and key flag from this copy.
void LevelResultsWindow::Init(const LevelResultsWindowContext& context) { context_ = context; }

void LevelResultsWindow::Start() {
  Window::Start();
  levelScore.Invoke(std::to_string(context_.stats.score));
  // The index counts from zero, so index 0 is shown as level 1.
  titleArgs.Invoke({FormatArg(context_.id.index + 1)});
  showKeyObject.Invoke(context_.hasKey);
  leaderboardOrNull = InstantiateLeaderboardPanel(leaderboardPanel, leaderboardContainer, *this, context_.id);
  // Asks the panel made just above, so the order matters; without a panel, sharing is off.
  canShare.Invoke(leaderboardOrNull && (leaderboardOrNull->IsPlaceGrowUp() || leaderboardOrNull->IsNewHiscore()));
  const LevelTemplate* level = AskLevelObject(context_.id);
  // A missing level counts as no thresholds: both star rows then stay as the scene has them, and
  // no animator is picked.
  const size_t thresholds = level ? level->Data().scoresForStars.size() : 0;
  if (thresholds > 0) {
    platform::GameObject* x3 = starsAnimatorX3.Resolve(*this);
    platform::GameObject* x5 = starsAnimatorX5.Resolve(*this);
    if (x3) x3->SetActive(thresholds == 3);
    if (x5) x5->SetActive(thresholds == 5);
    // Three thresholds use the first row and five the second; the animator kept here is the one
    // OnOpened drives.
    platform::GameObject* row = thresholds == 3 ? x3 : x5;
    starsAnimatorOrNull_ =
        platform::WeakRef<platform::Animator>(row ? row->GetComponent<platform::Animator>() : nullptr);
  }
  // Without a current timed-trail event the ordinary block shows.
  ShowTrailDescBlocks(TrailDescBlocksFor(level), levelResultsDesc, levelResultsDescTCT, *this);
}

void LevelResultsWindow::OnOpened() {
  Window::OnOpened();
  // Keeps the listener from being added twice if the window opens again. The same shared flag is
  // the listener's life token, and OnDestroy sets it to false because the lambda holds a bare
  // pointer to this window.
  if (!interstitialListening_) {
    interstitialListening_ = std::make_shared<bool>(true);
    forwardActionsOnClose.AddListener([this] { ShowInterstitial(); }, LifeToken(interstitialListening_));
  }
  // Start only picks the row; the star count reaches its animator here, once the window is open.
  if (platform::Animator* stars = starsAnimatorOrNull_.Get()) stars->SetInteger("Stars", context_.stats.stars);
}

void LevelResultsWindow::ShowInterstitial() {
  EventManager::Broadcast(EvShowAdOnDemand{AdType::Interstitial, true});
}

void LevelResultsWindow::TryShare() {
  if (!leaderboardOrNull) return;
  // A better place wins over a new hiscore, and is also the fallback when the panel reports
  // neither.
  const SocialSharingType type = leaderboardOrNull->IsPlaceGrowUp()   ? SocialSharingType::LevelPlaceUp
                                 : leaderboardOrNull->IsNewHiscore() ? SocialSharingType::LevelScoreUp
                                                                     : SocialSharingType::LevelPlaceUp;
  const SharingSettings& settings = GameConfigController::Current().GetConfig().sharingSettings;
  const SharingDesc* sharing = settings.FindSharingCfg(type);
  const ResultsSharing& services = ResultsSharing::Installed();
  // Sharing needs both a configured entry for the type and an installed callback. The locale is
  // optional: without its callback the link is asked for with an empty one.
  if (!sharing || !services.shareFacebookLink) return;
  const std::string locale = services.playerLocaleIso ? services.playerLocaleIso() : std::string();
  const std::string link = settings.GetShareLink(type, locale, CaseId::None);
  const std::string where = EnumUtils::ConvertIdToSentence(PlayerDataUpdateLocation::LevelResultsScreen) +
                            " " + ToString(context_.id);
  // Captures copies and not the window, so the completion may arrive after the window has closed.
  services.shareFacebookLink(link, [reason = sharing->eventTrackingReason, where] {
    EventManager::Broadcast(EvTrackShareComplete{reason, where});
  });
}

namespace {

// Asked again for each leg, since the HUD icon may have gone in between; callers treat null as no
// icon.
platform::Transform* KeysIcon() {
  SyncTutorialAnchor anchor;
  anchor.id = TutorialAnchorId::KeysIcon;
  return EventManager::SyncBroadcast(anchor).transform;
}

}  // namespace

bool LevelResultsWindow::KeyFlying() const {
  return keyTrajectoryOrNull_ && keyTrajectoryOrNull_->Running();
}

void LevelResultsWindow::PlayKeyTrajectory() {
  if (!context_.needGrantKey || flightStarted_) return;
  // Both flags are set before the icon and key are looked up, so a call that finds either missing
  // is not tried again. The key then reaches the counter through AccountKey in OnDestroy.
  flightStarted_ = true;
  needDestroyKeyOnComplete_ = true;
  platform::Transform* icon = KeysIcon();
  platform::GameObject* keyObject = key.Resolve(*this);
  if (!icon || !keyObject) return;
  keyObject_ = platform::WeakRef<platform::GameObject>(keyObject);
  if (platform::GameObject* c = chain.Resolve(*this)) c->SetActive(false);
  platform::Transform& keyTransform = keyObject->GetTransform();
  keyTransform.SetParent(icon, true);
  if (const auto effect = firstKeyEffect.Get()) platform::Instantiate(effect, &keyTransform);
  // Only this effect is remembered, because DisposeKeyEffect removes it separately; the first is
  // left as a child of the key.
  if (const auto effect = secondKeyEffect.Get()) {
    keyEffectOrNull_ = platform::WeakRef<platform::GameObject>(platform::Instantiate(effect, &keyTransform));
  }
  const KeyFlightLeg leg = FirstKeyLeg(platform::Screen::height);
  // The callback holds a bare pointer to the window, which is why the window owns the trajectory
  // and OnDestroy drops it.
  keyTrajectoryOrNull_ = std::make_unique<BezierTrajectory>(
      TimerType::EngineGraphic, keyTransform, platform::Vector3{leg.control[0], leg.control[1], leg.control[2]},
      platform::Vector3{leg.end[0], leg.end[1], leg.end[2]}, platform::Vector3{keyScale, keyScale, keyScale},
      TrajectoryParameters(leg.durationMs, EasingFunction::Ease::EaseOutQuad, EasingFunction::Ease::Linear),
      leg.delayMs, [this] { SecondKeyLeg(); });
}

void LevelResultsWindow::SecondKeyLeg() {
  keyTrajectoryOrNull_.reset();
  // Counted before the icon is looked up, so the HUD gains its key even when the second leg cannot
  // be flown.
  AccountKey();
  platform::Transform* icon = KeysIcon();
  platform::GameObject* keyObject = keyObject_.Get();
  if (!icon || !keyObject) {
    LogUtils::LogError("KeyBar Not found");
    DisposeKeyEffect();
    return;
  }
  // Waits 1000 ms and then flies for 1000 ms, so the key lands about 2600 ms after the first leg
  // began. A zero vector stands where the first leg passed keyScale.
  keyTrajectoryOrNull_ = std::make_unique<BezierTrajectory>(
      TimerType::EngineGraphic, keyObject->GetTransform(), platform::Vector3{}, icon->Position(),
      platform::Vector3{}, TrajectoryParameters(1000, EasingFunction::Ease::EaseInOutQuad, EasingFunction::Ease::Linear),
      1000, [this] { KeyLanded(); });
}

void LevelResultsWindow::KeyLanded() {
  // A timer already running means an earlier landing, so the effect goes at once instead of
  // getting another second.
  if (timerOrNull_) {
    DisposeKeyEffect();
    return;
  }
  // The effect trails the key for a moment after it lands.
  timerOrNull_.emplace(TimerType::EngineGraphic, 1000, [this] { DisposeKeyEffect(); });
}

// Reached from the timer, from a failed second leg and from OnDestroy, so each step tolerates
// having been done before.
void LevelResultsWindow::DisposeKeyEffect() {
  keyTrajectoryOrNull_.reset();
  if (platform::GameObject* effect = keyEffectOrNull_.Get()) platform::Destroy(effect);
  keyEffectOrNull_.Reset();
  timerOrNull_.reset();
}

void LevelResultsWindow::AccountKey() {
  // SecondKeyLeg and OnDestroy both call this; the flag makes them add one key between them, and
  // none when no key was to be granted.
  if (keyVisualWasAccounted_ || !context_.needGrantKey) return;
  keyVisualWasAccounted_ = true;
  EventManager::Broadcast(EvUpdateLocalDelta{ConsumableType::Keys, 1, {}});
}

void LevelResultsWindow::OnDestroy() {
  if (interstitialListening_) *interstitialListening_ = false;
  // Drops the trajectory and the timer first, so neither can call back into a window that is being
  // torn down.
  DisposeKeyEffect();
  // If the window goes before the first leg has ended, the counter still has to receive its key.
  AccountKey();
  // The key may have moved under the HUD: it goes with the window.
  if (needDestroyKeyOnComplete_) {
    if (platform::GameObject* keyObject = keyObject_.Get()) platform::Destroy(keyObject);
  }
  Window::OnDestroy();
}

void LevelResultsWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("levelScore", levelScore)
      .Field("titleArgs", titleArgs)
      .Field("showKeyObject", showKeyObject)
      .Field("canShare", canShare)
      .Field("starsAnimatorX3", starsAnimatorX3)
      .Field("starsAnimatorX5", starsAnimatorX5)
      .Field("leaderboardPanel", leaderboardPanel)
      .Field("leaderboardContainer", leaderboardContainer)
      .Field("levelResultsDesc", levelResultsDesc)
      .Field("levelResultsDescTCT", levelResultsDescTCT)
      .Field("key", key)
      .Field("chain", chain)
      .Field("keyScale", keyScale)
      .Field("firstKeyEffect", firstKeyEffect)
      .Field("secondKeyEffect", secondKeyEffect);
}

RewardBoxWindow::RewardBoxWindow() : executor_(std::make_unique<Executor>("RewardBoxWindow")) {}
RewardBoxWindow::~RewardBoxWindow() = default;

MysteryBox* RewardBoxWindow::BoxView() const { return mysteryBoxView.Get<MysteryBox>(*this); }

void RewardBoxWindow::OnEnable() {
  Window::OnEnable();
  EventManager::Subscribe<&RewardBoxWindow::OnButtonUp>(this);
}

void RewardBoxWindow::OnDisable() {
  EventManager::Unsubscribe<&RewardBoxWindow::OnButtonUp>(this);
  Window::OnDisable();
}

void RewardBoxWindow::Start() {
  Window::Start();
  // The box stands over the bare scene, not over the level's board.
  EvToggleUI hide;
  hide.visibilityGroup = UIGroup::GameFieldBackground;
  hide.visible = false;
  EventManager::Broadcast(hide);
  UpdateView();
}

// Opened and Complete both count as open; only Wait shows the closed box.
void RewardBoxWindow::UpdateView() { isBoxOpened.Invoke(state_ != State::Wait); }

void RewardBoxWindow::OnButtonUp(const EvButtonUp& ev) {
  // The back key walks through the same steps as the buttons: one press opens the box, the next
  // takes the reward, and in Complete it does nothing.
  if (ev.code != kBackKeyCode) return;
  if (state_ == State::Opened) TakeReward();
  else if (state_ == State::Wait) OpenMysteryBox();
}

void RewardBoxWindow::OpenMysteryBox() {
  // Opening is possible only from Wait, so a second tap cannot grant again.
  if (state_ != State::Wait) return;
  SyncModeState locked;
  locked.mode = Mode::PlayerInputLocked;
  // While input is locked the box stays in Wait, so the player can try again later.
  if (EventManager::SyncBroadcast(locked).enabled) return;
  // Changed before granting, so a call that comes back in during the grant is turned away by the
  // check above.
  state_ = State::Opened;
  const std::vector<ItemUnit> rewards = Rewards();
  // The list that comes back, not the one asked for, is what ReleaseOffsets later walks through.
  receivedRewards_ = GrantRewards(rewards);
  if (MysteryBox* box = BoxView()) box->Open(receivedRewards_);
  // Nothing to grant (the level or its list is missing, logged where it was asked): the box
  // is not counted as received, so a reward that could not be read is not lost for good.
  if (!rewards.empty()) OnRewardWasGranted();
  UpdateView();
}

std::vector<ItemUnit> RewardBoxWindow::GrantRewards(const std::vector<ItemUnit>& rewards) {
  return RewardUtils::GrantRewards(rewards, ConsumableType::Coins, PlayerDataUpdateReason::LevelComplete,
                                   Location(), static_cast<int32_t>(rewards.size()), false,
                                   TransactionId());
}

void RewardBoxWindow::TakeReward() {
  auto take = std::make_unique<CmdSequence>();
  // The steps run in order: complete and lock, bring up the fader, then release, close and unlock.
  // Input therefore stays locked for the whole fade.
  take->AddCommand(flow::Action([this] {
    state_ = State::Complete;
    LockInput();
  }));
  take->AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::ScreenFader));
  take->AddCommand(flow::Action([this] {
    // Released before Close, and the list is emptied, so OnDestroy finds nothing left to add a
    // second time.
    ReleaseOffsets();
    Close();
    UnlockInput();
  }));
  // Queued behind a take already under way, it finds the box complete and does nothing.
  executor_->AddCommand(std::make_unique<CmdIF>(
      std::make_shared<ConditionFunc>([this] { return state_ == State::Opened; }), std::move(take),
      nullptr));
}

// Raises each type's display offset by the granted count. If 50 coins were held back with an
// offset of -50, this brings it to 0 and the bar shows the full balance.
void RewardBoxWindow::ReleaseOffsets() {
  for (const ItemUnit& item : receivedRewards_) {
    EventManager::Broadcast(EvUpdateLocalDelta{item.type, item.count, {}});
  }
  receivedRewards_.clear();
}

void RewardBoxWindow::LockInput() {
  // The flag records that this window took the lock, so UnlockInput never lifts a lock that was
  // set elsewhere.
  if (inputLocked_) return;
  inputLocked_ = true;
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, true});
}

void RewardBoxWindow::UnlockInput() {
  if (!inputLocked_) return;
  inputLocked_ = false;
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
}

void RewardBoxWindow::OnDestroy() {
  Window::OnDestroy();
  // The queued commands capture this window, so the executor is disposed before the rest is
  // cleaned up.
  executor_->Dispose();
  // Closed another way (all windows at once, a fatal error), or gone while the fader came up:
  // the HUD still gets its counts and the input comes back.
  ReleaseOffsets();
  UnlockInput();
}

void RewardBoxWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("updateBoxSkin", updateBoxSkin)
      .Field("isBoxOpened", isBoxOpened)
      .Field("mysteryBoxView", mysteryBoxView);
}

void MysteryBoxController::UpdateView() {
  RewardBoxWindow::UpdateView();
  const LevelTemplate* level = AskLevelObject(levelId);
  if (!level) return;
  const std::string skin = RewardBoxSettings::Shared().GetSkinName(level->Data().rewardBoxType);
  // A missing level or an empty skin name leaves the box with the skin it already has.
  if (!skin.empty()) updateBoxSkin.Invoke(skin);
}

std::vector<ItemUnit> MysteryBoxController::Rewards() const {
  const LevelTemplate* level = AskLevelObject(levelId);
  // A missing level and an empty list are treated alike: the empty result tells OpenMysteryBox not
  // to record the box as received.
  if (!level || level->Data().mysteryBoxRewards.empty()) {
    LogUtils::LogErrorFormat("Mystery box reward not found for {0}", ToString(levelId));
    return {};
  }
  return level->Data().mysteryBoxRewards;
}

std::string MysteryBoxController::TransactionId() const {
  // The attempt the record holds is the one just won: a win played again after a kill opens
  // the box under the same ids, and the service grants it once.
  return TransactionIds::LevelBox(levelId, TransactionIds::RecordedAttempt(levelId));
}

void MysteryBoxController::OnRewardWasGranted() {
  // Recorded before the event goes out, so listeners are told only after the reward has been noted
  // for the level.
  RecordRewardForLevel(levelId, LevelRewardType::MysteryBox);
  EventManager::Broadcast(EvMysteryBoxOpened{});
}

void RegisterLevelRewardWindows() {
  RegisterWindow<LevelResultsWindow>("LevelResultsWindow")
      .Method<&LevelResultsWindow::PlayKeyTrajectory>("PlayKeyTrajectory")
      .Method<&LevelResultsWindow::TryShare>("TryShare");
  // The handlers are RewardBoxWindow's own, registered under the name of the concrete window that
  // inherits them.
  RegisterWindow<MysteryBoxController>("MysteryBoxController")
      .Method<&RewardBoxWindow::OpenMysteryBox>("OpenMysteryBox")
      .Method<&RewardBoxWindow::TakeReward>("TakeReward");
  RegisterMysteryBox();
  // Ties each window to the type of context it is opened with; a new window that takes a context
  // needs its pair here as well as its registration above.
  WindowContexts::Register<LevelResultsWindow, LevelResultsWindowContext>(
      "LevelResultsWindow", "LevelResultsWindowContext");
  WindowContexts::Register<MysteryBoxController, LevelWindowContext>("MysteryBoxController",
                                                               "LevelWindowContext");
}

}  // namespace tc

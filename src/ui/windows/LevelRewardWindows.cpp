#include "ui/windows/LevelRewardWindows.h"

#include "gameplay/field/Level.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/TransactionIds.h"
#include "gameplay/profile/TutorialEvents.h"
#include "gameplay/profile/WindowEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/present/Screen.h"
#include "runtime/BezierTrajectory.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"
#include "runtime/Ticks.h"
#include "ui/UiComponents.h"
#include "ui/WindowContexts.h"

namespace tc {

KeyFlightLeg FirstKeyLeg(int32_t screenHeight) {
  const float half = static_cast<float>(screenHeight / 2);
  return {{400.f, -half - 300.f, 0.f}, {75.f, -half - 200.f, 0.f}, 600, 0};
}

LevelResultsWindow::LevelResultsWindow() = default;
LevelResultsWindow::~LevelResultsWindow() = default;

void LevelResultsWindow::Init(const LevelResultsWindowContext& context) { context_ = context; }

void LevelResultsWindow::Start() {
  Window::Start();
  levelScore.Invoke(std::to_string(context_.stats.score));
  titleArgs.Invoke({FormatArg(context_.id.index + 1)});
  showKeyObject.Invoke(context_.hasKey);
  leaderboardOrNull = InstantiateLeaderboardPanel(leaderboardPanel, leaderboardContainer, *this, context_.id);
  canShare.Invoke(leaderboardOrNull && (leaderboardOrNull->IsPlaceGrowUp() || leaderboardOrNull->IsNewHiscore()));
}

void LevelResultsWindow::OnOpened() {
  Window::OnOpened();
  stars.Invoke(context_.stats.stars);
}

namespace {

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
  if (const auto effect = secondKeyEffect.Get()) {
    keyEffectOrNull_ = platform::WeakRef<platform::GameObject>(platform::Instantiate(effect, &keyTransform));
  }
  const KeyFlightLeg leg = FirstKeyLeg(platform::Screen::height);
  keyTrajectoryOrNull_ = std::make_unique<BezierTrajectory>(
      TimerType::EngineGraphic, keyTransform, platform::Vector3{leg.control[0], leg.control[1], leg.control[2]},
      platform::Vector3{leg.end[0], leg.end[1], leg.end[2]}, platform::Vector3{keyScale, keyScale, keyScale},
      TrajectoryParameters(leg.durationMs, EasingFunction::Ease::EaseOutQuad, EasingFunction::Ease::Linear),
      leg.delayMs, [this] { SecondKeyLeg(); });
}

void LevelResultsWindow::SecondKeyLeg() {
  keyTrajectoryOrNull_.reset();
  AccountKey();
  platform::Transform* icon = KeysIcon();
  platform::GameObject* keyObject = keyObject_.Get();
  if (!icon || !keyObject) {
    LogUtils::LogError("KeyBar Not found");
    DisposeKeyEffect();
    return;
  }
  keyTrajectoryOrNull_ = std::make_unique<BezierTrajectory>(
      TimerType::EngineGraphic, keyObject->GetTransform(), platform::Vector3{}, icon->Position(),
      platform::Vector3{}, TrajectoryParameters(1000, EasingFunction::Ease::EaseInOutQuad, EasingFunction::Ease::Linear),
      1000, [this] { KeyLanded(); });
}

void LevelResultsWindow::KeyLanded() {
  if (timerOrNull_) {
    DisposeKeyEffect();
    return;
  }
  // The effect trails the key for a moment after it lands.
  timerOrNull_.emplace(TimerType::EngineGraphic, 1000, [this] { DisposeKeyEffect(); });
}

void LevelResultsWindow::DisposeKeyEffect() {
  keyTrajectoryOrNull_.reset();
  if (platform::GameObject* effect = keyEffectOrNull_.Get()) platform::Destroy(effect);
  keyEffectOrNull_.Reset();
  timerOrNull_.reset();
}

void LevelResultsWindow::AccountKey() {
  if (keyVisualWasAccounted_ || !context_.needGrantKey) return;
  keyVisualWasAccounted_ = true;
  EventManager::Broadcast(EvUpdateLocalDelta{ConsumableType::Keys, 1, {}});
}

void LevelResultsWindow::OnDestroy() {
  DisposeKeyEffect();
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
      .Field("stars", stars)
      .Field("leaderboardPanel", leaderboardPanel)
      .Field("leaderboardContainer", leaderboardContainer)
      .Field("key", key)
      .Field("chain", chain)
      .Field("keyScale", keyScale)
      .Field("firstKeyEffect", firstKeyEffect)
      .Field("secondKeyEffect", secondKeyEffect);
}

std::string RewardBoxWindow::GetSkinName(int32_t boxType) const {
  switch (boxType) {
    case 1: return redBoxSkinName;
    case 2: return silverBoxSkinName;
    case 3: return goldenBoxSkinName;
    default: return {};
  }
}

std::pair<std::string, std::string> RewardBoxWindow::OpenAnimations(size_t n) {
  switch (n) {
    case 1: return {"opening", "open"};
    case 2: return {"opening2", "open2"};
    case 3: return {"opening3", "open3"};
    case 4: return {"opening4", "open4"};
    default:
      LogUtils::LogErrorFormat("[RewardBox][GetOpenAnimations][Unsupported amount of rewards: {0}]",
                               static_cast<int64_t>(n));
      return {"opening4", "open4"};
  }
}

std::vector<ItemUnit> RewardBoxWindow::Rewards() const {
  const LevelTemplate* level = AskLevelObject(levelId_);
  return level ? level->Data().mysteryBoxRewards : std::vector<ItemUnit>{};
}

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
  UpdateView();
}

void RewardBoxWindow::UpdateView() {
  isBoxOpened.Invoke(false);
  const LevelTemplate* level = AskLevelObject(levelId_);
  if (!level) return;
  const std::string skin = GetSkinName(level->Data().rewardBoxType);
  if (!skin.empty()) updateBoxSkin.Invoke(skin);
}

void RewardBoxWindow::OnButtonUp(const EvButtonUp& ev) {
  if (ev.code != kBackKeyCode) return;
  if (state_ == State::Opened) TakeReward();
  else if (state_ == State::Wait) OpenMysteryBox();
}

void RewardBoxWindow::OpenMysteryBox() {
  if (state_ != State::Wait) return;
  SyncModeState locked;
  locked.mode = Mode::PlayerInputLocked;
  if (EventManager::SyncBroadcast(locked).enabled) return;
  const std::vector<ItemUnit> rewards = Rewards();
  if (rewards.empty()) {
    // Nothing to grant: the box opens empty and is not counted as received.
    LogUtils::LogErrorFormat("Mystery box reward not found for {0}", ToString(levelId_));
    state_ = State::Opened;
    isBoxOpened.Invoke(true);
    return;
  }
  state_ = State::Opened;
  receivedRewards_ = GrantRewards(rewards);
  const auto [once, loop] = OpenAnimations(receivedRewards_.size());
  playOnce.Invoke(once);
  playLoop.Invoke(loop);
  EventManager::Broadcast(EvMysteryBoxChanged{});
  // One view per bone: more rewards than bones are granted but not all drawn.
  std::vector<FormatArg> texts;
  for (size_t i = 0; i < receivedRewards_.size() && i < itemAtachments.size(); ++i) {
    views_.emplace_back(receivedRewards_[i], itemAtachments[i]);
    texts.emplace_back("+" + std::to_string(receivedRewards_[i].count));
  }
  // A box with fewer rewards than places leaves the other places empty, not "{1}".
  while (texts.size() < itemAtachments.size()) texts.emplace_back(std::string());
  rewardTexts.Invoke(texts);
  OnRewardWasGranted();
  isBoxOpened.Invoke(true);
}

std::vector<ItemUnit> RewardBoxWindow::GrantRewards(const std::vector<ItemUnit>& rewards) {
  std::vector<ItemUnit> granted;
  // The attempt the record holds is the one just won: a win played again after a kill opens
  // the box under the same ids, and the service grants it once.
  const std::string box =
      TransactionIds::LevelBox(levelId_, TransactionIds::RecordedAttempt(levelId_));
  for (size_t i = 0; i < rewards.size(); ++i) {
    const ItemUnit& item = rewards[i];
    if (item.count <= 0) continue;
    const TransactionInfo info{PlayerDataUpdateReason::LevelComplete,
                               PlayerDataUpdateLocation::MysteryBox, TransactionIds::Item(box, i), {}};
    EventManager::Broadcast(EvAddConsumable{item.count, -item.count, item.type, info});
    granted.push_back(item);
  }
  return granted;
}

void RewardBoxWindow::OnRewardWasGranted() {
  RecordRewardForLevel(levelId_, LevelRewardType::MysteryBox);
  EventManager::Broadcast(EvMysteryBoxOpened{});
}

void RewardBoxWindow::TakeReward() {
  if (state_ != State::Opened) return;
  state_ = State::Complete;
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, true});
  inputLocked_ = true;
  ReleaseOffsets();
  Close();
  UnlockInput();
}

void RewardBoxWindow::ReleaseOffsets() {
  for (const ItemUnit& item : receivedRewards_) {
    EventManager::Broadcast(EvUpdateLocalDelta{item.type, item.count, {}});
  }
  receivedRewards_.clear();
}

void RewardBoxWindow::UnlockInput() {
  if (!inputLocked_) return;
  inputLocked_ = false;
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, false});
}

void RewardBoxWindow::OnDestroy() {
  // Closed another way (all windows at once, a fatal error): the HUD still gets its counts.
  ReleaseOffsets();
  UnlockInput();
  Window::OnDestroy();
}

void RewardBoxWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("updateBoxSkin", updateBoxSkin)
      .Field("isBoxOpened", isBoxOpened)
      .Field("playOnce", playOnce)
      .Field("playLoop", playLoop)
      .Field("rewardTexts", rewardTexts)
      .Field("itemAtachments", itemAtachments)
      .Field("redBoxSkinName", redBoxSkinName)
      .Field("silverBoxSkinName", silverBoxSkinName)
      .Field("goldenBoxSkinName", goldenBoxSkinName);
}

void RegisterLevelRewardWindows() {
  RegisterWindow<LevelResultsWindow>("LevelResultsWindow")
      .Method<&LevelResultsWindow::PlayKeyTrajectory>("PlayKeyTrajectory");
  RegisterWindow<RewardBoxWindow>("MysteryBoxController")
      .Method<&RewardBoxWindow::OpenMysteryBox>("OpenMysteryBox")
      .Method<&RewardBoxWindow::TakeReward>("TakeReward");
  WindowContexts::Register<LevelResultsWindow, LevelResultsWindowContext>(
      "LevelResultsWindow", "LevelResultsWindowContext");
  WindowContexts::Register<RewardBoxWindow, LevelWindowContext>("MysteryBoxController",
                                                               "LevelWindowContext");
}

}  // namespace tc

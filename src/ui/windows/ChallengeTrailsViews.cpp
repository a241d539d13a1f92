/*
 * Shows the state of challenge trails on the map, moves the player into and out of their scenes,
 * and presents their rewards. The views pull a fresh snapshot through synchronous broadcasts
 * whenever an event or lifecycle call reaches them, then push the values into their output events.
 * Those that listen subscribe in OnEnable and unsubscribe in OnDisable, which their destructors
 * call as well. Scene changes run as queued commands behind a latch, so repeated notices start one
 * change only. The reward window copies one tier for display and leaves the granting to a
 * broadcast.
 */
#include "ui/windows/ChallengeTrailsViews.h"

#include <algorithm>
#include <string>

#include "app/ShellEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/RewardBoxSettings.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Reachability.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdLogMessage.h"
#include "runtime/CmdToggleMode.h"
#include "runtime/CmdWaitEvent.h"
#include "runtime/CommandReaper.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "runtime/TimerUtils.h"
#include "ui/CmdWindow.h"
#include "ui/UiComponents.h"
#include "ui/WindowContexts.h"
#include "ui/WindowsManager.h"
#include "ui/windows/LevelWindows.h"

namespace tc {

namespace {

SyncChallengeTrailState TrailState() {
  SyncChallengeTrailState s;
  return EventManager::SyncBroadcast(s);
}

SyncGetCurrentChallengeTrailsEventDesc CurrentEvent() {
  SyncGetCurrentChallengeTrailsEventDesc r;
  return EventManager::SyncBroadcast(r);
}

// A network alone is not enough: until the server time is initialized the trail counts as offline,
// because the event's state depends on the clock.
bool Reachable() {
  SyncServerTimeInitialized time;
  EventManager::SyncBroadcast(time);
  return time.initialized &&
         platform::Reachability::Current() != platform::NetworkReachability::NotReachable;
}

CommandPtr Action(std::function<void()> action) {
  return std::make_unique<CmdInvokeAction<>>(std::move(action));
}

}  // namespace

// --- the map panel ---

ChallengeTrailsView::~ChallengeTrailsView() { OnDisable(); }

// The state is read at once as well, since a change announced while this was disabled was not
// heard.
void ChallengeTrailsView::OnEnable() {
  EventManager::Subscribe<&ChallengeTrailsView::OnStateChanged>(this);
  EventManager::Subscribe<&ChallengeTrailsView::OnChapterInitialized>(this);
  ValidateState();
}

void ChallengeTrailsView::Start() { ValidateState(); }

void ChallengeTrailsView::OnDisable() {
  EventManager::Unsubscribe<&ChallengeTrailsView::OnStateChanged>(this);
  EventManager::Unsubscribe<&ChallengeTrailsView::OnChapterInitialized>(this);
}

// Exactly one of locked, active, upcoming, none and offline comes out true. Offline switches the
// other four off; online, a running event is split by isUnlocked and a missing one by
// hasNextEvent. For example, online with a running event and isUnlocked false gives isLocked
// alone, even when a next event is known. A new state must keep these conditions exclusive, or two
// parts of the panel show together.
void ChallengeTrailsView::ValidateState() {
  const bool reachable = Reachable();
  const SyncChallengeTrailState s = TrailState();
  isLocked.Invoke(reachable && !s.isUnlocked && s.hasActiveEvent);
  // The index counts from zero and the label from one: index 9 is shown as 10.
  updateLevelIndexToUnlock.Invoke({FormatArg(s.levelIndexToUnlock + 1)});
  hasActiveEvent.Invoke(reachable && s.isUnlocked && s.hasActiveEvent);
  hasUpcomingEvent.Invoke(reachable && s.hasNextEvent && !s.hasActiveEvent);
  noEventsAvailable.Invoke(reachable && !s.hasNextEvent && !s.hasActiveEvent);
  noConnection.Invoke(!reachable);
  // Without a description the flag keeps its last value, which UpdateView reads below.
  if (s.desc) isTimedTrailChallenge = s.desc->isTimedChallengeTrail;
  isNew.Invoke(reachable && s.isNew);
  // The panel's tap switches to the running trail; where that goes nowhere (no trail, or its
  // own map) the panel is no button, rather than one that silently does nothing.
  if (auto* button = GetComponent<platform::Button>()) {
    button->SetEnabled(reachable && ChallengeTrailsActions::CanOpenActiveChallengeTrailsEventScene());
  }
  // Offline, the texts and images keep what they last showed.
  if (reachable) UpdateView(s.viewDesc);
}

void ChallengeTrailsView::UpdateView(const ChallengeTrailsEventViewDesc* viewDesc) {
  // This goes out before the null check, so a timed trail announces it even when there is no view
  // description to show.
  if (isTimedTrailChallenge) {
    TimedChallengeTrailsHUDPartOff off;
    EventManager::SyncBroadcast(off);
  }
  if (!viewDesc) return;
  updateEventName.Invoke(viewDesc->eventNameTitle);
  updateStarsInfoDesc1.Invoke(viewDesc->starsInfoDesc1);
  updateStarsInfoDesc2.Invoke(viewDesc->starsInfoDesc2);
  updateUnlockDesc.Invoke(viewDesc->unlockDesc);
  updateProgressBarLocationTooltip.Invoke(viewDesc->progressBarLocationTooltip);
  stars72.Invoke(viewDesc->star72);
  stars92.Invoke(viewDesc->star92);
  stars176.Invoke(viewDesc->star176);
  stars224.Invoke(viewDesc->star224);
  progressBarStars.Invoke(viewDesc->progressBarStar);
  progressBarCounters.Invoke(viewDesc->progressBarCounter);
  progressBarLocation.Invoke(viewDesc->progressBarLocation);
}

// isTimedTrailChallenge is left out because ValidateState derives it from the running event.
void ChallengeTrailsView::Serialize(platform::Archive& a) {
  a.Field("isLocked", isLocked)
      .Field("hasActiveEvent", hasActiveEvent)
      .Field("hasUpcomingEvent", hasUpcomingEvent)
      .Field("noEventsAvailable", noEventsAvailable)
      .Field("noConnection", noConnection)
      .Field("isNew", isNew)
      .Field("updateUnlockDesc", updateUnlockDesc)
      .Field("updateProgressBarLocationTooltip", updateProgressBarLocationTooltip)
      .Field("updateEventName", updateEventName)
      .Field("updateStarsInfoDesc1", updateStarsInfoDesc1)
      .Field("updateStarsInfoDesc2", updateStarsInfoDesc2)
      .Field("updateLevelIndexToUnlock", updateLevelIndexToUnlock)
      .Field("stars72", stars72)
      .Field("stars92", stars92)
      .Field("stars176", stars176)
      .Field("stars224", stars224)
      .Field("progressBarStars", progressBarStars)
      .Field("progressBarCounters", progressBarCounters)
      .Field("progressBarLocation", progressBarLocation);
}

// --- countdowns ---

ChallengeTrailsTimer::~ChallengeTrailsTimer() { OnDisable(); }

void ChallengeTrailsTimer::OnEnable() {
  EventManager::Subscribe<&ChallengeTrailsTimer::OnUpdate>(this);
  // Fills the labels right away instead of leaving them stale until the next update event.
  Refresh();
}

void ChallengeTrailsTimer::OnDisable() {
  EventManager::Unsubscribe<&ChallengeTrailsTimer::OnUpdate>(this);
}

// An output whose event is absent is not invoked and keeps its last text; hiding it is left to
// others.
void ChallengeTrailsTimer::Refresh() {
  const SyncChallengeTrailState s = TrailState();
  if (s.hasActiveEvent) {
    updateCurrentEventTimer.Invoke({FormatArg(TimerUtils::CreateTimeString(s.timeLeftInMS))});
  }
  if (s.hasNextEvent) {
    updateNextEventTimer.Invoke({FormatArg(TimerUtils::CreateTimeString(s.timeLeftInMS))});
  }
}

void ChallengeTrailsTimer::Serialize(platform::Archive& a) {
  a.Field("updateNextEventTimer", updateNextEventTimer)
      .Field("updateCurrentEventTimer", updateCurrentEventTimer);
}

// --- the star bar ---

void ChallengeTrailsChest::UpdateView(int32_t stars, bool opened) {
  // The values are kept besides being sent out, so that Stars and Opened can answer later.
  stars_ = stars;
  opened_ = opened;
  updateCounter.Invoke(std::to_string(stars));
  isOpened.Invoke(opened);
}

void ChallengeTrailsChest::Serialize(platform::Archive& a) {
  a.Field("updateCounter", updateCounter).Field("isOpened", isOpened);
}

ChallengeTrailsBar::~ChallengeTrailsBar() { OnDisable(); }

void ChallengeTrailsBar::OnEnable() {
  EventManager::Subscribe<&ChallengeTrailsBar::OnLevelStatsChanged>(this);
  UpdateView();
}

void ChallengeTrailsBar::Start() {
  // The chests are built before the parts are hidden: without a container they become direct
  // children of this object and must be hidden with the rest.
  UpdateView();
  TimedChallengeTrailBarObjectsManagement(false);
}

void ChallengeTrailsBar::OnDisable() {
  EventManager::Unsubscribe<&ChallengeTrailsBar::OnLevelStatsChanged>(this);
}

void ChallengeTrailsBar::OnDestroy() { DestroyChests(); }

void ChallengeTrailsBar::OnLevelStatsChanged(const EvLevelStatsChanged& ev) {
  // A result without stars cannot move the bar, so the rebuild is skipped.
  if (ev.stats.stars >= 1) UpdateView();
}

void ChallengeTrailsBar::DestroyChests() {
  for (const auto& chest : chests_) {
    // The references are weak, so a chest already destroyed elsewhere reads as null and is passed
    // over.
    if (ChallengeTrailsChest* c = chest.Get()) platform::Destroy(&c->GetGameObject());
  }
  chests_.clear();
}

// Expects thresholds in ascending order. With tiers at 10, 20 and 40 and 25 stars, two tiers lie
// below, so k is 2 and prev is 20; the part within the third segment is 5 / 20 = 0.25, and the
// result is 2/3 + 1/3 * 0.25 = 0.75. Exactly 20 stars stop at k = 1 with that segment full, which
// gives 2/3.
float ChallengeTrailsBar::CalculateProgress(int32_t stars, const std::vector<int32_t>& thresholds) {
  const size_t n = thresholds.size();
  if (n == 0) return 0.f;
  size_t k = 0;
  while (k < n && thresholds[k] < stars) ++k;
  // Every threshold lies below the stars, so there is no next tier to measure against and the bar
  // is full.
  if (k == n) return 1.f;
  const int32_t prev = k == 0 ? 0 : thresholds[k - 1];
  const float segment = 1.f / static_cast<float>(n);
  // A segment without width (a first tier of 0 stars) is full.
  const float within = thresholds[k] > prev
                           ? static_cast<float>(stars - prev) / static_cast<float>(thresholds[k] - prev)
                           : 1.f;
  // The cap takes off what float rounding may add above 1 when the last segment is full.
  return std::min(1.f, static_cast<float>(k) * segment + segment * within);
}

void ChallengeTrailsBar::UpdateView() {
  const SyncGetCurrentChallengeTrailsEventDesc current = CurrentEvent();
  const ChallengeTrailsEventDesc* desc = current.desc;
  // With no current event the bar keeps its last look, chests included.
  if (!desc) return;
  if (platform::GameObject* o = textProgress.Resolve(*this)) o->SetActive(!desc->isTimedChallengeTrail);
  if (platform::GameObject* o = textProgressTCT.Resolve(*this)) o->SetActive(desc->isTimedChallengeTrail);
  const int32_t stars = ChallengeTrailProgress(*desc);
  // Chests are reused while their number matches the tiers and each is still alive; one dead or
  // empty slot rebuilds the whole set.
  bool alive = chests_.size() == desc->rewards.size();
  for (const auto& c : chests_) alive = alive && c.Get();
  if (!alive) {
    DestroyChests();
    platform::GameObject* container = chestsContainer.Resolve(*this);
    for (const ChallengeTrailsRewardDesc& tier : desc->rewards) {
      const platform::TemplateRef& ref = tier.isGoldenReward ? goldenChestTemplate : chestTemplate;
      ChallengeTrailsChest* chest = nullptr;
      if (auto t = ref.Get()) {
        platform::GameObject* o =
            platform::Instantiate(t, container ? &container->GetTransform() : &GetTransform());
        chest = o ? o->GetComponent<ChallengeTrailsChest>() : nullptr;
      }
      // A null is stored too when the template or its component is missing, so that slot i keeps
      // belonging to tier i in the loop below.
      chests_.emplace_back(chest);
    }
  }
  std::vector<int32_t> thresholds;
  for (size_t i = 0; i < desc->rewards.size(); ++i) {
    thresholds.push_back(desc->TierStars(i));
    // Reaching the threshold exactly opens the chest: 20 stars open the tier at 20.
    if (ChallengeTrailsChest* c = chests_[i].Get()) c->UpdateView(thresholds.back(), thresholds.back() <= stars);
  }
  // The total serves only the label; the fill is measured against the tiers, so the two need not
  // show the same proportion.
  int32_t total = GameConfigController::Current().GetConfig().GetTotalStarCountForCase(desc->id);
  const SyncChallengeTrailState state = TrailState();
  // Only the timed trail that is running now counts levels in place of stars, so 12 listed levels
  // and a progress of 3 read "3/12". The description is compared by address, hence both queries
  // must return the same object.
  if (desc->isTimedChallengeTrail && state.hasActiveEvent && state.desc == desc) {
    // The threshold is read, never written: granting must not depend on the bar being shown.
    total = static_cast<int32_t>(desc->listOfTCTLevels.size());
    SyncLevelsAmountFromConfig announce(desc->listOfTCTLevels);
    EventManager::SyncBroadcast(announce);
  }
  updateProgressLabel.Invoke({FormatArg(std::to_string(stars) + "/" + std::to_string(total))});
  progress_ = CalculateProgress(stars, thresholds);
  progressBar.Invoke(progress_);
}

// Does nothing outside a timed trail. The object itself stays active; only its image and direct
// children are switched, and deeper objects follow their parents.
void ChallengeTrailsBar::TimedChallengeTrailBarObjectsManagement(bool visible) {
  const SyncChallengeTrailState s = TrailState();
  if (!s.desc || !s.desc->isTimedChallengeTrail) return;
  if (auto* image = GetGameObject().GetComponent<platform::Image>()) image->SetImageEnabled(visible);
  for (const auto& child : GetGameObject().Children()) child->SetActive(visible);
}

void ChallengeTrailsBar::Serialize(platform::Archive& a) {
  a.Field("chestTemplate", chestTemplate)
      .Field("goldenChestTemplate", goldenChestTemplate)
      .Field("chestsContainer", chestsContainer)
      .Field("progressBar", progressBar)
      .Field("updateProgressLabel", updateProgressLabel)
      .Field("textProgress", textProgress)
      .Field("textProgressTCT", textProgressTCT);
}

// --- pins ---

ChallengeTrailsPinView::~ChallengeTrailsPinView() { OnDisable(); }

void ChallengeTrailsPinView::OnEnable() {
  EventManager::Subscribe<&ChallengeTrailsPinView::OnStateChanged>(this);
  UpdateView();
}

void ChallengeTrailsPinView::Start() { UpdateView(); }

void ChallengeTrailsPinView::OnDisable() {
  EventManager::Unsubscribe<&ChallengeTrailsPinView::OnStateChanged>(this);
}

void ChallengeTrailsPinView::UpdateView() {
  const ChallengeTrailsEventViewDesc* view = CurrentEvent().viewDesc;
  if (!view) return;
  stars.Invoke(view->pinStar);
  decorShown.Invoke(!view->pinDecor.empty());
  // An empty name is not sent on; decorShown has already said that there is nothing to draw.
  if (!view->pinDecor.empty()) decor.Invoke(view->pinDecor);
  tails.Invoke(view->pinTail);
  background.Invoke(view->pinBackground);
}

void ChallengeTrailsPinView::Serialize(platform::Archive& a) {
  a.Field("stars", stars)
      .Field("tails", tails)
      .Field("background", background)
      .Field("decor", decor)
      .Field("decorShown", decorShown);
}

// --- the trail scene ---

ChallengeTrailsContent::~ChallengeTrailsContent() {
  // Unsubscribing comes first, so no notice can queue a command on the executor while it is being
  // disposed.
  OnDisable();
  executor_.Dispose();
}

void ChallengeTrailsContent::OnEnable() {
  EventManager::Subscribe<&ChallengeTrailsContent::OnChallengeTrailsModeChanged>(this);
  EventManager::Subscribe<&ChallengeTrailsContent::OnGameControllerStateChanged>(this);
}

void ChallengeTrailsContent::OnDisable() {
  EventManager::Unsubscribe<&ChallengeTrailsContent::OnChallengeTrailsModeChanged>(this);
  EventManager::Unsubscribe<&ChallengeTrailsContent::OnGameControllerStateChanged>(this);
}

void ChallengeTrailsContent::OnDestroy() { executor_.Dispose(); }

void ChallengeTrailsContent::Start() {
  // The wait is queued ahead of the action, so the run is marked read only after the game has
  // started.
  executor_.AddCommand(std::make_unique<CmdWaitEvent<EvStartGame>>());
  executor_.AddCommand(Action([] { MarkRead(); }));
}

// The stats are looked up by id and start time together, so a later run of the same trail is
// marked separately. The change is made on a copy and broadcast, which leaves storing it to the
// listener.
void ChallengeTrailsContent::MarkRead() {
  const ChallengeTrailsEventDesc* desc = CurrentEvent().desc;
  if (!desc) return;
  SyncChallengeTrailsStats stats;
  stats.id = desc->id;
  stats.startTime = desc->startTimeInSeconds;
  // A run without stats has nothing to mark, and none are created here.
  if (!EventManager::SyncBroadcast(stats).stats) return;
  ChallengeTrailsEventStats read = *stats.stats;
  read.wasRead = true;
  EventManager::Broadcast(EvUpdateChallengeTrailsStats{read, false});
}

void ChallengeTrailsContent::ValidateState() {
  // One exit per scene: later notices before the scene goes change nothing.
  if (exitQueued_) return;
  // Events may follow each other without a gap: this trail is over too when another one runs.
  const SyncChallengeTrailState s = TrailState();
  SyncLoadedChapter loaded;
  EventManager::SyncBroadcast(loaded);
  // The player stays while the loaded trail is the running one. If trail A is loaded and B is
  // running, the ids differ and the exit goes on. A running event without a description gives
  // nothing to compare, so it changes nothing either.
  if (s.hasActiveEvent && (!s.desc || s.desc->id == loaded.caseId)) return;
  SyncGameState game;
  // Away from the map the latch stays open, so the next game state change tries again and the exit
  // happens once the map is back.
  if (!EventManager::SyncBroadcast(game).isLocation) return;
  exitQueued_ = true;
  executor_.AddCommand(std::make_unique<CmdLogMessage>("Exit from challenge trails mode"));
  // Input is locked before the fade so that no tap lands during it. The unlock stands ahead of the
  // load request, so it does not depend on this object outliving the scene.
  executor_.AddCommand(CmdToggleMode::LockInput());
  executor_.AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::ScreenFader));
  executor_.AddCommand(CmdToggleMode::UnlockInput());
  executor_.AddCommand(Action([] { EventManager::Broadcast(EvLoadLastPlayedStoryScene{}); }));
}

ChallengeTrailsSceneController::~ChallengeTrailsSceneController() {
  OnDisable();
  executor_.Dispose();
}

// No check is made on enabling: the switch waits for the first state change announced afterwards.
void ChallengeTrailsSceneController::OnEnable() {
  EventManager::Subscribe<&ChallengeTrailsSceneController::OnStateChanged>(this);
}

void ChallengeTrailsSceneController::OnDisable() {
  EventManager::Unsubscribe<&ChallengeTrailsSceneController::OnStateChanged>(this);
}

void ChallengeTrailsSceneController::OnDestroy() { executor_.Dispose(); }

void ChallengeTrailsSceneController::OnStateChanged(const EvChallengeTrailsStateChanged&) {
  if (loadingStarted_) return;
  const SyncChallengeTrailState s = TrailState();
  // The latch is still open here, so an event that is locked or not yet described can be picked up
  // by a later change.
  if (!s.isUnlocked || !s.hasActiveEvent || !s.viewDesc || !s.desc) return;
  // Inside the trail's own scenes already: switching again would reload them on every change,
  // and each reload announces a change.
  SyncLoadedChapter loaded;
  EventManager::SyncBroadcast(loaded);
  // Compare by id, as the loaded chapter is known only by its case.
  if (loaded.caseId == s.desc->id) return;
  // In an ended trail the next event may already be running: the player goes back to the
  // story (the content's exit), never on into a trail they did not choose.
  const CaseDesc* inTrail = GameConfigController::Current().GetConfig().FindCaseDesc(loaded.caseId);
  // An unknown case gives null and counts as not being in a trail, so the switch may go on.
  if (inTrail && inTrail->isChallengeTrail) return;
  loadingStarted_ = true;
  // The id is copied because the action runs later, after the fade, when the description may no
  // longer be the current one.
  const CaseId id = s.desc->id;
  executor_.AddCommand(CmdToggleMode::LockInput());
  executor_.AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::ScreenFader));
  executor_.AddCommand(Action([id] { EventManager::Broadcast(EvSwitchChapter{id, 0}); }));
  executor_.AddCommand(CmdToggleMode::UnlockInput());
}

void ChallengeTrailsActions::OpenStarsInfoDialog() {
  SyncOpenWindow open;
  open.id = WindowID::StarsInfo;
  Window* window = EventManager::SyncBroadcast(open).window;
  // The cast gives null when no window was opened or another type came back, and the mode is then
  // left alone.
  if (auto* info = dynamic_cast<StarsInfoWindow*>(window)) info->isChallengeTrailsMode = true;
}

bool ChallengeTrailsActions::CanOpenActiveChallengeTrailsEventScene() {
  const SyncChallengeTrailState s = TrailState();
  if (!s.hasActiveEvent || !s.viewDesc || !s.desc) return false;
  SyncLoadedChapter loaded;
  EventManager::SyncBroadcast(loaded);
  return loaded.caseId != s.desc->id;
}

void ChallengeTrailsActions::OpenActiveChallengeTrailsEventScene() {
  if (!CanOpenActiveChallengeTrailsEventScene()) return;
  // The check above has just required a description from the same query, which is why it is read
  // here without a test.
  EventManager::Broadcast(EvSwitchChapter{TrailState().desc->id, 0});
}

// --- the reward window ---

void ChallengeTrailsRewardWindow::Init(const ChallengeTrailsRewardContext& context) {
  // Both are kept before any early return, because GrantRewards later names the run by them.
  eventId_ = context.id;
  startTime_ = context.startTimeInSeconds;
  // -1 stands for no run, the same value the member starts with, so there is nothing to look up.
  if (startTime_ == -1) return;
  SyncCTRewardForGranting reward;
  reward.id = context.id;
  reward.startTime = context.startTimeInSeconds;
  EventManager::SyncBroadcast(reward);
  // Cleared ahead of the result, so a failed lookup does not leave an earlier run's items in
  // Rewards.
  rewards_.clear();
  hasReward_ = reward.hasReward && reward.reward;
  if (!hasReward_) {
    LogTemplate::ErrorFormat("Reward not found for challenge trails {0}", context.id);
    return;
  }
  // The tier is copied, so the window does not rely on the broadcast's pointer after this call.
  rewardDesc_ = *reward.reward;
  rewards_ = rewardDesc_.rewards;
  rewardIndex_ = reward.rewardIndex;
}

void ChallengeTrailsRewardWindow::UpdateView() {
  // The base view is updated even without a reward; only the tier's own texts and skin depend on
  // one.
  RewardBoxWindow::UpdateView();
  if (!hasReward_) return;
  updateDesc.Invoke(rewardDesc_.rewardDesc);
  isGolden.Invoke(rewardDesc_.isGoldenReward);
  const RewardBoxSettings& skins = RewardBoxSettings::Shared();
  updateBoxSkin.Invoke(skins.GetSkinName(rewardDesc_.isGoldenReward ? RewardBoxType::Golden : RewardBoxType::Silver));
  showStoreButton.Invoke(rewardDesc_.showStoreButton);
}

// The items passed in are ignored, since they cover only the tier on show. If two reached tiers
// are still open, the window presents the higher one while the returned list holds what was
// granted for both.
std::vector<ItemUnit> ChallengeTrailsRewardWindow::GrantRewards(const std::vector<ItemUnit>&) {
  // One grant path with the start-up: every reached tier from the run's index, stored.
  SyncGrantChallengeTrailsRewards grant;
  grant.id = eventId_;
  grant.startTime = startTime_;
  grant.holdDisplay = true;
  return EventManager::SyncBroadcast(grant).granted;
}

void ChallengeTrailsRewardWindow::Serialize(platform::Archive& a) {
  // The base class writes its fields first and the window adds its own to the same archive.
  RewardBoxWindow::Serialize(a);
  a.Field("updateDesc", updateDesc).Field("showStoreButton", showStoreButton).Field("isGolden", isGolden);
}

// The names are plain strings, separate from the C++ names, so renaming a class or method does not
// change what it is registered as.
void RegisterChallengeTrailsViews() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<ChallengeTrailsView>("ChallengeTrailsView")
      .Method<&ChallengeTrailsView::ValidateState>("ValidateState");
  registry.Register<ChallengeTrailsTimer>("ChallengeTrailsTimer");
  registry.Register<ChallengeTrailsChest>("ChallengeTrailsChest");
  registry.Register<ChallengeTrailsBar>("ChallengeTrailsBar");
  registry.Register<ChallengeTrailsPinView>("ChallengeTrailsPinView");
  registry.Register<ChallengeTrailsContent>("ChallengeTrailsContent");
  registry.Register<ChallengeTrailsSceneController>("ChallengeTrailsSceneController");
  registry.Register<ChallengeTrailsActions>("ChallengeTrailsActions")
      .Method<&ChallengeTrailsActions::OpenStarsInfoDialog>("OpenStarsInfoDialog")
      .Method<&ChallengeTrailsActions::OpenActiveChallengeTrailsEventScene>(
          "OpenActiveChallengeTrailsEventScene");
  // The two button methods live in the base class and are registered again under this window's
  // name.
  RegisterWindow<ChallengeTrailsRewardWindow>("ChallengeTrailsRewardWindow")
      .Method<&RewardBoxWindow::OpenMysteryBox>("OpenMysteryBox")
      .Method<&RewardBoxWindow::TakeReward>("TakeReward");
  // Ties the window to the context type that its Init takes.
  WindowContexts::Register<ChallengeTrailsRewardWindow, ChallengeTrailsRewardContext>(
      "ChallengeTrailsRewardWindow", "ChallengeTrailsRewardContext");
}

}  // namespace tc

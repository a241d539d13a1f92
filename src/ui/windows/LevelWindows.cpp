/*
 * Runs the windows around playing a level: the one before it, pause, out of time, out of moves and
 * failure, plus the goal notice, the star count and the purchase of missing keys. A window that
 * takes a context stores it in Init, and Start then asks the game for state through synchronous
 * broadcasts and pushes the answers into the window's own events. Button handlers send broadcasts
 * back, often with a callback that finishes the job. Such a callback may run after its window is
 * gone, so it carries a WeakRef and tests it before touching the window. The failed window also
 * keeps its video count and deadline in the preferences, which outlast any single window.
 */
#include "ui/windows/LevelWindows.h"

#include <limits>

#include "app/ShellEvents.h"
#include "gameplay/field/Level.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelFlow.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/profile/ConsumableHelper.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "runtime/EnumUtils.h"
#include "runtime/GlobalTimer.h"
#include "runtime/TimeManager.h"
#include "services/AdPayloads.h"
#include "ui/UiComponents.h"
#include "ui/WindowContexts.h"
#include "ui/windows/PowerUpButtons.h"

namespace tc {

namespace {

const char* const kFailedScreen = "Failed Screen";
const char* const kLifeReward = "Life";

// Gives 0 while there is no TimeManager. A video deadline already stored then counts as still
// ahead, so the failed window neither resets its count nor lifts the lock.
int64_t Now() {
  auto* time = TimeManager::Instance();
  return time ? time->RealTime() : 0;
}

// Asks once and feeds both events from the same answer, so the goal text and its score argument
// belong to the same level.
void InvokeGoal(const LevelId& id, StringEvent& goal, ObjectsArrayEvent& goalArgs) {
  const SyncLevelGoal g = AskLevelGoal(id);
  goal.Invoke(g.levelGoal);
  goalArgs.Invoke({FormatArg(g.scoreForFirstStar)});
}

}  // namespace

// The listener fills the request in place; when nobody answers, the caller gets it back with only
// the level id set.
SyncLevelGoal AskLevelGoal(const LevelId& id) {
  SyncLevelGoal r;
  r.levelId = id;
  return EventManager::SyncBroadcast(r);
}

// The result can be null, and callers here must allow for it: they skip the stars, the power-up
// bar or the key instead of failing.
const LevelTemplate* AskLevelObject(const LevelId& id) {
  SyncLevelObject r;
  r.id = id;
  return EventManager::SyncBroadcast(r).level;
}

// With unlimited lives the action runs at once, inside this call. Otherwise it is handed over with
// a request for one life and may run later, so it must not rely on the calling window still being
// there.
void CheckLife(const std::function<void()>& then) {
  if (UnlimitedLivesOn()) {
    then();
    return;
  }
  EventManager::Broadcast(EvCheckConsumable{ConsumableType::Life, 1, then});
}

TrailDescBlocks TrailDescBlocksFor(const LevelTemplate* level) {
  SyncGetCurrentChallengeTrailsEventDesc current;
  EventManager::SyncBroadcast(current);
  // All three are needed: a running event, a level object and a level of the timed trail kind. If
  // one is missing the default result goes back, and callers look at its known flag before they
  // touch the blocks.
  if (!current.desc || !level || !level->IsTimedChallengeTrailLevel()) return {};
  return {true, current.desc->isTimedChallengeTrail};
}

// The two blocks are switched as opposites, so one shows while the other hides. A reference that
// resolves to nothing is skipped.
void ShowTrailDescBlocks(const TrailDescBlocks& blocks, const platform::ObjectRef& ordinary,
                         const platform::ObjectRef& timedTrail, const platform::Component& from) {
  if (platform::GameObject* o = ordinary.Resolve(from)) o->SetActive(!blocks.timedTrail);
  if (platform::GameObject* o = timedTrail.Resolve(from)) o->SetActive(blocks.timedTrail);
}

// Only levels with exactly 3 or 5 thresholds have a row; any other number leaves both hidden.
// Negative earned stars become 0, while an excess needs no upper limit because Init stops at the
// row's end.
StarsWidget::View StarsWidget::Compute(int32_t thresholds, int32_t earned) {
  View v;
  v.x3Shown = thresholds == 3;
  v.x5Shown = thresholds == 5;
  v.lit = earned < 0 ? 0 : earned;
  return v;
}

// The bar learns whether the level is timed; without a level object it stays as it is.
static void InitPowerUpBar(const platform::ObjectRef& bar, const platform::Component& from,
                    const LevelTemplate* level) {
  if (!level) return;
  if (auto* group = bar.Get<PowerUpButtonsGroup>(from)) group->InitForLevel(*level);
}

void StarsWidget::Init(const LevelId& id, const LevelTemplate* level, const platform::Component& owner) {
  if (!level) return;
  SyncLevelStats stats;
  stats.levelId = id;
  EventManager::SyncBroadcast(stats);
  const auto thresholds = static_cast<int32_t>(level->Data().scoresForStars.size());
  const View v = Compute(thresholds, stats.levelStats.stars);
  // Any count other than 3 picks the five-star row, which does no harm for odd counts since both
  // containers are hidden below.
  const std::vector<platform::ObjectRef>& row = thresholds == 3 ? starsX3 : starsX5;
  // With 3 thresholds and 2 stars earned, indexes 0 and 1 are switched on and index 2 off. Unlit
  // stars are switched off explicitly, so the row does not depend on how it was laid out.
  for (size_t i = 0; i < row.size(); ++i) {
    if (platform::GameObject* star = row[i].Resolve(owner)) star->SetActive(static_cast<int32_t>(i) < v.lit);
  }
  if (platform::GameObject* o = starsX3Container.Resolve(owner)) o->SetActive(v.x3Shown);
  if (platform::GameObject* o = starsX5Container.Resolve(owner)) o->SetActive(v.x5Shown);
}

void StarsWidget::Serialize(platform::Archive& a) {
  a.Field("starsX3", starsX3)
      .Field("starsX5", starsX5)
      .Field("starsX3Container", starsX3Container)
      .Field("starsX5Container", starsX5Container);
}

void PreLevelWindow::Init(const LevelWindowContext& context) {
  levelId = context.levelId;
  // Kept for Start, which passes it on and builds the stars and description blocks from it.
  // Without a level object no key is offered.
  level_ = AskLevelObject(levelId);
  hasKey = level_ && level_->Data().IsRewardAvailable(levelId, LevelRewardType::Key);
}

void PreLevelWindow::Start() {
  Window::Start();
  // Uses the same name builder as the "closed" milestone in OnDestroy, so the two differ only in
  // their last argument.
  EventManager::Broadcast(EvMilestoneAchieved{flow::LevelWindowMilestoneName(levelId, id, "opened")});
  EventManager::Broadcast(EvSetCurrentLevel{levelId});
  EventManager::Broadcast(EvPreLevelWindowOpened{level_});
  // Level indexes start at 0 and titles at 1: index 0 is shown as level 1.
  titleArgs.Invoke({FormatArg(levelId.index + 1)});
  InvokeGoal(levelId, levelGoal, levelGoalArgs);
  if (level_) starsView.Init(levelId, level_, *this);
  InitPowerUpBar(powerUpButtonsGroup, *this, level_);
  showKey.Invoke(hasKey);
  if (hasKey) EventManager::Broadcast(EvPreLevelWindowWithKeyOpened{});
  leaderboardOrNull = InstantiateLeaderboardPanel(leaderboardPanel, leaderboardContainer, *this, levelId);
  // Without a timed-trail event or level both blocks stay as the window has them.
  if (const TrailDescBlocks blocks = TrailDescBlocksFor(level_); blocks.known) {
    ShowTrailDescBlocks(blocks, PrelevelDesc, PrelevelDescTCT, *this);
  }
}

void PreLevelWindow::OnDestroy() {
  EventManager::Broadcast(EvMilestoneAchieved{flow::LevelWindowMilestoneName(levelId, id, "closed")});
  Window::OnDestroy();
}

void PreLevelWindow::StartLevel() {
  // The window may go during the check: keep only what the action needs.
  CheckLife([this, life = platform::WeakRef<PreLevelWindow>(this)] {
    // Only closing depends on the window. The switch to the game goes out even if the window went
    // away during the life check.
    if (life) Close();
    EventManager::Broadcast(EvSwitchToGameMode{});
  });
}

void PreLevelWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("starsView", starsView)
      .Field("powerUpButtonsGroup", powerUpButtonsGroup)
      .Field("titleArgs", titleArgs)
      .Field("levelGoal", levelGoal)
      .Field("levelGoalArgs", levelGoalArgs)
      .Field("showKey", showKey)
      .Field("leaderboardPanel", leaderboardPanel)
      .Field("leaderboardContainer", leaderboardContainer)
      .Field("PrelevelDesc", PrelevelDesc)
      .Field("PrelevelDescTCT", PrelevelDescTCT);
}

// The two flags are opposites of one field, so the notice is either the one before a level or the
// one for a completed level.
void GoalNotification::Start() {
  TimedNotice::Start();
  IsPreLevel.Invoke(info.preLevel);
  levelIsComplete.Invoke(!info.preLevel);
  InvokeGoal(info.levelId, levelGoal, levelGoalArgs);
}

void GoalNotification::Serialize(platform::Archive& a) {
  TimedNotice::Serialize(a);
  a.Field("IsPreLevel", IsPreLevel)
      .Field("levelIsComplete", levelIsComplete)
      .Field("levelGoal", levelGoal)
      .Field("levelGoalArgs", levelGoalArgs);
}

// Earned stars come from the player's stats and the total from the config, both for the current
// chapter. They are joined into one argument, for example "12/45".
void StarsInfoWindow::Start() {
  Window::Start();
  SyncCurrentChapter chapter;
  EventManager::SyncBroadcast(chapter);
  SyncCaseStarsStats stars;
  stars.caseId = chapter.caseId;
  EventManager::SyncBroadcast(stars);
  const int32_t total =
      GameConfigController::Current().GetConfig().GetTotalStarCountForCase(chapter.caseId);
  updateStarsCount.Invoke({FormatArg(std::to_string(stars.starsCount) + "/" + std::to_string(total))});
  isChallengeTrails.Invoke(isChallengeTrailsMode);
}

void StarsInfoWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("updateStarsCount", updateStarsCount).Field("isChallengeTrails", isChallengeTrails);
}

NotEnoughKeysWindow::NotEnoughKeysWindow() : consumableHelper_(std::make_unique<ConsumableHelper>(false, false)) {}
NotEnoughKeysWindow::~NotEnoughKeysWindow() = default;

void NotEnoughKeysWindow::Init(const int32_t& keys) {
  keysCountNeeded = keys;
  ShowCount();
}

void NotEnoughKeysWindow::Start() {
  Window::Start();
  ShowCount();
}

// Called from both Init and Start, so a count that arrives after Start still refreshes the number
// and the price.
void NotEnoughKeysWindow::ShowCount() {
  missingKeysCount.Invoke({FormatArg(keysCountNeeded)});
  updatePrice.Invoke(std::to_string(KeysPriceInCoins()));
}

int64_t NotEnoughKeysWindow::KeysPriceInCoins() const {
  // Widened before multiplying, so the product cannot wrap at 32 bits: 50000 keys at 50000 coins
  // make 2500000000, which is above the int32 limit. Buy relies on this to notice prices it cannot
  // pass on.
  return static_cast<int64_t>(keysCountNeeded) *
         GameConfigController::Current().GetConfig().keyPriceInCoins;
}

void NotEnoughKeysWindow::Buy() {
  // A count of zero or less would give a price of zero or less, so nothing is spent or granted.
  if (keysCountNeeded <= 0) return;
  const int64_t price = KeysPriceInCoins();
  if (price > std::numeric_limits<int32_t>::max()) {
    // More than any balance can hold: the player is short of coins, whatever they have.
    SyncConsumableDesc coins;
    coins.type = ConsumableType::Coins;
    // Without a description of the coins there is no window id to open, and the purchase simply
    // ends.
    if (const ConsumableDesc* desc = EventManager::SyncBroadcast(coins).desc) {
      SyncOpenWindow open;
      open.id = desc->notEnoughWindowID;
      EventManager::SyncBroadcast(open);
    }
    return;
  }
  const TransactionInfo info{PlayerDataUpdateReason::ItemBought,
                             PlayerDataUpdateLocation::UnlockChapter, {}, {}};
  // The narrowing cast is sound only because larger prices have returned above.
  consumableHelper_->SpendConsumable(
      ConsumableType::Coins, static_cast<int32_t>(price), info, nullptr,
      [this, info, life = platform::WeakRef<NotEnoughKeysWindow>(this)] {
        if (!life) return;
        // Keys are added before the completion event fires, so its handlers run after the grant.
        // The grant carries the same transaction info as the spending.
        ConsumableHelper::AddConsumable(ConsumableType::Keys, keysCountNeeded, info);
        actionOnComplete.Invoke();
      });
}

void NotEnoughKeysWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("missingKeysCount", missingKeysCount)
      .Field("updatePrice", updatePrice)
      .Field("actionOnComplete", actionOnComplete);
}

// The clock follows the enabled state, not opening and closing, so a window that is merely
// disabled also lets the game timer run again. An override must call this one to keep the pair
// balanced.
void GameClockPausingWindow::OnEnable() {
  Window::OnEnable();
  EventManager::Broadcast(EvToggleGameTimer{false, true});
}

void GameClockPausingWindow::OnDisable() {
  Window::OnDisable();
  EventManager::Broadcast(EvToggleGameTimer{true, true});
}

// The level comes from the game's current level, since this window is registered without a
// context.
void PauseWindow::Start() {
  Window::Start();
  SyncCurrentLevel current;
  EventManager::SyncBroadcast(current);
  InvokeGoal(current.levelId, levelGoal, levelGoalArgs);
  levelTitle.Invoke({FormatArg(current.levelId.index + 1)});
}

void PauseWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("levelGoal", levelGoal).Field("levelGoalArgs", levelGoalArgs).Field("levelTitle", levelTitle);
}

void OutOfTimeWindow::Start() {
  Window::Start();
  const GameConfig& config = GameConfigController::Current().GetConfig();
  // Price and seconds are copied once here, and RefillTimer uses these copies. The player
  // therefore pays and receives what the window shows, even if the config changes while it is
  // open.
  refillCoinsPrice = config.refillTimerCoinsPrice;
  secondsCountRefill = config.refillTimerSecondsCount;
  secondsCount.Invoke({FormatArg(secondsCountRefill)});
  coinsPrice.Invoke(std::to_string(refillCoinsPrice));
}

// Depends on the values Start has stored. The refill is broadcast only from the spending callback,
// once the window has been told to close.
void OutOfTimeWindow::RefillTimer() {
  if (spending_) return;
  EvSpendConsumable spend;
  spend.type = ConsumableType::Coins;
  spend.count = refillCoinsPrice;
  spend.info = {PlayerDataUpdateReason::ItemBought, PlayerDataUpdateLocation::RefillTimer, {}, {}};
  spend.showNotEnoughWindow = true;
  spend.onSpendConsumable = [this, life = platform::WeakRef<OutOfTimeWindow>(this)] {
    if (!life) return;
    spending_ = true;
    Close();
    EventManager::Broadcast(EvRefillTimer{RefillTimerReason::Purchase, secondsCountRefill});
  };
  EventManager::Broadcast(std::move(spend));
}

void OutOfTimeWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("secondsCount", secondsCount).Field("coinsPrice", coinsPrice);
}

// The window stays open until the power-up's callback arrives, so a request that leads nowhere
// leaves the player with the same choices.
void OutOfMovesWindow::UsePowerUp() {
  EvUsePowerUp use;
  use.type = ConsumableType::Shuffle;
  use.reason = PowerUpReason::NoMoves;
  use.shopType = ShopType::OutOfMoves;
  use.onPowerUp = [life = platform::WeakRef<OutOfMovesWindow>(this)] {
    if (life) life->Close();
  };
  use.showShop = true;
  use.isAdAvailable = false;
  EventManager::Broadcast(std::move(use));
}

// Locked means the period is still running and its videos are used up. With maxVideoCount at 3, a
// count of 3 locks before the deadline and a count of 2 does not; once the deadline is reached the
// count no longer matters.
bool LevelFailedWindow::IsLocked(int64_t now) const {
  auto& prefs = platform::IPreferences::Current();
  if (now >= prefs.GetInt(kWatchVideoIntervalTime, 0)) return false;
  return prefs.GetInt(kVideosWatchCount, 0) >= maxVideoCount;
}

void LevelFailedWindow::Start() {
  Window::Start();
  InitPowerUpBar(powerUpButtonsGroup, *this, AskLevelObject(levelId));
  titleArgs.Invoke({FormatArg(levelId.index + 1)});
  InvokeGoal(levelId, levelGoal, levelGoalArgs);
  auto& prefs = platform::IPreferences::Current();
  const int64_t now = Now();
  // The count belongs to one period, so it starts again from 0 once the stored deadline has
  // passed. This must come before the IsLocked test below.
  if (now > prefs.GetInt(kWatchVideoIntervalTime, 0)) prefs.SetInt(kVideosWatchCount, 0);
  trailRunPending = TrailRunPending();
  const int32_t lives = ConsumableCount(ConsumableType::Life);
  // The order sets the priority. A pending trail run beats everything and also hides the close
  // button; a life in hand or a used-up video limit gives restart; only a player with no lives and
  // videos left is offered the ad.
  if (trailRunPending) {
    SetButtons(false, false, true);
    showCloseButton.Invoke(false);
  } else if (lives > 0 || IsLocked(now)) {
    SetButtons(false, true, false);
  } else {
    SetButtons(true, false, false);
    // Subscribed before the request, so an answer broadcast during the request itself is not
    // missed.
    ListenToAds(true);
    RequestVideo();
  }
}

// Applies to one trail chapter only; in any other chapter the failed window keeps its restart or
// video button.
bool LevelFailedWindow::TrailRunPending() {
  SyncLoadedChapter loaded;
  EventManager::SyncBroadcast(loaded);
  if (loaded.caseId != CaseId::TCT_CT001) return false;
  SyncGetCurrentChallengeTrailsEventDesc current;
  EventManager::SyncBroadcast(current);
  // With the event over there is no run to go on with: the trail is finished from here.
  if (!current.desc) return true;
  SyncChallengeTrailsStats stats;
  stats.id = loaded.caseId;
  stats.startTime = current.desc->startTimeInSeconds;
  // The question must not leave a trace: a missing record stays missing and counts as no pending
  // run.
  stats.createIfMissing = false;
  EventManager::SyncBroadcast(stats);
  return stats.stats && !stats.stats->wasRead;
}

// While a trail is known the player goes to its chapter, otherwise back to the last played story
// scene.
void LevelFailedWindow::OnFinishTimeTrial() {
  SyncChallengeTrailState trail;
  EventManager::SyncBroadcast(trail);
  if (!trail.desc) {
    EventManager::Broadcast(EvLoadLastPlayedStoryScene{});
    return;
  }
  EventManager::Broadcast(EvSwitchChapter{trail.desc->id, 0});
}

// Every call here turns on exactly one of the three buttons. The video button always starts out
// not clickable and becomes so only when OnAdAvailability reports an ad.
void LevelFailedWindow::SetButtons(bool video, bool restart, bool finish) {
  showRewardAdButton = video;
  restartShown_ = restart;
  finishShown_ = finish;
  videoInteractable_ = false;
  showRewardAdButtonEvent.Invoke(video);
  rewardAdInteractable.Invoke(false);
  showRestartButton.Invoke(restart);
  showFinishTimeTrialButton.Invoke(finish);
}

void LevelFailedWindow::RequestVideo() {
  EventManager::Broadcast(EvAdRequestReward{kFailedScreen, kLifeReward});
}

void LevelFailedWindow::ListenToAds(bool on) {
  // Repeated calls do nothing, which lets both Close and OnDestroy turn listening off without
  // unsubscribing twice.
  if (on == listening_) return;
  listening_ = on;
  if (on) {
    EventManager::Subscribe<&LevelFailedWindow::OnAdAvailability>(this);
    EventManager::Subscribe<&LevelFailedWindow::OnAdDismissed>(this);
  } else {
    EventManager::Unsubscribe<&LevelFailedWindow::OnAdAvailability>(this);
    EventManager::Unsubscribe<&LevelFailedWindow::OnAdDismissed>(this);
  }
}

void LevelFailedWindow::OnAdAvailability(const EvAdAvailabilityChanged& ev) {
  if (ev.available) {
    // An ad reported while the button is hidden or a video is running must not make the button
    // clickable.
    if (!showRewardAdButton || videoRunning_) return;
    videoInteractable_ = true;
    rewardAdInteractable.Invoke(true);
    return;
  }
  // Swaps the video for restart for the rest of this window's life: showRewardAdButton becomes
  // false, only Start sets it again, and later reports of an ad are then ignored above.
  SetButtons(false, true, false);
}

void LevelFailedWindow::OnAdDismissed(const EvAdRewardDismissed&) { RequestVideo(); }

void LevelFailedWindow::WatchAd() {
  // Stops a second tap from starting another video while one runs, and ignores taps after closing.
  if (!showRewardAdButton || videoRunning_ || Closed()) return;
  videoRunning_ = true;
  videoInteractable_ = false;
  rewardAdInteractable.Invoke(false);
  auto life = platform::WeakRef<LevelFailedWindow>(this);
  // Only this window's own video, watched to its end, grants the life.
  EventManager::Broadcast(EvAdRewardStart{
      kFailedScreen, kLifeReward,
      [life] {
        // A closed window can still exist for a while, so the weak reference alone is not enough.
        // Close clears listening_, and that keeps a late callback from granting a life and
        // restarting.
        if (life && life->listening_) life->OnVideoWatched();
      },
      [life] {
        if (!life || !life->listening_) return;
        // Without a reward the window returns to waiting: the button stays unclickable until the
        // new request is answered.
        life->videoRunning_ = false;
        life->RequestVideo();
      }});
}

void LevelFailedWindow::OnVideoWatched() {
  videoRunning_ = false;
  auto& prefs = platform::IPreferences::Current();
  const int64_t now = Now();
  // Only the first video of a period sets the deadline; later ones raise the count without pushing
  // it back. The test must come before the increment, or the count would never be 0 here.
  if (prefs.GetInt(kVideosWatchCount, 0) == 0) {
    prefs.SetInt(kWatchVideoIntervalTime, static_cast<int>(now + kVideoPeriodSeconds));
  }
  prefs.SetInt(kVideosWatchCount, prefs.GetInt(kVideosWatchCount, 0) + 1);
  EventManager::Broadcast(EvAddConsumable{
      1, 0, ConsumableType::Life,
      {PlayerDataUpdateReason::RewardAds, PlayerDataUpdateLocation::FailedScreen, {}, {}}});
  // Closing first also ends the ad subscriptions before the level restarts. The life has just been
  // added, so the restart goes out without CheckLife.
  Close();
  EventManager::Broadcast(EvRestartLevel{});
}

// The restart follows even if the window vanished during the life check; only the closing is
// skipped.
void LevelFailedWindow::RestartLevel() {
  CheckLife([life = platform::WeakRef<LevelFailedWindow>(this)] {
    if (life) life->Close();
    EventManager::Broadcast(EvRestartLevel{});
  });
}

void LevelFailedWindow::ExitToLocation() { EventManager::Broadcast(EvSwitchToLocationSilently{}); }

void LevelFailedWindow::Close() {
  Window::Close();
  // Also clears the flag that the WatchAd callbacks test, which makes an unfinished video's result
  // count for nothing.
  ListenToAds(false);
}

void LevelFailedWindow::OnDestroy() {
  // Closed by other means (all windows at once, a fatal error): the handlers go too.
  ListenToAds(false);
  Window::OnDestroy();
}

// The stored name "showRewardAdButton" belongs to the event, while the member of that name is the
// plain bool holding the button's state and is not stored. maxVideoCount is read here too, so each
// window's data can set its own limit.
void LevelFailedWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("powerUpButtonsGroup", powerUpButtonsGroup)
      .Field("titleArgs", titleArgs)
      .Field("levelGoal", levelGoal)
      .Field("levelGoalArgs", levelGoalArgs)
      .Field("maxVideoCount", maxVideoCount)
      .Field("showRestartButton", showRestartButton)
      .Field("showRewardAdButton", showRewardAdButtonEvent)
      .Field("rewardAdInteractable", rewardAdInteractable)
      .Field("showFinishTimeTrialButton", showFinishTimeTrialButton)
      .Field("showCloseButton", showCloseButton);
}

// Ties window, method and context names to their types, so each string must stay in step with
// whatever refers to it by name. PauseWindow, OutOfTimeWindow and OutOfMovesWindow get no context
// entry, as they take their data from the game or need none.
void RegisterLevelWindows() {
  RegisterWindow<PreLevelWindow>("PreLevelWindow").Method<&PreLevelWindow::StartLevel>("StartLevel");
  RegisterWindow<GoalNotification>("GoalNotification").Method<&GoalNotification::OnClick>("OnClick");
  RegisterWindow<StarsInfoWindow>("StarsInfoWindow");
  RegisterWindow<NotEnoughKeysWindow>("NotEnoughKeysWindow").Method<&NotEnoughKeysWindow::Buy>("Buy");
  RegisterWindow<PauseWindow>("PauseWindow");
  RegisterWindow<OutOfTimeWindow>("OutOfTimeWindow").Method<&OutOfTimeWindow::RefillTimer>("RefillTimer");
  RegisterWindow<OutOfMovesWindow>("OutOfMovesWindow").Method<&OutOfMovesWindow::UsePowerUp>("UsePowerUp");
  RegisterWindow<LevelFailedWindow>("LevelFailedWindow")
      .Method<&LevelFailedWindow::RestartLevel>("RestartLevel")
      .Method<&LevelFailedWindow::WatchAd>("WatchAd")
      .Method<&LevelFailedWindow::ExitToLocation>("ExitToLocation")
      .Method<&LevelFailedWindow::OnFinishTimeTrial>("OnFinishTimeTrial");
  WindowContexts::Register<PreLevelWindow, LevelWindowContext>("PreLevelWindow", "LevelWindowContext");
  WindowContexts::Register<LevelFailedWindow, LevelWindowContext>("LevelFailedWindow",
                                                                 "LevelWindowContext");
  WindowContexts::Register<StarsInfoWindow, bool>("StarsInfoWindow", "bool");
  WindowContexts::Register<GoalNotification, GoalNotificationInfo>("GoalNotification",
                                                                   "GoalNotificationInfo");
  WindowContexts::Register<NotEnoughKeysWindow, int32_t>("NotEnoughKeysWindow", "int");
}

}  // namespace tc

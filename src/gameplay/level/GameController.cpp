/*
 * Moves the player between the map and a level by turning events into commands queued on one
 * executor. Handlers such as OnStartGame, OnRestartLevel and OnLevelCompleted pair an Exit method
 * with an Enter method, and each of these appends its steps in playing order. Members such as
 * gameState_ change as soon as a method is called, while the queued steps run later, so whatever
 * must be judged at playing time sits in a ConditionFunc or an Action. The current case, chapter
 * and level are shared by all flows and also answer the Sync requests of other systems.
 */
#include "gameplay/level/GameController.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/ShellEvents.h"
#include "runtime/Choreography.h"
#include "runtime/CmdSequence.h"
#include "gameplay/field/Level.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelFlow.h"
#include "gameplay/level/PinCommands.h"
#include "gameplay/level/StoryPointFlow.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/profile/ChallengeTrailsController.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/level/MapEntryEvents.h"
#include "gameplay/profile/CaseUnlockController.h"
#include "gameplay/profile/LifeSystem.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/SpecialOfferEvents.h"
#include "gameplay/profile/TransactionIds.h"
#include "gameplay/story/MapEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/present/Widgets.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/services/Attribution.h"
#include "services/NimbrelSdkServices.h"
#include "runtime/CmdIF.h"
#include "runtime/CmdLogMessage.h"
#include "runtime/CmdParallel.h"
#include "runtime/CmdPlaySound.h"
#include "runtime/CmdSetupCamera.h"
#include "runtime/CmdToggleMode.h"
#include "runtime/CmdWaitEvent.h"
#include "runtime/CommandReaper.h"
#include "runtime/ConditionFunc.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"
#include "runtime/AudioEvents.h"
#include "runtime/MusicTheme.h"
#include "runtime/Ticks.h"
#include "ui/CmdWindow.h"
#include "ui/Window.h"
#include "ui/UIGroup.h"
#include "ui/windows/LevelRewardWindows.h"
#include "ui/windows/LevelWindows.h"

namespace tc {

using flow::Action;
using flow::ShowGroups;

namespace {

CommandPtr WindowMilestone(const LevelId& id, WindowID window, const char* what) {
  return flow::Milestone(flow::LevelWindowMilestoneName(id, window, what));
}

// A window after a reward box: the box's take step left the screen fader up, over the windows.
CommandPtr ShowAfterTheFader(CommandPtr window) {
  // The two steps form one command so that a caller can put them behind a single condition: if the
  // window is not to be shown, the fader is left alone as well.
  auto sequence = std::make_unique<CmdSequence>();
  sequence->AddCommand(CmdToggleUI::HideUI(UIGroup::ScreenFader));
  sequence->AddCommand(std::move(window));
  return sequence;
}

// The answer comes back in the request itself; if nobody fills it in, the result is the default of
// a fresh SyncCheatState.
bool CheatActive(CheatId id) {
  SyncCheatState request;
  request.id = id;
  return EventManager::SyncBroadcast(request).active;
}

// Opens a window with its context and waits until it is destroyed; notes whether it opened.
template <class T>
class CmdShowWindowNoting : public CmdWindow::CmdShowWindowWithContext<T> {
 public:
  // The caller keeps a second reference to `opened` and should start it as false, because it is
  // written only when the window is asked for.
  CmdShowWindowNoting(WindowID id, T context, std::shared_ptr<bool> opened)
      : CmdWindow::CmdShowWindowWithContext<T>(id, std::move(context), true),
        opened_(std::move(opened)) {}

 protected:
  // Passes the base class's window through unchanged and records whether there was one. A null
  // window is how a scene without that window shows up here.
  Window* GetWindow() override {
    Window* window = CmdWindow::CmdShowWindowWithContext<T>::GetWindow();
    *opened_ = window != nullptr;
    return window;
  }

 private:
  // Shared, because a later step of the queue reads it independently of this command's lifetime.
  std::shared_ptr<bool> opened_;
};

// The three power-ups that OnTogglePreLevelPowerUp accepts. They are casts from plain numbers, so
// the compiler will not notice if the values of ConsumableType are rearranged.
constexpr ConsumableType kComboBoost = static_cast<ConsumableType>(17);
constexpr ConsumableType kTimeBoost = static_cast<ConsumableType>(16);
constexpr ConsumableType kHighlight = static_cast<ConsumableType>(6);

}  // namespace

void GameControllerSettings::Serialize(platform::Archive& a) {
  a.Field("levelTypesDesc", levelTypesDesc)
      .Field("preLevelDialogAutoOpenPause", preLevelDialogAutoOpenPause)
      .Field("starsForReceivingKey", starsForReceivingKey);
}

void GameController::Serialize(platform::Archive& a) {
  a.Field("mapTabGroup", mapTabGroup).Field("soundEnterToLocation", soundEnterToLocation);
}

// Preferences key made of the case name, a space and the chapter index, so the chapter with index
// 1 gives the name followed by " 1". EnterGameMode writes under it and ChooseCurrentLevel reads it
// back; another format would orphan the values players already have stored.
std::string GameController::LastPlayedLevelKey(CaseId caseId, int32_t chapterIndex) {
  return ToString(caseId) + " " + std::to_string(chapterIndex);
}

GameController::GameController() = default;
GameController::~GameController() = default;

// The order matters. Handlers are subscribed and the case and chapter are set before
// EvChapterInitialized goes out, so a listener can ask for the current chapter straight away. The
// current level is chosen only after that broadcast, so a listener must not rely on it yet.
void GameController::Awake() {
  settings_ = GetComponent<GameControllerSettings>();
  // With the configuration in force now.
  lifeSystemOrNull_ = std::make_unique<LifeSystem>(GameConfigController::Current().GetConfig());
  // Each subscription here has its counterpart in OnDestroy; a new handler has to be added to both
  // lists, or events would reach a destroyed object.
  EventManager::Subscribe<&GameController::OnStartGame>(this);
  EventManager::Subscribe<&GameController::OnSetCurrentLevel>(this);
  EventManager::Subscribe<&GameController::OnSyncGameState>(this);
  EventManager::Subscribe<&GameController::OnSyncCurrentLevel>(this);
  EventManager::Subscribe<&GameController::OnTogglePreLevelPowerUp>(this);
  EventManager::Subscribe<&GameController::OnSyncLevelTypeDesc>(this);
  EventManager::Subscribe<&GameController::OnSwitchToGameMode>(this);
  EventManager::Subscribe<&GameController::OnLevelCompleted>(this);
  EventManager::Subscribe<&GameController::OnLevelStarted>(this);
  EventManager::Subscribe<&GameController::OnRestartLevel>(this);
  EventManager::Subscribe<&GameController::OnSwitchToLocationSilently>(this);
  EventManager::Subscribe<&GameController::OnSyncCurrentChapter>(this);

  // This controller does not decide which chapter it serves: it asks for the loaded one and keeps
  // the answer as the base for level choice, ranges and preference keys.
  SyncLoadedChapter loaded;
  EventManager::SyncBroadcast(loaded);
  currentCaseId_ = loaded.caseId;
  currentChapterIndex_ = loaded.chapterIndex;
  EventManager::Broadcast(EvChapterInitialized{currentCaseId_, currentChapterIndex_});
  ChooseCurrentLevel();
  gameState_ = State::Initialized;
}

void GameController::OnDestroy() {
  // The life system is created in Awake, so it is still null if the object goes away without
  // having been awakened.
  if (lifeSystemOrNull_) {
    lifeSystemOrNull_->Dispose();
    lifeSystemOrNull_.reset();
  }
  EventManager::Unsubscribe<&GameController::OnStartGame>(this);
  EventManager::Unsubscribe<&GameController::OnSetCurrentLevel>(this);
  EventManager::Unsubscribe<&GameController::OnSyncGameState>(this);
  EventManager::Unsubscribe<&GameController::OnSyncCurrentLevel>(this);
  EventManager::Unsubscribe<&GameController::OnTogglePreLevelPowerUp>(this);
  EventManager::Unsubscribe<&GameController::OnSyncLevelTypeDesc>(this);
  EventManager::Unsubscribe<&GameController::OnSwitchToGameMode>(this);
  EventManager::Unsubscribe<&GameController::OnLevelCompleted>(this);
  EventManager::Unsubscribe<&GameController::OnLevelStarted>(this);
  EventManager::Unsubscribe<&GameController::OnRestartLevel>(this);
  EventManager::Unsubscribe<&GameController::OnSwitchToLocationSilently>(this);
  EventManager::Unsubscribe<&GameController::OnSyncCurrentChapter>(this);
  // Opened before the executor is disposed so that the scope covers the commands dropped by it.
  RetireScope scope;
  executor_.Dispose();
}

// The first entry with the requested type wins. Without settings or a matching entry the request
// goes back as it came, so the asker sees its own default.
void GameController::OnSyncLevelTypeDesc(SyncLevelTypeDesc& request) {
  const GameControllerSettings* settings = settings_.Get();
  if (!settings) return;
  for (const LevelTypeDesc& desc : settings->levelTypesDesc) {
    if (desc.type == request.type) {
      request.desc = desc;
      return;
    }
  }
}

// Picks the level to stand on when the chapter loads: the furthest one reached while it lies
// before the chapter's end, otherwise the one last played here. A chapter missing from the
// configuration counts as starting at 0.
void GameController::ChooseCurrentLevel() {
  const ChapterDesc* chapter =
      GameConfigController::Current().GetConfig().FindChapterDesc(currentCaseId_,
                                                                 currentChapterIndex_);
  const int32_t start = chapter ? chapter->startLevelIndex : 0;
  SyncCaseMaxAvailableLevel reached;
  reached.caseId = currentCaseId_;
  EventManager::SyncBroadcast(reached);
  SyncLevelsCount count;
  EventManager::SyncBroadcast(count);
  int32_t index = 0;
  // With start 10 and 5 levels the end is 15: a reached index of 12 gives 12, and 3 is raised to
  // 10. A reached index of 15 means the player is past this chapter and takes the other branch.
  // The sum is made in 64 bits so that it cannot overflow.
  if (static_cast<int64_t>(reached.levelIndex) < static_cast<int64_t>(start) + count.levelsCount) {
    index = std::max(start, reached.levelIndex);
  } else {
    // The value stored by EnterGameMode, or 0 when this chapter has no entry.
    index = platform::IPreferences::Current().GetInt(
        LastPlayedLevelKey(currentCaseId_, currentChapterIndex_), 0);
  }
  LogUtils::LogInfoFormat("Set current level {0} {1}", currentCaseId_, index);
  currentLevelId_ = LevelId(currentCaseId_, index);
}

void GameController::QueueMapEntryScreens() {
  // The lock is tested before the flag is set, so a visit with the feature locked does not use up
  // the single showing; a later map entry can still bring the screens.
  if (splashScreenTriggered_ || FeatureLocked(ConsumableType::DailyBonus)) return;
  splashScreenTriggered_ = true;
  SyncMapEntryCommands screens;
  EventManager::SyncBroadcast(screens);
  // The subscribers' commands are moved into this queue in the order given, and so play after
  // everything already queued.
  for (CommandPtr& command : screens.commands) executor_.AddCommand(std::move(command));
}

// Takes effect at once, not as a queued step. ExitLocationMode allows all tabs to be off and
// EnterLocationMode forbids it again. Without a toggle group nothing happens.
void GameController::AllowAllTabsOff(bool allow) {
  if (auto* group = mapTabGroup.Get<platform::ToggleGroup>(*this)) group->allowSwitchOff = allow;
}

// Also immediate: the inbox goes while the map's own steps may still be waiting in the queue.
// Objects already marked destroyed can still be found, hence the second test.
void GameController::DestroyOpenInbox() {
  for (Window* window : platform::FindObjectsOfType<Window>()) {
    if (window->id == WindowID::Inbox && !window->GetGameObject().IsDestroyed()) {
      platform::Destroy(&window->GetGameObject());
    }
  }
}

bool GameController::FeatureLocked(ConsumableType feature) const {
  SyncFeatureIsLocked request;
  request.type = feature;
  return EventManager::SyncBroadcast(request).locked;
}

// Gives inclusive bounds: start 10 with 5 levels yields 10 and 14. On false, for a missing chapter
// or a count of zero or less, the outputs are not written, so callers must test the result first.
bool GameController::ChapterRange(int32_t& minIndex, int32_t& maxIndex) const {
  const ChapterDesc* chapter =
      GameConfigController::Current().GetConfig().FindChapterDesc(currentCaseId_,
                                                                 currentChapterIndex_);
  SyncLevelsCount count;
  EventManager::SyncBroadcast(count);
  if (!chapter || count.levelsCount <= 0) return false;
  minIndex = chapter->startLevelIndex;
  maxIndex = chapter->startLevelIndex + count.levelsCount - 1;
  return true;
}

// --- Requests and small handlers ---

void GameController::OnSetCurrentLevel(const EvSetCurrentLevel& ev) {
  currentLevelId_ = ev.levelId;
  // Power-up choices belong to the level they were made for, so choosing a level clears them;
  // toggles must come after EvSetCurrentLevel to count.
  useHighlight_ = useTimeBoost_ = useComboBoost_ = false;
}

void GameController::OnSyncGameState(SyncGameState& request) {
  // Initialized, None and Game all report false, so during a transition out of the map the answer
  // is already "not on the map".
  request.isLocation = gameState_ == State::Location;
}

void GameController::OnSyncCurrentLevel(SyncCurrentLevel& request) {
  request.levelId = currentLevelId_;
}

void GameController::OnTogglePreLevelPowerUp(const EvTogglePreLevelPowerUp& ev) {
  // Points at the flag belonging to the type, so that one flip and one broadcast serve all three.
  // Any other type leaves it null and is ignored without an event.
  bool* flag = ev.type == kComboBoost  ? &useComboBoost_
               : ev.type == kTimeBoost ? &useTimeBoost_
               : ev.type == kHighlight ? &useHighlight_
                                       : nullptr;
  if (!flag) return;
  *flag = !*flag;
  // Sent after the flip, so it carries the new value; a second toggle of the same type reports
  // false again.
  EventManager::Broadcast(EvPreLevelPowerUpChanged{ev.type, *flag});
}

// The case and chapter are filled in even when the range cannot be found. Only `success` says that
// the level bounds are valid.
void GameController::OnSyncCurrentChapter(SyncCurrentChapter& request) {
  request.caseId = currentCaseId_;
  request.chapterId = currentChapterIndex_;
  // A level played from its file belongs to no chapter: nothing to report.
  if (currentCaseId_ == CaseId::LevelEditor) return;
  int32_t minIndex = 0;
  int32_t maxIndex = 0;
  if (!ChapterRange(minIndex, maxIndex)) {
    // The chapter is logged counted from 1, while the stored index counts from 0.
    LogUtils::LogErrorFormat("Invalid levels count or chapter desc not found for {0} {1}",
                             currentCaseId_, currentChapterIndex_ + 1);
    return;
  }
  request.minLevelIndex = minIndex;
  request.maxLevelIndex = maxIndex;
  request.success = true;
}

// --- Flows ---

void GameController::OnStartGame(const EvStartGame&) {
  RetireScope scope;
  executor_.AddCommand(std::make_unique<CmdSetupCamera>(platform::Vector3{0.f, 0.f, -10.f}, 5.12f));
  // With the feature unlocked the game skips the map and goes into the chosen level, using the
  // same exit and enter pair as a normal start from the map.
  if (!FeatureLocked(ConsumableType::EnterToGameModeOnStart)) {
    ExitLocationMode();
    EnterGameMode();
    return;
  }
  // The matching unlock is queued by EnterLocationMode, once the map's groups are shown.
  executor_.AddCommand(CmdToggleMode::LockInput());
  EnterLocationMode(true, false);
}

void GameController::OnSwitchToGameMode(const EvSwitchToGameMode&) {
  RetireScope scope;
  ExitLocationMode();
  EnterGameMode();
}

// Replays currentLevelId_. The power-up flags were cleared when the level was entered, so the new
// run has only those toggled since then.
void GameController::OnRestartLevel(const EvRestartLevel&) {
  RetireScope scope;
  ExitGameMode();
  EnterGameMode();
}

void GameController::OnSwitchToLocationSilently(const EvSwitchToLocationSilently&) {
  RetireScope scope;
  ExitGameMode();
  // Neither a start-up nor a win: no chapter opening, no story after the level, no pin unlock.
  EnterLocationMode(false, false);
}

void GameController::ExitLocationMode() {
  executor_.AddCommand(CmdToggleMode::LockInput());
  // These run side by side, and the queue moves on once open windows are closed and the groups
  // hidden, so the story that follows has the screen to itself.
  auto leave = std::make_unique<CmdParallel>();
  leave->Add<CmdWaitAllWindowsClosed>();
  leave->AddCommand(ShowGroups({UIGroup::LocationHUDScroll, UIGroup::LocationHUDSpecialOffers,
                                UIGroup::ChallengeTrailsStarsBar, UIGroup::LocationHUDBottom,
                                UIGroup::LocationHUDLeft, UIGroup::LocationHUDTop},
                               false));
  leave->AddCommand(CmdEvent::Broadcast(EvToggleLocationScroll{false}));
  executor_.AddCommand(std::move(leave));
  AllowAllTabsOff(true);
  // Queued ahead of the fader, because this story plays on the map. The map is switched off only
  // after the fader is up, so the player does not see it vanish.
  flow::QueueStoryPoint(executor_, currentLevelId_, StoryPointType::OnMapBeforeLevel);
  executor_.AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::ScreenFader));
  executor_.AddCommand(CmdEvent::Broadcast(EvToggleLocation{false}));
  gameState_ = State::None;
}

void GameController::EnterGameMode() {
  gameState_ = State::Game;
  platform::NimbrelTracking::LevelStart(ToString(currentLevelId_)).Track();
  // gameState_ is set directly above, before this step can run, so a listener that answers the
  // event by asking for the state gets the new one.
  executor_.AddCommand(CmdEvent::Broadcast(EvGameStateChanged{}));
  platform::IPreferences& prefs = platform::IPreferences::Current();
  // Keeps the place for ChooseCurrentLevel, which falls back on it once the player has gone past
  // this chapter.
  prefs.SetInt(LastPlayedLevelKey(currentCaseId_, currentChapterIndex_), currentLevelId_.index);
  prefs.Save();
  executor_.AddCommand(std::make_unique<CmdLogMessage>("EnterGameMode"));

  SyncLevelStats stored;
  stored.levelId = currentLevelId_;
  EventManager::SyncBroadcast(stored);
  SyncEditorModeOptions options;
  EventManager::SyncBroadcast(options);
  // A snapshot taken while queueing: the lambda below holds its own copy, so clearing the flags on
  // the next statement does not take the power-ups away from this run.
  const EvSetupLevel setup{currentLevelId_,     stored.levelStats.attemptsCount,
                           stored.levelStats.winsCount, options.ignoreSpecial,
                           useHighlight_,        useTimeBoost_,
                           useComboBoost_};
  useHighlight_ = useTimeBoost_ = useComboBoost_ = false;

  auto setupGroup = std::make_unique<CmdParallel>();
  // The wait is added ahead of the broadcast so that a field answering during the broadcast itself
  // is still heard. Failure ends the wait too; otherwise a level that cannot be dealt would hold
  // up the queue.
  setupGroup->Add<CmdWaitEither<EvFieldActivationStarted, EvFieldActivationFailed>>();
  setupGroup->AddCommand(Action([this, setup] {
    // Reset inside the step, right before the field is told to set up: OnLevelCompleted compares
    // against levelStarted_, and a value left over from the previous run would hide a failed deal.
    levelStarted_ = false;
    levelEndedEarly_ = false;
    EventManager::Broadcast(setup);
  }));
  executor_.AddCommand(std::move(setupGroup));

  if (SkipChoreographies()) {
    executor_.AddCommand(std::make_unique<CmdWaitEvent<EvFixedUpdate>>());
    // Without its fade the fader still goes: left up, it would take every tap of the level.
    executor_.AddCommand(CmdToggleUI::HideUI(UIGroup::ScreenFader));
  } else {
    executor_.AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::ScreenFader));
    // Played while the field deals itself behind it.
    flow::QueueStoryPoint(executor_, currentLevelId_, StoryPointType::InLevelBeforeLevel);
  }
  // A level that could not be dealt has already ended: nothing starts.
  auto start = std::make_unique<CmdParallel>();
  // The same pattern as the setup group: listen first, then activate, and hold the queue until the
  // level reports its start.
  start->Add<CmdWaitEvent<EvLevelStarted>>();
  start->AddCommand(CmdEvent::Broadcast(EvActivateLevel{}));
  // Judged when the step is reached, since a failed deal becomes known only after setup has run.
  // Without the test the queue would wait for an EvLevelStarted of a level that has already ended.
  executor_.AddCommand(std::make_unique<CmdIF>(
      std::make_shared<ConditionFunc>([this] { return !levelEndedEarly_; }), std::move(start),
      nullptr));
  executor_.AddCommand(std::make_unique<CmdLogMessage>("LevelStarted"));
}

void GameController::ExitGameMode() {
  gameState_ = State::None;
  executor_.AddCommand(CmdToggleMode::LockInput());
  executor_.AddCommand(std::make_unique<CmdWaitAllWindowsClosed>());
  auto leave = std::make_unique<CmdParallel>();
  // Holds the queue until the field confirms it has shut down, so that a following EnterGameMode
  // does not set up a new level over the old one.
  leave->Add<CmdWaitEvent<EvLevelDeactivated>>();
  leave->AddCommand(CmdEvent::Broadcast(EvDeactivateLevel{}));
  executor_.AddCommand(std::move(leave));
  executor_.AddCommand(std::make_unique<CmdLogMessage>("ExitGameMode"));
}

// Queues the return to the map, or goes on into a level when the scene has no pin for the current
// one. `startUpEnter` adds the focus on the pin and the chapter opening;
// `levelWasSuccesfullyCompleted` adds what follows a win.
void GameController::EnterLocationMode(bool startUpEnter, bool levelWasSuccesfullyCompleted) {
  gameState_ = State::Location;
  executor_.AddCommand(CmdEvent::Broadcast(EvGameStateChanged{}));
  executor_.AddCommand(std::make_unique<CmdLogMessage>("EnterLocationMode"));
  SyncEditorModeOptions tool;
  EventManager::SyncBroadcast(tool);
  SyncPin here(currentLevelId_);
  if (!EventManager::SyncBroadcast(here).pin && !tool.enabled) {
    // No map to stay on (a level played on its own): straight on into the level after the
    // one just won (a tool driving the game takes it on from the map itself).
    int32_t minIndex = 0;
    int32_t maxIndex = 0;
    // For a chapter of 10 to 14, a win on 13 moves on to 14, while a win on 14 stays there because
    // the upper test is strict. Without a win the same level is entered again.
    if (levelWasSuccesfullyCompleted && ChapterRange(minIndex, maxIndex) &&
        currentLevelId_.index >= minIndex && currentLevelId_.index < maxIndex) {
      currentLevelId_.index += 1;
    }
    QueueMapEntryScreens();
    // Releases the input lock queued by the caller before ExitLocationMode queues its own.
    executor_.AddCommand(CmdToggleMode::UnlockInput());
    ExitLocationMode();
    EnterGameMode();
    return;
  }
  QueueMapEntry(startUpEnter, levelWasSuccesfullyCompleted);
  executor_.AddCommand(std::make_unique<CmdPlaySound>(soundEnterToLocation));
  executor_.AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::ScreenFader));
  executor_.AddCommand(ShowGroups({UIGroup::LocationHUDScroll, UIGroup::LocationHUDSpecialOffers,
                                   UIGroup::ChallengeTrailsStarsBar},
                                  true));
  DestroyOpenInbox();
  // From here one map tab has to stay selected again, undoing what ExitLocationMode allowed.
  AllowAllTabsOff(false);
  executor_.AddCommand(
      ShowGroups({UIGroup::LocationHUDBottom, UIGroup::LocationHUDLeft, UIGroup::LocationHUDTop},
                 true));
  executor_.AddCommand(CmdEvent::Broadcast(EvSwitchMusicTheme{MusicTheme::Location, false}));
  executor_.AddCommand(CmdToggleMode::UnlockInput());
  // The trail's intro comes once the map is up: the fader over a level just left is gone and
  // the player can tap it.
  executor_.AddCommand(std::make_unique<CmdShowChallengeTrailsIntroDialog>());
  // The service's screens come over the map the player already sees, once per scene.
  QueueMapEntryScreens();
  QueueNewCaseNotice();
  // currentLevelId_ is still the level just won, which is what QueuePinUnlock works from. A
  // driving tool gets neither step.
  if (levelWasSuccesfullyCompleted && !tool.enabled) {
    QueueStarterPackOffer();
    QueuePinUnlock();
  }
  QueueConnectReward();
}

// All conditions are checked while queueing: the feature unlocked, a ready login made through
// Facebook, and a reward not yet received. If one fails, no step is added.
void GameController::QueueConnectReward() {
  if (FeatureLocked(ConsumableType::AutoOpenNextWindow)) return;
  SyncNimbrelLoginStatus login;
  EventManager::SyncBroadcast(login);
  if (!login.InitAndReady() || !login.IsFacebook()) return;
  SyncFacebookRewardRecieved reward;
  if (EventManager::SyncBroadcast(reward).rewardRecieved) return;
  executor_.AddCommand(CmdWindow::Show(WindowID::FacebookConnectRewardWindow, true));
}

void GameController::QueueNewCaseNotice() {
  auto* unlocks = GetComponent<CaseUnlockController>();
  if (!unlocks) return;
  // Which case to announce is settled now, and None adds nothing; only the tutorial condition is
  // left for the moment the step runs.
  const CaseId caseId = unlocks->ShouldShowNewCaseNotification();
  if (caseId == CaseId::None) return;
  // The notice waits until the shop's mini-deal has been shown: asked when the step runs.
  executor_.AddCommand(std::make_unique<CmdIF>(
      std::make_shared<ConditionFunc>([] {
        SyncTutorialStats shown;
        shown.id = TutorialId::MiniDealShopBundle;
        EventManager::SyncBroadcast(shown);
        // Missing statistics count as not shown, so the notice is held back and the log line is
        // written instead.
        return shown.stats && shown.stats->showsCount > 0;
      }),
      CmdWindow::Show(WindowID::NewCaseNotification, caseId, true),
      std::make_unique<CmdLogMessage>("ShouldShowNewCaseNotification - tutorial not finished " +
                                      std::string(ToString(caseId)))));
}

void GameController::QueueStarterPackOffer() {
  SyncActiveSpecialOffer offer;
  offer.id = SpecialOfferId::StarterPack_2_0;
  EventManager::SyncBroadcast(offer);
  // A copy of the offer as it stands now, shared by the condition and the window's context. The
  // condition requires a value, so the empty default in the context function is a formality.
  const auto desc = std::make_shared<std::optional<SpecialOfferGameConfig>>(offer.desc);
  // Asked again when the step runs: the period may have ended or the window been seen.
  executor_.AddCommand(std::make_unique<CmdIF>(
      std::make_shared<ConditionFunc>([desc] {
        SyncActiveSpecialOffer active;
        active.id = SpecialOfferId::StarterPack_2_0;
        EventManager::SyncBroadcast(active);
        SyncSpecialOfferStats stats;
        stats.id = SpecialOfferId::StarterPack_2_0;
        EventManager::SyncBroadcast(stats);
        // All four must hold: the offer still active, a description captured earlier, statistics
        // present and the window not yet shown. Otherwise the step does nothing.
        return active.isActve && desc->has_value() && stats.stats && !stats.stats->wasShown;
      }),
      CmdWindow::ShowWithContextOf<SpecialOfferWindowContext>(
          WindowID::StarterPack,
          [desc] { return SpecialOfferWindowContext{desc->value_or(SpecialOfferGameConfig{})}; },
          true),
      nullptr));
}

void GameController::QueueMapEntry(bool startUpEnter, bool levelWasSuccesfullyCompleted) {
  executor_.AddCommand(CmdEvent::Broadcast(EvToggleLocation{true}));
  executor_.AddCommand(CmdEvent::Broadcast(EvToggleLocationScroll{true}));
  if (startUpEnter) {
    executor_.AddCommand(std::make_unique<CmdSetupFocusOnPin>(currentLevelId_));
    int32_t minIndex = 0;
    int32_t maxIndex = 0;
    if (ChapterRange(minIndex, maxIndex)) {
      // The opening story hangs on the chapter's first level, whichever level the player stands
      // on; with no valid range it is left out.
      flow::QueueStoryPoint(executor_, LevelId(currentCaseId_, minIndex), StoryPointType::ChapterBegin);
    }
  }
  if (levelWasSuccesfullyCompleted) {
    flow::QueueStoryPoint(executor_, currentLevelId_, StoryPointType::OnMapAfterLevel);
  }
  // Comes last, so that the pins appear after the stories above have played.
  executor_.AddCommand(CmdEvent::Broadcast(EvTogglePins{true}));
}

void GameController::QueuePinUnlock() {
  const GameConfig& config = GameConfigController::Current().GetConfig();
  SyncAppRating rating;
  EventManager::SyncBroadcast(rating);
  const auto& rateLevels = config.rateTheApp.levels;
  // The rating is asked for only while none is stored (0) and only after a win on one of the
  // configured levels.
  const bool rateTheApp = rating.appRating == 0 &&
                          std::find(rateLevels.begin(), rateLevels.end(), currentLevelId_) != rateLevels.end();
  const int32_t pause = settings_.Get() ? settings_.Get()->preLevelDialogAutoOpenPause : 750;
  const bool autoOpen = config.autoOpenPreLevelDialog;
  // Copied, because currentLevelId_ may already name another level when the queued step runs.
  const LevelId won = currentLevelId_;
  // Read when the step runs: the first win unlocks the next pin, a later one refreshes.
  executor_.AddCommand(std::make_unique<CmdIF>(
      std::make_shared<ConditionFunc>([won] {
        SyncLevelStats stats;
        stats.levelId = won;
        return EventManager::SyncBroadcast(stats).levelStats.winsCount == 1;
      }),
      std::make_unique<CmdPlayPinUnlockChoreography>(won, pause, rateTheApp, autoOpen),
      CmdEvent::Broadcast(EvUpdatePin{won})));
}

// A completion that arrives before this flag is set is taken by OnLevelCompleted as a level that
// was never dealt.
void GameController::OnLevelStarted(const EvLevelStarted&) { levelStarted_ = true; }

// Queues everything that follows a level's end. A loss leads to the failed window, a win to
// results, rewards and then the map or another case. Most rewards are decided here, but the trail
// reward is tested at its own step, after the windows before it have closed.
void GameController::OnLevelCompleted(const EvLevelCompleted& ev) {
  RetireScope scope;
  levelEndedEarly_ = !levelStarted_;
  const bool undealt = levelEndedEarly_;
  const bool won = !ev.stats.levelFailed;
  if (won) ShowStoryPoint(ev.id, StoryPointType::InLevelAfterLevel);
  // The field hears of the win after this controller and only then sends the level's features
  // on their way: they are told to go only once their flight has begun.
  if (won) executor_.AddCommand(std::make_unique<CmdWaitEvent<EvFixedUpdate>>());
  executor_.AddCommand(CmdEvent::Broadcast(EvDeactivateLevelFeatures{}));
  executor_.AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::GameFieldBackground));
  const platform::Attribution::Parameters parameters{{"levelId", ToString(currentLevelId_)}};
  platform::Attribution& attribution = platform::Attribution::Instance();
  if (!won) {
    if (undealt) {
      // Nothing was played: the error window has the word, not the failed window.
      LogUtils::LogErrorFormat("GameController: {0} cannot be played", currentLevelId_);
      return;
    }
    attribution.TrackEvent("af_levelFailed", parameters);
    attribution.Log("af_levelFailed", "Sended");
    // The window's retry and exit come back as their own events; a scene without the window
    // tries the level again.
    auto opened = std::make_shared<bool>(false);
    auto failed = std::make_unique<CmdParallel>();
    failed->AddCommand(std::make_unique<CmdShowWindowNoting<LevelWindowContext>>(
        WindowID::LevelFailed, LevelWindowContext{ev.id}, opened));
    failed->AddCommand(CmdEvent::Broadcast(EvUpdateLives{}));
    executor_.AddCommand(std::move(failed));
    // Reached after the failed window has gone, or at once if there was none. When it did open,
    // its own events drive what happens next, and restarting here as well would run the level
    // twice.
    executor_.AddCommand(Action([this, opened] {
      if (*opened) return;
      ExitGameMode();
      EnterGameMode();
    }));
    return;
  }
  attribution.TrackEvent("af_levelCompleted", parameters);
  attribution.Log("af_levelCompleted", "Sended");

  const LevelTemplate* levelTemplate = nullptr;
  {
    SyncLevelObject request;
    request.id = ev.id;
    // The level may be unknown, so `level` can be null below: then there is no key, no mystery box
    // and no case to open, but the results are still shown.
    levelTemplate = EventManager::SyncBroadcast(request).level;
  }
  const Level* level = levelTemplate ? &levelTemplate->Data() : nullptr;
  bool hasKey = false;
  bool needGrantKey = false;
  if (level && level->IsRewardAvailable(ev.id, LevelRewardType::Key)) {
    hasKey = true;
    const GameControllerSettings* settings = settings_.Get();
    // Three stars are required when the scene has no settings component.
    const int32_t starsForKey = settings ? settings->starsForReceivingKey : 3;
    if (ev.stats.stars >= starsForKey) {
      EvAddConsumable key;
      key.type = ConsumableType::Keys;
      key.count = 1;
      key.localDelta = -1;
      // The same win played again after a kill grants under the same id: once.
      key.info = TransactionInfo(PlayerDataUpdateReason::LevelComplete,
                                 PlayerDataUpdateLocation::LevelResultsScreen,
                                 TransactionIds::LevelKey(ev.id, ev.stats.attemptsCount));
      executor_.AddCommand(CmdEvent::Broadcast(key));
      executor_.AddCommand(CmdEvent::Broadcast(EvRewardForLevelReceived{ev.id, LevelRewardType::Key}));
      // The results window gets both facts. With a threshold of 3, a win with 2 stars passes
      // hasKey true and needGrantKey false: the level still has a key, but this win did not earn
      // it.
      needGrantKey = true;
    }
  }
  executor_.AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::ScreenFader));
  executor_.AddCommand(WindowMilestone(ev.id, WindowID::LevelResults, "opened"));
  executor_.AddCommand(CmdWindow::Show(
      WindowID::LevelResults, LevelResultsWindowContext(ev.id, ev.stats, hasKey, needGrantKey),
      true));
  executor_.AddCommand(WindowMilestone(ev.id, WindowID::LevelResults, "closed"));

  // The cheat replaces the availability test only; the level itself must still be known.
  if (level && (level->IsRewardAvailable(ev.id, LevelRewardType::MysteryBox) ||
                CheatActive(CheatId::InfiniteMysteryBoxes))) {
    executor_.AddCommand(CmdToggleUI::HideUI(UIGroup::ScreenFader));
    executor_.AddCommand(WindowMilestone(ev.id, WindowID::RewardBox, "opened"));
    executor_.AddCommand(CmdWindow::Show(WindowID::RewardBox, LevelWindowContext{ev.id}, true));
    executor_.AddCommand(WindowMilestone(ev.id, WindowID::RewardBox, "closed"));
  }

  // The trail's reward window, when this level reached a tier not granted yet.
  int64_t trailStart = -1;
  {
    SyncChallengeTrailState trail;
    EventManager::SyncBroadcast(trail);
    if (trail.desc && trail.desc->startTimeInSeconds != 0) trailStart = trail.desc->startTimeInSeconds;
  }
  const ChallengeTrailsRewardContext trailReward{ev.id.caseId, trailStart};
  executor_.AddCommand(std::make_unique<CmdIF>(
      std::make_shared<ConditionFunc>([trailReward] {
        // Asked when the step runs, so the answer reflects the state after the results and box
        // windows.
        SyncCTRewardForGranting reward;
        reward.id = trailReward.id;
        reward.startTime = trailReward.startTimeInSeconds;
        return EventManager::SyncBroadcast(reward).hasReward;
      }),
      ShowAfterTheFader(CmdWindow::Show(WindowID::ChallengeTrailsReward, trailReward, true)), nullptr));

  const int32_t caseToOpen =
      level ? level->caseForOpeningOnComplete : static_cast<int32_t>(CaseId::None);
  if (caseToOpen == static_cast<int32_t>(CaseId::None)) {
    // Wrapped in an Action because both methods change gameState_ the moment they are called;
    // called directly, they would report the map while the results are still on screen.
    executor_.AddCommand(Action([this] {
      ExitGameMode();
      EnterLocationMode(false, true);
    }));
    return;
  }
  // A level that opens another case does not return to the map: it requests that case's chapter 0,
  // and this controller queues no exit of its own.
  executor_.AddCommand(
      CmdEvent::Broadcast(EvSwitchChapter{static_cast<CaseId>(caseToOpen), 0}));
}

void GameController::ShowStoryPoint(const LevelId& levelId, StoryPointType pointType) {
  flow::QueueStoryPoint(executor_, levelId, pointType);
}

}  // namespace tc

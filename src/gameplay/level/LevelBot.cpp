/*
 * Plays the current level again and again without a player and turns the outcomes into one row of
 * averages and counts. RunForLevel queues the whole run on the executor: it ends the level in
 * play, waits for each new start, sends the auto-play event and finally stores the row. The event
 * handlers work beside that queue: they tally finished levels, close the end windows and bring
 * about the next start, which the queue is waiting for. The two sides meet in startPending_, which
 * keeps a start that came while the queue was still waiting for a window.
 */
#include "gameplay/level/LevelBot.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "runtime/Choreography.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/LevelController.h"
#include "gameplay/level/LevelFlow.h"
#include "gameplay/level/SkillEvents.h"
#include "platform/engine/Clipboard.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "runtime/CmdEvent.h"
#include "runtime/CmdIF.h"
#include "runtime/ConditionFunc.h"
#include "runtime/CmdWaitEvent.h"
#include "runtime/CmdWaitLockMode.h"
#include "runtime/CommandReaper.h"
#include "runtime/Format.h"
#include "runtime/GlobalCache.h"
#include "runtime/InstancesCounter.h"
#include "runtime/LevelStateEvents.h"
#include "runtime/LogUtils.h"
#include "ui/Window.h"

namespace tc {

using flow::Action;

namespace {

// The fixed step of a fast run.
constexpr float kFastFixedStep = 0.001f;

// Shared by the waiting command and the bot's own window handler, so both react to the same end
// windows.
bool IsLevelEndWindow(WindowID id) {
  return id == WindowID::LevelFailed || id == WindowID::LevelResults;
}

// A zero count gives 0 instead of a division by zero, so a run without a win reports time and
// score as 0.
float Quotient(float sum, int32_t count) { return count > 0 ? sum / static_cast<float>(count) : 0.f; }

// Seven significant digits, trailing zeros dropped: 60 prints as "60", and 100/3 as "33.33333".
// The 32 bytes hold the longest such text with sign and exponent.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
  return text;
}

const char* Bool(bool value) { return value ? "True" : "False"; }

}  // namespace

// --- Tally ---

void BotTally::Add(const BotAttempt& attempt) {
  // Counted apart from the branches below, so an attempt that ran out of time and was still won
  // adds to both counts.
  if (attempt.outOfTime) outOfTimeCount += 1;
  if (attempt.won) {
    successCount += 1;
    timeSum += static_cast<float>(attempt.timeSpendInSec);
    scoreSum += static_cast<float>(attempt.score);
  } else if (attempt.outOfMoves) {
    outOfMovesCount += 1;
  }
  // Also counts losses with some other reason, which reach none of the counts above.
  attemptsCount += 1;
}

// The won runs are what the sums hold, so they are what the averages divide by.
float BotTally::Time() const { return Quotient(timeSum, successCount); }
float BotTally::Score() const { return Quotient(scoreSum, successCount); }

// A percentage over the three counted outcomes, not over attemptsCount: 3 wins, 1 out of time and
// 1 out of moves give 300 / 5 = 60, even if a sixth attempt was lost for another reason.
float BotTally::SuccessRate() const {
  return Quotient(static_cast<float>(successCount) * 100.f,
                  successCount + outOfTimeCount + outOfMovesCount);
}

// --- Rows ---

void LevelResult::FillLevel(const LevelData& level, SizeInt3 fieldTileSize) {
  levelObjectiveType = level.type;
  numberOfTiles = static_cast<int32_t>(level.layout.size());
  numberOfFreeTiles = 0;
  for (const TileInfo& info : level.layout) numberOfFreeTiles += info.blocked ? 0 : 1;
  // Sizes become highest indices: a field 8 tiles wide is stored as 7.
  maxDepth = fieldTileSize.depth - 1;
  maxWidth = fieldTileSize.width - 1;
  maxHeight = fieldTileSize.height - 1;
  const SpecialTilesGameConfig& s = level.specialTiles;
  specialTiles = s.GetSpecialTilesCount();
  flowerPairs = s.flowerTilesCount;
  hiddenTiles = s.hiddenTilesCount;
  lockedTiles = s.lockedTilesCount;
  rabbitTiles = s.rabbitTilesCount;
  freezingTiles = s.freezingTilesCount;
  timerBonusTiles = s.timerTilesCount;
}

// Copied into the row so that it still tells how it was produced after the settings change.
// numberOfAttempts is the number asked for, not the number tallied.
void LevelResult::FillSettings(const BotSettings& settings) {
  ignoreSpecialTiles = settings.ignoreSpecialTiles;
  favoreSpecialTiles = settings.favoreSpecialTiles;
  disableChoreography = settings.disableChoreography;
  numberOfAttempts = settings.numberOfAttempts;
  matchTime = settings.matchInterval;
}

void LevelResult::FillOutcome(const BotTally& tally) {
  time = tally.Time();
  score = tally.Score();
  successRate = tally.SuccessRate();
  successCount = tally.successCount;
  failedCount = tally.FailedCount();
  outOfMovesCount = tally.outOfMovesCount;
  outOfTimeCount = tally.outOfTimeCount;
}

// The column order must match the arguments in Row, placeholder by placeholder; a new column needs
// a change in both. maxDepth is the value printed under layersCount.
const std::string& LevelResult::Header() {
  static const std::string header =
      "levelId; levelObjectiveType; numberOfTiles; levelGenerationSetting; numberOfFreeTiles; "
      "layersCount; maxWidth; maxHeight; specialTiles; flowerPairs; hiddenTiles; lockedTiles; "
      "rabbitTiles; freezingTiles; timerBonusTiles; ignoreSpecialTiles; favoreSpecialTiles; "
      "disableChoreography; numberOfAttempts; matchTime; time; score; successRate; "
      "successCount; failedCount; outOfMovesCount; outOfTimeCount";
  return header;
}

std::string LevelResult::Row() const {
  return Format("{0}; {1}; {2}; {3}; {4}; {5}; {6}; {7}; {8}; {9}; {10}; {11}; {12}; {13}; "
                "{14}; {15}; {16}; {17}; {18}; {19}; {20}; {21}; {22}; {23}; {24}; {25}; {26}",
                ToString(levelId), ToString(levelObjectiveType), numberOfTiles,
                levelGenerationSetting, numberOfFreeTiles, maxDepth, maxWidth, maxHeight,
                specialTiles, flowerPairs, hiddenTiles, lockedTiles, rabbitTiles, freezingTiles,
                timerBonusTiles, Bool(ignoreSpecialTiles), Bool(favoreSpecialTiles),
                Bool(disableChoreography), numberOfAttempts, matchTime, Number(time),
                Number(score), Number(successRate), successCount, failedCount, outOfMovesCount,
                outOfTimeCount);
}

// Same values and order as Row, but with named fields and the lowercase true and false that JSON
// requires. The doubled braces are format escapes for the literal outer ones.
std::string LevelResult::Json() const {
  const auto flag = [](bool v) { return v ? "true" : "false"; };
  return Format(
      R"({{"levelId": "{0}", "levelObjectiveType": "{1}", "numberOfTiles": {2}, )"
      R"("levelGenerationSetting": "{3}", "numberOfFreeTiles": {4}, "layersCount": {5}, )"
      R"("maxWidth": {6}, "maxHeight": {7}, "specialTiles": {8}, "flowerPairs": {9}, )"
      R"("hiddenTiles": {10}, "lockedTiles": {11}, "rabbitTiles": {12}, "freezingTiles": {13}, )"
      R"("timerBonusTiles": {14}, "ignoreSpecialTiles": {15}, "favoreSpecialTiles": {16}, )"
      R"("disableChoreography": {17}, "numberOfAttempts": {18}, "matchTime": {19}, )"
      R"("time": {20}, "score": {21}, "successRate": {22}, "successCount": {23}, )"
      R"("failedCount": {24}, "outOfMovesCount": {25}, "outOfTimeCount": {26}}})",
      ToString(levelId), ToString(levelObjectiveType), numberOfTiles, levelGenerationSetting,
      numberOfFreeTiles, maxDepth, maxWidth, maxHeight, specialTiles, flowerPairs, hiddenTiles,
      lockedTiles, rabbitTiles, freezingTiles, timerBonusTiles, flag(ignoreSpecialTiles),
      flag(favoreSpecialTiles), flag(disableChoreography), numberOfAttempts, matchTime,
      Number(time), Number(score), Number(successRate), successCount, failedCount,
      outOfMovesCount, outOfTimeCount);
}

// An empty list still gives the header line.
std::string ResultTable(const std::vector<LevelResult>& rows) {
  std::string text = LevelResult::Header() + "\n";
  for (const LevelResult& row : rows) text += row.Row() + "\n";
  return text;
}

// --- Waiting for the level's end window ---

CmdWaitLevelResultWindowOpened::~CmdWaitLevelResultWindowOpened() { Dispose(); }

// The executor is stored before subscribing because the handlers do nothing without it. Level
// starts are listened to only if the caller passed a flag to report them in.
void CmdWaitLevelResultWindowOpened::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  EventManager::Subscribe<&CmdWaitLevelResultWindowOpened::OnWindowOpened>(this);
  if (startedWithoutWindow_) {
    EventManager::Subscribe<&CmdWaitLevelResultWindowOpened::OnLevelStarted>(this);
  }
}

// Runs from Finish and again from the destructor, so it has to be harmless when repeated. It also
// keeps the event manager from calling a destroyed command.
void CmdWaitLevelResultWindowOpened::Dispose() {
  EventManager::Unsubscribe<&CmdWaitLevelResultWindowOpened::OnWindowOpened>(this);
  EventManager::Unsubscribe<&CmdWaitLevelResultWindowOpened::OnLevelStarted>(this);
}

void CmdWaitLevelResultWindowOpened::OnWindowOpened(const EvWindowOpened& ev) {
  if (IsLevelEndWindow(ev.id)) Finish();
}

void CmdWaitLevelResultWindowOpened::OnLevelStarted(const EvLevelStarted&) {
  // Checked before the flag is written: a command that is already done must not mark a start as
  // pending, or a later WaitLevelStart would pass without a new level.
  if (completed_ || !executorOrNull_) return;
  *startedWithoutWindow_ = true;
  Finish();
}

void CmdWaitLevelResultWindowOpened::Finish() {
  RetireScope scope;
  if (completed_ || !executorOrNull_) return;
  // Marked done and unsubscribed before the executor is told, so a further window or start event
  // cannot finish the command twice.
  completed_ = true;
  Dispose();
  executorOrNull_->ValidateCompletion();
}

// --- The bot ---

void LevelBot::Awake() { settings_ = platform::FindObjectOfType<BotSettings>(true); }

void LevelBot::OnEnable() { EventManager::Subscribe<&LevelBot::OnSyncEditorModeOptions>(this); }

void LevelBot::OnDisable() {
  EventManager::Unsubscribe<&LevelBot::OnSyncEditorModeOptions>(this);
}

void LevelBot::OnDestroy() {
  EventManager::Unsubscribe<&LevelBot::OnSyncEditorModeOptions>(this);
  // A run may still be under way here, so its listeners, which point to this object, go before the
  // queue is disposed.
  UnsubscribeLevelEvents();
  RetireScope scope;
  executor.Dispose();
}

// Never null: without a settings object in the scene the defaults stand in. It is looked up on
// each call, so edits made during a run affect the steps still to come.
const BotSettings* LevelBot::Settings() const {
  const BotSettings* settings = settings_.Get();
  return settings ? settings : &fallbackSettings_;
}

void LevelBot::OnSyncEditorModeOptions(SyncEditorModeOptions& request) {
  request.ignoreSpecial = Settings()->ignoreSpecialTiles;
  // Or-ed, so the bot never clears an enabled flag that is already set in the request.
  request.enabled = request.enabled || isRunning_;
}

void LevelBot::RunForLevel() {
  RetireScope scope;
  levelResults.clear();
  startTime_ = std::chrono::steady_clock::now();
  // The reset is itself a queued command, so it happens when the queue reaches it, not at the
  // call.
  executor.AddCommand(Action([this] {
    isRunning_ = true;
    tally_ = {};
    attempts_.clear();
    currentOutOfTime_ = false;
    wonAwaitingMap_ = false;
    counting_ = false;
    startPending_ = false;
    // Remembered so that the end of the run can put back the value found here.
    foundSkip_ = SkipChoreographies();
    EventManager::Broadcast(
        EvSetVariable<bool>{GameVariable::SkipChoreographies, Settings()->disableChoreography});
    // The level being played ends as quit; the bot starts it again.
    SubscribeLevelEvents();
    // The quit comes after subscribing, so that the handlers see its end window and get the level
    // restarted.
    EventManager::Broadcast(EvStartLevelCompletion{false, LevelFailReason::Quit});
  }));
  // With choreographies on, the queue waits for the quit level's end window. If a level starts
  // first, startPending_ records it for the next WaitLevelStart.
  if (!Settings()->disableChoreography) {
    executor.AddCommand(std::make_unique<CmdWaitLevelResultWindowOpened>(&startPending_));
    executor.AddCommand(CmdEvent::Broadcast(EvCloseAllWindows{}));
  }
  executor.AddCommand(Action([this] {
    foundFixedStep_ = platform::Time::fixedDeltaTime;
    if (Settings()->disableChoreography) platform::Time::fixedDeltaTime = kFastFixedStep;
    InstancesCounter::PrintInfo();
    EventManager::Broadcast(
        EvUserSkillChanged{Settings()->botSkill, LevelId(CaseId::RUR, 0), 0});
  }));
  // Each attempt is queued when the one before it starts, so the count is read again for
  // every attempt.
  auto attempt = std::make_shared<std::function<void(int)>>();
  *attempt = [this, weak = std::weak_ptr<std::function<void(int)>>(attempt)](int done) {
    // The run needs one start more than it has attempts. With numberOfAttempts at 2, starts 1 and
    // 2 are played, and start 3 shows that the second attempt has ended and been tallied, so the
    // row can be stored.
    if (done >= Settings()->numberOfAttempts) {
      executor.AddCommand(WaitLevelStart());
      executor.AddCommand(Action([this] {
        counting_ = false;
        // Releases the function that queued this action. The action captures only the bot, so
        // nothing it still uses is destroyed.
        attemptChain_.reset();
        UnsubscribeLevelEvents();
        platform::Time::fixedDeltaTime = foundFixedStep_;
        StoreResult();
        InstancesCounter::PrintInfo();
        EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, foundSkip_});
        isRunning_ = false;
      }));
      return;
    }
    executor.AddCommand(WaitLevelStart());
    // Counting begins only once a level has started, which leaves the opening quit out. Auto-play
    // then waits until player input is unlocked.
    executor.AddCommand(Action([this] { counting_ = true; }));
    executor.AddCommand(std::make_unique<CmdWaitLockMode>(Mode::PlayerInputLocked, false));
    executor.AddCommand(CmdEvent::Broadcast(EvAutoPlay{}));
    if (!Settings()->disableChoreography) {
      executor.AddCommand(std::make_unique<CmdWaitLevelResultWindowOpened>(&startPending_));
      executor.AddCommand(CmdEvent::Broadcast(EvCloseAllWindows{}));
    }
    // The function refers to itself weakly, since a strong reference would form a cycle and never
    // be freed. Once attemptChain_ is released the lock fails and no more attempts are queued.
    executor.AddCommand(Action([weak, done] {
      if (auto next = weak.lock()) (*next)(done + 1);
    }));
  };
  executor.AddCommand(Action([this, attempt] {
    // The member keeps the function alive between attempts, after this command and its own copy
    // are gone.
    attemptChain_ = attempt;
    (*attempt)(0);
  }));
}

// Reads and clears the flag in one step, so a remembered start satisfies one wait only. With no
// start pending it waits for the next EvLevelStarted.
CommandPtr LevelBot::WaitLevelStart() {
  return std::make_unique<CmdIF>(
      std::make_shared<ConditionFunc>([this] { return std::exchange(startPending_, false); }),
      nullptr, std::make_unique<CmdWaitEvent<EvLevelStarted>>());
}

void LevelBot::SubscribeLevelEvents() {
  // A second subscription would add another out-of-time listener and overwrite the handle needed
  // to remove the first.
  if (levelEventsSubscribed_) return;
  levelEventsSubscribed_ = true;
  outOfTimeListener_ =
      LevelController::OutOfTime.Add([this](const EvOutOfTime&) { currentOutOfTime_ = true; });
  EventManager::Subscribe<&LevelBot::OnLevelCompleted>(this);
  EventManager::Subscribe<&LevelBot::OnWindowOpened>(this);
  EventManager::Subscribe<&LevelBot::OnGameStateChanged>(this);
}

void LevelBot::UnsubscribeLevelEvents() {
  if (!levelEventsSubscribed_) return;
  levelEventsSubscribed_ = false;
  LevelController::OutOfTime.Remove(outOfTimeListener_);
  EventManager::Unsubscribe<&LevelBot::OnLevelCompleted>(this);
  EventManager::Unsubscribe<&LevelBot::OnWindowOpened>(this);
  EventManager::Unsubscribe<&LevelBot::OnGameStateChanged>(this);
}

void LevelBot::OnLevelCompleted(const EvLevelCompleted& ev) {
  // Set for uncounted levels too, because the return from the map depends on it whether or not the
  // level is tallied.
  const bool won = !ev.stats.levelFailed;
  wonAwaitingMap_ = won;
  // The quit that opens a run is not one of its attempts.
  if (!counting_) {
    currentOutOfTime_ = false;
    return;
  }
  const BotAttempt attempt{won, currentOutOfTime_,
                           !won && ev.failReason == LevelFailReason::OutOfMoves,
                           ev.stats.timeSpendInSec, ev.stats.score};
  tally_.Add(attempt);
  attempts_.push_back(attempt);
  // Cleared on both ways out, so a timeout in one level is not charged to the next.
  currentOutOfTime_ = false;
}

void LevelBot::OnWindowOpened(const EvWindowOpened& ev) {
  // The reward box after the results is closed unopened: a run grants nothing.
  if (!IsLevelEndWindow(ev.id) && ev.id != WindowID::RewardBox) return;
  RetireScope scope;
  // Closing comes before the retry. A won level gets no restart here; OnGameStateChanged starts it
  // again once the map is back.
  EventManager::Broadcast(EvCloseAllWindows{});
  // The failed window's retry, pressed by the bot.
  if (ev.id == WindowID::LevelFailed) EventManager::Broadcast(EvRestartLevel{});
}

void LevelBot::OnGameStateChanged(const EvGameStateChanged&) {
  if (!wonAwaitingMap_) return;
  SyncGameState state;
  if (!EventManager::SyncBroadcast(state).isLocation) return;
  // Cleared before the broadcasts below, since switching to the level can change the game state
  // and lead back into this handler.
  wonAwaitingMap_ = false;
  RetireScope scope;
  SyncCurrentLevel current;
  EventManager::SyncBroadcast(current);
  EventManager::Broadcast(EvSetCurrentLevel{current.levelId});
  EventManager::Broadcast(EvSwitchToGameMode{});
}

void LevelBot::StoreResult() {
  LevelResult row;
  SyncCurrentLevel current;
  row.levelId = EventManager::SyncBroadcast(current).levelId;
  // Without a level object in the scene the tile columns keep their defaults, and the row is
  // stored all the same.
  if (const Level* level = platform::FindObjectOfType<Level>()) {
    row.FillLevel(*level, level->FieldTileSize());
  }
  row.FillSettings(*Settings());
  row.FillOutcome(tally_);
  // Covers the time since RunForLevel was called, the opening quit included. It stays in the row;
  // neither Row nor Json prints it.
  row.executionTime = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - startTime_);
  levelResults.push_back(std::move(row));
}

// Before a run has finished, the text is just the header line.
void LevelBot::CopyResultToClipboard() const {
  platform::IClipboard::Current().SetText(ResultTable(levelResults));
}

}  // namespace tc

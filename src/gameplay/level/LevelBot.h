#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/field/BotSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "runtime/Executor.h"
#include "runtime/ICommand.h"

namespace tc {

struct EvWindowOpened;
struct EvGameStateChanged;

// How one bot attempt ended.
struct BotAttempt {
  bool won = false;
  // The timer ran out at least once (a won attempt may have bought more time).
  bool outOfTime = false;
  bool outOfMoves = false;
  int64_t timeSpendInSec = 0;
  int32_t score = 0;
};

// The counters and sums of a run, and the averages worked out of them.
struct BotTally {
  float timeSum = 0.f;
  float scoreSum = 0.f;
  int32_t attemptsCount = 0;
  int32_t successCount = 0;
  int32_t outOfTimeCount = 0;
  int32_t outOfMovesCount = 0;

  void Add(const BotAttempt& attempt);
  // Averages over the won attempts.
  float Time() const;
  float Score() const;
  float SuccessRate() const;
  int32_t FailedCount() const { return outOfTimeCount + outOfMovesCount; }
};

// One row of the balancing table.
struct LevelResult {
  LevelId levelId = LevelId::None();
  LevelType levelObjectiveType = LevelType::Classic;
  int32_t numberOfTiles = 0;
  std::string levelGenerationSetting;
  int32_t numberOfFreeTiles = 0;
  int32_t maxDepth = 0;
  int32_t maxWidth = 0;
  int32_t maxHeight = 0;
  int32_t specialTiles = 0;
  int32_t flowerPairs = 0;
  int32_t hiddenTiles = 0;
  int32_t lockedTiles = 0;
  int32_t rabbitTiles = 0;
  int32_t freezingTiles = 0;
  int32_t timerBonusTiles = 0;
  bool ignoreSpecialTiles = false;
  bool favoreSpecialTiles = false;
  bool disableChoreography = false;
  int32_t numberOfAttempts = 0;
  int32_t matchTime = 0;
  float time = 0.f;
  float score = 0.f;
  float successRate = 0.f;
  int32_t successCount = 0;
  int32_t failedCount = 0;
  int32_t outOfMovesCount = 0;
  int32_t outOfTimeCount = 0;
  std::chrono::milliseconds executionTime{0};

  // The level's own figures (everything but the settings and the outcome).
  void FillLevel(const LevelData& level, SizeInt3 fieldTileSize);
  void FillSettings(const BotSettings& settings);
  void FillOutcome(const BotTally& tally);

  // The table's first line, without its line break.
  static const std::string& Header();
  // The row's line of the table, without its line break.
  std::string Row() const;
  // The row as one JSON object keyed by the header's names.
  std::string Json() const;
};

// The header and every row, each line followed by a line break.
std::string ResultTable(const std::vector<LevelResult>& rows);

// Completes when the level-results or the level-failed window has opened. Given a flag, it
// also completes when the next level starts with no such window (the game has none to show),
// and sets the flag: that start has come.
class CmdWaitLevelResultWindowOpened : public ICommand {
 public:
  CmdWaitLevelResultWindowOpened() = default;
  explicit CmdWaitLevelResultWindowOpened(bool* startedWithoutWindow)
      : startedWithoutWindow_(startedWithoutWindow) {}
  ~CmdWaitLevelResultWindowOpened() override;
  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

 private:
  void OnWindowOpened(const EvWindowOpened& ev);
  void OnLevelStarted(const EvLevelStarted& ev);
  void Finish();

  bool* startedWithoutWindow_ = nullptr;
  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
};

// A balancing tool in the game scene: for the set number of attempts auto-play plays the
// current level, and the bot counts wins, time-outs and out-of-moves results into one row.
// During a run the bot itself starts each next attempt: it closes the level windows as they
// open and restarts a lost level, and after a win it takes the map back into its level.
class LevelBot : public platform::Component {
 public:
  std::vector<LevelResult> levelResults;
  Executor executor{"LevelBot"};

  bool IsRunning() const { return isRunning_; }
  const BotTally& Tally() const { return tally_; }
  // Every attempt of the current (or last) run, in order.
  const std::vector<BotAttempt>& Attempts() const { return attempts_; }
  const BotSettings* Settings() const;

  // Queues a whole run over the current level.
  void RunForLevel();
  // The header and every row onto the system clipboard.
  void CopyResultToClipboard() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnSyncEditorModeOptions(SyncEditorModeOptions& request);
  void OnLevelCompleted(const EvLevelCompleted& ev);
  void OnWindowOpened(const EvWindowOpened& ev);
  void OnGameStateChanged(const EvGameStateChanged& ev);
  void SubscribeLevelEvents();
  void UnsubscribeLevelEvents();
  void StoreResult();

  platform::WeakRef<BotSettings> settings_;
  BotSettings fallbackSettings_;
  BotTally tally_;
  std::vector<BotAttempt> attempts_;
  bool currentOutOfTime_ = false;
  bool isRunning_ = false;
  bool levelEventsSubscribed_ = false;
  // A won level is on its way back to the map: the bot takes it into the level again.
  bool wonAwaitingMap_ = false;
  // Level ends are counted from the first attempt's start: the opening quit is not one.
  bool counting_ = false;
  // The next attempt's level has already started (no end window came before it).
  bool startPending_ = false;
  CommandPtr WaitLevelStart();
  std::shared_ptr<std::function<void(int)>> attemptChain_;
  int outOfTimeListener_ = 0;
  float foundFixedStep_ = 0.f;
  bool foundSkip_ = false;
  std::chrono::steady_clock::time_point startTime_;
};

}  // namespace tc

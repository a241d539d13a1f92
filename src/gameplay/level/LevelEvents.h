#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/TileTypes.h"
#include "gameplay/level/CaseId.h"
#include "gameplay/level/LevelId.h"
#include "gameplay/level/LevelStats.h"
#include "gameplay/profile/Consumables.h"
#include "runtime/ConsumableType.h"
#include "ui/WindowID.h"

namespace tc {

class Level;
class LevelTemplate;

// Which chapter's game scenes are loaded (or being loaded); answered by the application.
struct SyncLoadedChapter : Request {
  CaseId caseId = CaseId::RUV;
  int32_t chapterIndex = 0;
};

// A chapter's game scenes are loaded: the game controller starts the game.
struct EvStartGame {};

// --- Entering and leaving a level ---

// Set a level up. The counts are the stored ones; the three flags are the chosen boosters.
struct EvSetupLevel {
  LevelId id;
  int32_t attemptsCount = 0;
  int32_t winsCount = 0;
  bool ignoreSpecial = false;
  bool useHighlight = false;
  bool useTimeBoost = false;
  bool useComboBoost = false;
};

// The story before the level is over: show the tiles and start.
struct EvActivateLevel {};

// The level is playable.
struct EvLevelStarted {
  LevelId id;
  int32_t tilesCount = 0;
  int64_t timeToCompleteInSeconds = 0;
};

// Game mode began (true, at set-up) or ended (false, at tear-down).
struct EvGameModeStatusChanged {
  bool enabled = false;
};

// The objective's last match is under way; the level is about to complete.
struct EvLastMatchAnimationStarted {};

// Tear the level down; answered with EvLevelDeactivated.
struct EvDeactivateLevel {};
struct EvLevelDeactivated {};

// A lost level, sent before EvCompleteLevel.
struct EvLevelFailed {};

struct SyncCurrentActiveLevel : Request {
  LevelId id;
  bool success = false;
};

// --- Results ---

// One special tile matched, and when, in milliseconds of level play.
struct EvTileMatchStats {
  TileType type = TileType::None;
  int64_t elapsedTime = 0;
};

// Answered with a copy of the list, so the figures outlive the level they describe.
struct SyncAdvancedLevelStats : Request {
  float avgCombo = 0.f;
  std::vector<EvTileMatchStats> matchedSpecialTiles;
};

struct EvUpdateLevelStats {
  LevelId id;
  LevelStats stats;
};

struct EvLevelCompleted {
  LevelId id;
  LevelStats stats;
  SyncAdvancedLevelStats advancedLevelStats;
  LevelFailReason failReason = LevelFailReason::None;
};

// Sent by the saved record after it stored a level's new result.
struct EvLevelStatsChanged {
  LevelId levelId;
  LevelStats stats;
};

// --- Score, combo and statistics ---

struct EvScoreChanged {
  int32_t starsCount = 0;
  int32_t score = 0;
  float progress = 0.f;
};

// One scored pair: its points and the multiplier they were priced at.
struct EvTilesMatchStatistics {
  TilePair tiles{nullptr, nullptr};
  MatchReason reason = MatchReason::None;
  int32_t score = 0;
  int32_t combo = 0;
};

struct SyncScoreState : Request {
  int32_t starsCount = 0;
  int32_t score = 0;
  float progress = 0.f;
};

// The star thresholds of the level; null without one.
struct SyncRequestProgressParams : Request {
  const std::vector<int32_t>* scoreForEachStarsOrNull = nullptr;
};

struct SyncScoreOnLevelCompleted : Request {
  bool levelFailed = false;
  int32_t score = 0;
  int32_t tileBonus = 0;
  int32_t timeBonus = 0;
  int32_t starsCount = 0;
  float progress = 0.f;
};

// The price of one tile; answered by the level controller from the configuration.
struct SyncScoreForTile : Request {
  TileType type = TileType::None;
  bool tileBonus = false;
  int32_t score = 0;
};

struct EvComboChanged {
  int32_t comboMultiplier = 0;
  bool changed = false;
  bool increased = false;
  bool timerReset = false;
};

struct EvComboProgressChanged {
  float progress = 0.f;
};

struct SyncComboState : Request {
  int32_t muiltplier = 0;
  float progress = 0.f;
};

struct EvComboIncreased {};

// --- The game controller ---

struct EvSetCurrentLevel {
  LevelId levelId;
};

struct EvTogglePreLevelPowerUp {
  ConsumableType type{};
};

struct EvPreLevelPowerUpChanged {
  ConsumableType type{};
  bool enabled = false;
};

// Play the current level (from the pre-level window).
struct EvSwitchToGameMode {};
// Play the failed level again, or go back to the map (from the level-failed window).
struct EvRestartLevel {};
struct EvSwitchToLocationSilently {};

// The game controller switched between the map and a level.
struct EvGameStateChanged {};

struct SyncCurrentLevel : Request {
  LevelId levelId;
};

struct SyncCurrentChapter : Request {
  CaseId caseId = CaseId::None;
  int32_t chapterId = 0;
  int32_t minLevelIndex = 0;
  int32_t maxLevelIndex = 0;
  // The range is known; false (with an error logged) when nobody answered or the chapter has
  // no levels, and the range must not be read.
  bool success = false;
};

struct SyncGameState : Request {
  bool isLocation = false;
};

// Answered by the balancing bot from its settings.
struct SyncEditorModeOptions : Request {
  bool ignoreSpecial = false;
  // A tool (the balancing bot) drives the game: tutorials, story points and the way on after a
  // win keep away.
  bool enabled = false;
};

// A chapter's scenes are set up.
struct EvChapterInitialized {
  CaseId caseId = CaseId::None;
  int32_t chapterId = 0;
};

// --- Asked of the chapter, the saved record and the feature unlocks ---

// The level template of the loaded chapter at that index; null outside the chapter.
struct SyncLevelObject : Request {
  LevelId id;
  const LevelTemplate* level = nullptr;
};

struct SyncLevelsCount : Request {
  int32_t levelsCount = 0;
};

struct SyncLevelGoal : Request {
  LevelId levelId;
  std::string levelGoal;
  int32_t scoreForFirstStar = 0;
};

// The stored result of a level.
struct SyncLevelStats : Request {
  LevelId levelId;
  LevelStats levelStats;
  bool locked = false;
  bool isCurrent = false;
};

// The number of the case's levels with stars.
struct SyncCaseMaxAvailableLevel : Request {
  CaseId caseId = CaseId::None;
  int32_t levelIndex = 0;
};

// The stars the player has earned in a case.
struct SyncCaseStarsStats : Request {
  CaseId caseId = CaseId::None;
  int32_t starsCount = 0;
};

// What a locked feature waits for: a level to complete and the stars of its case.
struct SyncFeatureUnlockRequirements : Request {
  ConsumableType type{};
  LevelId level{CaseId::RUV, 0};
  int32_t starsForUnlock = 0;
};

// Every listed feature with a rule, announced whenever any rule may have changed.
struct EvFeatureUnlockStateChanged {
  ConsumableType type{};
  bool unlocked = false;
};

// --- Asked of and told to the interface ---

// The HUD shows the level timer (or not).
struct EvToggleGameTimerView {
  bool enabled = false;
};

// A bonus notice has finished its animation.
struct EvBonusAnimationComplete {};

// The goal notice: before play, or at a won level's end.
struct GoalNotificationInfo {
  LevelId levelId;
  bool preLevel = false;
  void Serialize(platform::Archive& a) { a.Field("levelId", levelId).Field("preLevel", preLevel); }
};

}  // namespace tc

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/LevelId.h"
#include "platform/engine/Vector.h"
#include "runtime/ConsumableType.h"
#include "runtime/EnumUtils.h"
#include "runtime/LevelStateEvents.h"
#include "runtime/RewardDesc.h"

// Notifications and requests of level play, the player profile and the interface that the
// field sends or listens for. They are declared here, below those libraries, because the
// field cannot reach their headers; their meaning belongs to the side that answers them.

namespace tc {

namespace platform {
class Transform;
}

class Tile;
struct AudioEvent;
struct TileOption;

// The player's skill record; null without one (answered by the saved record).
struct SyncUserSkill : Request {
  const UserSkill* userSkillOrNull = nullptr;
};

// Why a level was lost; None for a won level.
enum class LevelFailReason : int32_t {
  None = 0,
  OutOfTime = 1,
  OutOfMoves = 2,
  Quit = 3,
  Cheat = 4,
};

inline constexpr EnumName<LevelFailReason> kLevelFailReasonNames[] = {
    {LevelFailReason::None, "None"},       {LevelFailReason::OutOfTime, "OutOfTime"},
    {LevelFailReason::OutOfMoves, "OutOfMoves"}, {LevelFailReason::Quit, "Quit"},
    {LevelFailReason::Cheat, "Cheat"},
};
constexpr EnumTable<LevelFailReason> EnumTableOf(LevelFailReason) {
  return {"LevelFailReason", kLevelFailReasonNames};
}

// End the level: won when the goal was reached, else lost for the reason given. The first
// request the level accepts decides.
struct EvStartLevelCompletion {
  bool goalReached = false;
  LevelFailReason levelFailReason = LevelFailReason::None;
};

// The level timer ran out.
struct EvOutOfTime {};

enum class RefillTimerReason : int32_t {
  None = 0,
  TimeBonusTile = 1,
  Purchase = 2,
  PreLevelPowerUp = 3,
};

inline constexpr EnumName<RefillTimerReason> kRefillTimerReasonNames[] = {
    {RefillTimerReason::None, "None"},
    {RefillTimerReason::TimeBonusTile, "TimeBonusTile"},
    {RefillTimerReason::Purchase, "Purchase"},
    {RefillTimerReason::PreLevelPowerUp, "PreLevelPowerUp"},
};
constexpr EnumTable<RefillTimerReason> EnumTableOf(RefillTimerReason) {
  return {"RefillTimerReason", kRefillTimerReasonNames};
}

// Give the level timer more seconds.
struct EvRefillTimer {
  RefillTimerReason reason = RefillTimerReason::None;
  int32_t secondsCount = 0;
};

// What the level timer display shows, in milliseconds.
struct EvLevelTimeChanged {
  int64_t timeLeft = 0;
  int64_t timeToComplete = 0;
  bool timeIncreased = false;
};

// Credit part of the time left as score.
struct EvAddScoreForTimeBonus {
  int64_t creditedTime = 0;
  int64_t levelTimeLimit = 0;
  float levelTimeBonusCoef = 1.f;
};

// Where the head of the star progress bar is, in world space; unanswered without a bar.
struct SyncStarProgressBarHeadPosition : Request {
  std::optional<platform::Vector3> headPosition;
};

// The collectable faces still to be put on tiles; none when no collect objective answers.
struct SyncPuzzleTileOptions : Request {
  std::optional<std::vector<std::shared_ptr<const TileOption>>> puzzleTileOptions;
};

// Whether any of the tiles carries a collectable element of the objective.
struct SyncContainsPuzzleTiles : Request {
  explicit SyncContainsPuzzleTiles(std::span<Tile* const> t) : tiles(t) {}
  std::span<Tile* const> tiles;
  bool contains = false;
};

// The sound of a match of collectable tiles: asked with the default, answered with the
// objective panel's own (null: silence).
struct SyncPuzzleSoundForMatching : Request {
  explicit SyncPuzzleSoundForMatching(const AudioEvent* s) : sound(s) {}
  const AudioEvent* sound = nullptr;
};

// The level timer display; null when it is not shown.
struct SyncLevelTimer : Request {
  platform::Transform* view = nullptr;
};

// The player tapped a bonus notice: the bonus runs faster.
struct EvSpeedUpBonusEffect {};

// Unlocked unless a feature condition says otherwise.
struct SyncFeatureIsLocked : Request {
  ConsumableType type{};
  bool locked = false;
};

// The combo floor for the rest of the field (the combo booster).
struct EvSetMinCombo {
  int32_t minCombo = 0;
};

// The player's tile set; the first tile set of the game when nobody answers.
struct SyncCurrentTileSetType : Request {
  ConsumableType tileSetType = static_cast<ConsumableType>(9);
};

// Answered by the player's saved record: whether that reward of that level was handed out.
// The level id is a plain value type of level play, read here only.
struct SyncRewardForLevelReceived : Request {
  LevelId levelId;
  LevelRewardType type = LevelRewardType::None;
  bool received = false;
};

}  // namespace tc

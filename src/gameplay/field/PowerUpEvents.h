#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "events/EventManager.h"
#include "gameplay/field/ConsumableEvents.h"
#include "runtime/EnumUtils.h"

namespace tc {

// Why a power-up is used.
enum class PowerUpReason : int32_t {
  None = 0,
  NoMoves = 1,
  Complete = 2,
};

inline constexpr EnumName<PowerUpReason> kPowerUpReasonNames[] = {
    {PowerUpReason::None, "None"},
    {PowerUpReason::NoMoves, "NoMoves"},
    {PowerUpReason::Complete, "Complete"},
};
constexpr EnumTable<PowerUpReason> EnumTableOf(PowerUpReason) {
  return {"PowerUpReason", kPowerUpReasonNames};
}

// Use a power-up: from the HUD's buttons, the out-of-moves window or the pre-level boosters.
// With an empty stock and showShop, a video (isAdAvailable) or the buy window is offered.
struct EvUsePowerUp {
  ConsumableType type{};
  PowerUpReason reason = PowerUpReason::None;
  ShopType shopType = ShopType::InLevel;
  // Runs first whenever the power-up is carried out.
  std::function<void()> onPowerUp;
  bool showShop = false;
  bool isAdAvailable = false;
};

// The number a window or the tutorial shows for a power-up; 0 for a type without one.
struct SyncPowerUpParameter : Request {
  explicit SyncPowerUpParameter(ConsumableType t) : type(t) {}
  ConsumableType type{};
  int32_t parameter = 0;
};

// Re-deal the tiles left. `executed`: the shuffle started.
struct SyncShuffle : Request {
  explicit SyncShuffle(PowerUpReason r) : reason(r) {}
  PowerUpReason reason = PowerUpReason::None;
  bool executed = false;
};

// Raise the gavel. `executed`: this request raised it.
struct SyncGavel : Request {
  bool executed = false;
};

// Stop the level clock. `executed`: the stop was started.
struct SyncTimeStop : Request {
  bool executed = false;
};

// A power-up's cooldown: its button turns non-interactive, follows the progress (1 falling to
// 0) and turns back on at the end.
struct EvPowerUpCooldownStart {
  ConsumableType powerUpType{};
};
struct EvPowerUpCooldownProgress {
  ConsumableType powerUpType{};
  float progress = 0.f;
};
struct EvPowerUpCooldownComplete {
  ConsumableType powerUpType{};
};

// Whether that power-up's cooldown runs, and its inverse progress.
struct SyncPowerUpCooldown : Request {
  explicit SyncPowerUpCooldown(ConsumableType t) : powerUpType(t) {}
  ConsumableType powerUpType{};
  bool cooldown = false;
  float progress = 0.f;
};

// The rewarded-video counters of one power-up; with videoWatched one more view is recorded
// first. A request, though its name says otherwise.
struct EvPowerUpAd : Request {
  explicit EvPowerUpAd(ConsumableType t, bool watched = false)
      : powerUpType(t), videoWatched(watched) {}
  ConsumableType powerUpType{};
  int32_t videoCount = 0;
  int32_t videoMaxCount = 0;
  int32_t videoDelayInSeconds = 0;
  // UTC seconds at which the current window of videos ends.
  int64_t videoIntervalTime = 0;
  bool videoWatched = false;
};

// A rewarded video for that power-up has been watched.
struct EvPowerUpAdWatched {
  ConsumableType powerUpType{};
};

// A power-up took effect (its request answered executed); the headless summary counts these.
struct EvPowerUpExecuted {
  ConsumableType powerUpType{};
};

// --- The highlight of blocked tiles and the free hint ---

// Mark blocked tiles (or stop marking them).
struct EvHighlightBlocked {
  bool highlightBlocked = false;
};

// Flip the hint setting.
struct EvToggleHint {};

// The hint setting has just changed to this value.
struct EvHintStateChanged {
  bool enabled = false;
};

struct SyncHintState : Request {
  bool enabled = false;
};

// A hint pair has just been marked.
struct EvShowHint {};

// --- Rewarded videos; answered by the ad service ---

// Show a rewarded video. Exactly one outcome follows: EvAdRewardFinished, EvAdRewardDismissed,
// or, when no video can be shown, onRewardedFailed.
struct EvAdRewardStart {
  std::string location;
  std::string rewardType;
  std::function<void()> onRewardedSuccess;
  std::function<void()> onRewardedFailed;
};

// The video was watched to its end; `reward` is the ad service's reward data (may be empty).
struct EvAdRewardFinished {
  std::string reward;
};

// The video ended without a reward.
struct EvAdRewardDismissed {};

}  // namespace tc

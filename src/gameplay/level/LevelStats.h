/*
 * Holds the outcome of one level as plain values, with the rewards already received packed into
 * the bits of one integer. The reward methods do their shifts on unsigned values, so the top bit
 * works like the others. Serialize handles part of the fields while equality compares them all, so
 * a record read back from a save can differ from the one written.
 */
#pragma once

#include <cstdint>

#include "platform/engine/Archive.h"

namespace tc {

// One level's result. The saved record keeps the first five; the rest describe one play and
// travel only in the level-result events.
struct LevelStats {
  int32_t score = 0;
  int32_t stars = 0;
  int32_t winsCount = 0;
  int32_t attemptsCount = 0;
  // One bit per LevelRewardType already received.
  int32_t rewardReceived = 0;

  int32_t tileBonus = 0;
  int32_t timeBonus = 0;
  int64_t timeSpendInSec = 0;
  int64_t timeLeftInSec = 0;
  int32_t moves = 0;
  int32_t movesLeft = 0;
  bool hasTimer = false;
  bool levelFailed = false;
  int32_t userSkill = 0;

  LevelStats() = default;
  // The parameters are not in field order, and many neighbours share a type, so swapped arguments
  // compile silently. `rewardReceived` is not among them and stays 0.
  LevelStats(int32_t score, int32_t tileBonus, int32_t timeBonus, int32_t stars,
             int32_t attemptsCount, int32_t winsCount, int32_t moves, int32_t movesLeft,
             bool levelFailed, bool hasTimer, int64_t timeSpendInSec, int64_t timeLeftInSec,
             int32_t userSkill)
      : score(score),
        stars(stars),
        winsCount(winsCount),
        attemptsCount(attemptsCount),
        tileBonus(tileBonus),
        timeBonus(timeBonus),
        timeSpendInSec(timeSpendInSec),
        timeLeftInSec(timeLeftInSec),
        moves(moves),
        movesLeft(movesLeft),
        hasTimer(hasTimer),
        levelFailed(levelFailed),
        userSkill(userSkill) {}

  static LevelStats Empty() { return {}; }

  // Bit `type` modulo 32.
  bool IsRewardReceived(int32_t type) const {
    // Type 3 tests mask 8; type 35 wraps to the same bit, since 35 & 31 is 3.
    return (static_cast<uint32_t>(rewardReceived) >> (static_cast<uint32_t>(type) & 31u)) & 1u;
  }
  void SetRewardReceived(int32_t type) {
    // With bit 0 already set, type 2 turns 1 into 5; setting it again changes nothing.
    rewardReceived = static_cast<int32_t>(static_cast<uint32_t>(rewardReceived) |
                                          (1u << (static_cast<uint32_t>(type) & 31u)));
  }
  void ClearRewardReceived(int32_t type) {
    rewardReceived = static_cast<int32_t>(static_cast<uint32_t>(rewardReceived) &
                                          ~(1u << (static_cast<uint32_t>(type) & 31u)));
  }

  // Only the saved keys.
  void Serialize(platform::Archive& a) {
    // The key strings are the saved format: renaming one loses that value from existing saves.
    a.Field("score", score)
        .Field("stars", stars)
        .Field("winsCount", winsCount)
        .Field("attemptsCount", attemptsCount)
        .Field("rewardReceived", rewardReceived);
  }

  friend bool operator==(const LevelStats&, const LevelStats&) = default;
};

}  // namespace tc

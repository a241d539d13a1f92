/*
 * Validates the special tiles' records and draws a locked tile's turns; each Check reports only
 * the first problem it meets, as text.
 */
#include "gameplay/field/SpecialTileConfigs.h"

#include "platform/engine/Random.h"

namespace tc {

namespace {

std::string NotNegative(const char* name, int32_t value) {
  if (value >= 0) return {};
  return std::string(name) + " is " + std::to_string(value) + ", below 0";
}

}  // namespace

// Both comparisons are strict, so the stretch before the warning and the warning less its last
// second stay above zero. 20 and 5 pass; 5 and 5 fail; the smallest pair that passes is 3 and 2.
std::string CheckCountdown(int32_t activationTimeInSec, int32_t warningTimeInSec) {
  if (warningTimeInSec <= 1) {
    return "warningTimeInSec is " + std::to_string(warningTimeInSec) + ", not above 1";
  }
  if (activationTimeInSec <= warningTimeInSec) {
    return "activationTimeInSec " + std::to_string(activationTimeInSec) +
           " is not above warningTimeInSec " + std::to_string(warningTimeInSec);
  }
  return {};
}

std::string FlowerTileConfig::Check() const {
  std::string why = CheckCountdown(activationTimeInSec, warningTimeInSec);
  return why.empty() ? NotNegative("addedPairsCountOnActivation", addedPairsCountOnActivation)
                     : why;
}

std::string LockedTileConfig::Check() const {
  // With minTurnsCount at least 0 and not above maxTurnsCount, the upper bound needs no sign check
  // of its own.
  if (std::string why = NotNegative("minTurnsCount", minTurnsCount); !why.empty()) return why;
  if (minTurnsCount > maxTurnsCount) {
    return "minTurnsCount " + std::to_string(minTurnsCount) + " is above maxTurnsCount " +
           std::to_string(maxTurnsCount);
  }
  return {};
}

int32_t LockedTileConfig::GetTurnsCount() const {
  // Equal or reversed bounds never reach Range. The defaults 3 and 6 draw 3, 4 or 5.
  if (maxTurnsCount <= minTurnsCount) return minTurnsCount;
  return platform::Random::Current().Range(minTurnsCount, maxTurnsCount);
}

std::string RabbitTileConfig::Check() const {
  std::string why = CheckCountdown(activationTimeInSec, warningTimeInSec);
  return why.empty() ? NotNegative("affectedPairsCountOnMatch", affectedPairsCountOnMatch) : why;
}

std::string FreezingTileConfig::Check() const {
  return CheckCountdown(activationTimeInSec, warningTimeInSec);
}

std::string TimeBonusTileConfig::Check() const {
  std::string why = CheckCountdown(activationTimeInSec, warningTimeInSec);
  return why.empty() ? NotNegative("timeBonus", timeBonus) : why;
}

}  // namespace tc

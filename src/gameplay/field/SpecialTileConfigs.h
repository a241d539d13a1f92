#pragma once

#include <cstdint>
#include <string>

namespace tc::platform {
class Archive;
}

namespace tc {

// The configuration records of the special tiles, part of the game configuration. A record
// that is absent, or fails its check, keeps these built-in values: with zeros every
// countdown would end the moment its tile is free.
struct FlowerTileConfig {
  int32_t activationTimeInSec = 20;
  int32_t warningTimeInSec = 5;
  int32_t addedPairsCountOnActivation = 1;

  void Serialize(platform::Archive& a);
  // Empty when the record can be used, else what is wrong with it.
  std::string Check() const;
};

struct LockedTileConfig {
  int32_t minTurnsCount = 3;
  int32_t maxTurnsCount = 6;

  void Serialize(platform::Archive& a);
  std::string Check() const;
  // A whole number from minTurnsCount up to, not including, maxTurnsCount; equal bounds give
  // minTurnsCount.
  int32_t GetTurnsCount() const;
};

struct RabbitTileConfig {
  int32_t activationTimeInSec = 15;
  int32_t warningTimeInSec = 4;
  int32_t affectedPairsCountOnMatch = 2;

  void Serialize(platform::Archive& a);
  std::string Check() const;
};

struct FreezingTileConfig {
  int32_t activationTimeInSec = 25;
  int32_t warningTimeInSec = 6;

  void Serialize(platform::Archive& a);
  std::string Check() const;
};

struct TimeBonusTileConfig {
  int32_t activationTimeInSec = 30;
  int32_t warningTimeInSec = 8;
  int32_t timeBonus = 10;

  void Serialize(platform::Archive& a);
  std::string Check() const;
};

// A countdown needs its warning inside the whole length and longer than the last second.
std::string CheckCountdown(int32_t activationTimeInSec, int32_t warningTimeInSec);

}  // namespace tc

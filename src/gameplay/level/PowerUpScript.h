#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "runtime/Ticks.h"

namespace tc {

// Uses power-ups in a headless level as the command line asks: each after that many of the
// player's moves, as if its button had been tapped; and counts what they did.
class PowerUpScript {
 public:
  struct Use {
    ConsumableType type{};
    int32_t afterMoves = 0;
  };

  // "shuffle@3" (any case; "timestop" and "timeStop" alike); none when it is not one.
  static std::optional<Use> Parse(std::string_view text);

  explicit PowerUpScript(std::vector<Use> uses);
  ~PowerUpScript();
  PowerUpScript(const PowerUpScript&) = delete;
  PowerUpScript& operator=(const PowerUpScript&) = delete;

  // {"shuffle": {"executed": 1, "spent": 1}, ...} for every power-up asked for.
  std::string Json() const;

 private:
  struct Counts {
    int executed = 0;
    int spent = 0;
  };

  void OnLevelStarted(const EvLevelStarted& ev);
  void OnTilesMatched(const EvTilesMatched& ev);
  void OnFixedUpdate(const EvFixedUpdate& ev);
  void OnExecuted(const EvPowerUpExecuted& ev);
  void OnSpent(const EvConsumableSpent& ev);

  std::vector<Use> pending_;
  std::map<ConsumableType, Counts> counts_;
  bool started_ = false;
  int32_t moves_ = 0;
};

}  // namespace tc

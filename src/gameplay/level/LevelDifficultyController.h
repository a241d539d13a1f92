#pragma once

#include <cstdint>
#include <optional>

#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Component.h"

namespace tc {

// Moves the player's skill after every finished level: three stars raise it, one or none lower
// it, two lower it only when the player is stuck on the level. The new value goes out as
// EvUserSkillChanged, also when it did not change.
class LevelDifficultyController : public platform::Component {
 public:
  static constexpr int32_t MAX_SKILL = 10;
  static constexpr int32_t MIN_SKILL = 0;
  static constexpr int32_t BASE_SKILL = 5;
  static constexpr int32_t STEP = 1;

  // Whether the previous result in the record was for this level, and (lessThanTwo) below two
  // stars or (else) exactly two.
  static bool LevelIsReplayed(const UserSkill& record, const LevelId& level, bool lessThanTwo);
  // The skill after a result; nothing when the result leaves the skill alone (a quit).
  static std::optional<int32_t> NextSkill(const UserSkill& record, const EvLevelCompleted& ev);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnEvLevelCompleted(const EvLevelCompleted& ev);
};

}  // namespace tc

#include "runtime/PlayerSkillCounter.h"

#include "runtime/Format.h"

namespace tc {

void PlayerSkillCounter::SetSkill(int32_t skill) {
  skill_ = skill;
  text_ = Format("Skill: {0}", skill);
}

}  // namespace tc

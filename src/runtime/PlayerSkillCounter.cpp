/*
 * Stores the number and its formatted text, so both can be read even without a label.
 */
#include "runtime/PlayerSkillCounter.h"

#include "platform/present/Canvas.h"
#include "runtime/Format.h"

namespace tc {

void PlayerSkillCounter::SetSkill(int32_t skill) {
  skill_ = skill;
  text_ = Format("Skill: {0}", skill);
  if (auto* label = GetComponent<platform::Text>()) label->SetText(text_);
}

}  // namespace tc

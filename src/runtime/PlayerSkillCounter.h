#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"

namespace tc {

// Shows the player's skill as "Skill: 5" in the text on its object when there is one. The
// profile hands it the skill.
class PlayerSkillCounter : public platform::Component {
 public:
  int32_t Skill() const { return skill_; }
  void SetSkill(int32_t skill);
  const std::string& Text() const { return text_; }

 protected:
  void Start() override { SetSkill(skill_); }

 private:
  int32_t skill_ = 0;
  std::string text_;
};

}  // namespace tc

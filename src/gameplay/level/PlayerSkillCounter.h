#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"

namespace tc {

struct EvUserSkillChanged;

// Shows the player's skill as "Skill: 5" in the text on its object when there is one: the
// saved record's skill when it starts, then every change.
class PlayerSkillCounter : public platform::Component {
 public:
  int32_t Skill() const { return skill_; }
  void SetSkill(int32_t skill);
  const std::string& Text() const { return text_; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnUserSkillChanged(const EvUserSkillChanged& ev);

  int32_t skill_ = 0;
  std::string text_;
};

}  // namespace tc

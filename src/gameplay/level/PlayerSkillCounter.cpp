/*
 * Shows the player's skill as text: Start asks for the current value, change events update it
 * while the component is enabled, and both paths go through SetSkill.
 */
#include "gameplay/level/PlayerSkillCounter.h"

#include "events/EventManager.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/SkillEvents.h"
#include "platform/present/Canvas.h"
#include "runtime/Format.h"

namespace tc {

void PlayerSkillCounter::Start() {
  SyncUserSkill request;
  EventManager::SyncBroadcast(request);
  // Without an answer the stored skill_ is shown, so the label still gets its text.
  SetSkill(request.userSkillOrNull ? request.userSkillOrNull->skill : skill_);
}

void PlayerSkillCounter::OnEnable() {
  EventManager::Subscribe<&PlayerSkillCounter::OnUserSkillChanged>(this);
}

void PlayerSkillCounter::OnDisable() {
  EventManager::Unsubscribe<&PlayerSkillCounter::OnUserSkillChanged>(this);
}

void PlayerSkillCounter::OnUserSkillChanged(const EvUserSkillChanged& ev) { SetSkill(ev.userSkill); }

void PlayerSkillCounter::SetSkill(int32_t skill) {
  skill_ = skill;
  text_ = Format("Skill: {0}", skill);
  if (auto* label = GetComponent<platform::Text>()) label->SetText(text_);
}

}  // namespace tc

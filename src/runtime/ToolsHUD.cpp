/*
 * Resolves the three HUD objects once at start and, after each toggle, recomputes whether their
 * container is shown.
 */
#include "runtime/ToolsHUD.h"

#include "platform/engine/Archive.h"

namespace tc {

using platform::GameObject;

void ToolsHUD::Serialize(platform::Archive& a) {
  a.Field("toolsContainer", containerPath_)
      .Field("fpsCounter", fpsPath_)
      .Field("skillCounter", skillPath_);
}

GameObject* ToolsHUD::Resolve(GameObject* set, const std::string& path) const {
  // A pointer set by code wins over its path; with neither, the result stays null and later uses
  // skip that object.
  if (set || path.empty()) return set;
  return GetGameObject().FindRelative(path);
}

void ToolsHUD::Start() {
  toolsContainer = Resolve(toolsContainer, containerPath_);
  fpsCounter = Resolve(fpsCounter, fpsPath_);
  skillCounter = Resolve(skillCounter, skillPath_);
  // Runs after all three lookups because it reads the resolved pointers.
  Refresh();
}

void ToolsHUD::Toggle(GameObject* object) {
  if (object) object->SetActive(!object->ActiveSelf());
}

void ToolsHUD::ToggleFpsCounter() {
  Toggle(fpsCounter);
  Refresh();
}

void ToolsHUD::ToggleSkillCounter() {
  Toggle(skillCounter);
  Refresh();
}

void ToolsHUD::Refresh() {
  if (!toolsContainer) return;
  // A missing counter counts as hidden.
  const bool any =
      (skillCounter && skillCounter->ActiveSelf()) || (fpsCounter && fpsCounter->ActiveSelf());
  toolsContainer->SetActive(any);
}

}  // namespace tc

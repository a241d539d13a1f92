#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace tc {

// The developer tools HUD: a frame-rate counter and a skill counter that the cheats window
// switches on and off, in a container shown while either of them is.
//
// Settings: "toolsContainer", "fpsCounter", "skillCounter": paths of the three objects,
// relative to this one (code may set the pointers instead).
class ToolsHUD : public platform::Component {
 public:
  platform::GameObject* toolsContainer = nullptr;
  platform::GameObject* fpsCounter = nullptr;
  platform::GameObject* skillCounter = nullptr;

  void ToggleFpsCounter();
  void ToggleSkillCounter();

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  static void Toggle(platform::GameObject* object);
  void Refresh();
  platform::GameObject* Resolve(platform::GameObject* set, const std::string& path) const;

  std::string containerPath_;
  std::string fpsPath_;
  std::string skillPath_;
};

}  // namespace tc

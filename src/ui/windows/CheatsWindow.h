#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/Window.h"

namespace tc {

class ToolsHUD;
struct EvCheatsChanged;
struct EvUserSkillChanged;

// Opens the cheats window; in a release build it hides itself on its first frame.
class CheatsButton : public platform::Component {
 public:
  void OpenCheats();

 protected:
  void Start() override;
};

// The debug panel: the loading time, the time scale and the player's service id, the debug
// HUD's counters and the cheat actions on its buttons.
class CheatsWindow : public Window {
 public:
  StringEvent applicationLoadingTime;
  StringEvent timeScale;
  StringEvent updateUserId;

  void ToggleFpsCounter();
  void ToggleSkillCounter();
  // An ad on demand: shown when ready, else loaded and shown once it is.
  void ShowInterstitial();
  void ShowRewarded();
  ToolsHUD* ToolsHUDOrNull() const { return toolsHUDOrNull_.Get(); }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnCheatsChanged(const EvCheatsChanged& ev);
  void RaiseTimeScale();

  platform::WeakRef<ToolsHUD> toolsHUDOrNull_;
};

// A label with the player's skill, "N/A" without a stored one.
class ButtonSkillInfo : public platform::Component {
 public:
  platform::ObjectRef textField;

  void Serialize(platform::Archive& a) override { a.Field("textField", textField); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnUserSkillChanged(const EvUserSkillChanged& ev);
  void SetText(const std::string& text);
};

void RegisterCheatsWindowComponents();

}  // namespace tc

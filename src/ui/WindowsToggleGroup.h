#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ActionEvent.h"
#include "platform/present/ObjectRef.h"
#include "runtime/Ticks.h"
#include "ui/Window.h"

namespace tc {

namespace platform {
class Toggle;
}

class ToggleHelper;

// A strip of tabs, each showing one window, one at a time: opening a tab closes the previous
// one, both sliding by their places in the strip; the back key walks back through the tabs
// visited since the default tab.
class WindowsToggleGroup : public platform::Component {
 public:
  // The tabs' windows in strip order, left to right.
  std::vector<WindowID> avaiableWindows;
  platform::ObjectRef defaultState;  // the default tab's ToggleHelper

  void OpenWindow(WindowID id);
  void CloseCurrent();
  void OnToggleActivated(ToggleHelper& helper);

  Window* CurrentWindowOrNull() const { return currentWindow_.Get(); }
  // The tabs visited since the default one, the last at the back.
  std::vector<ToggleHelper*> Stack() const;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  int PositionOf(WindowID id) const;
  void OnButtonUp(const EvButtonUp& ev);

  platform::WeakRef<Window> currentWindow_;
  std::vector<platform::WeakRef<ToggleHelper>> stack_;
};

// Sits on a tab's toggle: mirrors it into an animator bool, runs the tab's on and off actions
// and tells its group when it is switched on.
class ToggleHelper : public platform::Component {
 public:
  std::string isOnVariableName;
  platform::ObjectRef toggle;      // this object's toggle when empty
  platform::ObjectRef animator;    // this object's animator when empty
  platform::ObjectRef controller;  // the WindowsToggleGroup, or none
  platform::ActionEvent OnToggleOn;
  platform::ActionEvent OnToggleOff;

  platform::Toggle* ToggleOrNull() const;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnValueChanged(bool isOn);
  platform::Animator* AnimatorOrNull() const;
};

}  // namespace tc

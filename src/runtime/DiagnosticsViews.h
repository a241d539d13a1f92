#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/present/ActionEvent.h"
#include "platform/present/ObjectRef.h"

namespace tc {

// Writes the instance counter's non-zero counts, one "class: count" line each, into the text
// on its object every `updateInterval` seconds of real frame time.
// Settings: "updateInterval" (0.5).
class InstancesCounterView : public platform::Component {
 public:
  float updateInterval = 0.5f;

  // The text as it would be shown now.
  static std::string Describe();

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  void Show();
  float timeLeft_ = 0.f;
};

// A developer key: when `key` is released it shows or hides `target` (when set) and raises
// `onKey`. Keys are named as one character ("`") or "F1" to "F12", in the window's key codes.
// Settings: "key", "target", "onKey".
class KeyShortcut : public platform::Component {
 public:
  // SDL's code of F1; keys without a character start here.
  static constexpr int kFirstFunctionKey = 0x4000003A;

  int keyCode = 0;
  platform::ObjectRef target;
  platform::ActionEvent onKey;

  // Shows `target` when it is hidden and hides it when it shows.
  void ToggleTarget();

  // The code of a key name; nothing for a name that is not one.
  static std::optional<int> KeyCodeOf(std::string_view name);

  void Serialize(platform::Archive& a) override;

 protected:
  void Update() override;

 private:
  std::string key_;
};

}  // namespace tc

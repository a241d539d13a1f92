/*
 * Drives a label listing nonzero instance counts and a key that toggles an object and fires an
 * event. The label refreshes when a countdown in Update runs out; the shortcut turns its key name
 * into a code while settings are read, and its Update checks only that code.
 */
#include "runtime/DiagnosticsViews.h"

#include <charconv>

#include "platform/engine/Archive.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "platform/present/Sprites.h"
#include "runtime/Format.h"
#include "runtime/InstancesCounter.h"

namespace tc {

void InstancesCounterView::Serialize(platform::Archive& a) {
  a.Field("updateInterval", updateInterval);
}

std::string InstancesCounterView::Describe() {
  std::string text;
  for (const auto& [name, count] : InstancesCounter::Counts()) {
    if (count == 0) continue;
    if (!text.empty()) text += '\n';
    text += Format("{0}: {1}", name, count);
  }
  return text.empty() ? "Instances: none" : text;
}

void InstancesCounterView::Start() { Show(); }

void InstancesCounterView::Update() {
  // Unscaled time keeps the label refreshing while game time is slowed or stopped.
  timeLeft_ -= platform::Time::unscaledDeltaTime;
  if (timeLeft_ <= 0.f) Show();
}

void InstancesCounterView::Show() {
  // Restarted before the label check, so a missing label is looked for once per interval, not
  // every frame.
  timeLeft_ = updateInterval;
  auto* label = GetComponent<platform::Text>();
  if (!label) return;
  std::string text = Describe();
  if (text != label->GetText()) label->SetText(std::move(text));
}

std::optional<int> KeyShortcut::KeyCodeOf(std::string_view name) {
  // Function keys sit where SDL puts them, from F1 on.
  constexpr int kF1 = kFirstFunctionKey;
  // A lone "F" is too short for this branch and is read as a character. "F5" gives kF1 + 4; "F13"
  // and "F1a" give nothing.
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
    if (ec == std::errc() && end == name.data() + name.size() && n >= 1 && n <= 12) {
      return kF1 + n - 1;
    }
    return std::nullopt;
  }
  const std::u32string codepoints = platform::DecodeUtf8(name);
  if (codepoints.size() != 1) return std::nullopt;
  return static_cast<int>(codepoints[0]);
}

void KeyShortcut::Serialize(platform::Archive& a) {
  a.Field("key", key_).Field("target", target).Field("onKey", onKey);
  if (!a.IsReading()) return;
  // With no key name, a keyCode set elsewhere stays as it is.
  if (key_.empty()) return;
  const auto code = KeyCodeOf(key_);
  if (!code) a.Fail("key", "not a key name: \"" + key_ + "\" (one character, or F1 to F12)");
  keyCode = *code;
}

void KeyShortcut::ToggleTarget() {
  if (platform::GameObject* o = target.Resolve(*this)) o->SetActive(!o->ActiveSelf());
}

void KeyShortcut::Update() {
  // Acts on release, so holding the key switches once; code 0 means no key.
  if (keyCode == 0 || !platform::Input::GetKeyUp(keyCode)) return;
  // A character key belongs to the field being typed in; function keys still switch.
  if (keyCode < kFirstFunctionKey && platform::Input::TextInputWanted()) return;
  ToggleTarget();
  onKey.Invoke();
}

}  // namespace tc

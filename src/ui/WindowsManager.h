#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "runtime/Ticks.h"
#include "ui/Window.h"

namespace tc {

// The shared dark backdrop under the topmost stacked window that wants it; its animator
// fades it in and out on the bool "enabled".
class WindowsFader : public platform::Component {
 public:
  void UpdateState(bool enabled, int32_t sortingOrder, int32_t sortingLayerId);

  bool Enabled() const { return enabled_; }
  int32_t Order() const;

 protected:
  void Awake() override;

 private:
  platform::WeakRef<platform::Animator> animator_;
  platform::WeakRef<platform::Canvas> canvas_;
  bool enabled_ = false;
};

// The HUD wishes of the stacked windows folded together, oldest first.
struct WindowHUDVisibilitySettings {
  ToggleUIAction locationTopHUDAction = ToggleUIAction::None;
  std::string locationTopHUDLayer;
  std::optional<std::vector<UIOption>> locationTopHUDHideOptions;
  ToggleUIAction locationLeftHUDAction = ToggleUIAction::None;
  ToggleUIAction locationBottomHUDAction = ToggleUIAction::None;
  std::string locationBottomHUDLayer;
  ToggleUIAction gameTopHUDAction = ToggleUIAction::None;
  ToggleUIAction gameBottomHUDAction = ToggleUIAction::None;

  void ApplyWindow(const Window& window);
  // The overrides and resets that carry the fold to the HUD groups, in the order they go out.
  void Send() const;
};

// Creates, tracks and retires the windows. There is no queue: an accepted open request makes
// the window at once, on top of the others, under the manager's own object. It also keeps the
// backdrop under the topmost window that wants it, closes windows on the back key and folds
// the stacked windows' HUD wishes into overrides of the HUD groups.
class WindowsManager : public platform::Component {
 public:
  // The window templates; the one for an id is the first whose Window says that id.
  std::vector<platform::TemplateRef> windows;
  // The backdrop; none: no backdrop.
  platform::TemplateRef fader;
  // A data file holding {"fader": ..., "windows": [...]}: the game's one list of windows.
  std::string catalog;
  static constexpr const char* kCatalog = "windows/catalog.json";

  // Reads the fader and the templates from a catalogue file (errors are logged); makes the
  // fader when enabled.
  void LoadCatalog(const std::string& path);

  void Serialize(platform::Archive& a) override;

  // Stacked: opened and not yet closing, oldest first. Live: not yet destroyed.
  int StackedCount() const { return static_cast<int>(windowsStack_.size()); }
  int LiveCount() const { return static_cast<int>(windowsContainer_.size()); }
  WindowsFader* FaderOrNull() const { return faderOrNull_.Get(); }
  std::vector<Window*> Stacked() const;
  // The template for an id, or null.
  const platform::TemplateRef* FindTemplate(WindowID id) const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSyncOpenWindow(SyncOpenWindow& request);
  void OnSyncGetTopWindow(SyncGetTopWindow& request);
  void OnSyncGetOrOpenWindow(SyncGetOrOpenWindow& request);
  void OnSyncCloseWindow(SyncCloseWindow& request);
  void OnWindowClosed(const EvWindowClosed& ev);
  void OnWindowDestroyed(const EvWindowDestroyed& ev);
  void OnSyncWindowsQueueState(SyncWindowsQueueState& request);
  void OnSyncIsWindowOpened(SyncIsWindowOpened& request);
  void OnCloseWindow(const EvCloseWindow& ev);
  void OnButtonUp(const EvButtonUp& ev);
  void OnSyncCurrentWindow(SyncCurrentWindow& request);
  void OnSyncIsCurrentWindowHandleButtonBack(SyncIsCurrentWindowHandleButtonBack& request);

  Window* OpenWindow(WindowID id);
  Window* FirstStacked(WindowID id) const;
  Window* NewestLive() const;
  void Prune();
  void UpdateHUD() const;
  void ValidateFader();
  void MakeFader();

  std::vector<platform::WeakRef<Window>> windowsStack_;
  struct Live {
    Window* identity;  // compared only; removed on its destruction notice
    platform::WeakRef<Window> ref;
  };
  std::vector<Live> windowsContainer_;
  platform::WeakRef<WindowsFader> faderOrNull_;
  int levelHook_ = 0;
};

}  // namespace tc

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "platform/engine/Component.h"
#include "platform/present/ActionEvent.h"
#include "platform/present/Animator.h"
#include "runtime/AudioEvent.h"
#include "runtime/Direction.h"
#include "runtime/LevelStateEvents.h"
#include "runtime/StatusEvent.h"
#include "ui/UIGroup.h"
#include "ui/WindowID.h"

namespace tc {

namespace platform {
class Canvas;
class GraphicRaycaster;
}  // namespace platform

class Window;
struct EvModeChanged;

// A window ran its first frame; its open animation plays.
struct EvWindowOpeningStarted {
  WindowID id = WindowID::None;
};

// A window finished opening and takes taps.
struct EvWindowOpened {
  WindowID id = WindowID::None;
};

// A window began to close (once per window).
struct EvWindowClosed {
  Window* window = nullptr;
};

// A window's object is being destroyed; compare `window` by identity.
struct EvWindowDestroyed {
  Window* window = nullptr;
};

// False each time a window opens; true when the last live window has been destroyed.
struct EvWindowsQueueStateChanged {
  bool isEmpty = false;
};

// Opens a window unless one with that id is stacked; `window` stays null when refused.
struct SyncOpenWindow : Request {
  WindowID id = WindowID::None;
  Window* window = nullptr;
};

// The oldest stacked window with that id, else a new one (null when refused).
struct SyncGetOrOpenWindow : Request {
  WindowID id = WindowID::None;
  Window* window = nullptr;
};

// Closes the first stacked window with that id; null when there is none.
struct SyncCloseWindow : Request {
  WindowID id = WindowID::None;
  Window* window = nullptr;
};

// Whether any live window (opening, opened or closing) has that id.
struct SyncIsWindowOpened : Request {
  WindowID id = WindowID::None;
  bool opened = false;
};

// True when no window is live (opened and not yet destroyed).
struct SyncWindowsQueueState : Request {
  bool isEmpty = false;
};

// The newest stacked window, null when the stack is empty.
struct SyncGetTopWindow : Request {
  Window* window = nullptr;
};

// The newest live window; untouched when there is none.
struct SyncCurrentWindow : Request {
  Window* currentWindow = nullptr;
};

// Whether the newest live window lets the back key close it; untouched when there is none.
struct SyncIsCurrentWindowHandleButtonBack : Request {
  bool success = false;
};

// Which window the back key opens when no stacked window takes it (Pause during a level).
struct SyncNeedOpenWindowOnBackButton : Request {
  WindowID windowId = WindowID::None;
  void SetWindowId(WindowID id) { windowId = id; }
};

// Closes the first stacked window with that id.
struct EvCloseWindow {
  WindowID id = WindowID::None;
};

// Window requests of level play that do not go over the bus: the level controller raises it
// (as LevelController::ShowWindow), the window manager answers while it is enabled.
inline StatusEvent<SyncOpenWindow&>& LevelShowWindowHook() {
  static StatusEvent<SyncOpenWindow&> hook;
  return hook;
}

// A window's wish for one HUD group while it is stacked.
enum class ToggleUIAction : int32_t { None = 0, Show = 1, Hide = 2 };

inline constexpr EnumName<ToggleUIAction> kToggleUIActionNames[] = {
    {ToggleUIAction::None, "None"}, {ToggleUIAction::Show, "Show"}, {ToggleUIAction::Hide, "Hide"}};
constexpr EnumTable<ToggleUIAction> EnumTableOf(ToggleUIAction) {
  return {"ToggleUIAction", kToggleUIActionNames};
}

// A window that takes a context from its opener, right after it was created.
template <class T>
class IWindowContext {
 public:
  virtual void Init(const T& context) = 0;

 protected:
  ~IWindowContext() = default;
};

// The base of every window: a component on the root of a window's prepared object, with the
// window's animator, canvas and raycaster beside it. Only the window manager creates windows.
//
// The animator (animators/window.json unless the template names another) drives the life
// cycle: its opening state reports the window opened, its closing state destroys the object
// once played. Until opened, the raycaster is off: a window takes no taps while it appears.
// A template without an animator opens on its first frame and goes on the frame after it
// closes (test windows).
class Window : public platform::Component {
 public:
  bool canBeClosedByButtonBack = false;
  AudioEvent soundOpen;
  AudioEvent soundClose;
  bool requireFader = false;
  WindowID id = WindowID::None;
  platform::ActionEvent forwardActionsOnClose;
  platform::ActionEvent backwardActionsOnClose;
  ToggleUIAction locationTopHUDAction = ToggleUIAction::None;
  std::string overridenTopHudLayer;
  std::optional<std::vector<UIOption>> hideOptions;
  ToggleUIAction locationLeftHUDAction = ToggleUIAction::None;
  ToggleUIAction locationBottomHUDAction = ToggleUIAction::None;
  std::string overridenBottomHudLayer;
  ToggleUIAction gameTopHUDAction = ToggleUIAction::None;
  ToggleUIAction gameBottomHUDAction = ToggleUIAction::None;

  bool CanBeClosedByButtonBack() const { return canBeClosedByButtonBack; }
  void SetCanBeClosedByButtonBack(bool on) { canBeClosedByButtonBack = on; }
  // The open animation has played.
  bool Opened() const;
  // Close ran; the closing animation plays until the object goes.
  bool Closed() const;
  int32_t SortingOrder() const;
  void SetSortingOrder(int32_t order);
  int32_t SortingLayerId() const;
  platform::Animator* AnimatorOrNull() const { return animator_.Get(); }
  platform::GraphicRaycaster* RaycasterOrNull() const { return raycaster_.Get(); }

  // The open animation has played: taps come in, EvWindowOpened goes out. A window closed
  // while it opened stays shut.
  virtual void OnOpened();
  // Once: announces the closing, stops the taps, plays the closing sound.
  virtual void Close();
  // Logs the direction; Left slides the window out to the left.
  void Close(Direction direction);
  // Left slides the window in from the left; nothing else changes anything.
  void SetOpenDirection(Direction direction);
  // Each runs its actions only when this call closed the window.
  void CloseWithForwardActions();
  void CloseWithBackwardActions();
  void CloseWithBackwardActionsByX();

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnCloseAllWindows(const EvCloseAllWindows&) { Close(); }
  void SetFlag(const char* name, bool value);
  bool Flag(const char* name, bool fallback) const;
  void SetRaycaster(bool on);

  platform::WeakRef<platform::Animator> animator_;
  platform::WeakRef<platform::GraphicRaycaster> raycaster_;
  platform::WeakRef<platform::Canvas> canvas_;
  // Without an animator the flags live here.
  bool opened_ = false;
  bool closed_ = false;
  int32_t sortingOrder_ = 0;
};

// Keeps a canvas's raycaster on exactly while player input is not locked.
class PlayerInputChecker : public platform::Component {
 public:
  void Validate();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnModeChanged(const EvModeChanged& ev);
  platform::WeakRef<platform::GraphicRaycaster> raycaster_;
};

// The window animator's opening state: reports the window opened once, when the state has
// played or is left.
class WindowOpenState : public platform::StateMachineBehaviour {
 public:
  bool reported = false;
  void OnStateUpdate(platform::Animator& animator, const platform::AnimatorStateInfo& info,
                     int layer) override;
  void OnStateExit(platform::Animator& animator, const platform::AnimatorStateInfo& info,
                   int layer) override;

 private:
  void Report(platform::Animator& animator);
};

// The window animator's closing state: once played, closes the window (if it was not) and
// destroys the animator's object.
class CloseWindowOnComplete : public platform::StateMachineBehaviour {
 public:
  bool reported = false;
  void OnStateUpdate(platform::Animator& animator, const platform::AnimatorStateInfo& info,
                     int layer) override;
};

}  // namespace tc

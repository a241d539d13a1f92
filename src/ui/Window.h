#pragma once

#include <cstdint>

#include "events/EventManager.h"
#include "platform/engine/Component.h"
#include "platform/present/ObjectRef.h"
#include "ui/WindowID.h"

namespace tc {

class Window;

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

// Closes the first stacked window with that id; null when there is none.
struct SyncCloseWindow : Request {
  WindowID id = WindowID::None;
  Window* window = nullptr;
};

// True when no window is live (opened and not yet destroyed).
struct SyncWindowsQueueState : Request {
  bool isEmpty = false;
};

// Closes the first stacked window with that id.
struct EvCloseWindow {
  WindowID id = WindowID::None;
};

// A window that takes a context from its opener, right after it was created.
template <class T>
class IWindowContext {
 public:
  virtual void Init(const T& context) = 0;

 protected:
  ~IWindowContext() = default;
};

// The base of every window: a component on the root of a window's prepared object. Only the
// window manager creates windows. After Close the window lives on through its closing step
// (closeDurationMs of frame time, checked at its updates) and is then destroyed.
//
// Drawing: the canvas on the window's object takes the window's sorting order; a canvas group
// there fades in over openDurationMs and out over the closing step, and `panel` (a path, may be
// empty) grows into place as it fades in and shrinks a little as it fades out.
class Window : public platform::Component {
 public:
  bool canBeClosedByButtonBack = false;
  bool requireFader = false;
  WindowID id = WindowID::None;
  int32_t closeDurationMs = 0;
  int32_t openDurationMs = 0;
  platform::ObjectRef panel;

  bool Closed() const { return closed_; }
  // The canvas order that places this window above the ones opened before it.
  int32_t SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int32_t order);

  // Once: announces the closing and starts the closing step.
  virtual void Close();

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // 0 hidden to 1 fully shown: the canvas group's alpha and the panel's growth.
  void ShowAppearance(float shown, bool opening);

  bool closed_ = false;
  float openingSeconds_ = 0.f;
  float closingSeconds_ = 0.f;
  int32_t sortingOrder_ = 0;
};

}  // namespace tc

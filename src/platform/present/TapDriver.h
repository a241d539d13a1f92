#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Vector.h"
#include "platform/present/Canvas.h"

namespace tc::platform {

class Engine;

// Why a player could not tap an object.
enum class TapMiss : uint8_t {
  None,             // a point of it takes the tap
  Missing,          // there is no such object
  Hidden,           // inactive, faded out or of no size
  Disabled,         // a control switched off, or its canvas takes no input (yet)
  OutsideViewport,  // scrolled out of its view, or off the screen
  Covered,          // something else takes the tap at every point of it
};
std::string_view ToString(TapMiss miss);

// Where a tap reaches an object, or why none does.
struct TapPoint {
  TapMiss miss = TapMiss::None;
  Vector2 point;       // screen pixels, origin bottom left, y up
  ScreenRect rect;     // the object's drawn rectangle on the screen
  std::string detail;  // what covers it, what switched it off
  explicit operator bool() const { return miss == TapMiss::None; }
  // "hidden", "covered by Shade", ...
  std::string Reason() const;
};

// The object's rectangle on the screen: its laid-out rectangle on a canvas, the box of its
// colliders in the world (a point where it has none). False when it is in neither.
bool DrawnRect(const GameObject& object, ScreenRect& out);

// A point of the object's drawn rectangle that the hit test gives to it: to the object or one
// of its children, or, for an object that takes no taps itself (a label), to the parent that
// takes them where it is drawn. The middle is tried first.
TapPoint FindTapPoint(const GameObject* objectOrNull);

// Whether something the player presses answers on this object: a control, a click or press
// handler.
bool TakesTaps(const GameObject& object);

// The object's path from its scene root, "Canvas/Window/Close".
std::string PathOf(const GameObject& object);

// The player's hand: every press goes through the engine's input, so the event system's hit
// test decides who gets it, exactly as in the window.
class TapDriver {
 public:
  explicit TapDriver(Engine& engine, float frameSeconds = 1.f / 60.f)
      : engine_(engine), frame_(frameSeconds) {}

  // Presses and releases at a point that reaches the object, with a frame after each; nothing
  // is sent when no point does.
  TapPoint Tap(const GameObject* objectOrNull);
  // A press and a release at one screen point.
  void TapAt(Vector2 screen);
  // A finger drawn from one point to another: a press, moves a frame apart, a release.
  void Swipe(Vector2 from, Vector2 to, int steps = 8);
  // One swipe that scrolls toward an object lying outside its view or the screen, along the
  // side it lies off, through the object's own row or column; false (and nothing sent) when
  // the object is not out of view.
  bool SwipeToward(const GameObject* objectOrNull);
  // The device's back key (Escape), pressed and released.
  void Back();

 private:
  Engine& engine_;
  float frame_;
};

}  // namespace tc::platform

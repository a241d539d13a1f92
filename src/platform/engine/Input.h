#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Vector.h"

namespace tc::platform {

enum class PointerEventType { Down, Drag, Up, Click };

// A touch or mouse event in screen pixels. A press that moves less than the drag threshold
// before its release is a click: Up is followed by Click; once it moves further it drags.
struct PointerEvent {
  PointerEventType type = PointerEventType::Down;
  int pointerId = 0;
  Vector2 position;
  Vector2 delta;  // Drag: movement since the previous Drag or the press
};

struct KeyEvent {
  int code = 0;
  bool pressed = false;
};

// Raw input arrives at any time (window, bot, tests) and is handled in the next frame's input
// step: pointer events go to the registered handler (the UI's hit testing), keys to the key
// handler and to the per-frame key state, typed text to the frame's text.
class InputState {
 public:
  using PointerHandler = std::function<void(const PointerEvent&)>;
  using KeyHandler = std::function<void(const KeyEvent&)>;

  void PointerDown(int pointerId, Vector2 position);
  void PointerMove(int pointerId, Vector2 position);
  void PointerUp(int pointerId, Vector2 position);
  void KeyDown(int code);
  void KeyUp(int code);
  // Text the player typed (UTF-8), as the keyboard or the input method composed it.
  void TypeText(std::string_view utf8);

  // State of the current frame.
  bool GetKeyDown(int code) const { return down_.contains(code); }
  bool GetKeyUp(int code) const { return up_.contains(code); }
  bool GetKey(int code) const { return held_.contains(code); }
  const std::string& TypedText() const { return typed_; }
  // Fingers (or mouse buttons) on the screen now.
  int TouchCount() const { return static_cast<int>(pointers_.size()); }
  // Whether that touch (0: the first finger or the left mouse button) ended this frame.
  bool GetPointerUp(int pointerId) const { return pointerUp_.contains(pointerId); }

  // Whether something takes typed text (a focused entry field): the window composes text
  // only then, so plain key presses stay plain.
  void SetTextInputWanted(bool on) { textWanted_ = on; }
  bool TextInputWanted() const { return textWanted_; }

  // Each returns the handler it replaces.
  PointerHandler SetPointerHandler(PointerHandler handler);
  KeyHandler SetKeyHandler(KeyHandler handler);
  void SetDragThreshold(float pixels) { dragThreshold_ = pixels; }

  // The frame's input step (the engine calls it).
  void Process();

 private:
  enum class Kind { Down, Move, Up, KeyDown, KeyUp };
  struct Raw {
    Kind kind;
    int id;
    Vector2 position;
  };
  struct Pointer {
    Vector2 pressPosition;
    Vector2 lastPosition;
    bool dragging = false;
  };

  void Emit(PointerEventType type, int id, Vector2 position, Vector2 delta);

  std::vector<Raw> queue_;
  std::string pendingText_;
  std::map<int, Pointer> pointers_;
  std::set<int> held_, down_, up_, pointerUp_;
  std::string typed_;
  bool textWanted_ = false;
  PointerHandler pointerHandler_;
  KeyHandler keyHandler_;
  float dragThreshold_ = 10.f;
};

// The current engine's key state.
class Input {
 public:
  static constexpr int kBackspace = 8;
  static constexpr int kReturn = 13;
  static constexpr int kEscape = 27;  // the device back key arrives as Escape

  static bool GetKeyDown(int code);
  static bool GetKeyUp(int code);
  static bool GetKey(int code);
  static int TouchCount();
  static bool GetPointerUp(int pointerId);
  // The text typed this frame (UTF-8).
  static const std::string& TypedText();
  // Whether a focused field takes the keyboard's text.
  static bool TextInputWanted();
};

}  // namespace tc::platform

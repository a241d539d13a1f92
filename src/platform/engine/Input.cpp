#include "platform/engine/Input.h"

#include <cmath>

#include "platform/engine/Engine.h"

namespace tc::platform {

void InputState::PointerDown(int pointerId, Vector2 position) {
  queue_.push_back({Kind::Down, pointerId, position});
}
void InputState::PointerMove(int pointerId, Vector2 position) {
  queue_.push_back({Kind::Move, pointerId, position});
}
void InputState::PointerUp(int pointerId, Vector2 position) {
  queue_.push_back({Kind::Up, pointerId, position});
}
void InputState::KeyDown(int code) { queue_.push_back({Kind::KeyDown, code, {}}); }
void InputState::KeyUp(int code) { queue_.push_back({Kind::KeyUp, code, {}}); }
void InputState::TypeText(std::string_view utf8) { pendingText_ += utf8; }

InputState::PointerHandler InputState::SetPointerHandler(PointerHandler handler) {
  std::swap(handler, pointerHandler_);
  return handler;
}

InputState::KeyHandler InputState::SetKeyHandler(KeyHandler handler) {
  std::swap(handler, keyHandler_);
  return handler;
}

void InputState::Emit(PointerEventType type, int id, Vector2 position, Vector2 delta) {
  // A copy: the handler may replace itself.
  if (const PointerHandler handler = pointerHandler_) handler({type, id, position, delta});
}

void InputState::Process() {
  down_.clear();
  up_.clear();
  pointerUp_.clear();
  // Handlers may feed more input; it waits for the next frame.
  std::vector<Raw> batch;
  batch.swap(queue_);
  typed_.clear();
  typed_.swap(pendingText_);
  for (const Raw& raw : batch) {
    switch (raw.kind) {
      case Kind::Down:
        pointers_[raw.id] = {raw.position, raw.position, false};
        Emit(PointerEventType::Down, raw.id, raw.position, {});
        break;
      case Kind::Move: {
        auto it = pointers_.find(raw.id);
        if (it == pointers_.end()) break;  // hovering: nothing is pressed
        Pointer& p = it->second;
        if (!p.dragging) {
          const Vector2 d = raw.position - p.pressPosition;
          if (std::hypot(d.x, d.y) < dragThreshold_) break;
          p.dragging = true;
        }
        const Vector2 delta = raw.position - p.lastPosition;
        p.lastPosition = raw.position;
        Emit(PointerEventType::Drag, raw.id, raw.position, delta);
        break;
      }
      case Kind::Up: {
        auto it = pointers_.find(raw.id);
        if (it == pointers_.end()) break;
        const bool click = !it->second.dragging;
        pointers_.erase(it);
        pointerUp_.insert(raw.id);
        Emit(PointerEventType::Up, raw.id, raw.position, {});
        if (click) Emit(PointerEventType::Click, raw.id, raw.position, {});
        break;
      }
      case Kind::KeyDown:
        held_.insert(raw.id);
        down_.insert(raw.id);
        if (const KeyHandler handler = keyHandler_) handler({raw.id, true});
        break;
      case Kind::KeyUp:
        held_.erase(raw.id);
        up_.insert(raw.id);
        if (const KeyHandler handler = keyHandler_) handler({raw.id, false});
        break;
    }
  }
}

bool Input::GetKeyDown(int code) { return Engine::Current().Input().GetKeyDown(code); }
bool Input::GetKeyUp(int code) { return Engine::Current().Input().GetKeyUp(code); }
bool Input::GetKey(int code) { return Engine::Current().Input().GetKey(code); }
int Input::TouchCount() { return Engine::Current().Input().TouchCount(); }
bool Input::GetPointerUp(int pointerId) { return Engine::Current().Input().GetPointerUp(pointerId); }
const std::string& Input::TypedText() { return Engine::Current().Input().TypedText(); }
bool Input::TextInputWanted() { return Engine::Current().Input().TextInputWanted(); }

}  // namespace tc::platform

#pragma once

#include "events/EventManager.h"
#include "platform/engine/Component.h"

namespace tc {

class Field;

// The frame of the field's rule handlers: they listen on the bus only while a level's
// field is shown, switched on and off together by the field.
class FieldEventHandlerBase : public platform::Component {
 public:
  virtual void SubscribeToEvents(Field& field) = 0;
  virtual void UnsubscribeFromEvents() = 0;
  virtual void Dispose() { UnsubscribeFromEvents(); }
};

// A rule handler with one main payload: a notification (a value) or a request (answered in
// place). Subscribing twice registers twice, as the bus does; one unsubscription removes
// both.
template <class T>
class FieldEventHandler : public FieldEventHandlerBase {
 public:
  using Payload = detail::PayloadRef<T>;

  void SubscribeToEvents(Field& f) override {
    EventManager::Subscribe<&FieldEventHandler::Dispatch>(this);
    field = &f;
  }
  void UnsubscribeFromEvents() override {
    EventManager::Unsubscribe<&FieldEventHandler::Dispatch>(this);
    field = nullptr;
  }
  virtual void OnEvent(Payload ev) = 0;

  // The field being served; null while idle.
  Field* ServedField() const { return field; }

 protected:
  // The field being served; null while the handler is idle.
  Field* field = nullptr;

 private:
  // The bus holds this one method; it reaches the handler's own override.
  void Dispatch(Payload ev) { OnEvent(ev); }
};

}  // namespace tc

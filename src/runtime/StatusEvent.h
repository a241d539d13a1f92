#pragma once

#include <functional>
#include <utility>

#include "events/CallbackList.h"

namespace tc {

// A list of callbacks raised in subscription order. A listener added while the event is
// raised waits for the next raise; one removed is never called again.
template <class... A>
class StatusEvent {
 public:
  using Handler = std::function<void(A...)>;

  // The returned id removes the listener again.
  int Add(Handler handler) {
    listeners_.Add(++lastId_, std::move(handler));
    return lastId_;
  }
  void Remove(int id) { listeners_.Remove(id); }
  void Clear() { listeners_.Clear(); }
  bool empty() const { return listeners_.empty(); }

  void Invoke(A... args) const { listeners_.Invoke(args...); }

 private:
  CallbackList<int, A...> listeners_;
  int lastId_ = 0;
};

}  // namespace tc

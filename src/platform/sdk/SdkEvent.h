#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "events/CallbackList.h"

namespace tc::platform {

// One callback of the publishing SDK: handlers are added and removed by receiver, run in the
// order added, and skipped once their owner is gone or they are removed, also while the
// callback is being raised. A handler added during a raise runs from the next raise.
template <class... A>
class SdkEvent {
 public:
  using Handler = std::function<void(A...)>;

  void Add(const void* receiver, Handler fn, LifeToken life = {}) {
    handlers_.Add(receiver, std::move(fn), std::move(life));
  }
  void Remove(const void* receiver) { handlers_.Remove(receiver); }
  void Raise(A... args) const { handlers_.Invoke(args...); }
  int Count() const { return static_cast<int>(handlers_.Count()); }
  void Clear() { handlers_.Clear(); }

 private:
  CallbackList<const void*, A...> handlers_;
};

}  // namespace tc::platform

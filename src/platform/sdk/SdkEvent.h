#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "events/Liveness.h"

namespace tc::platform {

// One callback of the publishing SDK: handlers are added and removed by receiver, run in the
// order added, and skipped once their owner is gone. A handler may add or remove handlers,
// also of the callback being raised; the change applies from the next raise.
template <class... A>
class SdkEvent {
 public:
  using Handler = std::function<void(A...)>;

  void Add(const void* receiver, Handler fn, LifeToken life = {}) {
    auto next = std::make_shared<std::vector<Entry>>(handlers_ ? *handlers_ : std::vector<Entry>{});
    next->push_back({receiver, std::move(fn), std::move(life)});
    handlers_ = std::move(next);
  }
  void Remove(const void* receiver) {
    if (!handlers_) return;
    auto next = std::make_shared<std::vector<Entry>>();
    for (const Entry& e : *handlers_) {
      if (e.receiver != receiver) next->push_back(e);
    }
    handlers_ = std::move(next);
  }
  void Raise(A... args) const {
    const auto snapshot = handlers_;
    if (!snapshot) return;
    for (const Entry& e : *snapshot) {
      if (e.life.Alive() && e.fn) e.fn(args...);
    }
  }
  int Count() const { return handlers_ ? static_cast<int>(handlers_->size()) : 0; }
  void Clear() { handlers_.reset(); }

 private:
  struct Entry {
    const void* receiver;
    Handler fn;
    LifeToken life;
  };
  std::shared_ptr<const std::vector<Entry>> handlers_;
};

}  // namespace tc::platform

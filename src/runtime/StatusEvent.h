#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace tc {

// A list of callbacks raised in subscription order. A listener added or removed while the
// event is raised takes effect from the next raise.
template <class... A>
class StatusEvent {
 public:
  using Handler = std::function<void(A...)>;

  // The returned id removes the listener again.
  int Add(Handler handler) {
    listeners_.push_back({++lastId_, std::move(handler)});
    return lastId_;
  }
  void Remove(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void Clear() { listeners_.clear(); }
  bool empty() const { return listeners_.empty(); }

  void Invoke(A... args) const {
    if (listeners_.empty()) return;
    const auto snapshot = listeners_;
    for (const auto& e : snapshot) e.handler(args...);
  }

 private:
  struct Entry {
    int id;
    Handler handler;
  };
  std::vector<Entry> listeners_;
  int lastId_ = 0;
};

}  // namespace tc

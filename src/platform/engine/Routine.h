#pragma once

#include <functional>
#include <memory>

namespace tc::platform {

namespace detail {
struct RoutineState {
  std::function<bool()> step;  // true: run again next frame
  bool stopped = false;
};
}  // namespace detail

// A per-frame routine started on a component. The handle may outlive the component: stopping
// a routine whose owner is gone does nothing.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<detail::RoutineState> state) : state_(std::move(state)) {}

  void Stop() {
    if (auto s = state_.lock()) s->stopped = true;
    state_.reset();
  }
  bool Running() const {
    auto s = state_.lock();
    return s && !s->stopped;
  }

 private:
  std::weak_ptr<detail::RoutineState> state_;
};

}  // namespace tc::platform

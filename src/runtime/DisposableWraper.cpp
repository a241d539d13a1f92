#include "runtime/DisposableWraper.h"

#include "platform/engine/Engine.h"

namespace tc {

DisposableWraper::~DisposableWraper() {
  // A component on an object that never woke gets no destruction step; dispose here then.
  if (auto held = std::move(held_)) held->Dispose();
}

void DisposableWraper::Hold(std::unique_ptr<Holder> holder) {
  if (auto earlier = std::move(held_)) earlier->Dispose();
  held_ = std::move(holder);
}

void DisposableWraper::Dispose() {
  auto held = std::move(held_);
  if (!held) return;
  held->Dispose();
  platform::Destroy(this);
}

}  // namespace tc

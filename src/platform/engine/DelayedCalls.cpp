/*
 * Keeps posted calls sorted by due time on a millisecond clock that only Advance moves.
 */
#include "platform/engine/DelayedCalls.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"

namespace tc::platform {

DelayedCalls::~DelayedCalls() {
  Engine* engine = Engine::CurrentOrNull();
  // Hook numbers are counted per engine, so the id check keeps this from removing another engine's
  // hook.
  if (engine && engine->Id() == hookedEngine_ && hook_ >= 0) engine->RemoveHook(hook_);
}

void DelayedCalls::EnsureHook() {
  Engine* engine = Engine::CurrentOrNull();
  if (!engine || engine->Id() == hookedEngine_) return;
  hookedEngine_ = engine->Id();
  hook_ = engine->AddHook(LoopHook::Update, [this] {
    Advance(std::llround(static_cast<double>(Time::unscaledDeltaTime) * 1000.0));
  });
}

void DelayedCalls::Post(int64_t delayMs, std::function<void()> fn) {
  EnsureHook();
  const int64_t due = clockMs_ + std::max<int64_t>(0, delayMs);
  // upper_bound puts the call behind those with the same due time, which keeps the posting order.
  auto at = std::upper_bound(calls_.begin(), calls_.end(), due,
                             [](int64_t d, const Call& c) { return d < c.dueMs; });
  calls_.insert(at, Call{due, std::move(fn)});
}

void DelayedCalls::Advance(int64_t elapsedMs) {
  clockMs_ += std::max<int64_t>(0, elapsedMs);
  // Counted before anything runs: a call posted by fn is due at clockMs_ or later and sorts behind
  // these.
  size_t due = 0;
  while (due < calls_.size() && calls_[due].dueMs <= clockMs_) ++due;
  for (size_t i = 0; i < due && !calls_.empty(); ++i) {
    // Taken off the queue before it runs, since fn may post or clear calls.
    auto fn = std::move(calls_.front().fn);
    calls_.pop_front();
    fn();
  }
}

}  // namespace tc::platform

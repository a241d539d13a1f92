#pragma once

#include <utility>

namespace tc::platform {

// Where a replaceable service lives: a built-in default until another is installed.
template <class I>
class ServiceSlot {
 public:
  explicit ServiceSlot(I& builtIn) : builtIn_(&builtIn) {}

  I& Current() const { return current_ ? *current_ : *builtIn_; }
  // Null restores the built-in one; returns what was installed before.
  I* Install(I* service) {
    I* previous = current_;
    current_ = service;
    return previous;
  }

 private:
  I* builtIn_;
  I* current_ = nullptr;
};

// Installs a fresh `Impl` as the current `I` for its lifetime (tests).
template <class I, class Impl>
class ScopedService {
 public:
  template <class... A>
  explicit ScopedService(A&&... args)
      : service_(std::forward<A>(args)...), previous_(I::SetCurrent(&service_)) {}
  ~ScopedService() { I::SetCurrent(previous_); }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;

  Impl& operator*() { return service_; }
  Impl* operator->() { return &service_; }

 private:
  Impl service_;
  I* previous_;
};

}  // namespace tc::platform

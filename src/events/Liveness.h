#pragma once

#include <memory>

namespace tc {

// A flag that outlives its owner. Whoever keeps a callback into an object keeps the flag
// too, and asks it before calling, so a destroyed receiver is skipped without being touched.
class LifeToken {
 public:
  LifeToken() = default;
  explicit LifeToken(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}

  // A token made without an owner is always alive.
  bool Alive() const { return !alive_ || *alive_; }
  bool Tracks() const { return static_cast<bool>(alive_); }

 private:
  std::shared_ptr<const bool> alive_;
};

// Base of every object that can be destroyed while others still hold callbacks into it
// (engine objects and components). The engine marks it dead when destruction is asked for,
// which may come before the memory goes away at the end of the frame.
class Living {
 public:
  Living() : alive_(std::make_shared<bool>(true)) {}
  Living(const Living&) = delete;
  Living& operator=(const Living&) = delete;
  virtual ~Living() { *alive_ = false; }

  LifeToken Life() const { return LifeToken(alive_); }
  bool IsAlive() const { return *alive_; }

 protected:
  void MarkDead() { *alive_ = false; }

 private:
  std::shared_ptr<bool> alive_;
};

}  // namespace tc

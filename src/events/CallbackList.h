#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "events/Liveness.h"

namespace tc {

// Callbacks outside the bus, raised in the order added and removed by key. The rules are the
// bus's: a raise calls the entries present when it began; one removed meanwhile, or whose
// owner's life token has ended, is not called, even within that raise; the list may be
// destroyed by one of its own callbacks. Raising allocates nothing.
template <class Key, class... A>
class CallbackList {
 public:
  using Fn = std::function<void(A...)>;

  CallbackList() = default;
  CallbackList(const CallbackList&) = delete;
  CallbackList& operator=(const CallbackList&) = delete;
  // Taking another list's entries (a reset to a fresh holder) drops this one's: a raise in
  // progress sees them removed and none of the taken ones.
  CallbackList(CallbackList&& other) noexcept { Take(other); }
  CallbackList& operator=(CallbackList&& other) noexcept {
    if (this != &other) {
      Clear();
      Take(other);
    }
    return *this;
  }
  ~CallbackList() {
    if (goneOrNull_) *goneOrNull_ = true;
  }

  void Add(Key key, Fn fn, LifeToken life = {}) {
    entries_.push_back({std::move(key), std::move(fn), std::move(life), false});
  }
  // Every entry with that key.
  void Remove(const Key& key) {
    RemoveIf([&](const Entry& e) { return e.key == key; });
  }
  void Clear() {
    RemoveIf([](const Entry&) { return true; });
  }
  // The entries not removed.
  size_t Count() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
  }
  bool empty() const { return Count() == 0; }

  void Invoke(A... args) const {
    if (entries_.empty()) return;
    bool gone = false;
    struct Walk {
      const CallbackList* list;
      bool* gone;
      bool* outer;
      ~Walk() {
        if (*gone) {
          if (outer) *outer = true;  // tell the raise we are nested in
          return;
        }
        list->goneOrNull_ = outer;
        list->EndWalk();
      }
    } walk{this, &gone, goneOrNull_};
    goneOrNull_ = &gone;
    ++walking_;
    const size_t end = entries_.size();
    for (size_t i = 0; i < end; ++i) {
      const Entry& e = entries_[i];
      if (e.dead || !e.fn || !e.life.Alive()) continue;
      e.fn(args...);
      if (gone) return;
    }
  }

 private:
  struct Entry {
    Key key;
    Fn fn;
    LifeToken life;
    bool dead;
  };

  void Take(CallbackList& other) {
    // A callback of the other list may be running: then its entries are copied, not moved.
    const bool busy = other.walking_ > 0;
    for (Entry& e : other.entries_) {
      if (e.dead) continue;
      if (busy) {
        entries_.push_back({e.key, e.fn, e.life, false});
      } else {
        entries_.push_back({std::move(e.key), std::move(e.fn), std::move(e.life), false});
      }
    }
    other.Clear();
  }

  template <class Pred>
  void RemoveIf(Pred pred) {
    if (walking_ == 0) {
      std::erase_if(entries_, pred);
      return;
    }
    // A raise may still reach these: they are marked, and erased when it ends (the callback
    // running may be one of them, so it is not destroyed under itself).
    for (Entry& e : entries_) {
      if (!e.dead && pred(e)) {
        e.dead = true;
        hasDead_ = true;
      }
    }
  }

  void EndWalk() const {
    if (--walking_ > 0 || !hasDead_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
    hasDead_ = false;
  }

  mutable std::vector<Entry> entries_;
  mutable int walking_ = 0;
  mutable bool hasDead_ = false;
  // Set by the innermost raise in progress; the destructor marks it.
  mutable bool* goneOrNull_ = nullptr;
};

}  // namespace tc

#include "events/EventManager.h"

#include <algorithm>

namespace tc {

namespace {
uint64_t gGeneration = 1;
}

namespace detail {

void ListenerList::Add(Registration reg) { regs_.push_back(std::move(reg)); }

void ListenerList::Remove(const void* receiver, const void* method) {
  const auto matches = [&](const Registration& r) {
    return r.thunk && r.receiver == receiver && r.method == method;
  };
  if (walking_ == 0) {
    std::erase_if(regs_, matches);
    return;
  }
  // A dispatch may still reach these entries: it must find them dead, not gone. A stored
  // callable stays allocated until the walk ends, since it may be the one running.
  for (Registration& r : regs_) {
    if (!matches(r)) continue;
    r.thunk = nullptr;
    hasDead_ = true;
  }
}

bool ListenerList::Abandon() {
  for (Registration& r : regs_) r.thunk = nullptr;
  hasDead_ = true;
  if (walking_ == 0) return true;
  abandoned_ = true;
  return false;
}

void ListenerList::Dispatch(void* payload) {
  ++walking_;
  struct Walk {
    ListenerList* list;
    ~Walk() { list->EndWalk(); }
  } walk{this};
  // Listeners may add entries (the vector may move) but never erase one while we walk, so
  // indices stay valid; each entry is read afresh before its call.
  const size_t end = regs_.size();
  for (size_t i = 0; i < end; ++i) {
    const Registration& reg = regs_[i];
    const Thunk thunk = reg.thunk;
    if (!thunk || !reg.life.Alive()) continue;
    thunk(reg.target, payload);
  }
}

void ListenerList::EndWalk() {
  if (--walking_ > 0) return;
  if (abandoned_) {
    delete this;
    return;
  }
  if (hasDead_) {
    std::erase_if(regs_, [](const Registration& r) { return !r.thunk; });
    hasDead_ = false;
  }
}

}  // namespace detail

EventManager::Map& EventManager::Lists() {
  static Map lists;
  return lists;
}

uint64_t EventManager::Generation() { return gGeneration; }

void EventManager::CleanUp() {
  Map old = std::move(Lists());
  Lists().clear();
  ++gGeneration;
  // A list still being walked stops calling at once and is freed by its last dispatch.
  for (auto& [key, list] : old) {
    if (!list->Abandon()) (void)list.release();
  }
  old.clear();
}

}  // namespace tc

#include "events/EventManager.h"

#include <algorithm>

namespace tc {

namespace {
uint64_t gGeneration = 1;
}

namespace detail {

ListenerList::~ListenerList() {
  if (!snapshot_) return;
  // A dispatch still walking the snapshot frees it when it ends.
  if (snapshot_->users > 0) {
    snapshot_->retired = true;
  } else {
    delete snapshot_;
  }
}

void ListenerList::Add(Registration reg) {
  regs_.push_back(std::move(reg));
  dirty_ = true;
}

void ListenerList::Remove(const void* receiver, const void* method) {
  const auto removed = std::erase_if(regs_, [&](const Registration& r) {
    return r.receiver == receiver && r.method == method;
  });
  if (removed > 0) dirty_ = true;
}

Snapshot* ListenerList::Current() {
  if (!dirty_) return snapshot_;
  dirty_ = false;
  if (snapshot_ && snapshot_->users == 0) {
    snapshot_->regs = regs_;  // reuses the vector's storage
    return snapshot_;
  }
  if (snapshot_) snapshot_->retired = true;
  snapshot_ = new Snapshot{regs_, 0, false};
  return snapshot_;
}

void ListenerList::Dispatch(void* payload) {
  Snapshot* snap = Current();
  // Everything below touches only the snapshot: the list itself may be emptied or even
  // destroyed (CleanUp) by a listener while we walk.
  struct Use {
    Snapshot* s;
    explicit Use(Snapshot* snap) : s(snap) { ++s->users; }
    ~Use() {
      if (--s->users == 0 && s->retired) delete s;
    }
  } use(snap);
  for (const Registration& reg : snap->regs) {
    if (!reg.life.Alive()) continue;
    reg.thunk(reg.target, payload);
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
  old.clear();
}

}  // namespace tc

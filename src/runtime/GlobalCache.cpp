/*
 * Handles bus events and requests that count lock requests per mode and hold small typed
 * variables. The constructor subscribes the handlers and Dispose removes them again. Toggle events
 * move a mode's counter, and Validate announces the mode when a lock raises the count to one or an
 * unlock leaves it at zero. Variable handlers go straight to the map for their value type and
 * broadcast nothing.
 */
#include "runtime/GlobalCache.h"

#include "platform/engine/Log.h"
#include "platform/engine/Physics.h"
#include "runtime/Format.h"

namespace tc {

// Each value type has its own map, so one name can hold an int, a bool and a float side by side.
template <>
std::map<GameVariable, int32_t>& GlobalCache::CacheOf<int32_t>() {
  return intCache_;
}
template <>
std::map<GameVariable, bool>& GlobalCache::CacheOf<bool>() {
  return boolCache_;
}
template <>
std::map<GameVariable, float>& GlobalCache::CacheOf<float>() {
  return floatCache_;
}

GlobalCache::GlobalCache() {
  EventManager::Subscribe<&GlobalCache::OnToggleLock>(this);
  EventManager::Subscribe<&GlobalCache::OnSyncMode>(this);
  EventManager::Subscribe<&GlobalCache::OnResetLockMode>(this);
  EventManager::Subscribe<&GlobalCache::OnSyncVariable<int32_t>>(this);
  EventManager::Subscribe<&GlobalCache::OnSetVariable<int32_t>>(this);
  EventManager::Subscribe<&GlobalCache::OnSyncVariable<bool>>(this);
  EventManager::Subscribe<&GlobalCache::OnSetVariable<bool>>(this);
  EventManager::Subscribe<&GlobalCache::OnSyncVariable<float>>(this);
  EventManager::Subscribe<&GlobalCache::OnSetVariable<float>>(this);
  subscribed_ = true;
}

GlobalCache::~GlobalCache() { Dispose(); }

void GlobalCache::Dispose() {
  // The destructor calls this too, so after an explicit Dispose the second call must do nothing.
  if (!subscribed_) return;
  EventManager::Unsubscribe<&GlobalCache::OnToggleLock>(this);
  EventManager::Unsubscribe<&GlobalCache::OnSyncMode>(this);
  EventManager::Unsubscribe<&GlobalCache::OnResetLockMode>(this);
  EventManager::Unsubscribe<&GlobalCache::OnSyncVariable<int32_t>>(this);
  EventManager::Unsubscribe<&GlobalCache::OnSetVariable<int32_t>>(this);
  EventManager::Unsubscribe<&GlobalCache::OnSyncVariable<bool>>(this);
  EventManager::Unsubscribe<&GlobalCache::OnSetVariable<bool>>(this);
  EventManager::Unsubscribe<&GlobalCache::OnSyncVariable<float>>(this);
  EventManager::Unsubscribe<&GlobalCache::OnSetVariable<float>>(this);
  subscribed_ = false;
}

void GlobalCache::OnToggleLock(const EvToggleMode& ev) {
  if (ev.enabled) {
    IncreamentCounter(ev.mode);
  } else {
    DecrementCounter(ev.mode);
  }
}

void GlobalCache::OnSyncMode(SyncModeState& request) { request.enabled = IsModeActive(request.mode); }

// Silent: flows reset a lock and take it again in one step (a loading start), and a wait for
// the unlock must not slip through in between, nor the physics setting flicker.
void GlobalCache::OnResetLockMode(const EvResetMode& ev) { lockRequests_[ev.mode] = 0; }

template <class T>
void GlobalCache::OnSyncVariable(SyncVariable<T>& request) {
  // A name that was never set reads as zero or false, and asking adds no entry.
  request.value = GetVariable(CacheOf<T>(), request.name);
}

template <class T>
void GlobalCache::OnSetVariable(const EvSetVariable<T>& ev) {
  CacheOf<T>()[ev.name] = ev.value;
}

void GlobalCache::IncreamentCounter(Mode mode) {
  // A mode not seen before starts at zero, so its first lock gives 1 and is announced; a second
  // gives 2 and stays quiet.
  const int32_t count = ++lockRequests_[mode];
  if (count == 1) Validate(mode);
}

void GlobalCache::DecrementCounter(Mode mode) {
  int32_t count = lockRequests_[mode] - 1;
  // An unlock without a matching lock gives 0 - 1 = -1. Raising it to 0 lets the next lock count
  // as the first again, and the mode is still broadcast as inactive below.
  if (count < 0) {
    platform::Log::Warning(Format("lock request count shouldn't be less than zero for {0}", mode));
    count = 0;
  }
  // Must be stored before Validate, which reads the count back through IsModeActive.
  lockRequests_[mode] = count;
  if (count == 0) Validate(mode);
}

bool GlobalCache::IsModeActive(Mode mode) const {
  auto it = lockRequests_.find(mode);
  return it != lockRequests_.end() && it->second > 0;
}

void GlobalCache::Validate(Mode mode) {
  const bool active = IsModeActive(mode);
  // With input locked the world's trigger volumes stop answering taps.
  if (mode == Mode::PlayerInputLocked) platform::Physics::queriesHitTriggers = !active;
  // Sent last, so listeners that query the mode or physics find both already up to date.
  EventManager::Broadcast(EvModeChanged{mode, active});
}

}  // namespace tc

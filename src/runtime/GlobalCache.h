#pragma once

#include <cstdint>
#include <map>

#include "events/EventManager.h"
#include "runtime/GameVariable.h"
#include "runtime/Mode.h"

namespace tc {

// Add (enabled true) or remove (false) one lock request of a mode.
struct EvToggleMode {
  Mode mode = Mode::None;
  bool enabled = false;
};

// Clear every lock request of a mode.
struct EvResetMode {
  Mode mode = Mode::None;
};

// A mode turned locked (enabled true) or unlocked.
struct EvModeChanged {
  Mode mode = Mode::None;
  bool enabled = false;
};

struct SyncModeState : Request {
  Mode mode = Mode::None;
  bool enabled = false;
};

// T is bool, int32_t or float.
template <class T>
struct EvSetVariable {
  GameVariable name = GameVariable::None;
  T value{};
};

template <class T>
struct SyncVariable : Request {
  GameVariable name = GameVariable::None;
  T value{};
};

// The application-wide switches: counted lock requests per mode and small typed variables,
// reached only over the bus. Lives as long as the application object; nothing is stored.
class GlobalCache {
 public:
  GlobalCache();
  ~GlobalCache();
  GlobalCache(const GlobalCache&) = delete;
  GlobalCache& operator=(const GlobalCache&) = delete;

  void Dispose();

  template <class T>
  static T GetVariable(const std::map<GameVariable, T>& cache, GameVariable name) {
    auto it = cache.find(name);
    return it == cache.end() ? T{} : it->second;
  }

 private:
  void OnToggleLock(const EvToggleMode& ev);
  void OnSyncMode(SyncModeState& request);
  void OnResetLockMode(const EvResetMode& ev);
  template <class T>
  void OnSyncVariable(SyncVariable<T>& request);
  template <class T>
  void OnSetVariable(const EvSetVariable<T>& ev);

  void IncreamentCounter(Mode mode);
  void DecrementCounter(Mode mode);
  bool IsModeActive(Mode mode) const;
  void Validate(Mode mode);

  template <class T>
  std::map<GameVariable, T>& CacheOf();

  std::map<Mode, int32_t> lockRequests_;
  std::map<GameVariable, int32_t> intCache_;
  std::map<GameVariable, bool> boolCache_;
  std::map<GameVariable, float> floatCache_;
  bool subscribed_ = false;
};

}  // namespace tc

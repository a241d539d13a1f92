#pragma once

#include <functional>

namespace tc {

struct EvGamePauseStateChanged;

// Raises OnPause with true while gameplay time stands still but choreographies keep running,
// and with false when that ends.
class PauseHandler {
 public:
  PauseHandler() = default;
  ~PauseHandler();
  PauseHandler(const PauseHandler&) = delete;
  PauseHandler& operator=(const PauseHandler&) = delete;

  std::function<void(bool)> OnPause;

  void OnEnable();
  void OnDisable();
  void CheckPause();
  bool Paused() const { return paused_; }

 private:
  void OnGamePauseStateChanged(const EvGamePauseStateChanged&);

  bool paused_ = false;
};

}  // namespace tc

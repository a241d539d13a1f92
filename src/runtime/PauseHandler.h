#pragma once

#include "platform/engine/Archive.h"
#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

struct EvGamePauseStateChanged;

// Raises OnPause with true while gameplay time stands still but choreographies keep running,
// and with false when that ends. Its listeners are bound in scene data.
class PauseHandler : public platform::Component {
 public:
  ~PauseHandler() override;

  BoolEvent OnPause;

  void CheckPause();
  bool Paused() const { return paused_; }

  void Serialize(platform::Archive& a) override { a.Field("OnPause", OnPause); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnGamePauseStateChanged(const EvGamePauseStateChanged&);

  bool paused_ = false;
};

}  // namespace tc

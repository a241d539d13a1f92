#pragma once

#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Component.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

// Switches unlimited-lives decorations: raised on enable with the current state and with every
// started life timer.
class UnlimitedLivesHandler : public platform::Component {
 public:
  BoolEvent onUnlimitedLives;
  bool paused = false;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLifeTimerStarted(const EvLifeTimerStarted& e);
};

}  // namespace tc

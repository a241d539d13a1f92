#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "runtime/Timer.h"

namespace tc {

struct EvGamePauseStateChanged;

// Plays one effect once under a parent and reports its end. It polls on the choreography logic
// clock, so a paused choreography holds it, and pauses the copy while the choreography's
// graphic clock is paused. When the effect's own particles are gone the player removes itself
// and then calls back.
class ParticleEffectPlayer : public platform::Component {
 public:
  void Init(const std::shared_ptr<const platform::Template>& effectTemplate,
            platform::Transform& parent, platform::Vector3 offset,
            std::function<void()> onCompleted);

  platform::GameObject* CurrentEffect() const { return currentEffectOrNull_.Get(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Poll();
  void OnGamePauseStateChanged(const EvGamePauseStateChanged& e);

  std::optional<Timer> timerOrNull_;
  platform::WeakRef<platform::GameObject> currentEffectOrNull_;
  std::function<void()> onCompleted_;
  bool finished_ = false;
};

}  // namespace tc

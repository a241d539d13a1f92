#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "platform/present/ParticleSystem.h"

namespace tc {

// Plays its effect templates into its containers by index, from controls bound in data. A
// looping copy runs until the controller goes; any other copy is destroyed after its main
// duration.
class ParticleEffectController : public platform::Component {
 public:
  std::vector<platform::TemplateRef> effectsTemplates;
  std::vector<platform::ObjectRef> effectContainer;

  void PlayWindowParticleEffect1(int containerIndex) { PlayEffect(0, containerIndex); }
  void PlayWindowParticleEffect2(int containerIndex) { PlayEffect(1, containerIndex); }
  void PlayWindowParticleEffect3(int containerIndex) { PlayEffect(2, containerIndex); }
  // Destroys every looping copy it started.
  void CleanUpEffects();

  // The looping copies started and not yet cleaned up, in starting order.
  const std::vector<platform::WeakRef<platform::GameObject>>& Effects() const { return effects_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnDestroy() override { CleanUpEffects(); }

 private:
  void PlayEffect(int index, int containerIndex);

  std::vector<platform::WeakRef<platform::GameObject>> effects_;
};

}  // namespace tc

/*
 * Copies a particle template under a container and plays it, both chosen by index. What happens
 * next depends on the effect: a looping copy is remembered in effects_ until CleanUpEffects, while
 * a one-shot copy is given a timed destruction and is not tracked. Bad indexes and missing objects
 * end the call without an effect.
 */
#include "app/ParticleEffectController.h"

#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "runtime/Format.h"

namespace tc {

void ParticleEffectController::PlayEffect(int index, int containerIndex) {
  if (index < 0 || containerIndex < 0 || index >= static_cast<int>(effectsTemplates.size()) ||
      containerIndex >= static_cast<int>(effectContainer.size())) {
    platform::Log::Warning(
        Format("ParticleEffectController: invalid effect template or container indexes {0}, {1}",
               index, containerIndex));
    return;
  }
  platform::GameObject* container =
      effectContainer[static_cast<size_t>(containerIndex)].Resolve(*this);
  if (!container) {
    platform::Log::Warning(
        Format("ParticleEffectController: container {0} is missing", containerIndex));
    return;
  }
  // The copy keeps the template's placement relative to its new parent.
  platform::GameObject* copy = platform::Instantiate(
      effectsTemplates[static_cast<size_t>(index)].Get(), &container->GetTransform());
  if (!copy) return;
  auto* effect = copy->GetComponent<platform::ParticleSystem>();
  if (!effect) {
    platform::Log::Warning(Format("ParticleEffectController: template {0} has no particle effect",
                                  effectsTemplates[static_cast<size_t>(index)].Path()));
    // The copy already hangs under the container, so it has to be removed again when there is
    // nothing to play.
    platform::Destroy(copy);
    return;
  }
  effect->Play(true);
  if (effect->loop) {
    effects_.emplace_back(copy);
  } else {
    // Particles still alive when the emission ends vanish with the object.
    platform::TimedDestroy::Schedule(*copy, effect->duration);
  }
}

void ParticleEffectController::CleanUpEffects() {
  // The references are weak: a looping copy that was destroyed elsewhere, for instance with its
  // container, yields null and is skipped.
  for (auto& e : effects_) {
    if (platform::GameObject* o = e.Get()) platform::Destroy(o);
  }
  effects_.clear();
}

void ParticleEffectController::Serialize(platform::Archive& a) {
  a.Field("effectsTemplates", effectsTemplates).Field("effectContainer", effectContainer);
}

}  // namespace tc

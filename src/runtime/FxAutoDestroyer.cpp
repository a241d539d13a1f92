/*
 * While enabled, it checks its particle system on each EvUpdate and, once the effect has died out,
 * destroys the game object first and then runs the completion callback.
 */
#include "runtime/FxAutoDestroyer.h"

#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "runtime/CommandReaper.h"
#include "runtime/Ticks.h"

namespace tc {

void FxAutoDestroyer::Awake() {
  targetParticleSystem_ =
      platform::WeakRef<platform::ParticleSystem>(GetComponent<platform::ParticleSystem>());
}

void FxAutoDestroyer::OnEnable() { EventManager::Subscribe<&FxAutoDestroyer::OnUpdate>(this); }

void FxAutoDestroyer::OnDisable() { EventManager::Unsubscribe<&FxAutoDestroyer::OnUpdate>(this); }

void FxAutoDestroyer::OnUpdate(const EvUpdate&) {
  platform::ParticleSystem* effect = targetParticleSystem_.Get();
  if (!effect || effect->IsAlive(true) || !IsAlive()) return;
  platform::Destroy(&GetGameObject());
  if (auto done = std::move(OnCompleteOrNull)) {
    // Moving from a std::function leaves its content unspecified, so it is emptied explicitly to
    // keep the callback from running twice.
    OnCompleteOrNull = nullptr;
    RetireScope scope;
    done();
  }
}

}  // namespace tc

/*
 * Runs an effect copy from creation to clean-up. Init makes the timer and the copy, and Poll then
 * watches the copy on each tick until its particles are gone. The end is reached either through
 * Poll, which calls back, or through an early OnDestroy, which does not. The copy is held by weak
 * reference, so each use checks that it still exists.
 */
#include "runtime/ParticleEffectPlayer.h"

#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/present/ParticleSystem.h"
#include "runtime/CommandReaper.h"
#include "runtime/GlobalTimer.h"

namespace tc {

void ParticleEffectPlayer::Init(const std::shared_ptr<const platform::Template>& effectTemplate,
                                platform::Transform& parent, platform::Vector3 offset,
                                std::function<void()> onCompleted) {
  // A repeated call keeps the running effect and its callback, but still runs the new callback at
  // once so that its caller is not left waiting.
  if (currentEffectOrNull_) {
    platform::Log::Warning("Player effect has beed already initialized");
    if (onCompleted) {
      RetireScope scope;
      onCompleted();
    }
    return;
  }
  timerOrNull_.emplace(TimerType::GameChoreographyLogic, [this](TimerInfo&) { Poll(); });
  platform::GameObject* copy = platform::Instantiate(effectTemplate, &parent);
  if (copy) {
    copy->GetTransform().SetLocalPosition(offset);
    if (auto* effect = copy->GetComponent<platform::ParticleSystem>()) effect->Play(true);
  }
  currentEffectOrNull_ = platform::WeakRef<platform::GameObject>(copy);
  onCompleted_ = std::move(onCompleted);
}

void ParticleEffectPlayer::Poll() {
  if (finished_ || !IsAlive()) return;
  platform::GameObject* copy = currentEffectOrNull_.Get();
  // A copy destroyed by someone else leaves the player waiting until its own object goes.
  if (!copy) return;
  const auto* effect = copy->GetComponent<platform::ParticleSystem>();
  // A copy without a particle system counts as finished at the first poll.
  if (effect && effect->IsAlive(false)) return;
  finished_ = true;
  // Several fixed steps may run before the end of the frame removes the player: the ticker
  // stops now.
  timerOrNull_.reset();
  platform::Destroy(this);
  // The callback moves to a local first, so it no longer depends on the member that OnDestroy
  // clears.
  if (auto done = std::move(onCompleted_)) {
    RetireScope scope;
    done();
  }
}

void ParticleEffectPlayer::OnEnable() {
  EventManager::Subscribe<&ParticleEffectPlayer::OnGamePauseStateChanged>(this);
}

void ParticleEffectPlayer::OnDisable() {
  EventManager::Unsubscribe<&ParticleEffectPlayer::OnGamePauseStateChanged>(this);
}

// Destroying the player early takes the copy with it and drops the callback without calling it.
void ParticleEffectPlayer::OnDestroy() {
  timerOrNull_.reset();
  if (platform::GameObject* copy = currentEffectOrNull_.Get()) platform::Destroy(copy);
  currentEffectOrNull_.Reset();
  onCompleted_ = nullptr;
}

void ParticleEffectPlayer::OnGamePauseStateChanged(const EvGamePauseStateChanged& e) {
  platform::GameObject* copy = currentEffectOrNull_.Get();
  if (!copy) return;
  const auto it = e.paused.find(TimerType::GameChoreographyGraphic);
  // An event that does not mention the graphic clock leaves the effect as it is.
  if (it == e.paused.end()) return;
  auto* effect = copy->GetComponent<platform::ParticleSystem>();
  if (!effect) return;
  if (it->second) {
    effect->Pause(true);
  } else {
    effect->Play(true);
  }
}

}  // namespace tc

#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ParticleSystem.h"

namespace tc {

struct EvUpdate;

// Sits on an effect template: once its effect has ended, child effects included, it destroys
// its object and runs the callback, if one was set, once.
class FxAutoDestroyer : public platform::Component {
 public:
  void Init(std::function<void()> oncomplete) { OnCompleteOrNull = std::move(oncomplete); }

  std::function<void()> OnCompleteOrNull;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnUpdate(const EvUpdate&);

  platform::WeakRef<platform::ParticleSystem> targetParticleSystem_;
};

}  // namespace tc

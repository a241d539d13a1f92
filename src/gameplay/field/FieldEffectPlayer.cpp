/*
 * Shows an effect under a parent transform, waits on a timer and then reports completion through a
 * callback. Init starts it and works once per player; the run ends either in Finish, which
 * reports, or in OnDestroy, which drops the callback unreported.
 */
#include "gameplay/field/FieldEffectPlayer.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc {

std::shared_ptr<const platform::Template> FieldEffectPlayer::Load(
    const platform::TemplateRef& ref) {
  const platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (ref.Empty() || !engine || !engine->DataExists(platform::Template::FileOf(ref.Path())))
    return nullptr;
  return ref.Get();
}

void FieldEffectPlayer::Init(const std::shared_ptr<const platform::Template>& effectTemplate,
                            platform::Transform& parent, platform::Vector3 offset,
                            std::function<void()> onCompleted) {
  if (initialized_) {
    // A second call still reports at once, so its caller is not left waiting; the running effect
    // is untouched.
    platform::Log::Warning("Player effect has beed already initialized");
    if (onCompleted) onCompleted();
    return;
  }
  initialized_ = true;
  onCompleted_ = std::move(onCompleted);
  if (platform::GameObject* effect = platform::Instantiate(effectTemplate, &parent)) {
    effect->GetTransform().SetLocalPosition(offset);
    effectOrNull_ = effect;
  }
  // Started even when no effect was made, so completion is still reported.
  timerOrNull_.emplace(TimerType::GameChoreographyLogic, 0, [this] { Finish(); });
}

void FieldEffectPlayer::Finish() {
  timerOrNull_.reset();
  if (platform::GameObject* effect = effectOrNull_.Get()) platform::Destroy(effect);
  // Taken out of the member first, because OnDestroy clears onCompleted_ when this player is
  // destroyed.
  std::function<void()> done = std::move(onCompleted_);
  onCompleted_ = nullptr;
  platform::Destroy(this);
  if (done) done();
}

void FieldEffectPlayer::OnDestroy() {
  // Gone with its tile: the effect goes too and nothing is reported.
  onCompleted_ = nullptr;
  timerOrNull_.reset();
  if (platform::GameObject* effect = effectOrNull_.Get()) platform::Destroy(effect);
}

}  // namespace tc

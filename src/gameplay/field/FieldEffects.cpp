#include "gameplay/field/FieldEffects.h"

#include "platform/engine/Engine.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Skeleton.h"

namespace tc {

std::shared_ptr<const platform::Template> FieldEffects::Load(const platform::TemplateRef& ref) {
  const platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (ref.Empty() || !engine || !engine->DataExists(platform::Template::FileOf(ref.Path())))
    return nullptr;
  return ref.Get();
}

void FieldEffects::DestroyWhenDone(platform::GameObject& effect) {
  auto* skeleton = effect.GetComponentInChildren<platform::SkeletonAnimation>();
  platform::AnimationState* state = skeleton ? skeleton->GetAnimationState() : nullptr;
  const auto track = state ? state->GetCurrent(0) : nullptr;
  if (!track) {
    platform::Destroy(&effect);
    return;
  }
  track->Complete.push_back([object = platform::WeakRef<platform::GameObject>(&effect)](
                                platform::TrackEntry&) {
    if (platform::GameObject* o = object.Get()) platform::Destroy(o);
  });
}

}  // namespace tc

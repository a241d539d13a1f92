/*
 * Resolves optional effect settings to prepared templates, measures an animation in an effect's
 * skeleton and removes an effect once it has played. ClipLengthMs goes through Load and works on
 * the template's data, so no object is created, whereas DestroyWhenDone needs a live effect. A
 * missing effect, skeleton or animation leads to null, 0 or immediate destruction instead of an
 * error.
 */
#include "gameplay/field/FieldEffects.h"

#include <cmath>
#include <exception>

#include "platform/engine/Engine.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Skeleton.h"

namespace tc {

namespace {

// The skeleton setting of the first object of the tree that has one.
const platform::Json* SkeletonSetting(const platform::ObjectDesc& object) {
  // Depth first: an object's own components are searched before its children. The result points
  // into the template, which the caller must keep alive.
  for (const platform::ComponentDesc& c : object.components) {
    const auto it = c.settings.find("skeletonData");
    if (it != c.settings.end()) return &*it;
  }
  for (const platform::ObjectDesc& child : object.children) {
    if (const platform::Json* found = SkeletonSetting(child)) return found;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const platform::Template> FieldEffects::Load(const platform::TemplateRef& ref) {
  const platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (ref.Empty() || !engine || !engine->DataExists(platform::Template::FileOf(ref.Path())))
    return nullptr;
  return ref.Get();
}

int64_t FieldEffects::ClipLengthMs(const platform::TemplateRef& ref, std::string_view animation) {
  const auto prepared = Load(ref);
  if (!prepared || prepared->Roots().empty()) return 0;
  const platform::Json* setting = SkeletonSetting(prepared->Roots().front());
  if (!setting) return 0;
  std::shared_ptr<const platform::SkeletonData> data;
  try {
    // A string setting is loaded by that name; any other value is parsed as the skeleton itself.
    data = setting->is_string() ? platform::SkeletonData::Load(setting->get<std::string>())
                                : platform::SkeletonData::Parse(*setting, ref.Path());
  } catch (const std::exception&) {
    return 0;  // the effect itself says what is wrong with it when it is made
  }
  const platform::SkeletonAnimationDesc* clip = data ? data->FindAnimation(animation) : nullptr;
  // Seconds become whole milliseconds, rounded to nearest: 1.25 gives 1250.
  return clip ? static_cast<int64_t>(std::llround(static_cast<double>(clip->duration) * 1000.0)) : 0;
}

void FieldEffects::DestroyWhenDone(platform::GameObject& effect) {
  auto* skeleton = effect.GetComponentInChildren<platform::SkeletonAnimation>();
  platform::AnimationState* state = skeleton ? skeleton->GetAnimationState() : nullptr;
  const auto track = state ? state->GetCurrent(0) : nullptr;
  if (!track) {
    platform::Destroy(&effect);
    return;
  }
  // The callback holds only a weak reference, since the effect may be destroyed by other means
  // before the animation completes.
  track->Complete.push_back([object = platform::WeakRef<platform::GameObject>(&effect)](
                                platform::TrackEntry&) {
    if (platform::GameObject* o = object.Get()) platform::Destroy(o);
  });
}

}  // namespace tc

#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tc::platform {
class GameObject;
class Skeleton;
class SkeletonAnimation;
class SkeletonGraphic;
}  // namespace tc::platform

namespace tc {

// Small operations on skeletons that special tiles, reward boxes, the boss and story
// characters share. Missing parts make them do nothing; a missing slot logs one warning.
class SkeletonUtils {
 public:
  // Restarts one animation from the setup pose and shows its first frame at once.
  static void Play(platform::SkeletonAnimation* animation, std::string_view name, bool loop);
  static void Play(platform::SkeletonGraphic* graphic, std::string_view name, bool loop);
  static void SetSkin(platform::SkeletonAnimation* animation, std::string_view skinName);
  // Switches the first mesh renderer on the object or its active children, else the first UI
  // skeleton there.
  static void ToggleRender(platform::GameObject* object, bool enabled);
  // The slot's colour becomes white with `alpha`, replacing any tint.
  static void SetAlphaToSlot(platform::Skeleton& skeleton, std::string_view slotName, float alpha);
  // A per-frame routine that fades one slot in or out over `fadeTime` seconds of scaled frame
  // time, starting from fully hidden or fully shown; start it with StartRoutine on a component
  // of the caller's.
  static std::function<bool()> PlayFadeEffectForSlot(platform::Skeleton& skeleton,
                                                     std::string slotName, bool visible,
                                                     float fadeTime);
};

}  // namespace tc

/*
 * Finds the skeleton component on its own object in Awake and applies the stored skin name to it
 * in Start, so the lookup comes first.
 */
#include "runtime/SkeletonAnimationExtension.h"

#include "platform/engine/Archive.h"
#include "runtime/SkeletonUtils.h"

namespace tc {

void SkeletonAnimationExtension::Awake() {
  skeletonAnimation_ =
      platform::WeakRef<platform::SkeletonAnimation>(GetComponent<platform::SkeletonAnimation>());
}

void SkeletonAnimationExtension::Start() {
  SkeletonUtils::SetSkin(skeletonAnimation_.Get(), skinName);
}

void SkeletonAnimationExtension::UpdateSkin(std::string name) {
  skinName = std::move(name);
  // An empty name is stored too, but SetSkin ignores it and the skeleton keeps its current skin.
  SkeletonUtils::SetSkin(skeletonAnimation_.Get(), skinName);
}

void SkeletonAnimationExtension::Serialize(platform::Archive& a) { a.Field("skinName", skinName); }

}  // namespace tc

#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/Skeleton.h"

namespace tc {

// Gives the skeleton on its object the configured skin when the object starts.
class SkeletonAnimationExtension : public platform::Component {
 public:
  std::string skinName;

  // Stores and applies a skin (bound in data).
  void UpdateSkin(std::string name);
  platform::SkeletonAnimation* Target() const { return skeletonAnimation_.Get(); }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  platform::WeakRef<platform::SkeletonAnimation> skeletonAnimation_;
};

}  // namespace tc

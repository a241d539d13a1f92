#pragma once

#include "platform/engine/Component.h"
#include "platform/present/Canvas.h"
#include "platform/present/ObjectRef.h"

namespace tc {

// A bar that stretches its rectangle to the progress (0 to 1) from the left.
class SimpleProgressBar : public platform::Component {
 public:
  // The bar's rectangle; empty: this object's.
  platform::ObjectRef rectTransform;
  float progress = 0.f;

  void SetProgress(float value);
  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;

 private:
  void UpdateView();
};

}  // namespace tc

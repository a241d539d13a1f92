/*
 * Shows progress by moving the right anchor of a rectangle and recomputing its right offset, on
 * waking and on each SetProgress call.
 */
#include "ui/SimpleProgressBar.h"

#include "platform/engine/Archive.h"

namespace tc {

void SimpleProgressBar::Serialize(platform::Archive& a) {
  a.Field("rectTransform", rectTransform).Field("progress", progress);
}

void SimpleProgressBar::Awake() { UpdateView(); }

void SimpleProgressBar::SetProgress(float value) {
  progress = value;
  UpdateView();
}

void SimpleProgressBar::UpdateView() {
  platform::RectTransform* rect = rectTransform.Empty()
                                       ? GetComponent<platform::RectTransform>()
                                       : rectTransform.Get<platform::RectTransform>(*this);
  if (!rect) return;
  rect->anchorMax.x = progress;
  const platform::Vector2 offsetMin = rect->OffsetMin();
  const platform::Vector2 offsetMax = rect->OffsetMax();
  // With a left offset of 10, the right offset runs from 10 at progress 0 through 0 at one half to
  // -10 at 1, so the full bar has equal margins.
  rect->SetOffsets(offsetMin, {offsetMin.x * (1.f - 2.f * progress), offsetMax.y});
}

}  // namespace tc

/*
 * Averages the frame rate over a window of game time, then publishes text and colour together and
 * starts the next window. Updates arrive while the component is enabled.
 */
#include "runtime/FPSCounter.h"

#include "events/EventManager.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "runtime/Format.h"

namespace tc {

using platform::Time;

void FPSCounter::Serialize(platform::Archive& a) { a.Field("updateInterval", updateInterval); }

void FPSCounter::OnEnable() { EventManager::Subscribe<&FPSCounter::OnUpdate>(this); }

void FPSCounter::OnDisable() { EventManager::Unsubscribe<&FPSCounter::OnUpdate>(this); }

void FPSCounter::OnUpdate(const EvUpdate&) {
  // A frame that took no time has no rate.
  if (!(Time::deltaTime > 0.f)) return;
  timeLeftForNextUpdate_ -= Time::deltaTime;
  // Dividing by the scaled step alone would overstate slowed frames, so the scale cancels out: at
  // scale 0.5, a step of 0.01 adds 50, not 100.
  accum_ += Time::timeScale / Time::deltaTime;
  ++frames_;
  if (timeLeftForNextUpdate_ > 0.f) return;
  const float fps = accum_ / static_cast<float>(frames_);
  text_ = Format("FPS: {0:F2}", fps);
  color_ = fps < 10.f ? kRed : fps < 30.f ? kYellow : kGreen;
  if (auto* label = GetComponent<platform::Text>()) {
    label->SetText(text_);
    label->color = color_;
  }
  accum_ = 0.f;
  frames_ = 0;
  timeLeftForNextUpdate_ = updateInterval;
}

}  // namespace tc

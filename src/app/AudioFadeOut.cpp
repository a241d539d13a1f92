/*
 * Builds a per-frame step that lowers a source's volume, keeping its progress in a shared state so
 * that copies of the returned function continue the same fade.
 */
#include "app/AudioFadeOut.h"

#include <algorithm>

#include "platform/engine/Time.h"

namespace tc {

std::function<bool()> AudioFadeOut::FadeOut(platform::AudioSource& source, float fadeTime,
                                            std::function<void()> onComplete) {
  struct Fade {
    platform::AudioSource* source;
    float fadeTime;
    std::function<void()> onComplete;
    bool started = false;
    float startVolume = 0.f;
  };
  auto fade = std::make_shared<Fade>(Fade{&source, fadeTime, std::move(onComplete)});
  return [fade]() -> bool {
    platform::AudioSource& s = *fade->source;
    if (!fade->started) {
      fade->started = true;
      if (!s.IsPlaying()) {
        fade->onComplete();
        return false;
      }
      fade->startVolume = s.Volume();
    }
    const float volume = s.Volume();
    if (volume > 0.f) {
      // No fade time: down in one step.
      const float step = fade->fadeTime > 0.f
                             ? fade->startVolume * platform::Time::deltaTime / fade->fadeTime
                             : volume;
      s.SetVolume(volume - std::min(step, volume));
      return true;
    }
    // Reached one call after the volume hits 0; stopping first keeps the restored volume from
    // being heard.
    s.Stop();
    s.SetVolume(fade->startVolume);
    fade->onComplete();
    return false;
  };
}

}  // namespace tc

#pragma once

#include <functional>

#include "platform/audio/AudioSource.h"

namespace tc {

// The fade-out of a music switch: the source's volume falls linearly to 0 over `fadeTime`
// seconds of engine frame time, then the source stops, gets its volume back and `onComplete`
// runs. A source that is silent or plays at 0 completes at the first step.
class AudioFadeOut {
 public:
  // A per-frame step for the caller's component to run (at once, then once per frame while
  // it returns true). The source must outlive it.
  static std::function<bool()> FadeOut(platform::AudioSource& source, float fadeTime,
                                       std::function<void()> onComplete);
};

}  // namespace tc

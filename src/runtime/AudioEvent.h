#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/engine/Archive.h"

namespace tc {

// A sound effect: one clip that plays itself through the sound manager. Shared by whoever
// names it. In data: {"clip": "audio/tap.wav"}.
struct AudioEvent {
  platform::AudioClip clip;

  // Asks the sound manager to play the clip once; nothing plays while sound is muted.
  void Play() const;

  void Serialize(platform::Archive& a) { a.Field("clip", clip); }
};

}  // namespace tc

#pragma once

#include <optional>

#include "platform/engine/Component.h"
#include "runtime/AudioEvent.h"

namespace tc {

// What buttons can do with audio. Settings: "sound" (may be absent).
class AudioActions : public platform::Component {
 public:
  std::optional<AudioEvent> sound;

  void ToggleMusic();
  void ToggleSound();
  // Plays `sound` when there is one.
  void PlayAudioEvent();

  void Serialize(platform::Archive& a) override { a.Field("sound", sound); }
};

}  // namespace tc

#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "runtime/AudioEvent.h"

namespace tc {

// Plays one sound picked at random from its list. Settings: "sounds".
class PlaySoundBase : public platform::Component {
 public:
  std::vector<AudioEvent> sounds;

  void Serialize(platform::Archive& a) override { a.Field("sounds", sounds); }

 protected:
  // Nothing when the list is empty.
  void PlaySound();
};

// Plays every time it is enabled.
class PlaySoundOnEnable : public PlaySoundBase {
 protected:
  void OnEnable() override { PlaySound(); }
};

// Plays once, when it first starts.
class PlaySoundOnStart : public PlaySoundBase {
 protected:
  void Start() override { PlaySound(); }
};

}  // namespace tc

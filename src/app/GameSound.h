#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "runtime/AudioEvents.h"

namespace tc {

// Keeps the audio source on its object muted while sound effects are muted.
class GameSound : public platform::Component {
 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSoundMuteChanged(const EvSoundMuteChanged& ev);

  platform::AudioSource* source_ = nullptr;
};

}  // namespace tc

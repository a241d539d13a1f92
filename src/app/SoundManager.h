#pragma once

#include "app/AudioChannelManager.h"
#include "runtime/AudioEvents.h"

namespace tc {

struct SoundChannel {
  using ChangeVolume = EvChangeSoundVolume;
  using ToggleEnabled = EvToggleSoundEnabledSetting;
  using Lock = EvLockSound;
  using MuteChanged = EvSoundMuteChanged;
  using Params = SyncSoundParams;
  static constexpr const char* kKeyVolume = "SoundVolume";
  static constexpr const char* kKeyEnabled = "SoundEnabled";
  static constexpr const char* kName = "SoundManager";
};

// Plays sound effects once each, over one another, on its object's audio source; while sound
// is muted they are skipped.
class SoundManager : public AudioChannelManager<SoundChannel> {
 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnPlaySound(const EvPlaySound& ev);
};

}  // namespace tc

#pragma once

#include <string>
#include <string_view>

#include "platform/audio/AudioSource.h"
#include "runtime/AudioEvents.h"
#include "runtime/SimpleLock.h"

namespace tc {

// One audio channel's stored settings and its mute lock. The stored off flag reads 1 when the
// channel is switched off (0, or no value, when on); settings are read afresh on every use and
// saved at once on every write.
class AudioState {
 public:
  AudioState(std::string keyVolume, std::string keyEnabled, std::string_view logPrefix);

  // The stored volume, 1 when none.
  float SettingVolume() const;
  void SetSettingVolume(float volume);
  // True when the stored off flag reads 0.
  bool SettingEnabled() const;
  void SetSettingEnabled(bool enabled);
  // Switched off, or locked.
  bool EffectivelyMute() const;

  // The source plays at 0 when muted, otherwise at the stored volume.
  void ApplyTo(platform::AudioSource& source) const;
  void ToggleSettingEnabledAndApplyTo(platform::AudioSource& source);
  void UpdateMuteLockAndApplyTo(std::string_view owner, bool acquire,
                                platform::AudioSource& source);
  // A value of 0 or less (or not a number) switches the channel off and keeps the stored
  // volume for when it comes back on; a positive value switches it on and is stored.
  void ChangeVolumeAndApplyTo(float value, platform::AudioSource& source);

  AudioMuteState MuteState() const { return {SettingEnabled(), EffectivelyMute()}; }
  void FillFrom(AudioParams& request) const;

  const SimpleLock& MuteLock() const { return muteLock_; }

 private:
  void StoreOffFlag(int off);

  std::string keyVolume_;
  std::string keyEnabled_;
  SimpleLock muteLock_;
};

}  // namespace tc

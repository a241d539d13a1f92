/*
 * Keeps one channel's volume and on/off flag in the preferences and its mute lock in memory, and
 * combines them into the volume a source plays at. The changing methods store or lock first and
 * then go through ApplyTo, so the source follows the new state.
 */
#include "app/AudioState.h"

#include "platform/engine/Preferences.h"

namespace tc {

using platform::IPreferences;

AudioState::AudioState(std::string keyVolume, std::string keyEnabled, std::string_view logPrefix)
    : keyVolume_(std::move(keyVolume)),
      keyEnabled_(std::move(keyEnabled)),
      muteLock_(std::string(logPrefix) + ".Mute") {}

float AudioState::SettingVolume() const { return IPreferences::Current().GetFloat(keyVolume_, 1.f); }

void AudioState::SetSettingVolume(float volume) {
  IPreferences& prefs = IPreferences::Current();
  prefs.SetFloat(keyVolume_, volume);
  prefs.Save();
}

bool AudioState::SettingEnabled() const {
  return IPreferences::Current().GetInt(keyEnabled_, 0) == 0;
}

void AudioState::SetSettingEnabled(bool enabled) { StoreOffFlag(enabled ? 0 : 1); }

void AudioState::StoreOffFlag(int off) {
  IPreferences& prefs = IPreferences::Current();
  prefs.SetInt(keyEnabled_, off);
  prefs.Save();
}

// The lock silences the channel without touching the stored setting, so releasing it brings back
// the player's choice.
bool AudioState::EffectivelyMute() const { return !SettingEnabled() || muteLock_.IsLocked(); }

void AudioState::ApplyTo(platform::AudioSource& source) const {
  source.SetVolume(EffectivelyMute() ? 0.f : SettingVolume());
}

void AudioState::ToggleSettingEnabledAndApplyTo(platform::AudioSource& source) {
  SetSettingEnabled(!SettingEnabled());
  ApplyTo(source);
}

void AudioState::UpdateMuteLockAndApplyTo(std::string_view owner, bool acquire,
                                          platform::AudioSource& source) {
  muteLock_.Update(owner, acquire);
  ApplyTo(source);
}

void AudioState::ChangeVolumeAndApplyTo(float value, platform::AudioSource& source) {
  SetSettingEnabled(value > 0.f);
  // With 0.5 stored, a value of 0 sets the off flag and leaves 0.5 in place; a value of 0.3 clears
  // the flag and replaces it.
  if (SettingEnabled()) SetSettingVolume(value);
  ApplyTo(source);
}

void AudioState::FillFrom(AudioParams& request) const {
  request.settingEnabled = SettingEnabled();
  request.effectivelyMute = EffectivelyMute();
  request.volume = SettingVolume();
}

}  // namespace tc

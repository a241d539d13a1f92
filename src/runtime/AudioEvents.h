#pragma once

#include <string>
#include <string_view>

#include "events/EventManager.h"
#include "platform/audio/AudioClip.h"
#include "runtime/MusicTheme.h"

namespace tc {

// The two audio channels, music and sound effects, are reached only over the bus.

// A channel's stored on/off setting and whether it is silent now (switched off, or locked).
struct AudioMuteState {
  bool settingEnabled = false;
  bool effectivelyMute = false;
};

// Asked of a channel; unanswered it reads switched off at volume 0.
struct AudioParams : Request {
  bool settingEnabled = false;
  bool effectivelyMute = false;
  float volume = 0.f;
};

// Who holds a channel's mute lock; made only through Acquire and Release.
template <class Tag>
struct AudioLock {
  std::string owner;
  bool acquire = false;

  static AudioLock Acquire(std::string_view owner) { return AudioLock(owner, true); }
  static AudioLock Release(std::string_view owner) { return AudioLock(owner, false); }

 private:
  AudioLock(std::string_view o, bool a) : owner(o), acquire(a) {}
};

// Play the theme; with `waitCurrentThemeCompleteon` the clip playing now ends first.
struct EvSwitchMusicTheme {
  MusicTheme id = MusicTheme::None;
  bool waitCurrentThemeCompleteon = false;
};

struct EvChangeMusicVolume {
  float volume = 0.f;
};
struct EvToggleMusicEnabledSetting {};
using EvLockMusic = AudioLock<struct MusicLockTag>;
struct EvMusicMuteChanged : AudioMuteState {};
struct SyncMusicParams : AudioParams {};

struct EvChangeSoundVolume {
  float volume = 0.f;
};
struct EvToggleSoundEnabledSetting {};
using EvLockSound = AudioLock<struct SoundLockTag>;
struct EvSoundMuteChanged : AudioMuteState {};
struct SyncSoundParams : AudioParams {};

// Play a sound effect once, unless sound is muted.
struct EvPlaySound {
  platform::AudioClip clip;
};

}  // namespace tc

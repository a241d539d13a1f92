#pragma once

#include <vector>

#include "app/AudioChannelManager.h"
#include "platform/audio/AudioClip.h"
#include "runtime/AudioEvents.h"
#include "runtime/MusicTheme.h"
#include "runtime/Ticks.h"

namespace tc {

// One theme's music, as scene data gives it:
//   {"id": "Location", "clips": ["audio/music/location.wav"], "shuffle": false, "loop": true,
//    "delayInSec": 0.5}
struct MusicThemeDesc {
  MusicTheme id = MusicTheme::None;
  std::vector<platform::AudioClip> clips;
  bool shuffle = false;
  bool loop = false;
  float delayInSec = 0.f;

  void Serialize(platform::Archive& a) {
    a.Field("id", id)
        .Field("clips", clips)
        .Field("shuffle", shuffle)
        .Field("loop", loop)
        .Field("delayInSec", delayInSec);
  }
};

struct MusicChannel {
  using ChangeVolume = EvChangeMusicVolume;
  using ToggleEnabled = EvToggleMusicEnabledSetting;
  using Lock = EvLockMusic;
  using MuteChanged = EvMusicMuteChanged;
  using Params = SyncMusicParams;
  static constexpr const char* kKeyVolume = "MusicVolume";
  static constexpr const char* kKeyEnabled = "MusicEnabled";
  static constexpr const char* kName = "MusicManager";
};

// Plays the music themes on its object's audio source. A switch fades the music out and starts
// the new theme's first clip (after the theme's delay); a switch that waits lets the clip
// playing now end first, then starts the new theme the same way. A looping theme goes on clip
// after clip without end; a theme that does not loop plays one clip once. A muted channel
// keeps playing at volume 0.
//
// Settings: "fadePeriodInSeconds" (2), "themes" (a theme is found by the first entry with its
// id).
class MusicManager : public AudioChannelManager<MusicChannel> {
 public:
  float fadePeriodInSeconds = 2.f;
  std::vector<MusicThemeDesc> themes;

  MusicTheme CurrentThemeId() const { return currentThemeId_; }
  int CurrentClipIndex() const { return currentClipIndex_; }
  bool FadeOutActivated() const { return fadeOutActivated_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSwitchTheme(const EvSwitchMusicTheme& ev);
  void OnUpdate(const EvUpdate&);
  // The fade's end: the current theme's first clip, or silence.
  void PlayClip();
  const MusicThemeDesc* FindTheme(MusicTheme id, bool loopingOnly) const;
  void Put(const MusicThemeDesc& theme, int index, bool repeatSingleClip);

  MusicTheme currentThemeId_ = MusicTheme::None;
  int currentClipIndex_ = 0;
  bool fadeOutActivated_ = false;
  // A waiting switch came: the clip playing now is the last of the old theme.
  bool switchWhenSilent_ = false;
};

}  // namespace tc

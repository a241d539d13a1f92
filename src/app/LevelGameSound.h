#pragma once

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "runtime/AudioEvents.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LevelStateEvents.h"

namespace tc {

// A level's own sound: its source plays only while it has been told to play, sound is not
// muted, the choreography clock runs and a level is active. A pause stops it; the end of the
// pause starts it again from the beginning.
//
// Settings: "source", the path of the object with the audio source ("." by default).
class LevelGameSound : public platform::Component {
 public:
  void PlaySound(bool playSound);

  // Set in code in place of the "source" setting.
  void SetSource(platform::AudioSource* source) { source_ = source; }

  void Serialize(platform::Archive& a) override { a.Field("source", sourcePath_); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSoundMuteChanged(const EvSoundMuteChanged& ev);
  void OnGamePauseStateChanged(const EvGamePauseStateChanged& ev);
  void OnLevelStateChanged(const EvLevelStateChanged& ev);
  void ValidateState();

  std::string sourcePath_ = ".";
  platform::AudioSource* source_ = nullptr;
  bool playSound_ = false;
  bool mute_ = false;
  bool gamePaused_ = false;
  bool levelActive_ = false;
};

}  // namespace tc

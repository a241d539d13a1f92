#pragma once

#include <optional>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/engine/Component.h"

namespace tc::platform {

// Plays clips from its object: one clip of its own (Play, PlayDelayed, Stop), with its volume,
// mute flag and repeat, and any number of one-shots over it. A muted source goes on playing
// at volume 0. Disabling it stops everything it plays.
//
// Settings: "clip", "volume" (1), "mute" (false), "loop" (false), "playOnAwake" (false:
// play the clip whenever the source becomes enabled).
class AudioSource : public Component {
 public:
  ~AudioSource() override;

  const AudioClip& Clip() const { return clip_; }
  // Takes effect at the next Play.
  void SetClip(AudioClip clip) { clip_ = std::move(clip); }
  float Volume() const { return volume_; }
  void SetVolume(float volume);
  bool Mute() const { return mute_; }
  void SetMute(bool mute);
  bool Loop() const { return loop_; }
  // Turning repeat off lets the clip playing now finish its pass; turning it on takes effect
  // at the next Play.
  void SetLoop(bool loop);

  // Starts the clip from its beginning, stopping what it played before.
  void Play();
  // As Play, `seconds` from now; the source counts as playing while it waits.
  void PlayDelayed(float seconds);
  void PlayOneShot(const AudioClip& clip, float volumeScale = 1.f);
  // Stops the clip, a pending start and the one-shots.
  void Stop();
  bool IsPlaying() const;

  void Serialize(Archive& a) override;

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct OneShot {
    IAudioOutput::Voice voice;
    float scale;
  };
  float OutputVolume(float scale) const { return mute_ ? 0.f : volume_ * scale; }
  void ApplyVolume();
  void StartNow();
  void StopVoices();

  AudioClip clip_;
  float volume_ = 1.f;
  bool mute_ = false;
  bool loop_ = false;
  bool playOnAwake_ = false;

  IAudioOutput::Voice voice_ = 0;
  std::optional<float> startAt_;  // unscaled engine seconds of a delayed start
  std::vector<OneShot> oneShots_;
};

// Makes AudioSource known to scene data. Safe to call again.
void RegisterAudioComponents();

}  // namespace tc::platform

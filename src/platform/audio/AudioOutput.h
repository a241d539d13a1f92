#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/ServiceSlot.h"

namespace tc::platform {

// Where sound goes: voices that each play one clip. Audio sources drive it; game code never
// does. The built-in output is silent and records what played, so tests and headless runs
// need no device.
class IAudioOutput {
 public:
  // 0 is no voice.
  using Voice = uint64_t;

  virtual ~IAudioOutput() = default;

  // Starts a clip at once; 0 when it cannot play (an empty clip, no free voice).
  virtual Voice Play(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void Stop(Voice voice) = 0;
  // 0 to 1; more is played as 1.
  virtual void SetVolume(Voice voice, float volume) = 0;
  // A looping voice plays its current pass to the end and stops there.
  virtual void StopLooping(Voice voice) = 0;
  virtual bool IsPlaying(Voice voice) const = 0;

  static IAudioOutput& Current();
  // Installs an output (null restores the built-in silent one) and returns the previous.
  static IAudioOutput* SetCurrent(IAudioOutput* output);
};

// Plays nothing aloud: each voice lasts its clip's length on the engine's unscaled clock, and
// every start is recorded.
class NullAudioOutput : public IAudioOutput {
 public:
  struct Played {
    std::string clip;
    float volume = 0.f;
    bool loop = false;
    float time = 0.f;  // unscaled engine seconds
  };

  Voice Play(const AudioClip& clip, float volume, bool loop) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice voice, float volume) override;
  void StopLooping(Voice voice) override;
  bool IsPlaying(Voice voice) const override;

  const std::vector<Played>& History() const { return played_; }
  void ClearHistory() { played_.clear(); }
  // The volume a voice plays at now; 0 when it has stopped.
  float VolumeOf(Voice voice) const;
  int PlayingCount() const;

 private:
  struct VoiceState {
    float length = 0.f;
    float start = 0.f;
    float volume = 0.f;
    bool loop = false;
    float end = -1.f;  // stop time of a looping voice told to stop; -1 for none
  };
  bool Live(const VoiceState& v) const;

  std::map<Voice, VoiceState> voices_;
  std::vector<Played> played_;
  Voice next_ = 1;
};

// Installs a fresh silent output for its lifetime (tests).
using ScopedNullAudioOutput = ScopedService<IAudioOutput, NullAudioOutput>;

}  // namespace tc::platform

#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioOutput.h"

struct Mix_Chunk;

namespace tc::platform {

// Sound through SDL_mixer: one mixer channel per voice.
class SdlAudioOutput : public IAudioOutput {
 public:
  // Opens the default device; null, with `error` set, when there is none.
  static std::unique_ptr<SdlAudioOutput> Open(std::string* error);
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  Voice Play(const AudioClip& clip, float volume, bool loop) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice voice, float volume) override;
  void StopLooping(Voice voice) override;
  bool IsPlaying(Voice voice) const override;

 private:
  struct Channel {
    uint32_t generation = 0;
    uint64_t startTicks = 0;
    float length = 0.f;
  };
  struct Loaded {
    AudioClip clip;  // keeps the bytes the chunk was read from
    Mix_Chunk* chunk = nullptr;
  };

  SdlAudioOutput() = default;
  Mix_Chunk* ChunkOf(const AudioClip& clip);
  // The channel a voice still owns, or -1.
  int ChannelOf(Voice voice) const;

  std::vector<Channel> channels_;
  std::unordered_map<const void*, Loaded> chunks_;
};

// The device's output when there is one; otherwise a silent one, and an information line
// saying why. The game starts either way.
std::unique_ptr<IAudioOutput> OpenAudioOutputOrSilence();

}  // namespace tc::platform

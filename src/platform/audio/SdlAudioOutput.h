#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioOutput.h"

struct Mix_Chunk;

namespace tc::platform {

// SDL_mixer is opened on the first sound device, not at start: the tools and the bot never
// play a sound.
inline constexpr char kMixerSoname[] = "libSDL2_mixer-2.0.so.0";
struct MixerApi;

// Sound through SDL_mixer: one mixer channel per voice.
class SdlAudioOutput : public IAudioOutput {
 public:
  // Opens the default device; null, with `error` set, when there is none or SDL_mixer cannot
  // be loaded from `mixerSoname`.
  static std::unique_ptr<SdlAudioOutput> Open(std::string* error,
                                              const std::string& mixerSoname = kMixerSoname);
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

  explicit SdlAudioOutput(const MixerApi& mix) : mix_(mix) {}
  Mix_Chunk* ChunkOf(const AudioClip& clip);
  // The channel a voice still owns, or -1.
  int ChannelOf(Voice voice) const;

  const MixerApi& mix_;
  std::vector<Channel> channels_;
  std::unordered_map<const void*, Loaded> chunks_;
};

// The device's output when there is one; otherwise a silent one, and an information line
// saying why (an error when SDL_mixer cannot be loaded). The game starts either way.
std::unique_ptr<IAudioOutput> OpenAudioOutputOrSilence(
    const std::string& mixerSoname = kMixerSoname);

}  // namespace tc::platform

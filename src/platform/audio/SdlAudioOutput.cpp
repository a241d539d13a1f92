/*
 * Plays clips through SDL_mixer and hands out voices that go stale once their channel is reused.
 * Open binds the library, starts SDL audio and then opens the mixer; the destructor closes the
 * mixer before SDL audio. Play decodes a clip once into the chunk cache, takes a free channel and
 * raises its start count. Later calls turn the voice back into a channel through ChannelOf and
 * have no effect, or answer false, when it is stale.
 */
#include "platform/audio/SdlAudioOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/SharedLibrary.h"

namespace tc::platform {

// The SDL_mixer functions the output calls, named as in SDL_mixer.h without the prefix.
#define TC_MIXER_FUNCTIONS(X)                                                          \
  X(Mix_, OpenAudio) X(Mix_, CloseAudio) X(Mix_, AllocateChannels) X(Mix_, LoadWAV_RW) \
  X(Mix_, FreeChunk) X(Mix_, PlayChannel) X(Mix_, Volume) X(Mix_, HaltChannel)         \
  X(Mix_, ExpireChannel) X(Mix_, Playing)

struct MixerApi {
  TC_LIBRARY_FIELDS(TC_MIXER_FUNCTIONS)
};

namespace {

void BindMixer(SharedLibrary& library, MixerApi& api) {
  TC_LIBRARY_BINDS(TC_MIXER_FUNCTIONS, library, api);
}

const MixerApi* LoadMixer(const std::string& soname, std::string* error) {
  return LoadLibraryApi<MixerApi>(soname, "SDL_mixer cannot be loaded: the game runs silent",
                                  &BindMixer, error);
}

constexpr int kChannels = 32;

// A voice is its channel and that channel's start count, so a channel that went on to play
// something else no longer answers for the old voice.
IAudioOutput::Voice MakeVoice(int channel, uint32_t generation) {
  // The low byte holds the channel plus one, which leaves voice 0 to mean no sound. Channel 3 on
  // its second start gives (2 << 8) | 4 = 516.
  return (static_cast<uint64_t>(generation) << 8) | static_cast<uint64_t>(channel + 1);
}

int MixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(std::string* error,
                                                     const std::string& mixerSoname) {
  const MixerApi* mix = LoadMixer(mixerSoname, error);
  if (!mix) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  if (mix->OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    if (error) *error = SDL_GetError();
    // No object exists yet whose destructor would undo the init above.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(*mix));
  // The table takes the count the mixer reports, and its size bounds the channel checks in Play
  // and ChannelOf.
  output->channels_.resize(static_cast<size_t>(mix->AllocateChannels(kChannels)));
  return output;
}

SdlAudioOutput::~SdlAudioOutput() {
  // Channels must stop before the chunks they read are freed, and the chunks are freed while the
  // mixer is still open.
  mix_.HaltChannel(-1);
  for (auto& [id, loaded] : chunks_) mix_.FreeChunk(loaded.chunk);
  mix_.CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioOutput::ChunkOf(const AudioClip& clip) {
  if (const auto it = chunks_.find(clip.Id()); it != chunks_.end()) return it->second.chunk;
  const std::string& bytes = clip.Bytes();
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes the mixer close the stream, so it is not closed here.
  Mix_Chunk* chunk = rw ? mix_.LoadWAV_RW(rw, 1) : nullptr;
  // A failure is not cached: the next Play of the clip tries again and logs again.
  if (!chunk) {
    Log::Error(clip.Name() + ": cannot be played (" + SDL_GetError() + ")");
    return nullptr;
  }
  chunks_[clip.Id()] = Loaded{clip, chunk};
  return chunk;
}

int SdlAudioOutput::ChannelOf(Voice voice) const {
  // Undoes MakeVoice: 516 gives channel 3 and count 2. Voice 0 gives channel -1, which the range
  // check refuses.
  const int channel = static_cast<int>(voice & 0xff) - 1;
  if (channel < 0 || channel >= static_cast<int>(channels_.size())) return -1;
  if (channels_[static_cast<size_t>(channel)].generation != static_cast<uint32_t>(voice >> 8)) {
    return -1;
  }
  return channel;
}

IAudioOutput::Voice SdlAudioOutput::Play(const AudioClip& clip, float volume, bool loop) {
  if (clip.Empty()) return 0;
  Mix_Chunk* chunk = ChunkOf(clip);
  if (!chunk) return 0;
  // The first -1 asks for any free channel; when all are busy the result is -1 and Play returns 0.
  // A loop count of -1 repeats without end, 0 plays once.
  const int channel = mix_.PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0 || channel >= static_cast<int>(channels_.size())) return 0;
  mix_.Volume(channel, MixVolume(volume));
  Channel& c = channels_[static_cast<size_t>(channel)];
  // From here on, voices handed out earlier for this channel no longer match.
  ++c.generation;
  c.startTicks = SDL_GetTicks64();
  c.length = clip.Length();
  return MakeVoice(channel, c.generation);
}

void SdlAudioOutput::Stop(Voice voice) {
  if (const int channel = ChannelOf(voice); channel >= 0) mix_.HaltChannel(channel);
}

void SdlAudioOutput::SetVolume(Voice voice, float volume) {
  if (const int channel = ChannelOf(voice); channel >= 0) mix_.Volume(channel, MixVolume(volume));
}

void SdlAudioOutput::StopLooping(Voice voice) {
  const int channel = ChannelOf(voice);
  if (channel < 0) return;
  const Channel& c = channels_[static_cast<size_t>(channel)];
  // Without a length there is no end of a pass to wait for, and fmod by zero would give NaN.
  if (c.length <= 0.f) {
    mix_.HaltChannel(channel);
    return;
  }
  // The current pass plays to its end: 5.3 s into a 2 s clip, 1.3 s of the pass are over and the
  // channel expires in 700 ms.
  const double elapsed = static_cast<double>(SDL_GetTicks64() - c.startTicks) / 1000.0;
  const double left = c.length - std::fmod(elapsed, static_cast<double>(c.length));
  // At least 1 ms, because an expiry of 0 would remove the limit and let the loop run on.
  mix_.ExpireChannel(channel, std::max(1, static_cast<int>(std::lround(left * 1000.0))));
}

bool SdlAudioOutput::IsPlaying(Voice voice) const {
  const int channel = ChannelOf(voice);
  return channel >= 0 && mix_.Playing(channel) != 0;
}

std::unique_ptr<IAudioOutput> OpenAudioOutputOrSilence(const std::string& mixerSoname) {
  std::string error;
  // A library that cannot be loaded has been logged as an error already.
  if (!LoadMixer(mixerSoname, &error)) return std::make_unique<NullAudioOutput>();
  if (auto output = SdlAudioOutput::Open(&error, mixerSoname)) return output;
  Log::Info("No audio device (" + error + "): the game runs silent");
  return std::make_unique<NullAudioOutput>();
}

}  // namespace tc::platform

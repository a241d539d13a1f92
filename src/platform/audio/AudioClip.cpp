/*
 * Turns WAV bytes into shared, read-only clip data: the untouched file plus its length in seconds.
 * Load reuses data the engine already holds for the path; otherwise it reads the file, has FromWav
 * check it and hands the result to the engine to keep. Failures yield an empty clip, which
 * ReadFrom reports as an error at the place in the data.
 */
#include "platform/audio/AudioClip.h"

#include <SDL.h>

#include <cstdint>
#include <utility>

#include "platform/engine/Engine.h"

namespace tc::platform {

namespace {

// The getters return references, so an empty clip needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

const std::string& AudioClip::Name() const { return data_ ? data_->name : kEmpty; }

const std::string& AudioClip::Bytes() const { return data_ ? data_->bytes : kEmpty; }

AudioClip AudioClip::FromWav(std::string name, std::string bytes, std::string* error) {
  // SDL reads the header and converts nothing; only the length is kept from it.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // The argument 1 makes SDL close the stream itself, on failure as well.
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
    if (error) *error = name + ": not a WAV file (" + SDL_GetError() + ")";
    return {};
  }
  SDL_FreeWAV(buffer);
  // For 16-bit stereo a frame is 16 / 8 * 2 = 4 bytes, so 176400 bytes at 44100 Hz last 1 second.
  const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  auto data = std::make_shared<Data>();
  data->name = std::move(name);
  // Moved only now, because SDL read straight from this string's memory.
  data->bytes = std::move(bytes);
  data->length = frameBytes > 0 && spec.freq > 0
                     ? static_cast<float>(static_cast<double>(length) / frameBytes / spec.freq)
                     : 0.f;
  return AudioClip(std::move(data));
}

AudioClip AudioClip::Load(std::string_view path, std::string* error) {
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) {
    if (error) *error = std::string(path) + ": no engine to read the data from";
    return {};
  }
  // The cast is unchecked: whatever is kept under a clip's path has to be this Data type.
  if (auto held = engine->Loaded(path)) return AudioClip(std::static_pointer_cast<const Data>(held));
  auto bytes = engine->ReadData(path, error);
  if (!bytes) return {};
  AudioClip clip = FromWav(std::string(path), std::move(*bytes), error);
  if (!clip.Empty()) engine->KeepLoaded(std::string(path), clip.data_);
  return clip;
}

void AudioClip::ReadFrom(const Json& j, const ReadSite& site) {
  // Null is a valid value and clears the clip.
  if (j.is_null()) {
    data_.reset();
    return;
  }
  if (!j.is_string()) site.Fail("expected the path of a WAV file");
  std::string error;
  AudioClip clip = Load(j.get_ref<const std::string&>(), &error);
  if (clip.Empty()) site.Fail(error);
  *this = std::move(clip);
}

}  // namespace tc::platform

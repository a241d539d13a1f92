#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Archive.h"

namespace tc::platform {

// A sound read from a WAV file of the data directory. Copies share the loaded file; a clip
// loaded once stays shared while anything holds it. An empty clip plays nothing.
//
// In data a clip is its path: "audio/tap.wav".
class AudioClip {
 public:
  AudioClip() = default;

  // data/<path> of the current engine; empty, with `error` set, when it is missing or is not
  // a WAV file.
  static AudioClip Load(std::string_view path, std::string* error = nullptr);
  // A clip from the bytes of a WAV file; `name` is what logs and recordings call it.
  static AudioClip FromWav(std::string name, std::string bytes, std::string* error = nullptr);

  bool Empty() const { return !data_; }
  // The path it was loaded from; empty for an empty clip.
  const std::string& Name() const;
  // Seconds of sound; 0 for an empty clip.
  float Length() const { return data_ ? data_->length : 0.f; }
  // The WAV file's bytes.
  const std::string& Bytes() const;
  // Identifies the loaded file: equal for copies of one clip.
  const void* Id() const { return data_.get(); }

  void ReadFrom(const Json& j, const ReadSite& site);
  void WriteTo(Json& j) const { j = Name(); }

  friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.data_ == b.data_; }

 private:
  struct Data {
    std::string name;
    std::string bytes;
    float length = 0.f;
  };

  explicit AudioClip(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

  std::shared_ptr<const Data> data_;
};

}  // namespace tc::platform

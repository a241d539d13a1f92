/*
 * Simulates playback by arithmetic: a voice is a start time and a length, and whether it still
 * plays is worked out from the unscaled clock when asked. No update per frame is needed. Finished
 * voices may linger in the map until the next Play, so queries go through Live instead of trusting
 * that an entry exists.
 */
#include "platform/audio/AudioOutput.h"

#include <cmath>

#include "platform/engine/Time.h"

namespace tc::platform {

namespace {

NullAudioOutput gBuiltIn;
ServiceSlot<IAudioOutput> gSlot(gBuiltIn);

float Now() { return Time::unscaledTime; }

}  // namespace

IAudioOutput& IAudioOutput::Current() { return gSlot.Current(); }

IAudioOutput* IAudioOutput::SetCurrent(IAudioOutput* output) { return gSlot.Install(output); }

IAudioOutput::Voice NullAudioOutput::Play(const AudioClip& clip, float volume, bool loop) {
  if (clip.Empty()) return 0;
  // Finished voices are forgotten as new ones start, so the map stays small.
  std::erase_if(voices_, [this](const auto& entry) { return !Live(entry.second); });
  const Voice id = next_++;
  voices_[id] = VoiceState{clip.Length(), Now(), volume, loop};
  played_.push_back({clip.Name(), volume, loop, Now()});
  return id;
}

void NullAudioOutput::Stop(Voice voice) { voices_.erase(voice); }

void NullAudioOutput::SetVolume(Voice voice, float volume) {
  if (const auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
}

void NullAudioOutput::StopLooping(Voice voice) {
  const auto it = voices_.find(voice);
  // A repeated request is ignored, so the end set by the first one stands.
  if (it == voices_.end() || !it->second.loop || it->second.end >= 0.f) return;
  VoiceState& v = it->second;
  // A 2 s clip started at 10 and told to stop at 15 has finished 2 passes, so it ends at 10 + 3 *
  // 2 = 16.
  const float passes = std::floor((Now() - v.start) / v.length);
  v.end = v.start + (passes + 1.f) * v.length;
}

bool NullAudioOutput::Live(const VoiceState& v) const {
  // A clip without length counts as finished at once, even when looping.
  if (v.length <= 0.f) return false;
  if (v.loop) return v.end < 0.f || Now() < v.end;
  return Now() < v.start + v.length;
}

bool NullAudioOutput::IsPlaying(Voice voice) const {
  const auto it = voices_.find(voice);
  return it != voices_.end() && Live(it->second);
}

float NullAudioOutput::VolumeOf(Voice voice) const {
  // The lookup cannot throw, since IsPlaying has just found the voice.
  return IsPlaying(voice) ? voices_.at(voice).volume : 0.f;
}

int NullAudioOutput::PlayingCount() const {
  int n = 0;
  for (const auto& [id, v] : voices_) n += Live(v);
  return n;
}

}  // namespace tc::platform

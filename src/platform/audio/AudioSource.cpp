/*
 * Plays through the current audio output by voice number: one main voice and a list of one-shots,
 * with 0 meaning no voice. A delayed start is only a time in startAt_, which Update turns into a
 * real start once the clock reaches it. Volume and mute changes are passed on to the voices
 * already started.
 */
#include "platform/audio/AudioSource.h"

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Time.h"

namespace tc::platform {

// The output owns the voices, so they could go on sounding after the source is gone.
AudioSource::~AudioSource() { StopVoices(); }

void AudioSource::SetVolume(float volume) {
  volume_ = volume;
  ApplyVolume();
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  ApplyVolume();
}

void AudioSource::SetLoop(bool loop) {
  if (loop_ && !loop && voice_) IAudioOutput::Current().StopLooping(voice_);
  loop_ = loop;
}

void AudioSource::ApplyVolume() {
  IAudioOutput& out = IAudioOutput::Current();
  if (voice_) out.SetVolume(voice_, OutputVolume(1.f));
  // Each one-shot keeps its own scale: volume 0.5 and scale 0.5 give 0.25. Muting leaves both
  // values alone, so unmuting restores them.
  for (const OneShot& shot : oneShots_) out.SetVolume(shot.voice, OutputVolume(shot.scale));
}

void AudioSource::Play() {
  // Without this, a delayed start still pending would later restart the clip.
  startAt_.reset();
  StartNow();
}

void AudioSource::PlayDelayed(float seconds) {
  // Written as a negation so that NaN also starts at once, like zero and negative delays.
  if (!(seconds > 0.f)) {
    Play();
    return;
  }
  if (voice_) IAudioOutput::Current().Stop(voice_);
  voice_ = 0;
  startAt_ = Time::unscaledTime + seconds;
}

void AudioSource::StartNow() {
  IAudioOutput& out = IAudioOutput::Current();
  if (voice_) out.Stop(voice_);
  voice_ = out.Play(clip_, OutputVolume(1.f), loop_);
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
  IAudioOutput& out = IAudioOutput::Current();
  std::erase_if(oneShots_, [&](const OneShot& s) { return !out.IsPlaying(s.voice); });
  // A start the output refused returns 0 and is not tracked.
  if (const auto voice = out.Play(clip, OutputVolume(volumeScale), false)) {
    oneShots_.push_back({voice, volumeScale});
  }
}

void AudioSource::Stop() {
  startAt_.reset();
  StopVoices();
}

void AudioSource::StopVoices() {
  IAudioOutput& out = IAudioOutput::Current();
  if (voice_) out.Stop(voice_);
  voice_ = 0;
  for (const OneShot& shot : oneShots_) out.Stop(shot.voice);
  oneShots_.clear();
}

// One-shots do not count, but a delayed start still waiting does.
bool AudioSource::IsPlaying() const {
  return startAt_.has_value() || (voice_ && IAudioOutput::Current().IsPlaying(voice_));
}

void AudioSource::OnEnable() {
  if (playOnAwake_) Play();
}

void AudioSource::Update() {
  if (startAt_ && Time::unscaledTime >= *startAt_) {
    // Cleared first, so the delayed start happens once and not on each later frame.
    startAt_.reset();
    StartNow();
  }
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Serialize(Archive& a) {
  a.Field("clip", clip_)
      .Field("volume", volume_)
      .Field("mute", mute_)
      .Field("loop", loop_)
      .Field("playOnAwake", playOnAwake_);
}

void RegisterAudioComponents() { ComponentRegistry::Instance().Register<AudioSource>("AudioSource"); }

}  // namespace tc::platform

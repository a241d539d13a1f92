/*
 * Mirrors the sound mute state onto an audio source, asking for it once on enabling and then
 * following change events until disabled.
 */
#include "app/GameSound.h"

#include "platform/engine/Log.h"

namespace tc {

void GameSound::Awake() {
  source_ = GetComponent<platform::AudioSource>();
  if (!source_) platform::Log::Warning("GameSound: no AudioSource on " + GetGameObject().Name());
}

void GameSound::OnEnable() {
  EventManager::Subscribe<&GameSound::OnSoundMuteChanged>(this);
  // Changes made while disabled were not heard, so the current state is fetched.
  SyncSoundParams request;
  if (source_) source_->SetMute(EventManager::SyncBroadcast(request).effectivelyMute);
}

void GameSound::OnDisable() { EventManager::Unsubscribe<&GameSound::OnSoundMuteChanged>(this); }

void GameSound::OnSoundMuteChanged(const EvSoundMuteChanged& ev) {
  if (source_) source_->SetMute(ev.effectivelyMute);
}

}  // namespace tc

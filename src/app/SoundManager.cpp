/*
 * Plays requested clips on the channel's source while the component is enabled; a request made
 * without a source or while muted is dropped.
 */
#include "app/SoundManager.h"

namespace tc {

void SoundManager::OnEnable() {
  SubscribeChannel();
  EventManager::Subscribe<&SoundManager::OnPlaySound>(this);
}

void SoundManager::OnDisable() {
  UnsubscribeChannel();
  EventManager::Unsubscribe<&SoundManager::OnPlaySound>(this);
}

void SoundManager::OnPlaySound(const EvPlaySound& ev) {
  if (!source_ || state_.EffectivelyMute()) return;
  source_->PlayOneShot(ev.clip);
}

}  // namespace tc

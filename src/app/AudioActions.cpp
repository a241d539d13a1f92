/*
 * Turns button callbacks into audio requests: the setting toggles go out as broadcasts, while the
 * component's own sound plays directly.
 */
#include "app/AudioActions.h"

#include "events/EventManager.h"
#include "runtime/AudioEvents.h"

namespace tc {

void AudioActions::ToggleMusic() { EventManager::Broadcast(EvToggleMusicEnabledSetting{}); }

void AudioActions::ToggleSound() { EventManager::Broadcast(EvToggleSoundEnabledSetting{}); }

void AudioActions::PlayAudioEvent() {
  if (sound) sound->Play();
}

}  // namespace tc
